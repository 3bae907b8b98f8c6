// The desktop install tracker: records the app's first launch in "install.json" in the data
// folder. The SDK key is not written in clear: the record keeps only its last four digits, enough
// to tell two keys apart.
#pragma once

#include <string>

#include "platform/install_tracker.h"

namespace hueleaf {

class FileInstallTracker final : public IInstallTracker {
  public:
    explicit FileInstallTracker(std::string dataDir);

    void Init(const std::string& sdkKey) override;

    const std::string& FilePath() const { return path_; }
    // Whether Init wrote the first-launch record in this run.
    bool RecordedFirstLaunch() const { return recordedFirstLaunch_; }

    // "****************1234" for a 20-digit key: all but the last four characters masked.
    static std::string MaskKey(const std::string& key);

  private:
    std::string path_;
    bool started_ = false;
    bool recordedFirstLaunch_ = false;
};

}  // namespace hueleaf
