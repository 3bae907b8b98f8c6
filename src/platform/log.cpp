/*
 * Sends each log line to up to three places: the log file, the live captures and the printed
 * output. Write does the first two under the one lock of the shared LogState, then prints after
 * releasing it, so a slow sink doesn't hold up other threads. The print level and quiet switch
 * affect printing alone. The setters change that same state under the same lock.
 */
#include "platform/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace hueleaf {

namespace {

struct LogState {
    std::mutex mutex;
    LogLevel printLevel = LogLevel::Info;
    bool quiet = false;
    std::string filePath;
    // Shared so that a line can be handed to the sink after the lock is let go.
    std::shared_ptr<const LogSink> sink;
    // Not owned: each capture adds itself on construction and removes itself on destruction.
    std::vector<Log::ScopedCapture*> captures;
};

LogState& State() {
    // Built on first use, so a line logged during another file's static initialisation finds it
    // ready.
    static LogState state;
    return state;
}

// "2027-01-05 01:20:03.042": the moment of a line of the log file, in UTC.
std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];  // room for any int the fields could hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::PrintToStderr(LogLevel level, std::string_view text) {
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::shared_ptr<const LogSink> sink;
    bool print = false;
    {
        std::lock_guard lock(s.mutex);
        // Relies on the enum's order: with the level at Warning (1), Info (0) is held back and
        // Error (2) passes.
        print = !s.quiet && level >= s.printLevel;
        // This copy keeps the sink alive through the call below, even if SetSink replaces it
        // meanwhile.
        if (print) sink = s.sink;
        if (!s.filePath.empty()) {
            // Opened and closed for each line, so the line has left the stream's buffer before the
            // lock goes.
            std::ofstream out(s.filePath, std::ios::app);
            out << Timestamp() << " [" << LevelName(level) << "] " << text << '\n';
        }
        for (ScopedCapture* capture : s.captures) {
            // Lock order is the state's mutex, then the capture's; the readers below take just the
            // second, so they can't deadlock with this.
            std::lock_guard captureLock(capture->mutex_);
            capture->lines_.push_back({level, std::string(text)});
        }
    }
    if (!print) return;
    if (sink)
        (*sink)(level, text);
    else
        PrintToStderr(level, text);
}

void Log::SetSink(LogSink sink) {
    // An empty sink is stored as null, which Write takes to mean stderr.
    std::shared_ptr<const LogSink> shared = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(State().mutex);
    State().sink = std::move(shared);
}

void Log::SetPrintLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().printLevel = level;
}

void Log::SetQuiet(bool quiet) {
    std::lock_guard lock(State().mutex);
    State().quiet = quiet;
}

void Log::SetFile(const std::string& path) {
    std::lock_guard lock(State().mutex);
    State().filePath = path;
}

Log::ScopedCapture::ScopedCapture() {
    std::lock_guard lock(State().mutex);
    State().captures.push_back(this);
}

Log::ScopedCapture::~ScopedCapture() {
    // Waits out a Write that is still appending to this capture.
    std::lock_guard lock(State().mutex);
    auto& list = State().captures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<LogLine> Log::ScopedCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Log::ScopedCapture::Contains(std::string_view fragment) const {
    // Count takes the lock; mutex_ isn't recursive, so it mustn't be held here.
    return Count(fragment) > 0;
}

int Log::ScopedCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.text.find(fragment) != std::string::npos;
    }));
}

void Log::ScopedCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace hueleaf
