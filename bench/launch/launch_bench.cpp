// The game's start: the real `hueleaf --headless --quit-after-first-frame` on the bundled sample
// catalog and a fresh data folder, from the moment it is spawned to its first menu frame presented
// and finished by the GPU, as the median of several starts. Cold: Mesa's shader cache is an empty
// folder, so every shader is compiled; warm: a cache the earlier starts filled. The game prints
// when each step of its start ended (the steady clock, shared by every process), which gives the
// breakdown. Target: 0.3 s or less cold. Peer, in the same run and interleaved with the game's
// starts: this executable started again with --peer, which opens the same offscreen window and GL
// ES 3 context with our window code, clears and presents one frame and prints the same times.
//
//     launch_bench [STARTS] [OTHER]   # default 9 of each; OTHER: another build's hueleaf, timed
//                                     # in the same run (its columns marked ')
#include <GLES3/gl3.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sdl/sdl_gl_window.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The peer: the window and context the game makes headless, one cleared frame presented.
int RunPeer() {
    const long long main = Now();
    hueleaf::SdlWindowSettings settings;
    settings.hidden = settings.offscreen = true;
    settings.vsync = false;
    const auto window = hueleaf::SdlGlWindow::Create(settings);
    if (!window) return 1;
    const long long made = Now();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window->Present();
    glFinish();
    std::printf("start-times: main=%lld window=%lld frame=%lld\n", main, made, Now());
    return 0;
}

// One start of `argv` with `cacheDir` as Mesa's shader cache: the times it printed, as offsets in
// seconds from its spawn ("start" is 0). Empty when it failed.
std::map<std::string, double> Start(std::vector<std::string> argv, const fs::path& cacheDir,
                                    const fs::path& out) {
    setenv("MESA_SHADER_CACHE_DIR", cacheDir.c_str(), 1);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out.string() + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const long long spawned = Now();
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("start-times:", 0) != 0) continue;
        std::map<std::string, double> times{{"start", 0.0}};
        std::istringstream fields(line.substr(12));
        std::string field;
        while (fields >> field) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos) continue;
            times[field.substr(0, eq)] =
                static_cast<double>(std::stoll(field.substr(eq + 1)) - spawned) * 1e-9;
        }
        return times;
    }
    return {};
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Per step, the median over the starts of the time from the step before it to it, milliseconds.
struct Steps {
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> spans;

    void Add(const std::map<std::string, double>& times) {
        for (size_t i = 1; i < names.size(); ++i)
            spans[names[i]].push_back(1e3 * (times.at(names[i]) - times.at(names[i - 1])));
        spans["total"].push_back(1e3 * times.at(names.back()));
    }
    double MedianOf(const std::string& name) const {
        const auto it = spans.find(name);
        return it == spans.end() ? 0.0 : Median(it->second);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--peer") return RunPeer();
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    unsetenv("DISPLAY");
    const fs::path folder = fs::temp_directory_path() / "hueleaf_launch_bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path warmCache = folder / "warm-cache";
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    int run = 0;
    const auto fresh = [&](const char* what) {
        const fs::path made = folder / (what + std::to_string(run++));
        fs::create_directories(made);
        return made;
    };
    const std::string other = argc > 2 ? argv[2] : "";
    const auto game = [&](const fs::path& cache, const std::string& app = HUELEAF_APP) {
        const fs::path data = fresh("data");
        return Start({app, "--headless", "--seed", "7", "--ad-fill-rate", "0", "--data-dir", data.string(),
                      "--quit-after-first-frame"},
                     cache, data / "out.txt");
    };
    const fs::path otherWarmCache = folder / "other-warm-cache";
    if (game(warmCache).empty() ||
        (!other.empty() && game(otherWarmCache, other).empty())) {  // fill the caches
        std::fprintf(stderr, "the game did not start; see %s\n", folder.c_str());
        return 1;
    }
    Steps cold{{"start", "main", "setup", "window", "renderer", "loop", "frame"}, {}};
    Steps warm = cold, otherCold = cold, otherWarm = cold;
    Steps peer{{"start", "main", "window", "frame"}, {}};
    for (int i = 0; i < starts; ++i) {
        const std::map<std::string, double> p =
            Start({self, "--peer"}, fresh("peer-cache"), folder / "peer.txt");
        const std::map<std::string, double> c = game(fresh("cold-cache"));
        const std::map<std::string, double> w = game(warmCache);
        if (p.empty() || c.empty() || w.empty()) {
            std::fprintf(stderr, "a start failed; see %s\n", folder.c_str());
            return 1;
        }
        peer.Add(p);
        cold.Add(c);
        warm.Add(w);
        if (other.empty()) continue;
        const std::map<std::string, double> oc = game(fresh("cold-cache"), other);
        const std::map<std::string, double> ow = game(otherWarmCache, other);
        if (oc.empty() || ow.empty()) {
            std::fprintf(stderr, "a start of %s failed; see %s\n", other.c_str(), folder.c_str());
            return 1;
        }
        otherCold.Add(oc);
        otherWarm.Add(ow);
    }

    std::printf("launch to the first menu frame, medians of %d starts (ms)\n", starts);
    std::printf("%-34s %8s %8s %8s", "step", "cold", "warm", "peer");
    if (!other.empty()) std::printf(" %8s %8s", "cold'", "warm'");
    std::printf("\n");
    const struct {
        const char* name;
        const char* gameStep;
        const char* peerStep;
    } rows[] = {
        {"spawn -> main (load, link)", "main", "main"},
        {"folders, settings, preferences", "setup", nullptr},
        {"window + GL context", "window", "window"},
        {"renderer (shaders compiled)", "renderer", nullptr},
        {"audio, services, scenes", "loop", nullptr},
        {"first frame (+ scene start)", "frame", "frame"},
        {"total", "total", "total"},
    };
    for (const auto& row : rows) {
        std::printf("%-34s %8.1f %8.1f", row.name, cold.MedianOf(row.gameStep), warm.MedianOf(row.gameStep));
        if (row.peerStep)
            std::printf(" %8.1f", peer.MedianOf(row.peerStep));
        else
            std::printf(" %8s", "-");
        if (!other.empty())
            std::printf(" %8.1f %8.1f", otherCold.MedianOf(row.gameStep), otherWarm.MedianOf(row.gameStep));
        std::printf("\n");
    }
    const double peerTotal = peer.MedianOf("total");
    std::printf("cold %.0f ms (target <= 300 ms), %.2fx the peer; warm %.0f ms, %.2fx the peer\n",
                cold.MedianOf("total"), peerTotal > 0 ? cold.MedianOf("total") / peerTotal : 0.0,
                warm.MedianOf("total"), peerTotal > 0 ? warm.MedianOf("total") / peerTotal : 0.0);
    if (!other.empty())
        std::printf(
            "%s: cold %.0f ms, %.2fx the peer; warm %.0f ms, %.2fx the peer\n", other.c_str(),
            otherCold.MedianOf("total"), peerTotal > 0 ? otherCold.MedianOf("total") / peerTotal : 0.0,
            otherWarm.MedianOf("total"), peerTotal > 0 ? otherWarm.MedianOf("total") / peerTotal : 0.0);
    fs::remove_all(folder);
    return 0;
}
