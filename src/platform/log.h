// The debug log: informational lines, warnings and errors.
//
// Everything that goes wrong with outside input (a broken drawing, a corrupt file, a failed
// download) is reported here with a clear line and a safe value is returned to the caller.
// Tests capture the log with Log::ScopedCapture.
//
// Printed lines go to a sink: the desktop's stderr ("[warning] text") unless the app sets the
// platform's own log (SDL_Log, which is logcat on Android and the console in a browser):
//
//     Log::SetSink([](LogLevel level, std::string_view text) { /* to the platform's log */ });
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hueleaf {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// Receives each printed line, on the thread that wrote it; lines of several threads may reach it
// at once. It must not write to the log itself.
using LogSink = std::function<void(LogLevel level, std::string_view text)>;

class Log {
  public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are not printed (they still reach the file and captures).
    static void SetPrintLevel(LogLevel level);
    // Silences printing entirely (the file and captures still see every line).
    static void SetQuiet(bool quiet);
    // Where printed lines go from now on; an empty sink restores stderr.
    static void SetSink(LogSink sink);
    // The default sink: "[info] text", "[warning] text" or "[error] text" on stderr.
    static void PrintToStderr(LogLevel level, std::string_view text);
    // "info", "warning" or "error".
    static const char* LevelName(LogLevel level);
    // Also appends every line to this file (empty path: none).
    static void SetFile(const std::string& path);

    // Collects every line written while it lives (from any thread). Captures nest.
    class ScopedCapture {
      public:
        ScopedCapture();
        ~ScopedCapture();
        ScopedCapture(const ScopedCapture&) = delete;
        ScopedCapture& operator=(const ScopedCapture&) = delete;

        std::vector<LogLine> Lines() const;
        // True when some captured line contains `fragment`.
        bool Contains(std::string_view fragment) const;
        // How many captured lines contain `fragment`.
        int Count(std::string_view fragment) const;
        void Clear();

      private:
        friend class Log;
        mutable std::mutex mutex_;
        std::vector<LogLine> lines_;
    };
};

}  // namespace hueleaf
