#include "catalog/image_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_data.h"
#include "platform/log.h"
#include "platform/parallel_for.h"

namespace hueleaf {

Material ImageBuilder::VectorGradientMaterial() {
    Material material;
    material.name = "Unlit_VectorGradientUI";
    material.mode = MaterialMode::VertexColors;
    material.tint = Color::White();
    return material;
}

namespace {

ImageBuilderSettings gSettings;

// Bands of rows the texture is rasterised in, at least 8 rows each; fixed by the height alone.
int BandCount(int height) {
    return std::clamp(height / 8, 1, 64);
}

// The first row of `band` of `bands` over `height` rows.
int BandRow(int band, int bands, int height) {
    return static_cast<int>(static_cast<int64_t>(band) * height / bands);
}

// Splits a sprite's triangles by the bands of rows they may touch. Each piece keeps the
// sprite's gradient atlas and the vertices its triangles use; a triangle is kept in every band
// that its pixel rows, widened by a row each way, reach. A band's pixels drawn from its piece are
// the pixels the whole sprite would give there: the triangles left out cover none of them.
std::vector<Sprite> SplitIntoBands(const Sprite& sprite, const Affine2D& toPixel, int height, int bands) {
    std::vector<Sprite> pieces(static_cast<size_t>(bands));
    std::vector<int> rowBand(static_cast<size_t>(height));
    for (int b = 0; b < bands; ++b) {
        for (int row = BandRow(b, bands, height); row < BandRow(b + 1, bands, height); ++row)
            rowBand[row] = b;
    }
    const size_t vertexCount = sprite.vertices.size();
    std::vector<float> rows(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) rows[i] = toPixel.Apply(sprite.vertices[i].position).y;
    // Per band, where each sprite vertex went in its piece (UINT32_MAX: not there yet).
    std::vector<std::vector<uint32_t>> remap(static_cast<size_t>(bands));
    for (Sprite& piece : pieces) piece.texture = sprite.texture;
    for (size_t t = 0; t + 2 < sprite.indices.size(); t += 3) {
        const uint32_t i0 = sprite.indices[t], i1 = sprite.indices[t + 1], i2 = sprite.indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const float top = std::min({rows[i0], rows[i1], rows[i2]}) - 1.0f;
        const float bottom = std::max({rows[i0], rows[i1], rows[i2]}) + 1.0f;
        if (!(bottom >= 0.0f && top < static_cast<float>(height))) continue;  // off the texture, or NaN
        const int firstRow = top <= 0.0f ? 0 : static_cast<int>(top);
        const int lastRow = bottom >= static_cast<float>(height - 1) ? height - 1 : static_cast<int>(bottom);
        for (int b = rowBand[firstRow]; b <= rowBand[lastRow]; ++b) {
            Sprite& piece = pieces[b];
            std::vector<uint32_t>& map = remap[b];
            if (map.empty()) map.assign(vertexCount, UINT32_MAX);
            for (const uint32_t i : {i0, i1, i2}) {
                if (map[i] == UINT32_MAX) {
                    map[i] = static_cast<uint32_t>(piece.vertices.size());
                    piece.vertices.push_back(sprite.vertices[i]);
                }
                piece.indices.push_back(map[i]);
            }
        }
    }
    return pieces;
}

int ThreadCount() {
    return ResolveThreads(gSettings.threads);
}

// The bounds of the vertices, in drawing units, as the sprite builder measures them.
struct VertexBounds {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void Add(float x, float y) {
        if (!any) {
            x0 = x1 = x, y0 = y1 = y;
            any = true;
        }
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void Add(const VertexBounds& o) {
        if (!o.any) return;
        Add(o.x0, o.y0);
        Add(o.x1, o.y1);
    }
    static VertexBounds Of(const std::vector<Geometry>& geometries) {
        VertexBounds b;
        for (const Geometry& g : geometries)
            for (const Vector2& v : g.vertices) b.Add(v.x, v.y);
        return b;
    }
};

}  // namespace

void ImageBuilder::SetSettings(const ImageBuilderSettings& settings) {
    gSettings = settings;
}

ImageBuilderSettings ImageBuilder::Settings() {
    return gSettings;
}

PictureLoadResult ImageBuilder::Load(ColoringItem& item) {
    return *item.LoadedPicture("Picture " + item.data.id, ThreadCount());
}

std::shared_ptr<Sprite> ImageBuilder::Render(const std::vector<std::vector<Geometry>>& runs, int divisor,
                                             std::string name, const std::string& id) {
    std::vector<VertexBounds> runBounds(runs.size());
    ParallelFor(runs.size(), ThreadCount(), [&](size_t r) { runBounds[r] = VertexBounds::Of(runs[r]); });
    VertexBounds whole;
    for (const VertexBounds& b : runBounds) whole.Add(b);

    // The size of the one sprite all geometries would make; (int) truncates toward zero, and so
    // does the integer division.
    const float boundsWidth = whole.x1 - whole.x0, boundsHeight = whole.y1 - whole.y0;
    constexpr float kLongestSide = 1 << 24;  // keeps the (int) conversions defined
    if (!(boundsWidth <= kLongestSide && boundsHeight <= kLongestSide) ||
        static_cast<int64_t>(boundsWidth / divisor) * static_cast<int64_t>(boundsHeight / divisor) >
            gSettings.maxPixels) {
        Log::Error("Picture " + id + ": drawing of " + std::to_string(boundsWidth) + " x " +
                   std::to_string(boundsHeight) + " units is too large to render");
        return nullptr;
    }
    const int width = static_cast<int>(boundsWidth) / divisor;
    const int height = static_cast<int>(boundsHeight) / divisor;
    auto texture = std::make_shared<Texture>(std::max(0, width), std::max(0, height));
    texture->name = name;

    if (width > 0 && height > 0 && boundsWidth > 0 && boundsHeight > 0) {
        const float sx = width / boundsWidth, sy = height / boundsHeight;
        const int bands = BandCount(height);
        // Per run: its sprite, cut by bands. Each run's sprite is placed where its geometries lie
        // in the drawing: sprite point w is drawing (run.x0 + w.x - bounds.x, run.y0 +
        // bounds.yMax - w.y), world y up.
        std::vector<std::vector<Sprite>> pieces(runs.size());
        std::vector<Affine2D> toPixel(runs.size());
        ParallelFor(runs.size(), ThreadCount(), [&](size_t r) {
            if (!runBounds[r].any) return;
            const std::shared_ptr<Sprite> sprite = BuildSprite(runs[r], ColoringSpriteSettings());
            const Rect& b = sprite->bounds;
            toPixel[r] = {{sx, 0.0f, 0.0f, -sy, sx * ((runBounds[r].x0 - whole.x0) - b.x),
                           sy * ((runBounds[r].y0 - whole.y0) + b.yMax())}};
            pieces[r] = SplitIntoBands(*sprite, toPixel[r], height, bands);
        });
        const Material material = VectorGradientMaterial();
        ParallelFor(static_cast<size_t>(bands), ThreadCount(), [&](size_t band) {
            const int row0 = BandRow(static_cast<int>(band), bands, height);
            const int row1 = BandRow(static_cast<int>(band) + 1, bands, height);
            Texture target(width, row1 - row0);
            for (size_t r = 0; r < runs.size(); ++r) {
                if (pieces[r].empty() || pieces[r][band].indices.empty()) continue;
                Affine2D shifted = toPixel[r];
                shifted.m[5] -= static_cast<float>(row0);
                RasterizeSprite(pieces[r][band], shifted, material, target);
            }
            std::memcpy(texture->Pixel(0, row0), target.rgba.data(), target.rgba.size());
        });
    }
    return Sprite::FromTexture(std::move(texture), {0.0f, 0.0f}, 1.0f, std::move(name));
}

std::shared_ptr<Sprite> ImageBuilder::BuildColoredSprite(ColoringItem& item) {
    const PictureLoadResult picture = Load(item);
    if (!picture.Imported()) return nullptr;
    return Render(picture.runs, 1, "RasterColoredSprite_" + item.data.id, item.data.id);
}

std::shared_ptr<Sprite> ImageBuilder::BuildCurrentSprite(ColoringItem& item) {
    PictureLoadResult picture = Load(item);
    if (!picture.Imported()) return nullptr;
    std::vector<std::vector<Geometry>>& runs = picture.runs;
    const std::optional<SaveData> record = FileManager::LoadState(item.data.id);
    size_t parts = 0;
    for (auto& run : runs) {
        WhitenUncoloured(run, record, parts);
        parts += run.size();
    }
    if (record && record->filledColors.size() < parts) {
        Log::Warning("Progress of picture " + item.data.id + " has " +
                     std::to_string(record->filledColors.size()) + " flags for " + std::to_string(parts) +
                     " shapes: the rest read as not coloured");
    }
    return Render(runs, 5, "RasterWhiteSprite_" + item.data.id, item.data.id);
}

void ImageBuilder::WhitenUncoloured(std::span<Geometry> geometries, const std::optional<SaveData>& record,
                                    size_t firstIndex) {
    const size_t flags = record ? record->filledColors.size() : 0;
    for (size_t i = 0; i < geometries.size(); ++i) {
        Geometry& geometry = geometries[i];
        const size_t part = firstIndex + i;
        if (geometry.color == Color::Black()) continue;
        if (part < flags && record->filledColors[part]) continue;
        if (geometry.hasGradient)
            geometry.gradient = GradientFill{};  // no stops, opacity 1: drawn in `color`
        geometry.color = Color::White();
    }
}

}  // namespace hueleaf
