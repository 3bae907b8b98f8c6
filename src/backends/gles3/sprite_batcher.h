// Draws runs of still world sprites with few draw calls, without re-sending their vertices.
//
// Every sprite's mesh is uploaded once into a large shared vertex buffer (an arena); each vertex
// carries the sprite's slot, and a float texture holds each slot's per-frame state (world
// transform, material mode, tint, circle clip), so a change of material or position rewrites a
// few texels, never vertices. Gradient textures are copied into one atlas, so textured sprites
// batch too. The atlas is laid out as a square of kAtlasSize texels a side (vertices carry
// coordinates in that square), but its texture holds only the rows its shelves reach so far,
// doubled (and copied over) as they grow; the batch program scales the coordinates by
// AtlasRowScale, a power of two, so every texel is sampled exactly where the square would be.
// A run of consecutive batchable sprites is drawn in chunks; a chunk's index buffer is kept while
// the same sprites follow each other, and chunk ends are picked from the sprites' ids, so a sprite
// inserted into or removed from a run only rebuilds the chunk around it.
//
// A sprite may carry a circle clip (a disc mask the renderer resolved for it): inside the circle it
// shows a second look, outside it its own look or nothing. That draws a reveal's copy, which shows
// the part's own mesh in another material inside a growing disc, in the same batch as the part
// below it: a slot holds one state per frame, so the copy could not get one of its own.
//
// A sprite is not batchable when it is drawn inside masks without such a clip, when it was already
// drawn by a batch this frame, or when its texture does not fit the atlas; the renderer then draws
// it on its own.
//
// A sprite whose mesh only the GPU needs (Sprite::gpuOnly) gives up, once uploaded, its texture's
// pixels when the atlas holds them (TextureOfTile gives them back), or without a texture its
// arrays: its entry keeps the indices, in 16 bits where they fit, for the chunks it is drawn in,
// and the renderer draws it on its own from the arena (KeptMesh). With SetKeepReleased the entry
// also keeps the packed vertices (24 bytes each against the sprite's 36), and the atlas tile the
// texels, so that a lost GL context takes nothing that cannot be given back (ContextLost).
//
// A still frame reads memory in order: each place in the frame's order of Prepare calls remembers
// the sprite and entry it had, entries lie in the order sprites were first drawn and slot states
// likewise. Sprites that the renderer draws with the one before them (a reveal's copy) are not
// prepared, so their coming and going moves no other sprite's place.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "backends/gles3/gl_vertex.h"
#include "backends/gles3/gpu_pacer.h"
#include "platform/render.h"

namespace hueleaf {

struct BatchStats {
    size_t verticesUploaded = 0;  // mesh vertices sent this frame
    int chunksBuilt = 0;          // index buffers made this frame
    int drawCalls = 0;
    size_t triangles = 0;        // drawn this frame
    double driverSeconds = 0.0;  // time inside the draw calls
};

class SpriteBatcher {
    struct Entry;

  public:
    // Where a prepared sprite's mesh and state live (null: not batchable).
    using Prepared = const Entry*;
    struct Item {
        const SpriteDraw* draw;
        Prepared entry;
    };

    // A circle clip: `worldToDisc` maps world units to coordinates in which the circle is the unit
    // circle; inside it the sprite is drawn in `mode` and `tint` (the renderer's colour multiplied
    // in), outside it in its own look when `outside`, else not at all.
    struct CircleClip {
        Affine2D worldToDisc;
        MaterialMode mode = MaterialMode::VertexColors;
        Color tint = Color::White();
        bool outside = false;
    };

    // The state texture holds kTexelsPerSlot texels per slot: the world transform, the look and the
    // look inside a clip (-1: none) in texels 0..2, the inside tint and the clip in texels 3..5.
    static constexpr int kTexelsPerSlot = 6;
    static constexpr int kSlotsPerRow = 256;
    static constexpr int kAtlasSize = 4096;     // gradient atlas, texels per side
    static constexpr int kAtlasMaxTile = 1024;  // larger textures are drawn on their own

