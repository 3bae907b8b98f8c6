/*
 * Serves a picture's text, geometry and thumbnails from the cheapest source that has them: memory
 * first, then a local file, then a fresh load or render whose result is stored for next time.
 * Geometry is held weakly and thumbnails strongly, so a caller keeps the former alive while the
 * item keeps the latter until they are cleared or released. TextAsset underlies the geometry path,
 * because the key of the geometry cache is computed from the text.
 */
#include "catalog/coloring_item.h"

#include <algorithm>
#include <cstdint>

#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/geometry_cache.h"
#include "catalog/image_builder.h"
#include "catalog/save_manager.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// Loaded thumbnails: the whole texture, pivot at the bottom-left corner, 10 texels per unit.
constexpr Vector2 kThumbnailPivot{0.0f, 0.0f};
constexpr float kThumbnailPixelsPerUnit = 10.0f;

// What a thumbnail image may decode to (ImageBuilderSettings::maxThumbnailSide, a side squared).
PngDecodeLimits ThumbnailLimits(const CatalogStorage& storage) {
    // The floor of 1 matters before the cast: a setting of -1 would otherwise turn into a side of
    // 4294967295 and lift the limit. The square is taken in 64 bits, since a side of 70000 already
    // gives 4.9 billion pixels.
    const auto side = static_cast<uint32_t>(std::max(storage.ImageSettings().maxThumbnailSide, 1));
    return {.maxSide = side, .maxPixels = uint64_t{side} * side};
}

std::shared_ptr<Sprite> ThumbnailFrom(std::shared_ptr<Texture> texture, std::string name) {
    if (!texture) return nullptr;  // the file store has logged why
    // The name is copied here and moved only in the next statement, so texture and sprite both
    // carry it.
    texture->name = name;
    return Sprite::FromTexture(std::move(texture), kThumbnailPivot, kThumbnailPixelsPerUnit, std::move(name));
}

}  // namespace

std::vector<std::string> ColoringItem::Categories() const {
    return SplitCategories(data.category);
}

std::string ColoringItem::MainCategory() const {
    // front() needs a non-empty list, so this relies on SplitCategories giving at least one name
    // even for an empty category.
    return Categories().front();
}

const std::optional<std::string>& ColoringItem::TextAsset(CatalogStorage& storage) {
    // Text already present skips the availability check, so an item that carries its text directly
    // needs no file.
    if (!textAsset && FileManager::IsSvgAvailable(storage, data.id))
        textAsset = FileManager::LoadSvg(storage, data.id);
    return textAsset;
}

std::shared_ptr<const PictureLoadResult> ColoringItem::LoadedPicture(CatalogStorage& storage,
                                                                     const std::string& name, int threads) {
    if (auto ready = ReadyPicture(storage)) return ready;
    // Reached when no load is held and the geometry cache gave nothing. The load runs inside this
    // call, and KeepPicture then stores it for the next one.
    return KeepPicture(storage, LoadPicture(TextAsset(storage), LoadSettings(name, threads)));
}

PictureLoadSettings ColoringItem::LoadSettings(const std::string& name, int threads) const {
    return {.name = name, .threads = threads, .fitAcross = fitAcross};
}

std::shared_ptr<const PictureLoadResult> ColoringItem::ReadyPicture(CatalogStorage& storage) {
    // lock() takes a share of the ownership, so the result can't be freed between the test and the
    // return.
    if (auto held = loaded_.lock()) return held;
    const std::optional<std::string>& text = TextAsset(storage);
    if (!text) return nullptr;
    auto bytes = FileManager::LoadGeometryCache(storage, data.id);
    if (!bytes) return nullptr;
    // The key combines the text with fitAcross, so the same drawing fitted to another width has a
    // key of its own. That is why the text must be at hand before the cache file can be used.
    auto cached = GeometryCache::Decode(*bytes, GeometryCache::KeyOf(*text, fitAcross),
                                        FileManager::PathGeometry(storage) + data.id);
    if (!cached) return nullptr;
    auto result = std::make_shared<const PictureLoadResult>(std::move(*cached));
    // Only a weak reference stays here: once the last caller lets go, the next request reads the
    // cache file again.
    loaded_ = result;
    return result;
}

