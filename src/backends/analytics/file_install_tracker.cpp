#include "backends/analytics/file_install_tracker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

FileInstallTracker::FileInstallTracker(std::string dataDir) : path_(std::move(dataDir) + "/install.json") {}

namespace {

// The record's object; empty when there is none or it is not one. Never through a link, never
// waiting on a FIFO.
nlohmann::ordered_json ReadRecord(const std::string& path) {
    const std::optional<std::string> text = Files::ReadText(path, {.followLinks = false});
    if (!text) return nlohmann::ordered_json::object();
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(*text, nullptr, false);
    return record.is_object() ? record : nlohmann::ordered_json::object();
}

}  // namespace

std::string FileInstallTracker::InstallId() {
    if (!installId_.empty()) return installId_;
    nlohmann::ordered_json record = ReadRecord(path_);
    const auto kept = record.find("installId");
    if (kept != record.end() && kept->is_string()) {
        const std::string id = kept->get<std::string>();
        if (id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c); }))
            return installId_ = id;
    }
    std::random_device device;
    std::mt19937_64 random{(static_cast<uint64_t>(device()) << 32) ^ device()};
    static constexpr char kHex[] = "0123456789abcdef";
    for (int half = 0; half < 2; ++half) {
        uint64_t bits = random() ^ (static_cast<uint64_t>(device()) << 32);
        for (int i = 0; i < 16; ++i, bits >>= 4) installId_ += kHex[bits & 15];
    }
    record["installId"] = installId_;
    if (!Files::WriteAtomic(path_, record.dump(2) + "\n"))
        Log::Warning("Install tracker: the install id is not kept");
    return installId_;
}

std::string FileInstallTracker::MaskKey(const std::string& key) {
    // A key under four characters is masked whole: "abc" gives "***", while "123456" gives
    // "**3456".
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
        if (S_ISREG(st.st_mode) && ReadRecord(path_).contains("firstLaunchMs")) {
            Log::Info("Install tracker started (" + MaskKey(sdkKey) + ")");
            return;
        }
        if (!S_ISREG(st.st_mode))
            Log::Warning("Install tracker: " + path_ +
                         " is not a file; recording a first launch in its place");
    }
    nlohmann::ordered_json record;
    record["installId"] = InstallId();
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