    SpriteBatcher() = default;
    ~SpriteBatcher();
    SpriteBatcher(const SpriteBatcher&) = delete;
    SpriteBatcher& operator=(const SpriteBatcher&) = delete;

    // Draws report their triangles to `pacer` (none: not paced).
    void SetPacer(GpuPacer* pacer) { pacer_ = pacer; }
    // Keep on the CPU what gpuOnly sprites release from now on, for ContextLost to give back.
    void SetKeepReleased(bool keep) { keepReleased_ = keep; }
    // The GL context is gone, and every buffer and texture with it: forgets them without a GL
    // call, gives the sprites that released their arrays or texels what was kept of them, and
    // starts over empty, so that the next frames upload again as the first ones did.
    void ContextLost();
    // Starts a frame with up to `spriteCount` Prepare calls.
    void BeginFrame(uint64_t frame, size_t spriteCount);
    // Makes `draw` ready for a batch (uploading its mesh the first time, updating its state),
    // clipped by `clip` when given; null when it cannot be batched (a sprite drawn inside masks
    // only with a clip). `call` counts the frame's Prepare calls from 0: a sprite prepared in
    // the same place as last frame is found without a lookup. Valid until the next Sweep.
    Prepared Prepare(const SpriteDraw& draw, size_t call, const CircleClip* clip = nullptr);
    // Sends the states changed by Prepare calls. Call after the last Prepare of the frame and
    // before drawing.
    void UploadStates();
    // Draws prepared, batchable sprites in order. The batch program must be in use; `stateUnit`
    // is the texture unit the state texture is bound to, `atlasUnit` the atlas's.
    void Draw(std::span<const Item> run, GLuint stateUnit, GLuint atlasUnit);
    // Frees what belongs to sprites nobody holds any more and chunks not drawn for a while.
    void Sweep();
    // Frees the chunks the last frame drawn did not use: once frames stop changing, what earlier
    // frames drew (boxes of a partial redraw, the steps of a set-up) would wait for many frames
    // to come before its age freed it.
    void DropChunksOfEarlierFrames();

    // Where the mesh of a sprite that released its arrays here lies: its vertices in `vbo` from
    // `baseVertex` on, as single draws lay them out (their slot aside, which single draws do not
    // read), and its triangles' indices into them. False when no entry keeps that sprite's mesh.
    struct KeptMesh {
        GLuint vbo = 0;
        uint32_t baseVertex = 0;
        std::vector<uint32_t> indices;
    };
    bool KeptMeshOf(uint64_t spriteId, KeptMesh& out) const;
    // A new texture holding what the atlas holds of `texture` (whose pixels a gpuOnly sprite
    // released), as it was uploaded on its own; 0 when the atlas does not hold it. Left bound.
    GLuint TextureOfTile(const Texture& texture);

    // The atlas's side over the rows its texture holds (1 before it is made).
    float AtlasRowScale() const {
        return atlasRows_ > 0 ? static_cast<float>(atlasSize_) / static_cast<float>(atlasRows_) : 1.0f;
    }

    const BatchStats& Stats() const { return stats_; }
    size_t MeshCount() const { return entries_.size(); }

