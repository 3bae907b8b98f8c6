// An idle game: the real `hueleaf --headless` with a 10,000-part, 100-colour generated picture open and
// nothing animating, its own CPU time (user + system, from /proc) over 10 s once the scene has settled, as a
// share of one core. Target: 5 % or less. Peer: the same process's CPU share while it opens the picture (the
// seconds before), in the same run. Also its resident memory with the picture open (target: 300 MB or
// less) and the most it reached.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "proc_status.h"
#include "vector/benchmark_drawing.h"

namespace {

using hueleaf::bench::StatusMegabytes;

constexpr int kParts = 10000;
constexpr int kColors = 100;             // a colouring picture's palette, as the frame benchmark's rows have
constexpr double kSettleSeconds = 12.0;  // the set-up, its wait and the palette's slide, loaded machine
constexpr double kIdleSeconds = 10.0;

// The process's user + system CPU seconds; negative when it cannot be read.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / "hueleaf_idle_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data");
    const std::string picture = (folder / "picture.svg").string();
    std::ofstream(picture) << hueleaf::GenerateBenchmarkDrawing(kParts, 7, kColors);

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string dataDir = (folder / "data").string();
    const std::string quitAfter = std::to_string(static_cast<int>(kSettleSeconds + kIdleSeconds + 5.0));
    std::vector<std::string> args = {HUELEAF_APP, "--headless",   "--offline", "--ad-fill-rate",
                                     "0",         "--data-dir",   dataDir,     "--picture",
                                     picture,     "--quit-after", quitAfter};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    if (posix_spawn(&pid, HUELEAF_APP, &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", HUELEAF_APP);
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const double settled = CpuSeconds(pid);
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const double idle = CpuSeconds(pid);
    const auto idleEnd = Clock::now();
    const double resident = StatusMegabytes(pid, "VmRSS"), peak = StatusMegabytes(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (settled < 0.0 || idle < 0.0) {
        std::fprintf(stderr, "the game ended early; see %s\n", (folder / "game.log").c_str());
        return 1;
    }
    const double setupWall = std::chrono::duration<double>(idleStart - start).count();
    const double idleWall = std::chrono::duration<double>(idleEnd - idleStart).count();
    std::printf(
        "idle game, %d parts: %.2f %% of one core over %.1f s (target <= 5 %%); peer: %.1f %% while the "
        "picture opened (%.1f s)\n",
        kParts, 100.0 * (idle - settled) / idleWall, idleWall, 100.0 * settled / setupWall, setupWall);
    std::printf("resident memory with the picture open: %.0f MB (target <= 300 MB), most reached %.0f MB\n",
                resident, peak);
    return 0;
}
