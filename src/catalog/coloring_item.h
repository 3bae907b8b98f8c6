// ColoringItem: one catalog picture at run time.
//
// The catalog manager makes one per catalog entry and keeps it for the whole run; every other
// part of the game refers to pictures through these. An item answers category questions and
// hands out, lazily and cached, the picture's SVG text and its thumbnails:
//
//   TextAsset()      the drawing, once it is available locally (downloaded and present)
//   WhiteSprite()    the uncoloured thumbnail from the downloaded white image
//   CurrentSprite()  the player's progress: loaded from the current-state image, or rendered
//                    from the drawing and the progress record (and then written to that image)
//   coloredSprite()  the finished picture, rendered anew at every call
//
// Once something is cached, later changes to the files do not affect it until ClearCurrentSprite
// or ClearWhiteSprite empties that cache; the SVG text cache is never emptied.
//
// Loaded thumbnails cover the whole texture, pivot at the bottom-left corner, 10 pixels per unit,
// named "WhiteTexture_" / "CurrentTexture_" + id. The files and flags are those of the storage
// each call is given. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_records.h"
#include "catalog/picture_loader.h"
#include "platform/graphics.h"

namespace hueleaf {

class CatalogStorage;

class ColoringItem {
  public:
    ColoringItemData data;                 // the catalog entry, held for the item's whole life
    std::optional<std::string> textAsset;  // cache of the SVG text; debug items carry it directly
    bool loadError = false;                // the white image's download failed; nothing clears it in a run
    bool updateTrigger = false;            // new progress was saved: the menu button refreshes the thumbnail
    // > 0: the drawing is fitted to this many units across whenever it is loaded, by the scene and
    // the thumbnails alike (a drawing opened from a file, made for another size). 0: as drawn.
    float fitAcross = 0.0f;

    ColoringItem() = default;
    explicit ColoringItem(ColoringItemData data_) : data(std::move(data_)) {}

    // `data.category` split at every '|' (empty names kept, nothing trimmed).
    std::vector<std::string> Categories() const;
    // The first of Categories().
    std::string MainCategory() const;

    // The SVG text: loaded from the data folder the first time it is available there, then cached.
    // None while the drawing is not available.
    const std::optional<std::string>& TextAsset(CatalogStorage& storage);
    // The drawing imported and tessellated (LoadPicture, with this item's fit and `threads`; a load
    // that fails is logged under `name`).
    // While anyone holds the result (the colouring scene holds the open picture's) the same one is
    // handed out again; otherwise it is read from the tessellation cache beside the drawing when
    // that matches the text, or loaded and then cached there. Callers copy what they change.
    std::shared_ptr<const PictureLoadResult> LoadedPicture(CatalogStorage& storage, const std::string& name,
                                                           int threads = 1);
    // The two halves of LoadedPicture, for a caller that tessellates elsewhere (on a job):
    // the load held now or read from the tessellation cache (a file read, no tessellation), null
    // when there is neither; and a load made elsewhere from TextAsset() with LoadSettings, taken
    // as this item's (cached beside the drawing when it imported, handed out while held).
    std::shared_ptr<const PictureLoadResult> ReadyPicture(CatalogStorage& storage);
    std::shared_ptr<const PictureLoadResult> KeepPicture(CatalogStorage& storage, PictureLoadResult loaded);
    // The settings LoadedPicture loads this item with.
    PictureLoadSettings LoadSettings(const std::string& name, int threads = 1) const;
    // The white thumbnail, loaded once the white image is available. Null until then.
    std::shared_ptr<Sprite> WhiteSprite(CatalogStorage& storage);
    // The progress thumbnail. Null for a picture that has no progress yet.
    std::shared_ptr<Sprite> CurrentSprite(CatalogStorage& storage);
    // The finished picture, rendered from the drawing at every call (null if it cannot be).
    std::shared_ptr<Sprite> coloredSprite(CatalogStorage& storage);

    // Renders the progress thumbnail again, caches it and writes it as the current-state image.
    // A failed render leaves the cache and the file as they were.
    void UpdateCurrentSprite(CatalogStorage& storage);
    // Deletes the current-state image and empties the progress thumbnail's cache.
    void ClearCurrentSprite(CatalogStorage& storage);
    // Deletes the white image and empties the white thumbnail's cache.
    void ClearWhiteSprite(CatalogStorage& storage);
    // Deletes the progress file and the current-state image. The caches are left as they are.
    void ClearSaves(CatalogStorage& storage);
    // Empties both thumbnail caches and leaves the files: the next ask loads them again. The menu
    // lets go of pictures scrolled far away this way, so a long catalog keeps few in memory.
    void ReleaseThumbnails();
    // Whether either thumbnail is cached.
    bool HoldsThumbnails() const { return whiteSprite || currentSprite; }

    bool IsUnlocked(CatalogStorage& storage) const;
    void Unlock(CatalogStorage& storage);

  private:
    std::shared_ptr<Sprite> LoadLocalWhiteTexture(CatalogStorage& storage) const;
    std::shared_ptr<Sprite> LoadLocalCurrentTexture(CatalogStorage& storage) const;

    std::weak_ptr<const PictureLoadResult> loaded_;  // the last load, while someone holds it
    std::shared_ptr<Sprite> whiteSprite;             // never serialised
    std::shared_ptr<Sprite> currentSprite;           // never serialised
};

}  // namespace hueleaf
