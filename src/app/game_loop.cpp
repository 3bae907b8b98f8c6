/*
 * Moves game time forward frame by frame and hangs everything timed on it: replayed events and the
 * timed quit go in before the engine's step, screenshots and stats lines come after it. Run paces
 * the frames itself and waits while nothing is due; a host with its own callbacks asks MayIdle,
 * then calls RunFrame, and ends with Finish. Both ways share one reckoning of what falls due next.
 * The window wrapper merges replayed events with real ones and reports GPU context changes back to
 * the renderer.
 */
#include "app/game_loop.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kLongestFrame = 0.25f;  // seconds: a stall (a breakpoint, a dragged window) counts as this

// Returns the heap's free pages to the system (glibc keeps what a burst of work freed otherwise).
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::string Seconds(float t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(t));
    return text;
}

}  // namespace

// The counts run from the clock's own epoch, so only the differences between them mean anything; a
// step not reached prints 0.
std::string StartTimes::Line() const {
    const auto ns = [](TimePoint t) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    return "start-times: main=" + ns(main) + " setup=" + ns(setup) + " window=" + ns(window) +
           " renderer=" + ns(renderer) + " loop=" + ns(loop) + " frame=" + ns(frame);
}

bool WriteScreenshot(const Frame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0) {
        Log::Error("Screenshot: nothing was drawn (no GPU renderer); " + path + " not written");
        return false;
    }
    const std::vector<uint8_t> png = EncodePng(frame);
    if (png.empty()) return false;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !Files::MakeFolders(folder.string())) return false;
    if (!Files::WriteAtomic(path, png)) return false;
    Log::Info("Screenshot: " + path + " (" + std::to_string(frame.width) + "x" +
              std::to_string(frame.height) + ")");
    return true;
}

void ReplayWindow::Push(const InputEvent& event) {
    if (event.type == InputEvent::Type::GraphicsLost) {
        ReplaceGraphicsContext();
        return;
    }
    pushed_.push_back(event);
}

void ReplayWindow::PollEvents(std::vector<InputEvent>& out) {
    const size_t first = out.size();
    if (inner_) inner_->PollEvents(out);
    out.insert(out.end(), pushed_.begin(), pushed_.end());
    // Cleared before the callbacks run, so an event pushed from one of them waits for the next
    // poll.
    pushed_.clear();
    std::vector<std::string> dropped;
    for (auto it = out.begin() + static_cast<std::ptrdiff_t>(first); it != out.end();) {
        if (it->type != InputEvent::Type::FileDropped) {
            ++it;
            continue;
        }
        dropped.push_back(std::move(it->path));
        it = out.erase(it);
    }
    for (const std::string& path : dropped)
        if (onFileDropped) onFileDropped(path);
    if (!onGraphicsContext) return;
    for (size_t i = first; i < out.size(); ++i) {
        const InputEvent::Type type = out[i].type;
        if (type == InputEvent::Type::GraphicsLost || type == InputEvent::Type::GraphicsRestored)
            onGraphicsContext(type);
    }
}

GameLoop::GameLoop(const AppSettings& settings, Engine& engine, IRenderer& renderer, bool throttle,
                   ReplayWindow* input)
    : settings_(settings), engine_(engine), renderer_(renderer), throttle_(throttle), input_(input) {
    if (!settings_.replayFile.empty()) replay_ = Replay::Load(settings_.replayFile);
    shotTaken_.assign(settings_.screenshots.size(), false);
    if (input_) {
        input_->onGraphicsContext = [this](InputEvent::Type type) {
            if (type == InputEvent::Type::GraphicsLost) {
                renderer_.ContextLost();
            } else if (!renderer_.ContextRestored()) {
                Log::Error("Frames are not drawn: the renderer cannot draw in the new GPU context");
            }
        };
    }
}

GameLoop::~GameLoop() {
    // The callback captures `this`; the window may live on after the loop and must not call into
    // it.
    if (input_) input_->onGraphicsContext = nullptr;
}

bool GameLoop::Run() {
    while (!engine_.hasQuit()) {
        const Clock::time_point start = Clock::now();
        RunFrame(start);
        if (throttle_ && Time::targetFrameRate > 0 && !engine_.hasQuit()) {
            const auto frameLength = FrameLength();
            // Sleeping until a point counted from the start takes the frame's own work out of the
            // pause: at 60 frames a second, 6 ms of work leaves about 10.7 ms.
            std::this_thread::sleep_until(start + frameLength);
            WaitWhileIdle(start, frameLength);
        }
    }
    return Finish();
}

