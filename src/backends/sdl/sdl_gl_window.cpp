/*
 * Opens an SDL2 window with an OpenGL ES 3.0 context and turns SDL's events into the game's
 * InputEvents. Create starts SDL, sets the GL attributes, opens the window and makes the context;
 * when SDL, the window or the context fails, that is logged and null comes back. PollEvents first
 * delivers what LoseContext and RestoreContext queued in pending_, then sends the SDL queue
 * through Translate. Pointer positions leave here in drawable pixels with the origin bottom-left,
 * while window sizes are kept in screen points.
 */
#include "backends/sdl/sdl_gl_window.h"

#include <SDL.h>

#include <algorithm>
#include <tuple>

#include "backends/sdl/sdl_keys.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

constexpr float kDefaultDpi = 96.0f;

}  // namespace

std::pair<int, int> FitWindowToArea(int width, int height, int areaWidth, int areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || (width <= areaWidth && height <= areaHeight))
        return {width, height};
    // The tighter side decides the scale: 720 x 1280 in an area of 1920 x 1040 gives min(2.67,
    // 0.8125), so 585 x 1040. The result is truncated so that it does not pass the area, and
    // raised to at least 1, as a very thin window could otherwise end at 0.
    const double scale =
        std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
    return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

std::unique_ptr<SdlGlWindow> SdlGlWindow::Create(const SdlWindowSettings& settings) {
    // The driver hint is read when the video subsystem starts, so it has to be set before
    // SDL_InitSubSystem.
    if (settings.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touch fingers arrive as touches; SDL's synthetic mouse events would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Window: SDL video failed to start: ") + SDL_GetError());
        return nullptr;
    }
    // Made only after SDL has started, because the destructor calls SDL_QuitSubSystem: the return
    // above has nothing to undo, and the later ones let `self` clean up what exists so far.
    std::unique_ptr<SdlGlWindow> self(new SdlGlWindow());
    // A window the player is to see needs a display: SDL's offscreen and dummy drivers (picked
    // when there is none, or by SDL_VIDEODRIVER) would run an invisible game that never ends.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!settings.offscreen && (driver == "offscreen" || driver == "dummy")) {
        Log::Error("Window: no display to show a window on (SDL video driver \"" + driver +
                   "\"); run with --headless to play without one");
        return nullptr;
    }

    // SDL applies these attributes when the window and the context are created, so they have to be
    // set before SDL_CreateWindow; a later change would not reach this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The renderer draws into its own multisampled framebuffer with a stencil and copies the
    // resolved frame here, so the window's own buffer needs neither.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int width = settings.width, height = settings.height;
    SDL_Rect usable{};
    if (settings.fitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // The usable area leaves out panels and docks, not the window's own title bar.
        const int titleBar = std::min(usable.h / 20, 48);
        // A twentieth of the usable height, at most 48 points, is held back for the title bar: a
        // usable height of 1088 leaves 1040, so 720 x 1280 opens as 585 x 1040.
        std::tie(width, height) = FitWindowToArea(width, height, usable.w, usable.h - titleBar);
        if (width != settings.width)
            Log::Info("Window: " + std::to_string(width) + "x" + std::to_string(height) +
                      " points, to fit the " + std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                      " usable area of the display");
    }
    self->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, flags);
    if (!self->window_) {
        Log::Error(std::string("Window: could not open a window: ") + SDL_GetError());
        return nullptr;
    }
    self->windowedSize_ = {width, height};
    // A window fitted to a small display may be below the wanted minimum; the smaller of the two
    // is taken so that the minimum does not exceed the size just chosen.
    SDL_SetWindowMinimumSize(self->window_, std::min(width, settings.minimumWidth),
                             std::min(height, settings.minimumHeight));
    self->vsync_ = settings.vsync;
    if (!self->CreateContext()) return nullptr;
    Log::Info("Window: " + std::to_string(self->Width()) + "x" + std::to_string(self->Height()) +
              " pixels on " + SDL_GetCurrentVideoDriver());
    return self;
}