std::shared_ptr<const PictureLoadResult> ColoringItem::KeepPicture(CatalogStorage& storage,
                                                                   PictureLoadResult loaded) {
    auto result = std::make_shared<const PictureLoadResult>(std::move(loaded));
    const std::optional<std::string>& text = TextAsset(storage);
    // A load that did not import is not written to disk, but it is still returned and handed out
    // while someone holds it.
    if (text && result->Imported())
        FileManager::SaveGeometryCache(
            storage,
            [picture = result, key = GeometryCache::KeyOf(*text, fitAcross)] {
                return GeometryCache::Encode(*picture, key);
            },
            data.id);
    loaded_ = result;
    return result;
}

std::shared_ptr<Sprite> ColoringItem::WhiteSprite(CatalogStorage& storage) {
    if (!whiteSprite && FileManager::IsPngAvailable(storage, data.id))
        whiteSprite = LoadLocalWhiteTexture(storage);
    return whiteSprite;
}

std::shared_ptr<Sprite> ColoringItem::CurrentSprite(CatalogStorage& storage) {
    if (!currentSprite && FileManager::IsCurrentTextureExists(storage, data.id))
        currentSprite = LoadLocalCurrentTexture(storage);
    // Progress without its image (new progress, or the file was removed): render it once, which
    // also writes the file that later runs load.
    if (!currentSprite && FileManager::LoadState(storage, data.id)) UpdateCurrentSprite(storage);
    return currentSprite;
}

std::shared_ptr<Sprite> ColoringItem::coloredSprite(CatalogStorage& storage) {
    return ImageBuilder::BuildColoredSprite(storage, *this);
}

void ColoringItem::UpdateCurrentSprite(CatalogStorage& storage) {
    std::shared_ptr<Sprite> sprite = ImageBuilder::BuildCurrentSprite(storage, *this);
    if (!sprite) return;  // the builder has logged why
    // Cached before the size check, so an empty thumbnail is still handed out in this run although
    // no file is written for it.
    currentSprite = sprite;
    const Texture* texture = sprite->texture.get();
    if (!texture || texture->width <= 0 || texture->height <= 0) {
        // A drawing under 5 units across gives an empty thumbnail, which no PNG can hold.
        Log::Warning("Current-state image of picture " + data.id + " has size 0: no file written");
        return;
    }
    FileManager::SaveCurrentTexture(storage, sprite->texture, data.id);
}

void ColoringItem::ClearCurrentSprite(CatalogStorage& storage) {
    // File and cache go together, or the next CurrentSprite would bring the old image back. The
    // progress record stays: if there is one, that call renders the image anew.
    FileManager::DeleteCurrentTexture(storage, data.id);
    currentSprite.reset();
}

void ColoringItem::ClearWhiteSprite(CatalogStorage& storage) {
    FileManager::DeleteWhiteTexture(storage, data.id);
    whiteSprite.reset();
}

void ColoringItem::ClearSaves(CatalogStorage& storage) {
    FileManager::DeleteStateData(storage, data.id);
    // currentSprite still holds the old progress, and CurrentSprite keeps returning it until the
    // cache is emptied or a new render replaces it.
    FileManager::DeleteCurrentTexture(storage, data.id);
}

void ColoringItem::ReleaseThumbnails() {
    // This drops the item's own references; a sprite still shown elsewhere lives on until its
    // other holders let go.
    whiteSprite.reset();
    currentSprite.reset();
}

bool ColoringItem::IsUnlocked(CatalogStorage& storage) const {
    return SaveManager::IsImageUnlocked(storage, data.id);
}

void ColoringItem::Unlock(CatalogStorage& storage) {
    SaveManager::UnlockImage(storage, data.id);
}

std::shared_ptr<Sprite> ColoringItem::LoadLocalWhiteTexture(CatalogStorage& storage) const {
    // The limits are worked out anew for each load, so a changed maxThumbnailSide applies from the
    // next load on, not to a sprite already cached.
    return ThumbnailFrom(FileManager::LoadWhiteTexture(storage, data.id, ThumbnailLimits(storage)),
                         "WhiteTexture_" + data.id);
}

std::shared_ptr<Sprite> ColoringItem::LoadLocalCurrentTexture(CatalogStorage& storage) const {
    return ThumbnailFrom(FileManager::LoadCurrentTexture(storage, data.id, ThumbnailLimits(storage)),
                         "CurrentTexture_" + data.id);
}

}  // namespace hueleaf
