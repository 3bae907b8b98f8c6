// The executable on a drawing whose tessellation would take minutes: the frames go on while it
// loads, and a quit or a SIGTERM ends the process within moments; on its default budget the
// drawing is refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "folder_test.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf {
namespace {

using Clock = std::chrono::steady_clock;

class AppLoading : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        std::filesystem::create_directories(dir / "data");
        // Forty fills through 1,500 random points each: seconds of tessellation, past the default
        // budget.
        drawing = Write("tangled.svg", GenerateTangledPath(1500, 22, 40));
    }

    // Starts hueleaf headless on the clock (no fixed step) with `flags` on this test's data
    // folder, its output in log.txt; the process id.
    pid_t Start(const std::vector<std::string>& flags) const {
        std::vector<std::string> args = {HUELEAF_EXECUTABLE,      "--headless", "--data-dir",
                                         (dir / "data").string(), "--picture",  drawing};
        args.insert(args.end(), flags.begin(), flags.end());
        const std::string log = (dir / "log.txt").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }
    // Waits up to `limit` for the process to end; its exit code (-1 when it did not end, and
    // then it is killed).
    static int WaitFor(pid_t pid, std::chrono::duration<double> limit) {
        const auto end = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    // Budgets that let the tessellation run for minutes: only the quit ends it.
    const std::vector<std::string> unbounded = {"--set", "pictureWorkBudget=1000000", "--set",
                                                "pictureMemoryBudget=60000"};
    std::string drawing;
};

TEST_F(AppLoading, AQuitWhileTheDrawingLoadsEndsTheProcessAtOnce) {
    std::vector<std::string> flags = unbounded;
    flags.insert(flags.end(), {"--quit-after", "2"});
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(flags);
    ASSERT_GT(pid, 0);
    // Start-up (slower in the sanitizer build), two seconds of frames, then the quit.
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read("log.txt");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(12)) << Read("log.txt");
    EXPECT_NE(Read("log.txt").find("its load is abandoned"), std::string::npos) << Read("log.txt");
}

TEST_F(AppLoading, ASigtermWhileTheDrawingLoadsEndsTheProcessAtOnce) {
    const pid_t pid = Start(unbounded);
    ASSERT_GT(pid, 0);
    // Until the scene is up and its load under way.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Read("log.txt").find("loads on its job") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point sent = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read("log.txt");
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(3)) << Read("log.txt");
    EXPECT_NE(Read("log.txt").find("its load is abandoned"), std::string::npos) << Read("log.txt");
}

TEST_F(AppLoading, OnItsDefaultBudgetTheDrawingIsRefused) {
    // A fixed step waits for the load within the start frame: the budget ends the wait.
    const pid_t pid = Start({"--fixed-dt", "0.05", "--quit-after", "1"});
    ASSERT_GT(pid, 0);
#ifdef HUELEAF_SLOW_BUILD
    constexpr int kBudgetSeconds = 180;
#else
    constexpr int kBudgetSeconds = 30;
#endif
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(kBudgetSeconds)), 0) << Read("log.txt");
    EXPECT_NE(Read("log.txt").find("the drawing is too complex"), std::string::npos) << Read("log.txt");
}

}  // namespace
}  // namespace hueleaf
