/*
 * Draws many sprites with few calls by keeping their vertices in shared buffers (arenas) and their
 * changing state in a float texture, one slot per sprite. A frame runs BeginFrame, Prepare for
 * each draw, UploadStates, then Draw with the entries Prepare returned. Prepare uploads a new
 * sprite's mesh once and afterwards writes just its slot in a CPU mirror of the texture;
 * UploadStates sends the changed rows. Draw cuts a run into chunks whose index buffers are cached
 * by their sprites' ids, so moving or tinting a sprite rebuilds none. Sweep gives back what
 * belonged to sprites that are gone.
 */
#include "backends/gles3/sprite_batcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "backends/gles3/gl_vertex.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// Vertices 16-bit indices reach.
constexpr uint32_t kNarrowIndexVertices = 1u << 16;
// An arena's vertices: chunk indices within one fit in 16 bits, and a half-filled last arena
// holds little memory it does not use.
constexpr uint32_t kArenaVertices = kNarrowIndexVertices;
// Four floats to an RGBA texel. The vertex shader reads a slot's texels by fixed offsets, 0 to 5,
// so the order of the floats written in Prepare must match it.
constexpr size_t kFloatsPerSlot = static_cast<size_t>(SpriteBatcher::kTexelsPerSlot) * 4;
// The first half of a slot is the sprite's own state; the second is read only with a clip.
constexpr size_t kOwnFloats = 12;
// Texels 3 to 5 of the slot: the inside tint and the two rows of the map to the clip's circle.
constexpr size_t kClipFloats = kFloatsPerSlot - kOwnFloats;
// A mask over the low bits of a mixed id, so it must be a power of two less one.
constexpr uint64_t kChunkEndMask = 127;  // about one chunk end every 128 sprites
// Bounds a chunk when no id in a long stretch happens to end one, and with it the work of
// rebuilding one index buffer.
constexpr size_t kChunkMaxMembers = 2048;
// A chunk last drawn in frame 100 outlives a Sweep in frame 400 and goes with one in frame 401.
constexpr uint64_t kChunkKeepFrames = 300;
// Must equal the number the fragment shader's Look() tests for; other material modes are written
// as 0.
constexpr int kModeSolidTint = 1;
constexpr int kAtlasFirstRows = 256;  // the atlas texture's rows when it is made

// Scrambles an id so that chunk ends fall evenly whatever the ids' pattern.
uint64_t Mix(uint64_t x) {
    // Shifts and odd multiplications can be undone, so different ids stay different, while the low
    // bits that kChunkEndMask looks at come to depend on the whole id.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

}  // namespace

// Needs the GL context to be current, unless ContextLost has emptied the containers and zeroed the
// names. Arenas that Sweep has reset hold the name 0, which GL ignores when deleting.
SpriteBatcher::~SpriteBatcher() {
    for (Arena& a : arenas_) {
        glDeleteVertexArrays(1, &a.vao);
        glDeleteBuffers(1, &a.vbo);
    }
    for (auto& [hash, chunk] : chunks_) glDeleteBuffers(1, &chunk.ibo);
    // None after a lost context: no GL call then.
    if (stateTexture_) glDeleteTextures(1, &stateTexture_);
    if (atlas_) glDeleteTextures(1, &atlas_);
}

// Starts a frame: `frame` must differ from the last one's, or Prepare takes the sprites for drawn
// already. The places in byCall_ keep their contents, so a sprite drawn at the same place as last
// frame is found without a lookup by id. spriteCount is a size to start from; Prepare adds places
// when a call goes beyond it.
void SpriteBatcher::BeginFrame(uint64_t frame, size_t spriteCount) {
    frame_ = frame;
    stats_ = {};
    byCall_.resize(spriteCount);
    calls_ = 0;
}

// Entries live in blocks that are never resized, so the plain pointers in entries_, byCall_ and
// the items given to Draw stay valid while others are added. Entries freed by Sweep are used
// first.
SpriteBatcher::Entry* SpriteBatcher::NewEntry() {
    if (!freeEntries_.empty()) {
        Entry* entry = freeEntries_.back();
        freeEntries_.pop_back();
        return entry;
    }
    if (entriesInLastBlock_ == kEntriesPerBlock) {
        entryBlocks_.push_back(std::make_unique<Entry[]>(kEntriesPerBlock));
        entriesInLastBlock_ = 0;
    }
    return &entryBlocks_.back()[entriesInLastBlock_++];
}

