/*
 * Opens URLs one at a time on a detached thread that lives only while there is work. Open queues a
 * job and starts a worker if none runs; the worker drains the queue and posts the results. Both
 * sides share State, whose mutex guards the queue and flags, so either may end first.
 */
#include "app/url_opener.h"

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/log.h"

namespace hueleaf {

struct UrlOpener::State {
    struct Job {
        std::string url;
        std::function<void(bool)> done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopped = false;
    bool working = false;  // a worker thread runs
    OpenFn open;
    Poster post;
};

UrlOpener::OpenFn UrlOpener::SdlOpen() {
    return [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        Log::Warning(std::string("Open URL: the desktop could not open it: ") + SDL_GetError());
        return false;
    };
}

UrlOpener::UrlOpener(OpenFn open, Poster post) : state_(std::make_shared<State>()) {
    state_->open = std::move(open);
    state_->post = std::move(post);
}

UrlOpener::~UrlOpener() {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopped = true;
    state_->jobs.clear();
    state_->wake.notify_all();
}

void UrlOpener::Open(const std::string& url, std::function<void(bool)> done) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->jobs.push_back({url, std::move(done)});
    state_->wake.notify_all();
    if (state_->working) return;
    state_->working = true;
    // The worker keeps the state alive; it ends when the queue is empty or the opener is gone.
    std::thread([state = state_] {
        std::unique_lock<std::mutex> lock(state->mutex);
        while (!state->stopped && !state->jobs.empty()) {
            State::Job job = std::move(state->jobs.front());
            state->jobs.pop_front();
            // The desktop call may block for long, so it runs unlocked; Open and the destructor
            // need the mutex meanwhile.
            lock.unlock();
            const bool opened = state->open(job.url);
            lock.lock();
            if (state->stopped) break;
            // Posted with the mutex held, so the destructor cannot finish between the check and
            // the post. The poster must not run `done` on the spot if that calls Open, which locks
            // the same mutex.
            if (job.done) state->post([done = std::move(job.done), opened] { done(opened); });
        }
        state->working = false;
    }).detach();
}

}  // namespace hueleaf
