#include "platform/display.h"

#include "platform/seam.h"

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
Seam<InputSink> g_sink{kNoSink};

std::unique_ptr<Display> noWindow() { return nullptr; }
const WindowFactory kNoFactory{noWindow};
Seam<WindowFactory> g_factory{kNoFactory};

}  // namespace

void installInputSink(const InputSink* sink) { g_sink.install(sink); }

const InputSink& inputSink() { return g_sink(); }

void installWindowFactory(const WindowFactory* factory) { g_factory.install(factory); }

bool windowFactoryInstalled() { return g_factory.installed(); }

std::unique_ptr<Display> makeWindowDisplay() {
    return g_factory().create();
}

}  // namespace zix::platform