// A reused slot still holds its former sprite's state, in the mirror and in the texture alike.
// That does no harm: Prepare compares against the mirror and marks the row changed where the new
// sprite differs.
uint32_t SpriteBatcher::AllocateSlot() {
    if (!freeSlots_.empty()) {
        const uint32_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    const uint32_t slot = slotCount_++;
    // This can also shorten the mirror, cutting rows that UploadStates had padded. No slot from
    // slotCount_ on has been given out, so just zeros go, and the next UploadStates pads again.
    states_.resize(static_cast<size_t>(slotCount_) * kFloatsPerSlot, 0.0f);
    return slot;
}

// Finds the texture's place in the atlas or makes one, filling shelves from left to right. Null
// means the texture cannot be batched: it is empty or too large, has too few bytes, or finds no
// room. The pointer is into tiles_. May leave the atlas bound on the active texture unit.
const SpriteBatcher::AtlasTile* SpriteBatcher::TileFor(const std::shared_ptr<const Texture>& texture) {
    // Looked up before the pixels are checked, because a texture already in the atlas may have had
    // its pixels released.
    if (auto it = tiles_.find(texture->id); it != tiles_.end()) return &it->second;
    const int w = texture->width, h = texture->height;
    // The byte count is checked because the padding loop below reads w * h texels of 4 bytes. Once
    // the atlas is full, new textures are refused here, smaller ones too, until Sweep finds no
    // tile left.
    if (atlasFull_ || w <= 0 || h <= 0 || w > kAtlasMaxTile || h > kAtlasMaxTile ||
        texture->rgba.size() < static_cast<size_t>(w) * h * 4) {
        return nullptr;
    }
    if (atlasSize_ == 0) {
        // As large as the device allows, up to kAtlasSize.
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        atlasSize_ = std::min(kAtlasSize, static_cast<int>(largest));
    }
    // One texel of padding, copied from the edges, keeps filtering inside the tile.
    if (shelfX_ + w + 2 > atlasSize_) {
        // The next shelf starts below the tallest tile of this one. In an atlas 1024 wide with
        // shelfX_ at 1000, a 64 wide tile needs 66 texels, so it opens a new shelf.
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    // The width is tested again since a new shelf does not help a tile that is wider than the
    // whole atlas.
    if (shelfY_ + h + 2 > atlasSize_ || w + 2 > atlasSize_) {
        atlasFull_ = true;
        Log::Info("Renderer: the gradient atlas is full; further gradients are drawn one by one");
        return nullptr;
    }
    // Must come before the upload below, which needs the rows to exist, and before atlas_ is
    // bound, since growing replaces that texture.
    GrowAtlas(shelfY_ + h + 2);
    std::vector<uint8_t> padded(static_cast<size_t>(w + 2) * (h + 2) * 4);
    for (int y = 0; y < h + 2; ++y) {
        // Clamping makes row 0 a copy of the tile's first row and row h + 1 a copy of its last;
        // for h = 4, y runs 0..5 and sy is 0, 0, 1, 2, 3, 3.
        const int sy = std::clamp(y - 1, 0, h - 1);
        for (int x = 0; x < w + 2; ++x) {
            const int sx = std::clamp(x - 1, 0, w - 1);
            std::memcpy(&padded[(static_cast<size_t>(y) * (w + 2) + x) * 4], texture->Pixel(sx, sy), 4);
        }
    }
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w + 2, h + 2, GL_RGBA, GL_UNSIGNED_BYTE,
                    padded.data());
    // Both axes are divided by the full square size, not by the rows the texture has now.
    // Coordinates already written into vertices therefore stay right when the atlas grows; the
    // shader's uAtlasScale maps them onto the present rows. The + 1 steps over the padding.
    const float s = static_cast<float>(atlasSize_);
    AtlasTile tile{(shelfX_ + 1) / s, (shelfY_ + 1) / s, w / s, h / s, shelfX_ + 1, shelfY_ + 1, texture, {}};
    shelfX_ += w + 2;
    shelfHeight_ = std::max(shelfHeight_, h + 2);
    return &tiles_.emplace(texture->id, tile).first->second;
}

// Copies a rectangle of the atlas to the target's corner at (0, 0). The target must have storage
// for it and is left bound on the active texture unit.
void SpriteBatcher::CopyFromAtlas(GLuint target, int x, int y, int width, int height) {
    // Through a framebuffer reading the atlas; the framebuffers bound before are bound again.
    GLint drawing = 0, reading = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas_, 0);
    glBindTexture(GL_TEXTURE_2D, target);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
    glDeleteFramebuffers(1, &fbo);
}

