// Real window through SDL2, built as a module of its own (zix97_sdl.so
// beside the executable) that a run loads only when there is a display.
//
// The process's main thread is the interface thread: runInterface starts
// the computation on a second thread and then serves the window. The
// computation thread asks for window work (open, title, cursor, close)
// through a small request queue and waits for it to be done; it draws into
// the canvas under the canvas lock, and the interface thread copies the
// canvas to the screen when it has changed. Keyboard and mouse events
// become the input cells exactly as the window procedure stores them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/canvas.h"
#include "platform/display.h"

#ifdef ZIX_HAVE_SDL2
#include <SDL.h>
#endif

namespace zix::platform {

#ifdef ZIX_HAVE_SDL2

namespace {

// State of the interface thread's loop.
struct UiLoop {
    std::atomic<bool> running{false};
    std::mutex qlock;
    std::condition_variable qcv;
    std::deque<std::function<void()>> queue;
    bool videoUp = false;
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    Canvas* canvas = nullptr;
    std::mutex* canvasLock = nullptr;
    std::atomic<bool> dirty{false};
    std::atomic<int> cursor{0};
    SDL_Cursor* arrow = nullptr;
    SDL_Cursor* wait = nullptr;
    std::vector<uint32_t> rgb;
    // Mouse button changes wait here until the program has fetched the
    // previous one (at most kHoldMs), so that a quick click is not merged
    // into a bare release while the program sleeps between polls.
    struct Mouse {
        int kind;  // 1 down, 2 up, 3 move
        int button;
        int x, y;
    };
    std::deque<Mouse> mouse;
    bool buttonUnread = false;
    std::chrono::steady_clock::time_point buttonAt{};
};
UiLoop uiloop;
constexpr int kHoldMs = 200;

void applyMouse() {
    auto now = std::chrono::steady_clock::now();
    while (!uiloop.mouse.empty()) {
        const UiLoop::Mouse m = uiloop.mouse.front();
        if (m.kind != 3 && uiloop.buttonUnread && inputSink().mouseUnread() &&
            now - uiloop.buttonAt < std::chrono::milliseconds(kHoldMs))
            return;
        uiloop.mouse.pop_front();
        if (m.kind == 1) inputSink().buttonDown(m.button, m.x, m.y);
        else if (m.kind == 2) inputSink().buttonUp(m.x, m.y);
        else inputSink().mouseMove(m.x, m.y);
        if (m.kind != 3) {
            uiloop.buttonUnread = true;
            uiloop.buttonAt = now;
        }
    }
}

// Runs fn on the interface thread and waits until it is done.
void uiCall(const std::function<void()>& fn) {
    std::promise<void> done;
    auto fut = done.get_future();
    {
        std::lock_guard<std::mutex> g(uiloop.qlock);
        uiloop.queue.emplace_back([&] {
            fn();
            done.set_value();
        });
    }
    uiloop.qcv.notify_one();
    fut.wait();
}

void destroyWindow() {
    if (uiloop.tex) SDL_DestroyTexture(uiloop.tex);
    if (uiloop.ren) SDL_DestroyRenderer(uiloop.ren);
    if (uiloop.win) SDL_DestroyWindow(uiloop.win);
    uiloop.tex = nullptr;
    uiloop.ren = nullptr;
    uiloop.win = nullptr;
    uiloop.canvas = nullptr;
}

void present() {
    if (!uiloop.win || !uiloop.canvas || !uiloop.dirty.exchange(false)) return;
    {
        std::lock_guard<std::mutex> g(*uiloop.canvasLock);
        if (uiloop.canvas->width() != uiloop.w || uiloop.canvas->height() != uiloop.h) return;
        uiloop.canvas->toRgb(uiloop.rgb);
    }
    SDL_UpdateTexture(uiloop.tex, nullptr, uiloop.rgb.data(), uiloop.w * 4);
    SDL_RenderClear(uiloop.ren);
    SDL_RenderCopy(uiloop.ren, uiloop.tex, nullptr, nullptr);
    SDL_RenderPresent(uiloop.ren);
}

int32_t specialKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_END: return kKeyEnd;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_HOME: return kKeyHome;
    case SDLK_UP: return kKeyUp;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_DELETE: return kKeyDelete;
    default: return 0;
    }
}

void setCursorNow() {
    SDL_Cursor* c = uiloop.cursor.load() == 1 ? uiloop.wait : uiloop.arrow;
    if (c) SDL_SetCursor(c);
}

// One event as the window procedure sees it.
void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: {
        int32_t sp = specialKey(e.key.keysym.sym);
        inputSink().keyDown(sp);
        if (sp) break;
        // Keys without a text event give their control character.
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER) inputSink().character(13);
        else if (k == SDLK_ESCAPE) inputSink().character(27);
        else if (k == SDLK_BACKSPACE) inputSink().character(8);
        else if (k == SDLK_TAB) inputSink().character(9);
        else if ((e.key.keysym.mod & KMOD_CTRL) && k >= SDLK_a && k <= SDLK_z) inputSink().character(k - SDLK_a + 1);
        break;
    }
    case SDL_TEXTINPUT: {
        unsigned char c = static_cast<unsigned char>(e.text.text[0]);
        if (c >= 32 && c < 127) inputSink().character(c);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) uiloop.mouse.push_back({1, 1, e.button.x, e.button.y});
        else if (e.button.button == SDL_BUTTON_RIGHT) uiloop.mouse.push_back({1, 2, e.button.x, e.button.y});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
            uiloop.mouse.push_back({2, 0, e.button.x, e.button.y});
        break;
    case SDL_MOUSEMOTION:
        uiloop.mouse.push_back({3, 0, e.motion.x, e.motion.y});
        setCursorNow();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) uiloop.dirty = true;
        break;
    case SDL_QUIT:
        inputSink().character(3);  // closing the window stops the run like Ctrl-C
        break;
    default:
        break;
    }
}