  private:
    struct Arena {
        GLuint vao = 0, vbo = 0;
        uint32_t capacity = 0, used = 0;
        int liveEntries = 0;
    };
    struct AtlasTile {
        float u0 = 0, v0 = 0, du = 0, dv = 0;  // the tile's texture coordinates in the atlas
        int x = 0, y = 0;                      // its first texel in the atlas
        std::weak_ptr<const Texture> source;
        std::vector<uint8_t> texels;  // with keepReleased_, the pixels its gpuOnly sprite released
    };
    // The indices of a mesh whose sprite released its arrays: `narrow` when every index fits in
    // 16 bits, else `wide`; with keepReleased_ its vertices as the arena holds them too.
    struct KeptIndices {
        std::vector<uint16_t> narrow;
        std::vector<uint32_t> wide;
        std::vector<GpuVertex> vertices;
        template <class Each>
        void ForEach(Each each) const {
            for (uint16_t i : narrow) each(static_cast<uint32_t>(i));
            for (uint32_t i : wide) each(i);
        }
    };
    struct Entry {
        uint64_t id = 0;  // the sprite's, kept here so that drawing need not read the sprite again
        int arena = -1;
        uint32_t baseVertex = 0;
        uint32_t slot = 0;
        uint64_t drawnFrame = 0;  // the frame a batch last used its slot
        std::weak_ptr<const Sprite> source;
        bool valid = false;                 // indices within the vertices; false: never batched
        std::unique_ptr<KeptIndices> kept;  // set once the sprite released its arrays
    };
    struct Chunk {
        std::vector<uint64_t> ids;
        GLuint ibo = 0;
        GLsizei indexCount = 0;
        GLenum indexType = GL_UNSIGNED_INT;  // 16 bits within an arena of at most 65,536 vertices
        uint64_t lastFrame = 0;
    };

    // What a place among the Prepare calls held last frame. Holding the sprite keeps its address from
    // being reused by another, so an unchanged pointer is the same sprite and its entry is found
    // without reading the sprite or the table.
    struct Remembered {
        std::shared_ptr<const Sprite> sprite;
        Entry* entry = nullptr;
    };
    static constexpr size_t kEntriesPerBlock = 1024;

    Entry* EntryFor(const Sprite& sprite, const std::shared_ptr<const Sprite>& owner);
    Entry* NewEntry();
    const AtlasTile* TileFor(const std::shared_ptr<const Texture>& texture);
    // Copies the atlas's texels from (x, y) on into texture `target`'s, from (0, 0) on; `target`
    // is left bound.
    void CopyFromAtlas(GLuint target, int x, int y, int width, int height);
    // Makes the atlas's texture hold at least `rows` rows, keeping its texels.
    void GrowAtlas(int rows);
    uint32_t AllocateSlot();
    void DrawChunk(std::span<const Item> members);

    uint64_t frame_ = 0;
    GpuPacer* pacer_ = nullptr;
    bool keepReleased_ = false;
    std::vector<uint16_t> narrowIndices_;  // DrawChunk's scratch
    std::vector<uint32_t> wideIndices_;
    std::vector<Arena> arenas_;
    // Entries live in blocks that never move, in the order their sprites were first met (the
    // order the frame visits them); the table finds them by Sprite::id.
    std::vector<std::unique_ptr<Entry[]>> entryBlocks_;
    size_t entriesInLastBlock_ = kEntriesPerBlock;
    std::vector<Entry*> freeEntries_;
    std::unordered_map<uint64_t, Entry*> entries_;
    std::vector<Remembered> byCall_;
    size_t calls_ = 0;                                 // Prepare calls this frame
    std::unordered_multimap<uint64_t, Chunk> chunks_;  // by a hash of their ids
    // Slot states: kFloatsPerSlot floats per slot, mirrored in the state texture.
    std::vector<float> states_;
    std::vector<uint32_t> freeSlots_;
    uint32_t slotCount_ = 0;
    int stateRows_ = 0;
    GLuint stateTexture_ = 0;
    int dirtyFirstRow_ = -1, dirtyLastRow_ = -1;
    // The gradient atlas: shelves filled left to right, top to bottom.
    GLuint atlas_ = 0;
    int atlasSize_ = 0;  // texels per side, once the atlas is made
    int atlasRows_ = 0;  // rows its texture holds
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool atlasFull_ = false;
    std::unordered_map<uint64_t, AtlasTile> tiles_;  // by Texture::id
    BatchStats stats_;
};

}  // namespace hueleaf