// Makes the atlas at least `rows` high, doubling so that repeated growth copies little: from 256
// rows, a need of 600 gives 1024. The result is capped at atlasSize_, so the caller must have
// checked that `rows` does not exceed it. Tiles keep their texel positions.
void SpriteBatcher::GrowAtlas(int rows) {
    if (atlas_ && rows <= atlasRows_) return;
    int grown = std::max(atlasRows_, std::min(atlasSize_, kAtlasFirstRows));
    while (grown < rows) grown *= 2;
    grown = std::min(grown, atlasSize_);
    const GLuint texture = NewTexture(atlasSize_, grown, GL_LINEAR);
    if (atlas_) {
        // The old rows, texel for texel.
        CopyFromAtlas(texture, 0, 0, atlasSize_, atlasRows_);
        glDeleteTextures(1, &atlas_);
    }
    atlas_ = texture;
    atlasRows_ = grown;
}

// Uploads a sprite the first time its id is seen; later calls return the same entry without
// looking at the mesh again. A sprite that cannot be batched gets an entry too, marked invalid, so
// the checks are not repeated each frame. The entry holds the sprite weakly, which lets Sweep
// notice when it is gone.
SpriteBatcher::Entry* SpriteBatcher::EntryFor(const Sprite& sprite,
                                              const std::shared_ptr<const Sprite>& owner) {
    if (auto it = entries_.find(sprite.id); it != entries_.end()) return it->second;
    Entry& entry = *NewEntry();
    entries_.emplace(sprite.id, &entry);
    entry = Entry{};
    entry.id = sprite.id;
    entry.source = owner;
    const size_t count = sprite.vertices.size();
    // An index past the sprite's own vertices would reach a neighbour's in the shared arena. A
    // mesh without vertices fails too, since no index is below 0.
    entry.valid =
        !sprite.indices.empty() && sprite.indices.size() % 3 == 0 &&
        std::all_of(sprite.indices.begin(), sprite.indices.end(), [count](uint32_t i) { return i < count; });
    const AtlasTile* tile = nullptr;
    if (entry.valid && sprite.texture) {
        tile = TileFor(sprite.texture);
        entry.valid = tile != nullptr;
    }
    if (!entry.valid) return &entry;

    const auto vertices = static_cast<uint32_t>(count);
    // Just the last arena is tried: with 60,000 of 65,536 vertices used, a sprite of 6,000 opens a
    // new one. A vbo of 0 marks an arena that Sweep has given back.
    if (arenas_.empty() || arenas_.back().vbo == 0 ||
        arenas_.back().used + vertices > arenas_.back().capacity) {
        Arena arena;
        // A sprite with more vertices than a usual arena gets one of exactly its size, which later
        // makes DrawChunk use 32-bit indices.
        arena.capacity = std::max(kArenaVertices, vertices);
        glGenVertexArrays(1, &arena.vao);
        glBindVertexArray(arena.vao);
        glGenBuffers(1, &arena.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, arena.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(arena.capacity) * sizeof(GpuVertex), nullptr,
                     GL_STATIC_DRAW);
        // Records the buffer bound just above in the vertex array, so both must be bound by now;
        // drawing then needs the vertex array alone.
        SetGpuVertexLayout();
        glBindVertexArray(0);
        arenas_.push_back(arena);
    }
    Arena& arena = arenas_.back();
    // Kept as an index, since arenas_ may move its elements as it grows. For the same reason Sweep
    // resets arenas in place and never erases them.
    entry.arena = static_cast<int>(arenas_.size() - 1);
    entry.baseVertex = arena.used;
    entry.slot = AllocateSlot();
    std::vector<GpuVertex> packed;
    packed.reserve(count);
    for (const SpriteVertex& v : sprite.vertices) {
        Vector2 uv = v.uv;
        // Moves 0..1 coordinates into the tile: with u0 = 0.25 and du = 0.125, u = 0.5 becomes
        // 0.3125.
        if (tile) uv = {tile->u0 + v.uv.x * tile->du, tile->v0 + v.uv.y * tile->dv};
        packed.push_back(PackVertex(v, uv, entry.slot));
    }
    glBindBuffer(GL_ARRAY_BUFFER, arena.vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(arena.used) * sizeof(GpuVertex),
                    static_cast<GLsizeiptr>(packed.size() * sizeof(GpuVertex)), packed.data());
    arena.used += vertices;
    ++arena.liveEntries;
    stats_.verticesUploaded += count;
    if (sprite.gpuOnly && tile) {
        // The atlas holds the texels (TextureOfTile gives them back); the vertices, with their
        // coordinates moved into the atlas, are not what a single draw needs and stay.
        std::vector<uint8_t> texels = sprite.ReleaseTexturePixels();
        // Kept for ContextLost, which hands the texels back to the sprite, as the atlas is gone by
        // then.
        if (keepReleased_) tiles_[sprite.texture->id].texels = std::move(texels);
    } else if (sprite.gpuOnly) {
        // The arena holds the vertices as a single draw needs them (uv unmapped without a tile):
        // only the indices are kept, and the sprite's arrays go.
        auto kept = std::make_unique<KeptIndices>();
        // With 65,536 vertices the highest index is 65,535, the last that 16 bits hold.
        if (count <= kNarrowIndexVertices) {
            kept->narrow.assign(sprite.indices.begin(), sprite.indices.end());
        } else {
            kept->wide = sprite.indices;
        }
        if (keepReleased_) kept->vertices = std::move(packed);
        entry.kept = std::move(kept);
        sprite.ReleaseMesh();
    }
    return &entry;
}

