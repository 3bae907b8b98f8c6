/*
 * Runs a picture load, or the layout of its labels, as a job posted to the job system, or inside
 * Start when there is none. Both jobs hand over the same way: Run works without the lock, then
 * stores its result in an optional under the mutex and signals. That optional being filled is what
 * Done, Wait and Take go by.
 */
#include "catalog/picture_load_job.h"

#include <utility>

#include "engine/main_thread.h"
#include "platform/job_system.h"

namespace hueleaf {

PictureLoadJob::PictureLoadJob(std::optional<std::string> text, PictureLoadSettings settings)
    : text_(std::move(text)),
      settings_(std::move(settings)),
      budget_({.work = settings_.workBudget, .memoryBytes = settings_.memoryBudget}) {
    // Points into this object, so the job has to stay at one address; Start creates it in place on
    // the heap.
    settings_.budget = &budget_;
}

std::shared_ptr<PictureLoadJob> PictureLoadJob::Start(JobSystem* jobs, std::optional<std::string> text,
                                                      PictureLoadSettings settings) {
    auto job = std::make_shared<PictureLoadJob>(std::move(text), std::move(settings));
    // Tied before the post, so the run cannot begin without the stop signal.
    if (jobs) job->budget_.CancelWith(&jobs->Stopping());
    if (!jobs) {
        job->Run();
        return job;
    }
    jobs->Post([job] {
        job->Run();
        // Wakes a frame loop that idles while nothing changes on screen.
        MainThread::Post([] {});
    });
    return job;
}

void PictureLoadJob::Run() {
    PictureLoadResult loaded = LoadPicture(text_, settings_);
    // Needs no lock, as only Run touches the text after construction.
    text_.reset();
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(loaded);
    }
    finished_.notify_all();
}

bool PictureLoadJob::Done() const {
    std::lock_guard lock(mutex_);
    return result_.has_value();
}

void PictureLoadJob::Wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a run that finished before the wait as well as spurious wakeups.
    finished_.wait(lock, [this] { return result_.has_value(); });
}

PictureLoadResult PictureLoadJob::Take() {
    std::lock_guard lock(mutex_);
    if (!result_) return {};
    PictureLoadResult taken = std::move(*result_);
    // Refilled rather than reset: Done stays true, and a later Wait returns at once.
    result_ = PictureLoadResult{};
    return taken;
}

PictureLabelJob::PictureLabelJob(std::shared_ptr<const PictureLoadResult> picture, TaskSystem* tasks)
    : picture_(std::move(picture)), tasks_(tasks) {}

std::shared_ptr<PictureLabelJob> PictureLabelJob::Start(JobSystem* jobs,
                                                        std::shared_ptr<const PictureLoadResult> picture) {
    auto job = std::make_shared<PictureLabelJob>(std::move(picture), jobs);
    if (!jobs) {
        job->Run();
        return job;
    }
    jobs->Post([job] {
        job->Run();
        MainThread::Post([] {});  // wakes an idle frame loop
    });
    return job;
}

void PictureLabelJob::Run() {
    // A null picture still yields an empty list, so waiters are released.
    std::vector<PartLabel> labels = picture_ ? LayOutPartLabels(*picture_, tasks_) : std::vector<PartLabel>{};
    // Let go before the labels are published: once Done is true, the job no longer shares the
    // picture.
    picture_.reset();
    {
        std::lock_guard lock(mutex_);
        labels_ = std::move(labels);
    }
    finished_.notify_all();
}

bool PictureLabelJob::Done() const {
    std::lock_guard lock(mutex_);
    return labels_.has_value();
}

void PictureLabelJob::Wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return labels_.has_value(); });
}

std::vector<PartLabel> PictureLabelJob::Take() {
    std::lock_guard lock(mutex_);
    if (!labels_) return {};
    std::vector<PartLabel> taken = std::move(*labels_);
    labels_ = std::vector<PartLabel>{};
    return taken;
}

}  // namespace hueleaf
