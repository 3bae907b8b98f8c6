// The native share sheet: shares an image and a text to chosen apps.
//
// On a phone this is the system's share dialog; on the desktop the backend shows a sheet over the
// game that saves the image where the player can take it, copies the text and opens the picture.
//
// Game code reaches the sheet through ShareService::Get(); src/app installs the backend (or a test
// a scripted one). Until then a NoShareSheet answers: no app is installed and every share ends at
// once as NotShared.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/service_slot.h"

namespace hueleaf {

enum class ShareResult { Unknown = 0, Shared = 1, NotShared = 2 };

inline const char* ShareResultName(ShareResult result) {
    switch (result) {
        case ShareResult::Unknown:
            return "Unknown";
        case ShareResult::Shared:
            return "Shared";
        case ShareResult::NotShared:
            return "NotShared";
    }
    return "Unknown";
}

struct ShareRequest {
    std::string text;
    std::vector<uint8_t> imagePng;        // PNG bytes of the attached image
    std::string imageName = "Image.png";  // the attached file's name
    std::vector<std::string> targets;     // package ids of the apps offered, in order
};

class IShareSheet {
  public:
    // Receives the result and the chosen target's name (empty when none was chosen).
    using ResultHandler = std::function<void(ShareResult, const std::string& target)>;

    virtual ~IShareSheet() = default;
    // Whether an app with this package id is installed on the device.
    virtual bool IsAppInstalled(const std::string& packageId) const = 0;
    // Shows the sheet; `onResult` runs once, on the main thread.
    virtual void Share(const ShareRequest& request, ResultHandler onResult) = 0;
};

// A device with nothing to share to: no app is installed, and a share ends at once, NotShared.
class NoShareSheet final : public IShareSheet {
  public:
    bool IsAppInstalled(const std::string&) const override { return false; }
    void Share(const ShareRequest&, ResultHandler onResult) override {
        Log::Info("Share: no share sheet on this device; nothing was shared");
        if (onResult) onResult(ShareResult::NotShared, "");
    }
};

// The installed share sheet. Never null: a NoShareSheet until a backend is installed.
class ShareService : public ServiceSlot<IShareSheet, NoShareSheet> {};

}  // namespace hueleaf
