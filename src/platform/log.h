// The debug log: informational lines, warnings and errors.
//
// Everything that goes wrong with outside input (a broken drawing, a corrupt file, a failed
// download) is reported here with a clear line and a safe value is returned to the caller.
// Tests capture the log with Log::ScopedCapture.
#pragma once

#include <functional>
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

class Log {
  public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are not printed to stderr (they still reach captures).
    static void SetPrintLevel(LogLevel level);
    // Silences stderr output entirely (captures still see every line).
    static void SetQuiet(bool quiet);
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
