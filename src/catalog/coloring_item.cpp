#include "catalog/coloring_item.h"

#include <algorithm>
#include <cstdint>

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
PngDecodeLimits ThumbnailLimits() {
    const auto side = static_cast<uint32_t>(std::max(ImageBuilder::Settings().maxThumbnailSide, 1));
    return {.maxSide = side, .maxPixels = uint64_t{side} * side};
}

std::shared_ptr<Sprite> ThumbnailFrom(std::shared_ptr<Texture> texture, std::string name) {
    if (!texture) return nullptr;  // the file store has logged why
    texture->name = name;
    return Sprite::FromTexture(std::move(texture), kThumbnailPivot, kThumbnailPixelsPerUnit, std::move(name));
}

}  // namespace

std::vector<std::string> ColoringItem::Categories() const {
    return SplitCategories(data.category);
}

std::string ColoringItem::MainCategory() const {
    return Categories().front();
}

const std::optional<std::string>& ColoringItem::TextAsset() {
    if (!textAsset && FileManager::IsSvgAvailable(data.id)) textAsset = FileManager::LoadSvg(data.id);
    return textAsset;
}

std::shared_ptr<const PictureLoadResult> ColoringItem::LoadedPicture(const std::string& name,
                                                                     TaskSystem* tasks) {
    if (auto ready = ReadyPicture()) return ready;
    return KeepPicture(LoadPicture(TextAsset(), LoadSettings(name, tasks)));
}

PictureLoadSettings ColoringItem::LoadSettings(const std::string& name, TaskSystem* tasks) const {
    return {.name = name, .tasks = tasks, .fitAcross = fitAcross};
}

std::shared_ptr<const PictureLoadResult> ColoringItem::ReadyPicture() {
    if (auto held = loaded_.lock()) return held;
    const std::optional<std::string>& text = TextAsset();
    if (!text) return nullptr;
    auto bytes = FileManager::LoadGeometryCache(data.id);
    if (!bytes) return nullptr;
    auto cached = GeometryCache::Decode(*bytes, GeometryCache::KeyOf(*text, fitAcross),
                                        FileManager::PathGeometry() + data.id);
    if (!cached) return nullptr;
    auto result = std::make_shared<const PictureLoadResult>(std::move(*cached));
    loaded_ = result;
    return result;
}

std::shared_ptr<const PictureLoadResult> ColoringItem::KeepPicture(PictureLoadResult loaded) {
    auto result = std::make_shared<const PictureLoadResult>(std::move(loaded));
    const std::optional<std::string>& text = TextAsset();
    if (text && result->Imported())
        FileManager::SaveGeometryCache(
            [picture = result, key = GeometryCache::KeyOf(*text, fitAcross)] {
                return GeometryCache::Encode(*picture, key);
            },
            data.id);
    loaded_ = result;
    return result;
}

std::shared_ptr<Sprite> ColoringItem::WhiteSprite() {
    if (!whiteSprite && FileManager::IsPngAvailable(data.id)) whiteSprite = LoadLocalWhiteTexture();
    return whiteSprite;
}

std::shared_ptr<Sprite> ColoringItem::CurrentSprite() {
    if (!currentSprite && FileManager::IsCurrentTextureExists(data.id))
        currentSprite = LoadLocalCurrentTexture();
    // Progress without its image (new progress, or the file was removed): render it once, which
    // also writes the file that later runs load.
    if (!currentSprite && FileManager::LoadState(data.id)) UpdateCurrentSprite();
    return currentSprite;
}

std::shared_ptr<Sprite> ColoringItem::coloredSprite() {
    return ImageBuilder::BuildColoredSprite(*this);
}

void ColoringItem::UpdateCurrentSprite() {
    std::shared_ptr<Sprite> sprite = ImageBuilder::BuildCurrentSprite(*this);
    if (!sprite) return;  // the builder has logged why
    currentSprite = sprite;
    const Texture* texture = sprite->texture.get();
    if (!texture || texture->width <= 0 || texture->height <= 0) {
        // A drawing under 5 units across gives an empty thumbnail, which no PNG can hold.
        Log::Warning("Current-state image of picture " + data.id + " has size 0: no file written");
        return;
    }
    FileManager::SaveCurrentTexture(sprite->texture, data.id);
}

void ColoringItem::ClearCurrentSprite() {
    FileManager::DeleteCurrentTexture(data.id);
    currentSprite.reset();
}

void ColoringItem::ClearWhiteSprite() {
    FileManager::DeleteWhiteTexture(data.id);
    whiteSprite.reset();
}

void ColoringItem::ClearSaves() {
    FileManager::DeleteStateData(data.id);
    FileManager::DeleteCurrentTexture(data.id);
}

void ColoringItem::ReleaseThumbnails() {
    whiteSprite.reset();
    currentSprite.reset();
}

bool ColoringItem::IsUnlocked() const {
    return SaveManager::IsImageUnlocked(data.id);
}

void ColoringItem::Unlock() {
    SaveManager::UnlockImage(data.id);
}

std::shared_ptr<Sprite> ColoringItem::LoadLocalWhiteTexture() const {
    return ThumbnailFrom(FileManager::LoadWhiteTexture(data.id, ThumbnailLimits()),
                         "WhiteTexture_" + data.id);
}

std::shared_ptr<Sprite> ColoringItem::LoadLocalCurrentTexture() const {
    return ThumbnailFrom(FileManager::LoadCurrentTexture(data.id, ThumbnailLimits()),
                         "CurrentTexture_" + data.id);
}

}  // namespace hueleaf
