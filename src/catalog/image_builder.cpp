#include "catalog/image_builder.h"

#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_data.h"
#include "platform/log.h"

namespace hueleaf {

SvgImportSettings ColoringImportSettings() {
    return {.dpi = 0.0f, .pixelsPerUnit = 1.0f, .windowWidth = 0, .windowHeight = 0, .clipViewport = false};
}

TessellationOptions ColoringTessellationOptions() {
    return {.stepDistance = 100.0f,
            .maxCordDeviation = 0.5f,
            .maxTanAngleDeviation = 0.1f,
            .samplingStepSize = 0.02f};
}

TessellationOptions ImageBuilder::tessOptions;
SvgScene ImageBuilder::sceneInfo;

namespace {

// Both kinds: one drawing unit per unit, centred, gradients at resolution 128, y flipped.
SpriteSettings RasterSourceSettings(std::string name) {
    SpriteSettings settings;
    settings.svgPixelsPerUnit = 1.0f;
    settings.alignment = SpriteAlignment::Center;
    settings.customPivot = {0.0f, 0.0f};
    settings.gradientResolution = 128;
    settings.flipYAxis = true;
    settings.name = std::move(name);
    return settings;
}

}  // namespace

Material ImageBuilder::VectorGradientMaterial() {
    Material material;
    material.name = "Unlit_VectorGradientUI";
    material.mode = MaterialMode::VertexColors;
    material.tint = Color::White();
    return material;
}

void ImageBuilder::InitSettings() {
    tessOptions = ColoringTessellationOptions();
}

bool ImageBuilder::LoadSVG(const std::optional<std::string>& assetToLoad, const std::string& id) {
    sceneInfo = {};
    if (!assetToLoad) {
        Log::Error("Picture " + id + ": no drawing to render");
        return false;
    }
    SvgImportResult imported = ImportSvg(*assetToLoad, ColoringImportSettings());
    if (!imported.ok) {
        Log::Error("Picture " + id + ": drawing does not import: " + imported.error);
        return false;
    }
    sceneInfo = std::move(imported.scene);
    return true;
}

std::optional<std::vector<Geometry>> ImageBuilder::Geometries(ColoringItem& item) {
    InitSettings();
    if (!LoadSVG(item.TextAsset(), item.data.id)) return std::nullopt;
    return TessellateScene(sceneInfo, tessOptions);
}

std::shared_ptr<Sprite> ImageBuilder::Render(const std::vector<Geometry>& geometries, int divisor,
                                             std::string name) {
    const std::shared_ptr<Sprite> vector = BuildSprite(geometries, RasterSourceSettings(name));
    // (int) truncates toward zero, and so does the integer division.
    const int width = static_cast<int>(vector->bounds.width) / divisor;
    const int height = static_cast<int>(vector->bounds.height) / divisor;
    auto texture =
        std::make_shared<Texture>(RenderSpriteToTexture(*vector, width, height, VectorGradientMaterial()));
    texture->name = name;
    return Sprite::FromTexture(std::move(texture), {0.0f, 0.0f}, 1.0f, std::move(name));
}

std::shared_ptr<Sprite> ImageBuilder::BuildColoredSprite(ColoringItem& item) {
    const auto geometries = Geometries(item);
    if (!geometries) return nullptr;
    return Render(*geometries, 1, "RasterColoredSprite_" + item.data.id);
}

std::shared_ptr<Sprite> ImageBuilder::BuildCurrentSprite(ColoringItem& item) {
    auto geometries = Geometries(item);
    if (!geometries) return nullptr;
    const std::optional<SaveData> record = FileManager::LoadState(item.data.id);
    if (record && record->filledColors.size() < geometries->size()) {
        Log::Warning("Progress of picture " + item.data.id + " has " +
                     std::to_string(record->filledColors.size()) + " flags for " +
                     std::to_string(geometries->size()) + " shapes: the rest read as not coloured");
    }
    WhitenUncoloured(*geometries, record);
    return Render(*geometries, 5, "RasterWhiteSprite_" + item.data.id);
}

void ImageBuilder::WhitenUncoloured(std::vector<Geometry>& geometries,
                                    const std::optional<SaveData>& record) {
    const size_t flags = record ? record->filledColors.size() : 0;
    for (size_t i = 0; i < geometries.size(); ++i) {
        Geometry& geometry = geometries[i];
        if (geometry.color == Color::Black()) continue;
        if (i < flags && record->filledColors[i]) continue;
        if (geometry.hasGradient)
            geometry.gradient = GradientFill{};  // no stops, opacity 1: drawn in `color`
        geometry.color = Color::White();
    }
}

}  // namespace hueleaf