// Writes the draw's state to its sprite's slot and returns the entry for Draw, or null when the
// batch cannot take the draw. `call` is the draw's place in the frame. A draw with a mask
// interaction needs its clip passed in. Nothing reaches the GPU's state texture until
// UploadStates.
const SpriteBatcher::Entry* SpriteBatcher::Prepare(const SpriteDraw& draw, size_t call,
                                                   const CircleClip* clip) {
    if (!draw.sprite || (draw.maskInteraction != MaskInteraction::None && !clip)) return nullptr;
    if (call >= byCall_.size()) byCall_.resize(call + 1);
    calls_ = std::max(calls_, call + 1);
    Remembered& remembered = byCall_[call];
    // byCall_ owns the sprite it remembers, so its address cannot pass to another sprite in the
    // meantime, and equal pointers mean the entry still fits.
    if (remembered.sprite != draw.sprite) {
        remembered.entry = EntryFor(*draw.sprite, draw.sprite);
        remembered.sprite = draw.sprite;
    }
    Entry* entry = remembered.entry;
    // A sprite has one slot and so one state per frame: a second draw of it would overwrite the
    // state the first is yet to be drawn with.
    if (!entry->valid || entry->drawnFrame == frame_) return nullptr;
    entry->drawnFrame = frame_;
    const Color tint{draw.material.tint.r * draw.color.r, draw.material.tint.g * draw.color.g,
                     draw.material.tint.b * draw.color.b, draw.material.tint.a * draw.color.a};
    const auto& m = draw.world.m;
    auto modeOf = [](MaterialMode mode) {
        return mode == MaterialMode::SolidTint ? static_cast<float>(kModeSolidTint) : 0.0f;
    };
    // -1: nothing outside the clip, or no clip.
    const float mode = clip && !clip->outside ? -1.0f : modeOf(draw.material.mode);
    const float insideMode = clip ? modeOf(clip->mode) : -1.0f;
    // The matrix goes in as stored, by columns: the shader computes x as m[0] * x + m[2] * y +
    // m[4]. The modes fill the two places left in the second texel.
    const float own[kOwnFloats] = {m[0], m[1],       m[2],   m[3],   m[4],   m[5],
                                   mode, insideMode, tint.r, tint.g, tint.b, tint.a};
    // Taken after EntryFor, which may allocate a slot and thereby move the mirror's memory.
    float* stored = &states_[static_cast<size_t>(entry->slot) * kFloatsPerSlot];
    bool changed = false;
    if (std::memcmp(stored, own, sizeof own) != 0) {
        std::memcpy(stored, own, sizeof own);
        changed = true;
    }
    // Without a clip the second half is never read: left as it is.
    if (clip) {
        const auto& c = clip->worldToDisc.m;
        const Color& t = clip->tint;
        // Here the matrix is turned into rows, (c[0], c[2], c[4]) and (c[1], c[3], c[5]), because
        // the shader takes a dot product of each with (x, y, 1). The zeros fill the unused fourth
        // components.
        const float inside[kClipFloats] = {t.r,  t.g,  t.b,  t.a,  c[0], c[2],
                                           c[4], 0.0f, c[1], c[3], c[5], 0.0f};
        if (std::memcmp(stored + kOwnFloats, inside, sizeof inside) != 0) {
            std::memcpy(stored + kOwnFloats, inside, sizeof inside);
            changed = true;
        }
    }
    if (changed) {
        const int row = static_cast<int>(entry->slot / kSlotsPerRow);
        // One span from the first to the last changed row is tracked, and -1 means none: changes
        // in rows 2 and 7 send rows 2 to 7 in one upload.
        dirtyFirstRow_ = dirtyFirstRow_ < 0 ? row : std::min(dirtyFirstRow_, row);
        dirtyLastRow_ = std::max(dirtyLastRow_, row);
    }
    return entry;
}

