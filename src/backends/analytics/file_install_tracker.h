// The desktop install tracker: records the app's first launch in "install.json" in the data
// folder. The SDK key is not written in clear: the record keeps only its last four digits, enough
// to tell two keys apart. It also keeps the install's random id, which analytics batches carry.
#pragma once

#include <string>

#include "platform/install_tracker.h"

namespace hueleaf {

class FileInstallTracker final : public IInstallTracker {
  public:
    explicit FileInstallTracker(std::string dataDir);

    void Init(const std::string& sdkKey) override;

    const std::string& FilePath() const { return path_; }
    // The install's random id (32 hex digits), kept in the record ("installId"): read from it, or
    // made and written into it (a record of its own until the first launch is recorded).
    std::string InstallId();
    // Whether Init wrote the first-launch record in this run.
    bool RecordedFirstLaunch() const { return recordedFirstLaunch_; }

    // "****************1234" for a 20-digit key: all but the last four characters masked.
    static std::string MaskKey(const std::string& key);

  private:
    std::string path_;
    bool started_ = false;
    bool recordedFirstLaunch_ = false;
    std::string installId_;
};

}  // namespace hueleaf
