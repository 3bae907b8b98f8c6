/*
 * Marks an install once per data folder. Init writes the first launch time and a masked key only
 * when no record is found; later runs see the file and just log. Nothing is read back from the
 * record: its presence is what counts.
 */
#include "backends/analytics/file_install_tracker.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "backends/curl/atomic_file.h"
#include "platform/log.h"

namespace hueleaf {

FileInstallTracker::FileInstallTracker(std::string dataDir) : path_(std::move(dataDir) + "/install.json") {}

std::string FileInstallTracker::MaskKey(const std::string& key) {
    // A key under four characters is masked whole: "abc" gives "***", while "123456" gives
    // "**3456".
    const size_t shown = key.size() < 4 ? 0 : 4;
    return std::string(key.size() - shown, '*') + key.substr(key.size() - shown);
}

void FileInstallTracker::Init(const std::string& sdkKey) {
    if (started_) return;
    started_ = true;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path_, ec)) {
        Log::Info("Install tracker started (" + MaskKey(sdkKey) + ")");
        return;
    }
    nlohmann::ordered_json record;
    record["firstLaunchMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    record["sdkKey"] = MaskKey(sdkKey);

    // Written aside and renamed, so a crash never leaves half a record that reads as installed.
    if (!WriteFileAtomically(path_, record.dump(2) + "\n", "Install tracker")) return;
    // Reached only once the file is in place, so a failed write leaves this false.
    recordedFirstLaunch_ = true;
    Log::Info("Install tracker: first launch recorded (" + MaskKey(sdkKey) + ")");
}

}  // namespace hueleaf