class SdlDisplay : public Display {
public:
    bool open(Canvas& canvas, std::mutex& lock, int w, int h, const std::string& title) override {
        bool ok = false;
        uiCall([&] {
            if (uiloop.win && (uiloop.w != w || uiloop.h != h)) {
                SDL_SetWindowSize(uiloop.win, w, h);
                SDL_DestroyTexture(uiloop.tex);
                uiloop.tex = SDL_CreateTexture(uiloop.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            }
            if (!uiloop.win) {
                uiloop.win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                              SDL_WINDOW_SHOWN);
                if (!uiloop.win) return;
                uiloop.ren = SDL_CreateRenderer(uiloop.win, -1, SDL_RENDERER_SOFTWARE);
                if (!uiloop.ren) {
                    destroyWindow();
                    return;
                }
                uiloop.tex = SDL_CreateTexture(uiloop.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
                if (!uiloop.arrow) uiloop.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
                if (!uiloop.wait) uiloop.wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
                SDL_StartTextInput();
            }
            uiloop.w = w;
            uiloop.h = h;
            uiloop.canvas = &canvas;
            uiloop.canvasLock = &lock;
            uiloop.dirty = true;
            ok = uiloop.tex != nullptr;
        });
        return ok;
    }
    void screenSize(int& w, int& h) override {
        uiCall([&] {
            SDL_DisplayMode m;
            if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
                w = m.w;
                h = m.h;
            } else {
                w = 1024;
                h = 768;
            }
        });
    }
    void setTitle(const std::string& title) override {
        uiCall([&] {
            if (uiloop.win) SDL_SetWindowTitle(uiloop.win, title.c_str());
        });
    }
    void setCursor(int busy) override {
        uiloop.cursor = busy;
        uiCall([] { setCursorNow(); });
    }
    void beep(int, int) override {}
    void close() override {
        uiCall([] { destroyWindow(); });
    }
    void changed() override { uiloop.dirty = true; }
    void idle(const char*, long long) override { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
    long long clockMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

std::unique_ptr<Display> makeSdlDisplay() {
    if (!uiloop.running) return nullptr;
    if (!displayNamed()) return nullptr;
    bool ok = false;
    uiCall([&] {
        if (!uiloop.videoUp) {
            // Only a real display will do; never SDL's off-screen drivers.
            const char* drv = std::getenv("SDL_VIDEODRIVER");
            if (drv && std::string(drv) != "x11" && std::string(drv) != "wayland") return;
            // The window needs no session services (screen-saver inhibition).
            SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
            // Ctrl-C stays with the program's own interrupt handler, which
            // stops the run through the single stop routine.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
            std::string cur = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            if (cur != "x11" && cur != "wayland") {
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                return;
            }
            uiloop.videoUp = true;
        }
        ok = true;
    });
    if (!ok) return nullptr;
    return std::make_unique<SdlDisplay>();
}

int runInterface(int (*program)(void*), void* arg) {
    std::atomic<bool> done{false};
    int result = 0;
    uiloop.running = true;
    std::thread comp([&] {
        result = program(arg);
        done = true;
        uiloop.qcv.notify_one();
    });
    while (!done) {
        std::deque<std::function<void()>> work;
        {
            std::unique_lock<std::mutex> g(uiloop.qlock);
            if (!uiloop.videoUp)
                uiloop.qcv.wait_for(g, std::chrono::milliseconds(20),
                                    [&] { return !uiloop.queue.empty() || done.load(); });
            work.swap(uiloop.queue);
        }
        for (auto& w : work) w();
        if (uiloop.videoUp) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 10)) {
                handle(e);
                while (SDL_PollEvent(&e)) handle(e);
            }
            applyMouse();
            present();
        }
    }
    comp.join();
    {
        std::deque<std::function<void()>> work;
        std::lock_guard<std::mutex> g(uiloop.qlock);
        work.swap(uiloop.queue);
        for (auto& w : work) w();
    }
    uiloop.running = false;
    if (uiloop.videoUp) {
        destroyWindow();
        SDL_Quit();
        uiloop.videoUp = false;
    }
    return result;
}

#endif

}  // namespace zix::platform

#ifdef ZIX_HAVE_SDL2
// The module's entry (see loadWindowBackend): installs the window factory and
// hands back the interface loop.
extern "C" __attribute__((visibility("default"))) zix::platform::InterfaceLoop zix97WindowBackend() {
    static const zix::platform::WindowFactory kSdl{&zix::platform::makeSdlDisplay};
    zix::platform::installWindowFactory(&kSdl);
    return &zix::platform::runInterface;
}
#endif