bool SdlGlWindow::CreateContext() {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::Error(std::string("Window: no OpenGL ES 3 context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Being refused vsync is logged but does not fail the context: the window works without it.
    if (SDL_GL_SetSwapInterval(vsync_ ? 1 : 0) != 0 && vsync_) {
        Log::Info("Window: no vsync; frames are paced by the game loop");
    }
    return true;
}

void SdlGlWindow::LoseContext() {
    // Without a context nothing is deleted or queued, so RestoreContext after LoseContext does not
    // report the loss twice.
    if (!context_) return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    InputEvent e;
    e.type = InputEvent::Type::GraphicsLost;
    pending_.push_back(e);
}

bool SdlGlWindow::RestoreContext() {
    LoseContext();
    // On failure GraphicsLost stays queued with no GraphicsRestored after it, and context_ is
    // null, so Present does nothing.
    if (!CreateContext()) return false;
    Log::Info("Window: a new OpenGL ES context");
    InputEvent e;
    e.type = InputEvent::Type::GraphicsRestored;
    pending_.push_back(e);
    return true;
}

void SdlGlWindow::ReplaceContext(std::vector<InputEvent>& out) {
    RestoreContext();
    // Moved straight to `out`: PollEvents emptied pending_ before its loop, so events left there
    // would wait for the next poll and come after the event being translated.
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

SdlGlWindow::~SdlGlWindow() {
    // The context goes before its window and the window before the subsystem that made it. The
    // quit matches the SDL_InitSubSystem in Create.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlGlWindow::SetIcon(int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return;
    // The surface borrows the pixels of `rgba`, which is why the size was checked against width x
    // height x 4 first (32 x 32 needs 4096 bytes) and why the surface is freed before returning.
    // The const_cast serves SDL's signature.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Warning(std::string("Window: no icon: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

void SdlGlWindow::SetFullscreen(bool fullscreen) {
    if (fullscreen == Fullscreen()) return;
    // Asked before the switch, while SDL still reports the windowed size; afterwards it would be
    // the display's.
    if (fullscreen) SDL_GetWindowSize(window_, &windowedSize_.first, &windowedSize_.second);
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Window: fullscreen could not be switched: ") + SDL_GetError());
        return;
    }
    Log::Info(fullscreen ? "Window: fullscreen" : "Window: back to a window");
}

bool SdlGlWindow::Fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so the whole mask
    // is compared; a test for nonzero would accept either kind.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

std::pair<int, int> SdlGlWindow::WindowedSize() const {
    return windowedSize_;
}

int SdlGlWindow::Width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlGlWindow::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

float SdlGlWindow::Dpi() const {
    const int display = SDL_GetWindowDisplayIndex(window_);
    float ddpi = 0.0f;
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0.0f) {
        ddpi = kDefaultDpi;
    }
    // On high-DPI screens the drawable has more pixels than the window has points.
    int points = 0, unused = 0;
    SDL_GetWindowSize(window_, &points, &unused);
    // Scaled to the drawable: 96 dpi with 1440 pixels over 720 points gives 192. A window without
    // a width keeps the display's own value.
    return points > 0 ? ddpi * static_cast<float>(Width()) / static_cast<float>(points) : ddpi;
}

void SdlGlWindow::Present() {
    if (context_) SDL_GL_SwapWindow(window_);
}

void SdlGlWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

Vector2 SdlGlWindow::FromWindowPoint(float x, float y) const {
    int pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &pw, &ph);
    const float sx = pw > 0 ? static_cast<float>(Width()) / pw : 1.0f;
    const float sy = ph > 0 ? static_cast<float>(Height()) / ph : 1.0f;
    // The y axis is turned over here: in a 720 x 1280 window with a 1440 x 2560 drawable, point
    // (100, 200) becomes pixel (200, 2160). A window size of 0 leaves the scale at 1 rather than
    // dividing by it.
    return {x * sx, static_cast<float>(Height()) - y * sy};
}

void SdlGlWindow::PollEvents(std::vector<InputEvent>& out) {
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event, out);
}

