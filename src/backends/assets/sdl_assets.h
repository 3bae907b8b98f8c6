// Assets read through SDL's file streams: on Android SDL_RWFromFile opens a relative name inside
// the package's assets, and in a browser build it opens the files preloaded into emscripten's
// virtual file system. `root` goes before every name ("" on Android; "/assets" where the web
// build preloads them there).
//
//     auto assets = std::make_shared<SdlAssets>("");
#pragma once

#include <string>

#include "platform/assets.h"

namespace hueleaf {

class SdlAssets final : public IAssets {
  public:
    explicit SdlAssets(std::string root);

    AssetBytes Read(std::string_view name, uint64_t maxBytes = 0) const override;
    std::string Describe() const override;
    // Where the root is a folder of the file system (not on Android), its folder `name`.
    std::string FolderPath(std::string_view name) const override;

  private:
    std::string root_;  // ends in '/' unless empty
};

}  // namespace hueleaf
