// The menu on a 5,000-picture catalog: the real `hueleaf --headless` started on a generated bucket
// served by file:// (the bundled pictures again and again under 5,000 ids, hard links where the
// file system allows, and a generated info.json), each start on a fresh data folder (a first
// start) and then again on the same folder (a later start). Per start:
//   first screen   seconds from the process's start until the menu logs that every button in view
//                  shows its thumbnail (target: 2 s or less);
//   resident       VmRSS a few seconds later, with the menu settled (target: 300 MB or less), and
//                  the most it reached (VmHWM);
//   objects        the engine objects alive then (the game's --stats-every line);
//   files          the white images and drawings in the data folder afterwards.
// A third start on the same folder scrolls: a replay accepts the terms and turns the wheel down
// the grid for kScrollSeconds (some 1,000 pictures of the catalog go by), and the figures are read
// once it has ended (first screen as in a later start).
// Peer: the same binary on the bundled catalog (17 pictures), measured in the same run. Medians of
// kRounds rounds, the starts of each round taken in turn.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "proc_status.h"

namespace {

using hueleaf::bench::StatusMegabytes;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 5000;
constexpr int kRounds = 3;
constexpr double kFirstScreenLimit = 30.0;  // seconds: a start slower than this counts as failed
constexpr double kSettleSeconds = 4.0;      // after the first screen, before the memory is read
constexpr double kScrollFrom = 2.0, kScrollSeconds = 10.0;  // game time
constexpr double kScrollEvery = 0.05;                       // seconds between wheel turns
constexpr double kScrollNotches = 20.0;                     // per turn: 800 canvas units

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bundled pictures under kPictures ids in one category ("Все"), every fifth also in a second.
fs::path MakeBucket(const fs::path& folder) {
    const fs::path bundled = fs::path(HUELEAF_SOURCE_DIR) / "assets/bucket/colorings";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bundled / "svg"))
        if (entry.path().extension() == ".svg") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    const fs::path bucket = folder / "bucket";
    fs::create_directories(bucket / "colorings/svg");
    fs::create_directories(bucket / "colorings/png_white");
    std::string json = R"({"version":"2","colorings":[)";
    for (int i = 0; i < kPictures; ++i) {
        const std::string& name = names[static_cast<size_t>(i) % names.size()];
        const std::string id = "big" + std::to_string(i);
        for (const auto& [from, to] :
             {std::pair{bundled / "svg" / (name + ".svg"), bucket / "colorings/svg" / (id + ".svg")},
              std::pair{bundled / "png_white" / (name + ".png"),
                        bucket / "colorings/png_white" / (id + ".png")}}) {
            std::error_code error;
            fs::create_hard_link(from, to, error);
            if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        }
        json += (i ? "," : "") + std::string(R"({"id":")") + id + R"(","category":")" +
                (i % 5 == 0 ? "Все|Избранное" : "Все") + R"(","isBonus":false,"isPremium":false})";
    }
    json += "]}";
    std::ofstream(bucket / "colorings/info.json") << json;
    return bucket;
}

struct Start {
    double firstScreen = -1.0;  // seconds; negative: never
    double resident = -1.0, peak = -1.0;
    int objects = -1;
    int files = 0;
};

int CountFiles(const fs::path& folder) {
    int n = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && (name.starts_with("png_") || name.starts_with("svg_"))) ++n;
    }
    return n;
}

// The objects of the last "Stats:" line of the log, or -1.
int LastObjects(const std::string& log) {
    const size_t at = log.rfind("objects ");
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + at + 8);
}

// The scrolling replay: "Принимаю" in the terms window, then the wheel over the grid.
void WriteScrollReplay(const fs::path& path) {
    std::ofstream out(path);
    out << "1.0 press 150 480\n1.05 release 150 480\n";
    for (double t = kScrollFrom; t < kScrollFrom + kScrollSeconds; t += kScrollEvery)
        out << t << " wheel " << -kScrollNotches << "\n";
}