bool SdlGlWindow::HasPendingEvents() {
    if (!pending_.empty()) return true;
    // SDL_HasEvents looks at the queue alone, so waiting system events are pumped into it first.
    // Nothing is taken out, and an event counted here may still be dropped by Translate.
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void SdlGlWindow::Translate(const SDL_Event& event, std::vector<InputEvent>& out) {
    using Type = InputEvent::Type;
    InputEvent e;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            e.type = event.type == SDL_MOUSEBUTTONDOWN ? Type::PointerDown : Type::PointerUp;
            e.position =
                FromWindowPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            e.type = Type::PointerMove;
            e.position =
                FromWindowPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
            e.type = Type::Wheel;
            // With flipped ("natural") scrolling SDL reports the wheel's direction reversed; it is
            // turned back so that the sign keeps one meaning.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            e.wheel = event.wheel.preciseY * flip;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            e.type = event.type == SDL_FINGERDOWN ? Type::TouchDown
                     : event.type == SDL_FINGERUP ? Type::TouchUp
                                                  : Type::TouchMove;
            // Finger positions are normalised to the window, origin top-left.
            e.position = {event.tfinger.x * static_cast<float>(Width()),
                          (1.0f - event.tfinger.y) * static_cast<float>(Height())};
            e.touchId = static_cast<int>(event.tfinger.fingerId);
            break;
        case SDL_KEYDOWN:
            // Holding a key gives one KeyDown, and a held F11 does not toggle back and forth.
            if (event.key.repeat) return;
            // The window's own key: the game never sees it.
            if (event.key.keysym.sym == SDLK_F11) {
                SetFullscreen(!Fullscreen());
                return;
            }
            e.type = Type::KeyDown;
            e.key = KeyFromSdl(event.key.keysym.sym);
            if (e.key == Key::Tab && (event.key.keysym.mod & KMOD_SHIFT) != 0) e.key = Key::BackTab;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // A fullscreen size is not recorded, or WindowedSize would give back the
                    // display's size.
                    if (!Fullscreen())
                        SDL_GetWindowSize(window_, &windowedSize_.first, &windowedSize_.second);
                    [[fallthrough]];
                case SDL_WINDOWEVENT_EXPOSED:  // uncovered: the frame is drawn and shown again
                    e.type = Type::Resized;
                    e.width = Width();
                    e.height = Height();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // minimized_ pairs the two events: a second MINIMIZED in a row sends no second
                    // Background.
                    if (minimized_) return;
                    minimized_ = true;
                    e.type = Type::Background;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    // Also sent after un-maximising: only a minimised window comes back.
                    if (!minimized_) return;
                    minimized_ = false;
                    e.type = Type::Foreground;
                    break;
                default:
                    return;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            e.type = Type::Background;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            // A context the pause took no longer becomes current.
            if (context_ && SDL_GL_MakeCurrent(window_, context_) != 0) {
                Log::Warning(std::string("Window: the OpenGL ES context was lost: ") + SDL_GetError());
                // Lost and restored are put in `out` before Foreground is, so the receiver can
                // rebuild its GL objects before it goes on.
                ReplaceContext(out);
            }
            e.type = Type::Foreground;
            break;
        case SDL_RENDER_DEVICE_RESET:
            Log::Warning("Window: the GPU device was reset");
            ReplaceContext(out);
            return;
        case SDL_QUIT:
            e.type = Type::Quit;
            break;
        case SDL_DROPFILE:
            if (!event.drop.file) return;
            e.type = Type::FileDropped;
            e.path = event.drop.file;
            // SDL hands over the string's ownership with the event; it is freed once e.path has
            // its copy.
            SDL_free(event.drop.file);
            break;
        default:
            return;
    }
    out.push_back(e);
}

}  // namespace hueleaf
