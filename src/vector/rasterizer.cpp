// The CPU sprite rasteriser: exact area coverage on 1/256-pixel fixed-point edges, straight-alpha
// source-over blending.
//
// Triangles are drawn in layers. A layer is a run of consecutive triangles painted alike: the
// same plain colour, or attributes (colour, texture coordinates) that follow one affine function
// of the position, as all triangles of one gradient fill do. A layer's edges are accumulated into
// per-cell cover and area sums (the signed area left of each edge within a cell, as scanline font
// rasterisers do) and its coverage is read back once, row by row, so the inner edges between a
// layer's triangles cancel exactly and leave no seam. Where coverage adds up past one (shapes of
// one colour overlapping), the colour is laid on that many times. All sums are integers: the
// pixels are the same on every run, and a thin shape gets exactly its share of each pixel.
//
// The stages: raster_plan.h cuts a sprite into layers, raster_accumulator.h sums and paints one
// layer's coverage, raster_pixels.h holds the pixel arithmetic both share; this file runs them over
// a target's rows, in bands on several threads.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/parallel_for.h"
#include "vector/raster_accumulator.h"
#include "vector/raster_plan.h"
#include "vector/vector.h"

namespace hueleaf {

using namespace raster;

namespace {

// The first row of band `band` of `bands` over `height` rows (band `bands` ends the last one).
int BandRow(size_t band, int bands, int height) {
    return static_cast<int>(static_cast<int64_t>(band) * height / bands);
}

}  // namespace

struct SpriteRaster::Plan {
    int width = 0, height = 0;
    Material material;
    std::shared_ptr<const Texture> texture;  // the sprite's, when usable
    std::vector<PlannedLayer> layers;
    std::vector<std::vector<Edge>> edges;  // per piece the sprite was planned in
};

SpriteRaster::SpriteRaster(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material,
                           int width, int height, int threads) {
    threads = ResolveThreads(threads);
    auto plan = std::make_unique<Plan>();
    plan->width = std::max(0, width), plan->height = std::max(0, height);
    plan->material = material;
    const size_t vertexCount = sprite.vertices.size();
    if (plan->width == 0 || plan->height == 0 || sprite.indices.size() < 3 || vertexCount == 0) {
        plan_ = std::move(plan);
        return;
    }
    std::vector<StoredPoint> fixed(vertexCount);
    constexpr size_t kVerticesPerPiece = 65536;
    ParallelFor((vertexCount + kVerticesPerPiece - 1) / kVerticesPerPiece, threads, [&](size_t piece) {
        const size_t end = std::min(vertexCount, (piece + 1) * kVerticesPerPiece);
        for (size_t i = piece * kVerticesPerPiece; i < end; ++i) {
            const Vector2 p = PixelOf(sprite, spriteToPixel, i);
            fixed[i] = {static_cast<int32_t>(RoundToInt(p.x * kSub)),
                        static_cast<int32_t>(RoundToInt(p.y * kSub))};
        }
    });
    const Texture* texture = sprite.texture.get();
    if (texture && (texture->width <= 0 || texture->height <= 0 ||
                    texture->rgba.size() != static_cast<size_t>(texture->width) * texture->height * 4))
        texture = nullptr;
    if (texture) plan->texture = sprite.texture;
    const float uTolerance = texture ? kTexelTolerance / texture->width : kAttributeTolerance;
    const float vTolerance = texture ? kTexelTolerance / texture->height : kAttributeTolerance;

    const PlanInput input{sprite,     spriteToPixel, fixed,       texture,
                          uTolerance, vTolerance,    plan->width, plan->height};
    const size_t triangles = sprite.indices.size() / 3;
    // Large sprites are planned in pieces on several threads, cut where a layer surely starts, so
    // that the layers are exactly those of one pass.
    constexpr size_t kTrianglesPerPiece = 16384;
    const size_t pieces =
        std::clamp<size_t>(triangles / kTrianglesPerPiece, 1, static_cast<size_t>(threads) * 4);
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < pieces; ++k) {
        const size_t start = LayerStartFrom(input, std::max(starts.back() + 1, k * triangles / pieces),
                                            std::min(triangles, (k + 1) * triangles / pieces));
        if (start < triangles) starts.push_back(start);
    }
    starts.push_back(triangles);
    std::vector<std::vector<PlannedLayer>> layers(starts.size() - 1);
    plan->edges.resize(starts.size() - 1);
    ParallelFor(layers.size(), threads, [&](size_t k) {
        // Room for every edge: pages never written are never taken, and the edges are not copied.
        plan->edges[k].reserve(3 * (starts[k + 1] - starts[k]));
        PlanTriangles(input, starts[k], starts[k + 1], layers[k], plan->edges[k]);
        for (PlannedLayer& layer : layers[k]) layer.piece = static_cast<uint32_t>(k);
    });
    size_t layerCount = 0;
    for (const auto& piece : layers) layerCount += piece.size();
    plan->layers.reserve(layerCount);
    for (const auto& piece : layers) plan->layers.insert(plan->layers.end(), piece.begin(), piece.end());
    plan_ = std::move(plan);
}