// One start of the game; with `replay`, the figures are read `until` seconds after the start at
// the earliest.
Start Run(const fs::path& bucket, const fs::path& data, const fs::path& logFile, const fs::path& replay = {},
          double until = 0.0) {
    std::vector<std::string> args = {
        HUELEAF_APP,     "--headless",  "--ad-fill-rate", "0",
        "--data-dir",    data.string(), "--bucket",       "file://" + bucket.string() + "/",
        "--stats-every", "0.5",         "--quit-after",   "60"};
    if (!replay.empty()) {
        args.push_back("--replay");
        args.push_back(replay.string());
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const auto start = Clock::now();
    Start result;
    if (posix_spawn(&pid, HUELEAF_APP, &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", HUELEAF_APP);
        return result;
    }
    posix_spawn_file_actions_destroy(&actions);
    while (std::chrono::duration<double>(Clock::now() - start).count() < kFirstScreenLimit) {
        if (Slurp(logFile).find("first screen is filled") != std::string::npos) {
            result.firstScreen = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(until)));
    result.resident = StatusMegabytes(pid, "VmRSS");
    result.peak = StatusMegabytes(pid, "VmHWM");
    result.objects = LastObjects(Slurp(logFile));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    result.files = CountFiles(data);
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("DISPLAY");
    const fs::path folder =
        fs::temp_directory_path() / ("hueleaf_big_catalog_bench_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path big = MakeBucket(folder);
    const fs::path bundled = fs::path(HUELEAF_SOURCE_DIR) / "assets/bucket";
    const fs::path replay = folder / "scroll_replay.txt";
    WriteScrollReplay(replay);

    // name -> the starts measured
    std::map<std::string, std::vector<Start>> starts;
    const std::vector<std::pair<std::string, fs::path>> catalogs = {{"5000 pictures", big},
                                                                    {"bundled (peer)", bundled}};
    bool failed = false;
    for (int round = 0; round < kRounds; ++round) {
        for (size_t c = 0; c < catalogs.size(); ++c) {
            const auto& [name, bucket] = catalogs[c];
            const fs::path data = folder / ("data_" + std::to_string(round) + "_" + std::to_string(c));
            fs::create_directories(data);
            for (const char* kind : {"first start", "later start", "scrolling"}) {
                const bool scrolling = std::string(kind) == "scrolling";
                const Start s = scrolling ? Run(bucket, data, folder / "game.log", replay,
                                                kScrollFrom + kScrollSeconds + kSettleSeconds)
                                          : Run(bucket, data, folder / "game.log");
                if (s.firstScreen < 0.0) {
                    std::fprintf(stderr, "%s, %s: no first screen within %.0f s; see %s\n", name.c_str(),
                                 kind, kFirstScreenLimit, (folder / "game.log").c_str());
                    failed = true;
                }
                starts[name + ", " + kind].push_back(s);
            }
        }
    }
    std::printf("menu on a %d-picture catalog, medians of %d rounds (peer: the bundled catalog, same run)\n",
                kPictures, kRounds);
    std::printf("%-34s %14s %12s %12s %9s %7s\n", "", "first screen", "resident", "most", "objects", "files");
    std::map<std::string, double> screens, residents;
    for (const auto& [name, list] : starts) {
        std::vector<double> screen, resident, peak, objects, files;
        for (const Start& s : list) {
            screen.push_back(s.firstScreen);
            resident.push_back(s.resident);
            peak.push_back(s.peak);
            objects.push_back(s.objects);
            files.push_back(s.files);
        }
        screens[name] = Median(screen);
        residents[name] = Median(resident);
        std::printf("%-34s %12.2f s %9.0f MB %9.0f MB %9.0f %7.0f\n", name.c_str(), screens[name],
                    residents[name], Median(peak), Median(objects), Median(files));
    }
    for (const char* kind : {"first start", "later start", "scrolling"}) {
        const std::string ours = std::string("5000 pictures, ") + kind,
                          peer = std::string("bundled (peer), ") + kind;
        if (screens[peer] > 0.0 && residents[peer] > 0.0)
            std::printf(
                "%s: first screen %.2fx the peer's (target <= 2 s), resident %.2fx (target <= 300 MB)\n",
                kind, screens[ours] / screens[peer], residents[ours] / residents[peer]);
    }
    fs::remove_all(folder);
    return failed ? 1 : 0;
}
