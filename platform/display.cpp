#include "platform/display.h"

#include <atomic>

namespace zix::platform {

namespace {

void dropKey(int32_t) {}
void dropButton(int, int32_t, int32_t) {}
void dropPoint(int32_t, int32_t) {}
bool noMouse() { return false; }
bool noControl(const std::string&, int& x, int& y, int& level) {
    x = y = level = 0;
    return false;
}

const InputSink kNoSink{dropKey, dropKey, dropButton, dropPoint, dropPoint, noMouse, noControl};

std::atomic<const InputSink*> g_sink{&kNoSink};
std::atomic<std::unique_ptr<Display> (*)()> g_factory{nullptr};

}  // namespace

void installInputSink(const InputSink* sink) { g_sink.store(sink != nullptr ? sink : &kNoSink); }

const InputSink& inputSink() { return *g_sink.load(); }

void installWindowFactory(std::unique_ptr<Display> (*factory)()) { g_factory.store(factory); }

bool windowFactoryInstalled() { return g_factory.load() != nullptr; }

std::unique_ptr<Display> makeWindowDisplay() {
    auto factory = g_factory.load();
    return factory != nullptr ? factory() : nullptr;
}

}  // namespace zix::platform