SpriteRaster::~SpriteRaster() = default;
SpriteRaster::SpriteRaster(SpriteRaster&&) noexcept = default;
SpriteRaster& SpriteRaster::operator=(SpriteRaster&&) noexcept = default;

int SpriteRaster::width() const {
    return plan_->width;
}

int SpriteRaster::height() const {
    return plan_->height;
}

size_t SpriteRaster::LayerCount() const {
    return plan_->layers.size();
}

struct SpriteRaster::Scratch::Sums {
    Accumulator accumulator;
};

SpriteRaster::Scratch::Scratch() : sums_(std::make_unique<Sums>()) {}
SpriteRaster::Scratch::~Scratch() = default;

void SpriteRaster::Draw(uint8_t* pixels, int firstRow, int rows) const {
    Scratch scratch;
    Draw(pixels, firstRow, rows, scratch);
}

void SpriteRaster::Draw(uint8_t* pixels, int firstRow, int rows, Scratch& scratch) const {
    const Plan& plan = *plan_;
    firstRow = std::max(firstRow, 0);
    rows = std::min(rows, plan.height - firstRow);
    if (!pixels || rows <= 0 || plan.layers.empty()) return;
    const int width = plan.width;
    const Texture* texture = plan.texture.get();
    const Material& material = plan.material;
    auto pixelAt = [&](int x, int row) { return pixels + (static_cast<size_t>(row) * width + x) * 4; };
    const int64_t shift = static_cast<int64_t>(firstRow) * kSub;
    // The sums are zero between layers, so they carry over from call to call.
    Accumulator& sums = scratch.sums_->accumulator;
    sums.Target(pixels, width);
    for (const PlannedLayer& planned : plan.layers) {
        // The layer's window, within the band's rows: the rows are local to the band from here on.
        const int64_t x0 = std::max<int64_t>(0, FloorDiv(planned.minX, kSub));
        const int64_t y0 = std::max<int64_t>(firstRow, FloorDiv(planned.minY, kSub));
        const int64_t x1 = std::min<int64_t>(width, FloorDiv(planned.maxX, kSub) + 1);
        const int64_t y1 = std::min<int64_t>(firstRow + rows, FloorDiv(planned.maxY, kSub) + 1);
        if (x0 >= x1 || y0 >= y1) continue;
        sums.Start(static_cast<int>(x0), static_cast<int>(y0 - firstRow), static_cast<int>(x1 - x0),
                   static_cast<int>(y1 - y0));
        const Edge* edge = plan.edges[planned.piece].data() + planned.firstEdge;
        for (uint32_t e = 0; e < planned.edgeCount; ++e, ++edge)
            sums.AddEdge({edge->ax, edge->ay - shift}, {edge->bx, edge->by - shift});
        const Layer& layer = planned.layer;
        if (layer.kind == Layer::Kind::Flat) {
            const Rgba c = ToRgba(Shade(layer.color, material));
            auto paint = [&](int x, int y, int64_t coverage) {
                uint8_t* out = pixelAt(x, y);
                if (c.a == 255 && coverage >= kFull) {
                    out[0] = static_cast<uint8_t>(c.r), out[1] = static_cast<uint8_t>(c.g);
                    out[2] = static_cast<uint8_t>(c.b), out[3] = 255;
                    return;
                }
                Blend(out, {c.r, c.g, c.b, CoatAlpha(c.a, coverage)});
            };
            const uint8_t opaque[4] = {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                       static_cast<uint8_t>(c.b), 255};
            sums.Resolve(paint, [&](int x0, int x1, int y, int64_t coverage) {
                if (c.a == 255 && coverage >= kFull) {
                    FillPixels(pixelAt(x0, y), x1 - x0, opaque);
                    return;
                }
                for (int x = x0; x < x1; ++x) paint(x, y, coverage);
            });
        } else if (layer.kind == Layer::Kind::Affine) {
            const AffineAttributes& f = layer.affine;
            sums.Resolve([&](int x, int y, int64_t coverage) {
                // Attributes at the pixel's centre, in the target's rows.
                const float px = x + 0.5f, py = (y + firstRow) + 0.5f;
                Color color{f.At(0, px, py), f.At(1, px, py), f.At(2, px, py), f.At(3, px, py)};
                if (layer.textured) {
                    const float u = std::clamp(f.At(4, px, py), layer.uMin, layer.uMax);
                    const float v = std::clamp(f.At(5, px, py), layer.vMin, layer.vMax);
                    const Color texel = Sample(*texture, u, v);
                    color = {color.r * texel.r, color.g * texel.g, color.b * texel.b, color.a * texel.a};
                }
                Rgba c = ToRgba(Shade(color, material));
                c.a = CoatAlpha(c.a, coverage);
                Blend(pixelAt(x, y), c);
            });
        }
    }
}