void GameLoop::RunFrame(Clock::time_point start) {
    float dt = settings_.fixedDt;
    if (dt <= 0.0f) {
        // The first frame has no earlier start to measure from, so it gets the nominal length,
        // 1/60 s at a rate of 60.
        dt = frames_ == 0 ? 1.0f / static_cast<float>(std::max(1, Time::targetFrameRate))
                          : std::chrono::duration<float>(start - previous_).count();
        // A 3 s stall moves the game by 0.25 s. The limit has to stay above kIdleFrameSeconds
        // (0.1), or time spent idling would be cut off.
        dt = std::clamp(dt, 0.0f, kLongestFrame);
    }
    previous_ = start;
    time_ += dt;

    due_.clear();
    replay_.TakeDue(time_, due_);
    // Put behind the replayed events of the same frame; quitSent_ keeps later frames from sending
    // it again.
    if (settings_.quitAfter > 0.0f && time_ >= settings_.quitAfter && !quitSent_) {
        // The same event a closed window sends.
        InputEvent quit;
        quit.type = InputEvent::Type::Quit;
        due_.push_back(quit);
        quitSent_ = true;
    }
    for (const InputEvent& e : due_) {
        if (input_)
            input_->Push(e);
        else
            engine_.PushEvent(e);
    }

    engine_.Step(dt);
    ++frames_;
    // TakeScreenshots still runs below, so a shot due in this frame is taken despite the quit.
    if (frames_ == 1 && settings_.quitAfterFirstFrame) {
        if (onFirstFrame) onFirstFrame();
        engine_.RequestQuit();
    }
    TakeScreenshots();
    // nextStats_ starts at 0, so the first frame logs a line. With a period of 10, a line at 10.02
    // sets the next to 20, and several periods passed within one long frame give a single line.
    if (settings_.statsEvery > 0.0f && time_ >= nextStats_) {
        // On the multiples of the period, so that a long run's lines keep their place in a
        // replay's cycle instead of slipping a frame later each time.
        while (nextStats_ <= time_) nextStats_ += settings_.statsEvery;
        const GpuObjectCounts gpu = renderer_.GpuObjects();
        Log::Info("Stats: time " + Seconds(time_) + ", objects " + std::to_string(engine_.objectCount()) +
                  ", meshes " + std::to_string(gpu.meshes) + ", textures " + std::to_string(gpu.textures) +
                  ", text textures " + std::to_string(gpu.texts));
    }
}

bool GameLoop::Finish() {
    // A shot whose write failed counts as taken and has already cleared ok_; only shots whose time
    // never came are reported here.
    for (size_t i = 0; i < shotTaken_.size(); ++i) {
        if (!shotTaken_[i]) {
            Log::Error("Screenshot: the game quit at " + Seconds(time_) + ", before " +
                       Seconds(settings_.screenshots[i].time) + "; " + settings_.screenshots[i].path +
                       " not written");
            ok_ = false;
        }
    }
    return ok_;
}

bool GameLoop::MayIdle(Clock::time_point now) {
    // With a fixed step no frame is left out, since each one has to advance time by exactly that
    // step.
    if (frames_ == 0 || settings_.fixedDt > 0.0f || engine_.hasQuit()) return false;
    if ((input_ && input_->HasPendingEvents()) || MainThread::HasWork()) return false;
    // What falls due is asked once after each frame, as Run's idle wait does: the frames left out
    // meanwhile only look for events and posted work.
    if (wakeFrame_ != frames_) {
        wakeFrame_ = frames_;
        const double due = std::min(SecondsUntilDue(), static_cast<double>(kIdleFrameSeconds));
        wake_ = previous_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due));
    }
    // Half a frame of slack picks the callback nearest to wake_. At 60 frames a second with wake_
    // 100 ms after the last start, a call at 90 ms is left out (98.3 < 100) and one at 92 ms runs
    // (100.3).
    return now + FrameLength() / 2 < wake_;
}

Clock::duration GameLoop::FrameLength() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<float>(1.0f / static_cast<float>(std::max(1, Time::targetFrameRate))));
}

double GameLoop::SecondsUntilDue() const {
    double due = engine_.SecondsUntilWork();
    if (due <= 0.0) return 0.0;
    for (const auto& source : wakeSources_) due = std::min(due, static_cast<double>(source()));
    // Turns an absolute game time into seconds from now; a time already past gives a negative
    // number, raised to 0 at the end.
    auto at = [&](float gameTime) { due = std::min(due, static_cast<double>(gameTime - time_)); };
    at(replay_.NextTime());
    for (size_t i = 0; i < shotTaken_.size(); ++i)
        if (!shotTaken_[i]) at(settings_.screenshots[i].time);
    if (settings_.quitAfter > 0.0f && !quitSent_) at(settings_.quitAfter);
    return std::max(0.0, due);
}

void GameLoop::WaitWhileIdle(Clock::time_point frameStart, Clock::duration frameLength) {
    const double due = SecondsUntilDue();
    const auto idleFor = std::chrono::duration<double>(std::min(due, static_cast<double>(kIdleFrameSeconds)));
    const Clock::time_point wake = frameStart + std::chrono::duration_cast<Clock::duration>(idleFor);
    // Run has already slept until one frame length after the start. With no more than half a frame
    // left the next frame simply runs: work due at once gives wake = frameStart, already past.
    if (Clock::now() + frameLength / 2 >= wake) {
        busySinceTrim_ = true;
        return;
    }
    // What the busy frames before freed (a picture's set-up frees far more than it keeps) goes
    // back to the system rather than staying in the process's heap; at most once a second.
    const Clock::time_point now = Clock::now();
    if (busySinceTrim_ && now - lastTrim_ >= std::chrono::seconds(1)) {
        ReleaseFreedMemory();
        busySinceTrim_ = false;
        lastTrim_ = now;
    }
    ++idleWaits_;
    // Sleeps in slices of one frame length, so input or posted work ends the wait within about a
    // frame.
    while (Clock::now() < wake) {
        if ((input_ && input_->HasPendingEvents()) || MainThread::HasWork()) return;
        std::this_thread::sleep_until(std::min(wake, Clock::now() + frameLength));
    }
}

void GameLoop::TakeScreenshots() {
    Frame frame;
    bool read = false;
    for (size_t i = 0; i < shotTaken_.size(); ++i) {
        if (shotTaken_[i] || settings_.screenshots[i].time > time_) continue;
        // The frame is read back only when some shot is due, and once for all shots due together.
        if (!read) {
            frame = renderer_.ReadFrame();
            read = true;
        }
        // Set before the write, so a failed one is not tried again each frame.
        shotTaken_[i] = true;
        if (!WriteScreenshot(frame, settings_.screenshots[i].path)) ok_ = false;
    }
}

}  // namespace hueleaf
