#include "platform/display.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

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

bool displayNamed() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

InterfaceLoop loadWindowBackend() {
    if (!displayNamed()) return nullptr;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return nullptr;
    // The module stays loaded, since the returned loop and the factory are code inside it.
    // RTLD_NOW makes unresolved symbols fail here, not in mid-run.
    void* module = ::dlopen((exe.parent_path() / "zix97_sdl.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    using Entry = InterfaceLoop (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "zix97WindowBackend"));
    return entry != nullptr ? entry() : nullptr;
}

}  // namespace zix::platform
