// WindowTimelapse: the finished page's video. It makes the picture's timelapse (catalog/timelapse.h)
// on the job queue, plays its frames on screen, a texture a frame, for as long as it is open, and
// shares the animated PNG through the share sheet (which on the desktop saves it too).
//
// While the timelapse is being made the window says so and its share button is not interactable.
// A timelapse that cannot be made says so in the window (the log has the reason). Closing the
// window stops the playback; a job still running then finishes on its worker and its result is
// dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalog/timelapse.h"
#include "engine/coroutine.h"
#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/window.h"

namespace hueleaf {

class JobSystem;

class WindowTimelapse : public Window {
  public:
    static constexpr const char* kMaking = "Готовим видео...";
    static constexpr const char* kFailed = "Не удалось сделать видео";
    static constexpr const char* kFileName = "Hueleaf-timelapse.png";

    // Set in the scene.
    Handle<Image> screen;        // shows the frames, the aspect kept
    Handle<Text> statusText;     // kMaking while the timelapse is made, kFailed when it could not be
    Handle<Button> buttonShare;  // _Share_: interactable once the file is made
    JobSystem* jobs = nullptr;   // where the timelapse is made (null: at once, here)
    bool waitForJob = false;     // a run with a fixed frame step waits for it within its frame
    std::string shareText;       // the text shared with the file
    TimelapseSettings settings;

    // Opens the window and starts making the timelapse of `picture` played in `sequence`.
    void Play(std::shared_ptr<const PictureLoadResult> picture, std::vector<uint32_t> sequence,
              std::string id);
    // Shares the animated PNG (nothing until it is made).
    void _Share_();

    // The animated PNG once made (empty before, and when it could not be).
    const std::vector<uint8_t>& Apng() const { return apng_; }
    // The frame on screen (-1 before the first).
    int ShownFrame() const { return shownFrame_; }

  private:
    // What the job hands back, under its lock.
    struct Made {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<TimelapseClip> clip;
        std::vector<uint8_t> apng;
    };
    Coroutine Playback(std::shared_ptr<Made> made);
    void ShowFrame(int k);

    std::shared_ptr<const TimelapseClip> clip_;
    std::vector<uint8_t> apng_;
    int shownFrame_ = -1;
};

}  // namespace hueleaf
