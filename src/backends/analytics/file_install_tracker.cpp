#include "backends/analytics/file_install_tracker.h"

#include <sys/stat.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

FileInstallTracker::FileInstallTracker(std::string dataDir) : path_(std::move(dataDir) + "/install.json") {}

std::string FileInstallTracker::MaskKey(const std::string& key) {
    const size_t shown = key.size() < 4 ? 0 : 4;
    return std::string(key.size() - shown, '*') + key.substr(key.size() - shown);
}

void FileInstallTracker::Init(const std::string& sdkKey) {
    if (started_) return;
    started_ = true;
    // Only a file is a record: a symlink, a FIFO or a folder there is not looked into (nor
    // waited on); the record written below replaces a symlink or a FIFO itself.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            Log::Info("Install tracker started (" + MaskKey(sdkKey) + ")");
            return;
        }
        Log::Warning("Install tracker: " + path_ + " is not a file; recording a first launch in its place");
    }
    nlohmann::ordered_json record;
    record["firstLaunchMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    record["sdkKey"] = MaskKey(sdkKey);

    // Written aside and renamed, so a crash never leaves half a record that reads as installed.
    if (!Files::WriteAtomic(path_, record.dump(2) + "\n")) {
        Log::Error("Install tracker: the first launch is not recorded");
        return;
    }
    recordedFirstLaunch_ = true;
    Log::Info("Install tracker: first launch recorded (" + MaskKey(sdkKey) + ")");
}

}  // namespace hueleaf
