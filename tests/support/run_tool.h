// Runs a command-line tool as a process and takes its exit code and everything it printed.
//
//     const ToolRun run = RunTool(HUELEAF_DATA_TOOL, {"prefs", "list", dir});
//     EXPECT_EQ(run.exitCode, 0) << run.output;
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace hueleaf::test {

struct ToolRun {
    int exitCode = -1;   // -1: it did not run or did not exit normally
    std::string output;  // stdout and stderr together
};

// `arg` as one word for the shell, whatever it holds.
inline std::string ShellQuote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline ToolRun RunTool(const std::string& tool, std::initializer_list<std::string> args) {
    std::string command = ShellQuote(tool);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace hueleaf::test
