// PictureLoadJob: one picture's LoadPicture run off the main thread, which its owner polls from
// the frame, waits for, or abandons.
//
//     job_ = PictureLoadJob::Start(jobs, item.TextAsset(), {.name = "Picture 7"});
//     ...  every frame: if (job_->Done()) picture = job_->Take();
//     ...  leaving the scene: job_->Abandon();   // the tessellation stops within a fraction of
//                                                // a second; its result is dropped
//
// The job holds what it loads (a copy of the text); the job system holds the job while it runs,
// so an owner may go at any time. A job system that goes stops the job it runs as Abandon does.
// The load's tessellation runs over the same job system (settings.tasks, unless set otherwise).
// The job's end posts an empty piece of work to the main-thread queue, which wakes an idle frame
// loop.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalog/picture_loader.h"

namespace hueleaf {

class JobSystem;

class PictureLoadJob {
  public:
    // Loads `text` with `settings` on `jobs`, or at once on this thread when `jobs` is null. The
    // job's own budget, of settings.workBudget and settings.memoryBudget, replaces settings.budget.
    static std::shared_ptr<PictureLoadJob> Start(JobSystem* jobs, std::optional<std::string> text,
                                                 PictureLoadSettings settings);

    // Any thread: whether the result is there.
    bool Done() const;
    // Blocks until the result is there (a run with a fixed frame step waits for it within its
    // frame). The budget bounds the wait.
    void Wait();
    // Any thread: stops the tessellation at its next charge; the result reads Abandoned.
    void Abandon() { budget_.Cancel(); }
    // The load, moved out, once Done (a second call gives a load of status NoDrawing).
    PictureLoadResult Take();

    PictureLoadJob(std::optional<std::string> text, PictureLoadSettings settings);

  private:
    void Run();

    std::optional<std::string> text_;
    PictureLoadSettings settings_;
    TessellationBudget budget_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::optional<PictureLoadResult> result_;
};

// PictureLabelJob: the number labels of a picture that arrived without them (one the tessellation
// cache held) laid out off the main thread, polled from the frame as PictureLoadJob is. The job
// holds the picture while it runs.
class PictureLabelJob {
  public:
    // Lays out `picture`'s labels on `jobs`, spread over its threads, or at once on this thread
    // when `jobs` is null.
    static std::shared_ptr<PictureLabelJob> Start(JobSystem* jobs,
                                                  std::shared_ptr<const PictureLoadResult> picture);

    // Any thread: whether the labels are there.
    bool Done() const;
    void Wait();
    // The labels, moved out, once Done.
    std::vector<PartLabel> Take();

    explicit PictureLabelJob(std::shared_ptr<const PictureLoadResult> picture, TaskSystem* tasks = nullptr);

  private:
    void Run();

    std::shared_ptr<const PictureLoadResult> picture_;
    TaskSystem* tasks_;  // not owned: the job system that runs this job
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::optional<std::vector<PartLabel>> labels_;
};

}  // namespace hueleaf
