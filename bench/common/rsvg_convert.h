// Runs rsvg-convert, the peer the vector benchmarks are measured against, as a child process.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace hueleaf::bench {

inline constexpr const char* kRsvgConvertPath = "/usr/bin/rsvg-convert";

inline bool RsvgConvertInstalled() {
    return std::filesystem::exists(kRsvgConvertPath);
}

// Renders `svg` to a `width` x `height` PNG at `png`; false when it could not be run or failed.
inline bool RunRsvgConvert(const std::filesystem::path& svg, const std::filesystem::path& png, int width,
                           int height) {
    std::vector<std::string> args = {"rsvg-convert",         "-w", std::to_string(width), "-h",
                                     std::to_string(height), "-o", png.string(),          svg.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return posix_spawn(&pid, kRsvgConvertPath, nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace hueleaf::bench
