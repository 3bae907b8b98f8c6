// Reads a child process's figures from /proc, for the benchmarks that run the real game.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace hueleaf::bench {

// A line of /proc/PID/status in megabytes (VmRSS: resident now, VmHWM: the most it reached);
// negative when it cannot be read.
inline double StatusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;  // kB
    return -1.0;
}

}  // namespace hueleaf::bench
