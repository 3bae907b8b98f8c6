// The desktop's URL opener: the caller never waits for the desktop, each answer comes back through
// the poster, and an opener gone meanwhile posts nothing.
#include "app/url_opener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hueleaf {
namespace {

using namespace std::chrono_literals;

// An opener that holds every URL until released, then answers `answer`; and a poster that queues
// the completions as the main thread's queue does.
struct Desktop {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int returned = 0;
    std::vector<std::string> asked;
    std::vector<std::function<void()>> posted;
    bool answer = true;

    UrlOpener::OpenFn Open() {
        return [this](const std::string& url) {
            std::unique_lock<std::mutex> lock(mutex);
            asked.push_back(url);
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
            ++returned;
            changed.notify_all();
            return answer;
        };
    }
    UrlOpener::Poster Post() {
        return [this](std::function<void()> work) {
            const std::lock_guard<std::mutex> lock(mutex);
            posted.push_back(std::move(work));
            changed.notify_all();
        };
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Waits (at most 5 s) until `done` holds.
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, done);
    }
};

TEST(UrlOpener, OpensWithoutWaitingAndPostsEachAnswerInOrder) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        Desktop desktop;
        desktop.answer = answer;
        UrlOpener opener(desktop.Open(), desktop.Post());
        std::vector<std::string> answers;
        const auto start = std::chrono::steady_clock::now();
        for (const char* url : {"https://a.example/", "mailto:?subject=x"})
            opener.Open(url, [&answers, url](bool opened) {
                answers.push_back(url + std::string(opened ? " yes" : " no"));
            });
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms)
            << "the desktop holds the URL, not the caller";
        ASSERT_TRUE(desktop.WaitFor([&] { return desktop.asked.size() == 1; }));
        EXPECT_TRUE(desktop.posted.empty());

        desktop.Release();
        ASSERT_TRUE(desktop.WaitFor([&] { return desktop.posted.size() == 2; }));
        for (auto& work : desktop.posted) work();  // the main thread's drain
        const char* says = answer ? " yes" : " no";
        EXPECT_EQ(answers, (std::vector<std::string>{std::string("https://a.example/") + says,
                                                     std::string("mailto:?subject=x") + says}));
    }
}

TEST(UrlOpener, AnOpenerGoneWhileTheDesktopHoldsTheUrlPostsNothing) {
    Desktop desktop;
    {
        UrlOpener opener(desktop.Open(), desktop.Post());
        opener.Open("https://a.example/", [](bool) { FAIL() << "no answer after the opener is gone"; });
        opener.Open("https://b.example/", [](bool) { FAIL() << "never asked"; });
        ASSERT_TRUE(desktop.WaitFor([&] { return desktop.asked.size() == 1; }));
    }  // returns at once although the desktop still holds the first URL
    desktop.Release();
    ASSERT_TRUE(desktop.WaitFor([&] { return desktop.returned == 1; }));
    std::this_thread::sleep_for(50ms);  // the worker's last steps
    const std::lock_guard<std::mutex> lock(desktop.mutex);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_EQ(desktop.asked.size(), 1u);
}

}  // namespace
}  // namespace hueleaf
