// The desktop's assets: the files of one folder (the installed package's share/hueleaf, the
// source tree's assets/, or --assets-dir). Only regular files are read, never a FIFO or a device.
//
//     auto assets = std::make_shared<FolderAssets>("/usr/share/hueleaf");
//     AssetBytes catalog = assets->Read("bucket/colorings/info.json");
#pragma once

#include <string>

#include "platform/assets.h"

namespace hueleaf {

class FolderAssets final : public IAssets {
  public:
    explicit FolderAssets(std::string folder);

    AssetBytes Read(std::string_view name, uint64_t maxBytes = 0) const override;
    std::string Describe() const override { return folder_; }
    std::string FolderPath(std::string_view name) const override;

  private:
    std::string folder_;  // without a final '/'
};

}  // namespace hueleaf
