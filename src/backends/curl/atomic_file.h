// Whole-file writes that replace a file atomically: the text is written beside the target and
// renamed over it, so a reader (or a crash) sees the old file or the new one, never half of one.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/log.h"

namespace hueleaf {

// Writes `text` to `path`, creating its folder. On failure logs an error naming `what`, leaves the
// old file as it was and returns false.
inline bool WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temporary = path + ".tmp";
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            // The reason is the failed call's, taken before the clean-up below sets errno anew.
            const int error = errno;
            Log::Error(what + ": cannot write " + temporary +
                       (error ? std::string(": ") + std::strerror(error) : ""));
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        Log::Error(what + ": cannot write " + path + ": " + ec.message());
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace hueleaf