// Brings the state texture up to date with the mirror. Call it after the frame's last Prepare and
// before Draw, which would otherwise use old states or a texture too small for new slots. Binds
// the texture on whichever unit is active.
void SpriteBatcher::UploadStates() {
    byCall_.resize(calls_);  // places past this frame's last call let go of their sprites
    // Rounded up, so one slot beyond a full row already needs another row.
    const int rowsNeeded = static_cast<int>((slotCount_ + kSlotsPerRow - 1) / kSlotsPerRow);
    const int width = kSlotsPerRow * kTexelsPerSlot;
    const size_t rowFloats = static_cast<size_t>(width) * 4;
    // Rows of the texture cover whole rows of slots: pad the mirror to match.
    states_.resize(std::max(states_.size(), static_cast<size_t>(rowsNeeded) * rowFloats), 0.0f);
    if (rowsNeeded > stateRows_) {
        // Grows by doubling; a new texture gets every state.
        stateRows_ = std::max(rowsNeeded, stateRows_ * 2);
        // The mirror must cover the whole texture, as glTexImage2D below reads stateRows_ full
        // rows from it.
        states_.resize(static_cast<size_t>(stateRows_) * rowFloats, 0.0f);
        glDeleteTextures(1, &stateTexture_);
        glGenTextures(1, &stateTexture_);
        glBindTexture(GL_TEXTURE_2D, stateTexture_);
        // The shader fetches single texels. 32-bit float textures cannot be filtered in plain ES
        // 3.0, so with a linear filter the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, stateRows_, 0, GL_RGBA, GL_FLOAT, states_.data());
        dirtyFirstRow_ = dirtyLastRow_ = -1;
        return;
    }
    if (dirtyFirstRow_ < 0) return;
    glBindTexture(GL_TEXTURE_2D, stateTexture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFirstRow_, width, dirtyLastRow_ - dirtyFirstRow_ + 1, GL_RGBA,
                    GL_FLOAT, &states_[static_cast<size_t>(dirtyFirstRow_) * rowFloats]);
    dirtyFirstRow_ = dirtyLastRow_ = -1;
}

// Draws the run in its order. Chunks end at ids chosen by Mix, not at fixed counts, so a sprite
// added to or removed from the run changes the chunks around it, while those past the next such id
// keep their members and their cached buffers.
void SpriteBatcher::Draw(std::span<const Item> run, GLuint stateUnit, GLuint atlasUnit) {
    if (run.empty()) return;
    glActiveTexture(GL_TEXTURE0 + stateUnit);
    glBindTexture(GL_TEXTURE_2D, stateTexture_);
    glActiveTexture(GL_TEXTURE0 + atlasUnit);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    size_t begin = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        const bool last = i + 1 == run.size();
        // A chunk draws from one vertex array, so it cannot span two arenas.
        const bool arenaChanges = !last && run[i + 1].entry->arena != run[i].entry->arena;
        if (last || arenaChanges || (Mix(run[i].entry->id) & kChunkEndMask) == 0 ||
            i + 1 - begin >= kChunkMaxMembers) {
            DrawChunk(run.subspan(begin, i + 1 - begin));
            begin = i + 1;
        }
    }
}