void SpriteRaster::DrawAll(Texture& target, int threads) const {
    const Plan& plan = *plan_;
    if (target.width != plan.width || target.height != plan.height ||
        target.rgba.size() != static_cast<size_t>(target.width) * target.height * 4)
        return;
    const int height = plan.height;
    // Bands of at least kMinBandRows rows, a few per thread so that uneven ones even out.
    constexpr int kMinBandRows = 32;
    const int workers = height >= 2 * kMinBandRows && plan.layers.size() > 1 ? ResolveThreads(threads) : 1;
    const int bands = std::clamp(workers * 4, 1, std::max(1, height / kMinBandRows));
    if (workers <= 1 || bands <= 1) {
        Draw(target.rgba.data(), 0, height);
        return;
    }
    ParallelFor(static_cast<size_t>(bands), workers, [&](size_t band) {
        const int row0 = BandRow(band, bands, height), row1 = BandRow(band + 1, bands, height);
        Draw(target.Pixel(0, row0), row0, row1 - row0);
    });
}

void DrawPartsInOrder(Texture& image, size_t parts,
                      const std::function<std::optional<SpriteRaster>(size_t)>& make, int threads) {
    if (image.width <= 0 || image.height <= 0 || parts == 0) return;
    threads = ResolveThreads(threads);
    constexpr int kMinBandRows = 8;
    const int bands = std::clamp(threads * 2, 1, std::max(1, image.height / kMinBandRows));
    // A pipeline on `threads` workers: parts are made in order, at most `window` of them ahead of
    // the band that has drawn the fewest; a band draws the parts made so far over its rows, in
    // painting order, one worker at a time. A worker draws when some band has a batch of parts to
    // draw (any part once nothing is left to make), else makes the next part, else waits.
    const size_t window = static_cast<size_t>(threads) * 2;
    const size_t batchParts = std::max<size_t>(1, static_cast<size_t>(threads) / 2);
    std::vector<std::optional<SpriteRaster>> rasters(parts);
    std::vector<char> made(parts, 0);
    std::vector<size_t> drawn(static_cast<size_t>(bands), 0);  // per band, the parts drawn
    std::vector<char> busy(static_cast<size_t>(bands), 0);
    size_t nextPart = 0, ready = 0, freed = 0;  // ready: parts 0 .. ready - 1 are all made
    std::mutex mutex;
    std::condition_variable changed;
    auto work = [&] {
        SpriteRaster::Scratch scratch;
        std::unique_lock lock(mutex);
        while (true) {
            // Drawing waits for a batch of parts (a band's lock and a pass over its rows each time)
            // unless nothing is left to make.
            const bool canMake = nextPart < parts && nextPart < freed + window;
            const size_t batch = canMake ? batchParts : 1;
            int band = -1;
            for (int b = 0; b < bands && band < 0; ++b)
                if (!busy[b] && drawn[b] + batch <= ready) band = b;
            if (band >= 0) {
                busy[band] = 1;
                const size_t from = drawn[band], to = ready;
                lock.unlock();
                const int row0 = BandRow(static_cast<size_t>(band), bands, image.height);
                const int row1 = BandRow(static_cast<size_t>(band) + 1, bands, image.height);
                for (size_t i = from; i < to; ++i)
                    if (rasters[i] && rasters[i]->width() == image.width &&
                        rasters[i]->height() == image.height)
                        rasters[i]->Draw(image.Pixel(0, row0), row0, row1 - row0, scratch);
                lock.lock();
                drawn[band] = to, busy[band] = 0;
                // Parts every band has drawn are done with.
                const size_t all = *std::min_element(drawn.begin(), drawn.end());
                for (; freed < all; ++freed) rasters[freed].reset();
                changed.notify_all();
                continue;
            }
            if (canMake) {
                const size_t index = nextPart++;
                lock.unlock();
                std::optional<SpriteRaster> raster;
                try {
                    raster = make(index);
                } catch (...) {
                    // Out of memory making one part: it is left out, the others still drawn.
                    raster.reset();
                }
                lock.lock();
                rasters[index] = std::move(raster);
                made[index] = 1;
                while (ready < parts && made[ready]) ++ready;
                changed.notify_all();
                continue;
            }
            if (freed == parts) return;
            changed.wait(lock);
        }
    };
    {
        std::vector<JoiningThread> workers;
        for (int w = 1; w < threads; ++w) workers.emplace_back(work);
        work();
    }
}

void RasterizeSprite(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material,
                     Texture& target, int threads) {
    if (target.width <= 0 || target.height <= 0 ||
        target.rgba.size() != static_cast<size_t>(target.width) * target.height * 4)
        return;
    SpriteRaster(sprite, spriteToPixel, material, target.width, target.height, threads)
        .DrawAll(target, threads);
}

Texture RenderSpriteToTexture(const Sprite& sprite, int width, int height, const Material& material,
                              int threads) {
    Texture texture(std::max(0, width), std::max(0, height));
    texture.name = sprite.name;
    const Rect& b = sprite.bounds;
    if (width <= 0 || height <= 0 || b.width <= 0 || b.height <= 0) return texture;
    // Sprite bounds onto the whole texture; world y up becomes rows down.
    const float sx = width / b.width, sy = height / b.height;
    const Affine2D toPixel{{sx, 0.0f, 0.0f, -sy, -b.x * sx, b.yMax() * sy}};
    RasterizeSprite(sprite, toPixel, material, texture, threads);
    return texture;
}

}  // namespace hueleaf
