// PictureUpdates: brings the files of pictures whose catalog version rose since they were
// downloaded up to date.
//
// A catalog entry's "version" (1 when absent) is compared with the version the picture's files on
// the device came with (SaveManager::GetDrawingVersion). For a picture with a drawing or a white
// image on the device and a higher version in the catalog, those files are fetched again beside
// the kept ones (FileManager::PathUpdateSVG/PNG); once every one of them arrived whole they replace
// the kept ones, the tessellation cache goes, and the new version is recorded. The progress is kept
// when the new drawing has as many parts as the progress record has flags (its thumbnail is drawn
// again from the new drawing); otherwise the progress file and the current-state image are moved
// aside (kept, never deleted) and the picture starts afresh. Both are logged. A picture with no
// files on the device takes the new version at once: what it downloads is the new drawing.
//
// A failed fetch leaves the kept files and the old version: the next Check asks again. The
// picture being coloured is not replaced under the player: its update waits for the next Check.
// Owned by the catalog manager; main thread only. Completions hold a weak reference: the owner may
// be gone when they arrive.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/coloring_item.h"

namespace hueleaf {

class PictureUpdates {
  public:
    using Refreshed = std::function<void(const std::shared_ptr<ColoringItem>&)>;

    PictureUpdates();

    // Starts the update of every item of `items` that needs one and is not under way. `refreshed`
    // runs (on the main thread) for each picture once its new files are in place.
    // The files and versions are those of `storage`; the updates are installed in the running
    // engine's (the same one in the game).
    void Check(CatalogStorage& storage, const std::vector<std::shared_ptr<ColoringItem>>& items,
               Refreshed refreshed);
    // Updates under way.
    size_t UnderWay() const;

  private:
    struct State;
    static void Ended(const std::weak_ptr<State>& weak, const std::string& id, bool success);
    static void Install(State& state, const std::string& id);

    std::shared_ptr<State> state_;
};

}  // namespace hueleaf