// Draws the members with one call, building their index buffer if this sequence of sprites has
// none yet. Members must be non-empty and share one arena.
void SpriteBatcher::DrawChunk(std::span<const Item> members) {
    uint64_t hash = 1469598103934665603ULL;
    // Depends on order as well as on ids, since the order decides what is drawn on top.
    for (const Item& m : members) hash = (hash ^ m.entry->id) * 1099511628211ULL;
    Chunk* chunk = nullptr;
    for (auto [it, end] = chunks_.equal_range(hash); it != end; ++it) {
        const std::vector<uint64_t>& ids = it->second.ids;
        // Different sequences can share a hash, so the ids themselves are compared; chunks_ may
        // hold several chunks under one hash.
        if (ids.size() == members.size() &&
            std::equal(ids.begin(), ids.end(), members.begin(),
                       [](uint64_t id, const Item& m) { return id == m.entry->id; })) {
            chunk = &it->second;
            break;
        }
    }
    const Arena& arena = arenas_[members.front().entry->arena];
    // Bound before the index buffer, because the GL_ELEMENT_ARRAY_BUFFER binding belongs to the
    // vertex array bound at the time.
    glBindVertexArray(arena.vao);
    if (!chunk) {
        Chunk made;
        // The members' indices into the arena, straight into the buffer's type.
        auto upload = [&](auto& indices) {
            using Index = typename std::decay_t<decltype(indices)>::value_type;
            // The vector is a member reused from chunk to chunk, so its memory is too.
            indices.clear();
            for (const Item& m : members) {
                made.ids.push_back(m.entry->id);
                // ES 3.0's glDrawElements takes no base vertex, so it is added here: index 2 of a
                // sprite whose vertices start at 500 becomes 502.
                const uint32_t base = m.entry->baseVertex;
                if (m.entry->kept) {
                    m.entry->kept->ForEach(
                        [&](uint32_t i) { indices.push_back(static_cast<Index>(base + i)); });
                } else {
                    for (uint32_t i : m.draw->sprite->indices)
                        indices.push_back(static_cast<Index>(base + i));
                }
            }
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(Index)),
                         indices.data(), GL_STATIC_DRAW);
            made.indexCount = static_cast<GLsizei>(indices.size());
        };
        glGenBuffers(1, &made.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made.ibo);
        // Decided by the arena's capacity, which bounds the indices of whichever members a chunk
        // has.
        if (arena.capacity <= kNarrowIndexVertices) {
            upload(narrowIndices_);
            made.indexType = GL_UNSIGNED_SHORT;
        } else {
            upload(wideIndices_);
        }
        chunk = &chunks_.emplace(hash, std::move(made))->second;
        ++stats_.chunksBuilt;
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk->ibo);
    }
    chunk->lastFrame = frame_;
    {
        DriverTimer timer(stats_.driverSeconds);
        glDrawElements(GL_TRIANGLES, chunk->indexCount, chunk->indexType, nullptr);
    }
    ++stats_.drawCalls;
    stats_.triangles += static_cast<size_t>(chunk->indexCount) / 3;
    if (pacer_) pacer_->Submitted(static_cast<size_t>(chunk->indexCount) / 3);
}

// Gives access to a mesh whose arrays were released, for drawing it from the arena. The indices
// count from the sprite's own first vertex, so the caller must apply baseVertex. False if the
// sprite is unknown or its indices were not kept here.
bool SpriteBatcher::KeptMeshOf(uint64_t spriteId, KeptMesh& out) const {
    const auto it = entries_.find(spriteId);
    if (it == entries_.end() || !it->second->kept || it->second->arena < 0) return false;
    const Entry& entry = *it->second;
    out.vbo = arenas_[entry.arena].vbo;
    out.baseVertex = entry.baseVertex;
    out.indices.clear();
    entry.kept->ForEach([&](uint32_t i) { out.indices.push_back(i); });
    return out.vbo != 0;
}

// Makes a new texture on each call, which the caller has to delete; 0 if the texture has no tile.
// The tile's x and y already lie past the padding, so the copy has the texture's own size.
GLuint SpriteBatcher::TextureOfTile(const Texture& texture) {
    const auto it = tiles_.find(texture.id);
    if (it == tiles_.end() || !atlas_) return 0;
    // As the texture was when it came: filtered linearly, clamped at its edges.
    const GLuint copy = NewTexture(texture.width, texture.height, GL_LINEAR);
    CopyFromAtlas(copy, it->second.x, it->second.y, texture.width, texture.height);
    return copy;
}

