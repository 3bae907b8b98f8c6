/*
 * Builds a picture's timelapse off the frame loop, then plays it in a loop and shares the encoded
 * bytes. Play clears the previous result, posts the work and starts Playback, which polls the
 * shared Made once a frame until its done flag is set. Playback then moves the clip and bytes into
 * the window's own fields, which ShowFrame and _Share_ read. The job itself writes only to Made,
 * under its mutex.
 */
#include "coloring/window_timelapse.h"

#include "catalog/catalog_storage.h"
#include "engine/main_thread.h"
#include "platform/job_queue.h"
#include "platform/log.h"
#include "platform/share.h"

namespace hueleaf {

void WindowTimelapse::Play(std::shared_ptr<const PictureLoadResult> picture, std::vector<uint32_t> sequence,
                           std::string id) {
    // Cleared before the new job starts, so _Share_ does nothing until this run's bytes arrive.
    clip_.reset();
    apng_.clear();
    shownFrame_ = -1;
    Open();
    if (Image* image = screen.get()) image->gameObject().SetActive(false);
    if (Text* text = statusText.get()) {
        text->text = kMaking;
        text->gameObject().SetActive(true);
    }
    if (Button* button = buttonShare.get()) button->interactable = false;
    auto made = std::make_shared<Made>();
    // Everything the job needs is captured by value, so it reads no window field from the worker;
    // its share of Made keeps the result's storage alive if the window goes first.
    auto work = [made, picture = std::move(picture), sequence = std::move(sequence), id = std::move(id),
                 settings = settings, image = Storage().ImageSettings()] {
        std::optional<TimelapseClip> clip;
        std::vector<uint8_t> apng;
        if (picture) clip = MakeTimelapseClip(*picture, sequence, id, settings, image);
        // A failed encode may already have appended bytes; they are cleared so a partial file is
        // never shared.
        if (clip && !clip->Encode([&](const uint8_t* data, size_t size) {
                apng.insert(apng.end(), data, data + size);
                return true;
            }))
            apng.clear();
        {
            std::lock_guard lock(made->mutex);
            made->clip = std::move(clip);
            made->apng = std::move(apng);
            made->done = true;
        }
        made->finished.notify_all();
        MainThread::Post([] {});  // wakes an idle frame loop
    };
    if (jobs) {
        jobs->Post(std::move(work));
    } else {
        work();
    }
    StartCoroutine(Playback(made));
}

Coroutine WindowTimelapse::Playback(std::shared_ptr<Made> made) {
    // Blocks within the frame; when the work ran inline, done is already true and the wait returns
    // at once.
    if (waitForJob) {
        std::unique_lock lock(made->mutex);
        made->finished.wait(lock, [&] { return made->done; });
    }
    for (;;) {
        {
            // The lock's scope closes before the co_await, so the mutex is not held across frames
            // and the job can publish.
            std::lock_guard lock(made->mutex);
            if (made->done) break;
        }
        co_await NextFrame();
    }
    {
        std::lock_guard lock(made->mutex);
        if (made->clip) clip_ = std::make_shared<const TimelapseClip>(std::move(*made->clip));
        apng_ = std::move(made->apng);
    }
    if (!clip_ || apng_.empty()) {
        Log::Warning("Timelapse: it could not be made (see above)");
        if (Text* text = statusText.get()) text->text = kFailed;
        co_return;
    }
    Log::Info("Timelapse: " + std::to_string(clip_->FrameCount()) + " frames, " +
              std::to_string(apng_.size()) + " bytes");
    if (Text* text = statusText.get()) text->gameObject().SetActive(false);
    if (Image* image = screen.get()) image->gameObject().SetActive(true);
    if (Button* button = buttonShare.get()) button->interactable = true;
    for (;;)
        for (int k = 0; k < clip_->FrameCount(); ++k) {
            ShowFrame(k);
            // Delays are in milliseconds and Wait takes seconds: 40 becomes 0.04.
            co_await Wait(static_cast<float>(clip_->DelayMs(k)) / 1000.0f);
        }
}

void WindowTimelapse::ShowFrame(int k) {
    Image* image = screen.get();
    if (!image || !clip_) return;
    auto texture = std::make_shared<const Texture>(clip_->Frame(k));
    image->sprite = Sprite::FromTexture(std::move(texture), {0.5f, 0.5f}, 1.0f, "TimelapseFrame");
    shownFrame_ = k;
}

void WindowTimelapse::_Share_() {
    if (apng_.empty()) return;
    ShareRequest request;
    request.imagePng = apng_;
    request.imageName = kFileName;
    request.text = shareText;
    ShareService::Get().Share(request, [](ShareResult result, const std::string&) {
        Log::Info(std::string("Timelapse share: ") + ShareResultName(result));
    });
}

}  // namespace hueleaf
