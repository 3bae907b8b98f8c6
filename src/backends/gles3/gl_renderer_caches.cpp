/*
 * Looks up the GL objects for sprites, textures and texts, creating each on first use and
 * returning the stored one afterwards. MeshFor goes through Build, while TextureFor and TextFor go
 * through Upload, unless the texels are left only with the batcher. Failures are stored too, as
 * entries whose names are 0, so a broken sprite or texture is logged once rather than in every
 * frame. Sprites and textures are held by weak pointers, so the caches do not keep them alive;
 * Sweep deletes what belonged to expired ones, and texts by age. A current context is needed
 * throughout.
 */
#include <algorithm>
#include <string>

#include "backends/gles3/gl_renderer.h"
#include "backends/gles3/gl_vertex.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// Leaves the new texture bound to the active texture unit. The caller owns the name, and must have
// checked that rgba holds width * height * 4 bytes.
GLuint Upload(const Texture& texture) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows top to bottom land with the top row at t = 0, matching the sprites' uv convention.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.rgba.data());
    // Only level 0 exists, and GL's default minifying filter expects mipmaps: without this line
    // the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GPU caches

const GlRenderer::Mesh* GlRenderer::MeshFor(const std::shared_ptr<const Sprite>& sprite) {
    if (!sprite) return nullptr;
    // The unit quad is answered from quad_, which Sweep does not go through.
    if (sprite == unitQuad_ && quad_.vao) return &quad_;
    // The pointer returned stays good while other meshes are added, since unordered_map does not
    // move its elements, but not past the Sweep that erases the entry.
    if (auto it = meshes_.find(sprite->id); it != meshes_.end()) return &it->second;
    return &meshes_.emplace(sprite->id, Build(sprite)).first->second;
}

// A mesh that cannot be drawn comes back with vao 0 and indexCount 0.
GlRenderer::Mesh GlRenderer::Build(const std::shared_ptr<const Sprite>& sprite) {
    Mesh mesh;
    mesh.source = sprite;
    if (sprite->meshReleased) {
        // Its arrays went once the batcher had it: drawn from the batcher's arena, where its
        // vertices lie as a single draw needs them, with its own index buffer.
        SpriteBatcher::KeptMesh kept;
        if (!batcher_.KeptMeshOf(sprite->id, kept)) {
            Log::Warning("Renderer: sprite \"" + sprite->name + "\" has no mesh left to draw; not drawn");
            return mesh;
        }
        glGenVertexArrays(1, &mesh.vao);
        glBindVertexArray(mesh.vao);
        // mesh.vbo therefore stays 0, which glDeleteBuffers ignores when Sweep gets to this mesh.
        glBindBuffer(GL_ARRAY_BUFFER, kept.vbo);  // the batcher's: not this mesh's to delete
        glGenBuffers(1, &mesh.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kept.indices.size() * sizeof(uint32_t)),
                     kept.indices.data(), GL_STATIC_DRAW);
        // The indices count from the mesh's own first vertex, so the attributes start at
        // baseVertex instead: with a base of 1000, index 5 reads vertex 1005 of the arena.
        SetGpuVertexLayout(kept.baseVertex);
        glBindVertexArray(0);
        mesh.indexCount = static_cast<GLsizei>(kept.indices.size());
        return mesh;
    }
    // Indices must form whole triangles and stay below the vertex count, or the GPU would read
    // outside the buffer. An empty index list passes and gives an empty mesh without a warning.
    const size_t count = sprite->vertices.size();
    const bool valid =
        sprite->indices.size() % 3 == 0 && std::all_of(sprite->indices.begin(), sprite->indices.end(),
                                                       [count](uint32_t i) { return i < count; });
    if (!valid) {
        Log::Warning("Renderer: sprite \"" + sprite->name + "\" has indices outside its vertices; not drawn");
    } else if (!sprite->indices.empty()) {
        std::vector<GpuVertex> packed;
        packed.reserve(count);
        for (const SpriteVertex& v : sprite->vertices) packed.push_back(PackVertex(v, v.uv, 0));
        glGenVertexArrays(1, &mesh.vao);
        glBindVertexArray(mesh.vao);
        glGenBuffers(1, &mesh.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(GpuVertex)),
                     packed.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &mesh.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(sprite->indices.size() * sizeof(uint32_t)),
                     sprite->indices.data(), GL_STATIC_DRAW);
        SetGpuVertexLayout();
        // The index buffer binding is part of the vertex array's state, so the array is unbound
        // before other code can bind another index buffer into it.
        glBindVertexArray(0);
        mesh.indexCount = static_cast<GLsizei>(sprite->indices.size());
        stats_.verticesUploaded += count;
    }
    return mesh;
}

// Returns 0 when there is nothing to sample. A texture without a size is turned away before the
// cache and gets no entry.
GLuint GlRenderer::TextureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0) return 0;
    if (auto it = textures_.find(texture->id); it != textures_.end()) return it->second.id;
    GpuTexture gpu{0, texture};
    if (texture->pixelsReleased) {
        // A gpuOnly sprite's texture, whose texels only the batcher's atlas keeps now.
        gpu.id = batcher_.TextureOfTile(*texture);
        if (!gpu.id)
            Log::Warning("Renderer: texture \"" + texture->name + "\" has no texels left; not drawn");
    } else if (texture->rgba.size() < static_cast<size_t>(texture->width) * texture->height * 4) {
        // Uploading would read past the end of rgba: a 64 x 32 texture needs 8192 bytes.
        Log::Warning("Renderer: texture \"" + texture->name + "\" has fewer pixels than its size; not drawn");
    } else {
        gpu.id = Upload(*texture);
        ++uploadsSinceSweep_;
    }
    textures_.emplace(texture->id, gpu);
    return gpu.id;
}

// Null means there is nothing to draw. An empty result is cached as well, so such a text is not
// rasterised again in each frame.
const GlRenderer::TextTexture* GlRenderer::TextFor(const UiTextDraw& text) {
    std::string key = text.text;
    key += '\x1f';
    // Sizes that round to the same whole number share an entry: bold "Score" at 23.6 or 24.2 gives
    // "Score", the separator, then "24b" and the alignment digit.
    key += std::to_string(std::lround(text.fontSize));
    key += text.bold ? 'b' : 'r';
    key += static_cast<char>('0' + static_cast<int>(text.align));
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastFrame = frame_;
        return it->second.id ? &it->second : nullptr;
    }
    const Texture pixels =
        settings_.text ? settings_.text->Render(text.text, text.fontSize, text.bold, text.align) : Texture{};
    ++stats_.textsRendered;
    TextTexture entry;
    entry.lastFrame = frame_;
    if (pixels.width > 0 && pixels.height > 0) {
        entry.width = pixels.width;
        entry.height = pixels.height;
        entry.id = Upload(pixels);
    }
    auto& stored = texts_.emplace(key, entry).first->second;
    return stored.id ? &stored : nullptr;
}

// Erasing returns the next iterator, so each loop advances only when it keeps an entry. Names that
// are 0 are ignored by the GL delete calls.
void GlRenderer::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        // With textKeepFrames at 600, a text last drawn in frame 100 is still kept in frame 700
        // and freed from 701 on.
        if (it->second.lastFrame + static_cast<uint64_t>(settings_.textKeepFrames) < frame_) {
            glDeleteTextures(1, &it->second.id);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace hueleaf