// Keeps the chunks drawn so far in the current frame. Called before a frame's draws, it would drop
// the whole cache and have the chunks built again.
void SpriteBatcher::DropChunksOfEarlierFrames() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.lastFrame < frame_) {
            glDeleteBuffers(1, &it->second.ibo);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

// Makes no GL call, as the names died with their context. Released meshes and pixels go back to
// the living sprites first, because the copies sit in the entries and tiles cleared below. They
// exist only where keepReleased_ was set; without it nothing is restored here.
void SpriteBatcher::ContextLost() {
    for (auto& [id, entry] : entries_) {
        const std::shared_ptr<const Sprite> sprite = entry->source.lock();
        if (!sprite) continue;
        if (entry->kept && !entry->kept->vertices.empty()) {
            std::vector<SpriteVertex> vertices;
            vertices.reserve(entry->kept->vertices.size());
            // The bytes come back as the floats they were packed from would pack again.
            constexpr float kByte = 1.0f / 255.0f;
            for (const GpuVertex& v : entry->kept->vertices)
                vertices.push_back({{v.x, v.y},
                                    Color{v.r * kByte, v.g * kByte, v.b * kByte, v.a * kByte},
                                    {v.u, v.v},
                                    v.textured * kByte});
            std::vector<uint32_t> indices;
            entry->kept->ForEach([&](uint32_t i) { indices.push_back(i); });
            sprite->RestoreMesh(std::move(vertices), std::move(indices));
        }
        if (sprite->texture && sprite->texture->pixelsReleased) {
            if (auto tile = tiles_.find(sprite->texture->id);
                tile != tiles_.end() && !tile->second.texels.empty())
                sprite->RestoreTexturePixels(std::move(tile->second.texels));
        }
    }
    arenas_.clear();
    entries_.clear();
    entryBlocks_.clear();
    // Makes the next NewEntry start a block instead of reaching into the now empty entryBlocks_.
    entriesInLastBlock_ = kEntriesPerBlock;
    freeEntries_.clear();
    byCall_.clear();
    calls_ = 0;
    chunks_.clear();
    states_.clear();
    freeSlots_.clear();
    slotCount_ = 0;
    stateRows_ = 0;
    stateTexture_ = 0;
    dirtyFirstRow_ = dirtyLastRow_ = -1;
    atlas_ = 0;
    atlasSize_ = atlasRows_ = 0;
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    atlasFull_ = false;
    tiles_.clear();
}

// Frees what belongs to sprites that no longer exist. A sprite still remembered in byCall_ is
// alive and stays until its place is taken or cut off. Needs the GL context to be current.
void SpriteBatcher::Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = *it->second;
        if (!entry.source.expired()) {
            ++it;
            continue;
        }
        // Entries that were never uploaded have neither a slot nor a place in an arena to give
        // back.
        if (entry.arena >= 0) {
            freeSlots_.push_back(entry.slot);
            Arena& arena = arenas_[entry.arena];
            if (--arena.liveEntries == 0) {
                // Space inside an arena is not reused; a whole arena goes when its last sprite does.
                glDeleteVertexArrays(1, &arena.vao);
                glDeleteBuffers(1, &arena.vbo);
                arena = Arena{};
            }
        }
        // Reset after its slot and arena have been read, which also frees the kept indices and
        // vertices.
        entry = Entry{};
        freeEntries_.push_back(&entry);
        it = entries_.erase(it);
    }
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.lastFrame + kChunkKeepFrames < frame_) {
            glDeleteBuffers(1, &it->second.ibo);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
    // Just the record goes: shelves never move back, so the tile's texels in the atlas stay taken.
    for (auto it = tiles_.begin(); it != tiles_.end();)
        it = it->second.source.expired() ? tiles_.erase(it) : ++it;
    // With no tile left the shelves can start again from the corner. The atlas texture keeps its
    // size, and textures refused as too many are accepted again.
    if (tiles_.empty() && (shelfX_ > 0 || shelfY_ > 0)) {
        shelfX_ = shelfY_ = shelfHeight_ = 0;
        atlasFull_ = false;
    }
}

}  // namespace hueleaf
