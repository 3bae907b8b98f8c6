/*
 * Draws a RenderList with OpenGL ES 3.0: world sprites through a batcher or one by one, with
 * circle and stencil masks, then the UI. Render skips a list equal to the last one drawn, sizes
 * the framebuffers in EnsureTargets, draws into a multisampled buffer and resolves it for
 * ReadFrame and the window. With keepLayer set, PlanLayer compares the list with drawn_ and
 * DrawWithLayer redraws just the boxes that changed. Meshes, textures and texts are cached by
 * MeshFor, TextureFor and TextFor and dropped by Sweep. The GL calls need the context that was
 * current at Init.
 */
#include "backends/sdl_gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "backends/sdl_gl/gl_vertex.h"
#include "platform/affine.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// ---------------------------------------------------------------------------------------------
// Shaders

// The vertex shader's text after its version line and the state texture's layout.
const char* kVertexShaderBody = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aTextured;
layout(location = 4) in vec3 aSlot;  // the slot's bytes, low first
uniform vec3 uRows[2];  // mesh units (batched: world units) -> clip space, an affine map
uniform vec4 uLocal;    // (centre, 2 / size) of the mesh bounds: radial fill coordinates
uniform bool uBatched;  // per-sprite state from uStates at the vertex's slot, not the uniforms
uniform highp sampler2D uStates;
uniform int uMode;
uniform vec4 uTint;
uniform int uInsideMode;    // the look inside a circle clip; -1: no clip
uniform vec4 uInsideTint;
uniform vec3 uClipRows[2];  // mesh units -> the clip's unit circle
uniform vec2 uAtlasScale;   // batched: the atlas's coordinates (of a square) onto its rows
out vec4 vColor;
out vec2 vUv;
out float vTextured;
out vec2 vLocal;
out vec2 vDisc;  // where the fragment lies in the clip's unit circle
flat out int vMode;
flat out vec4 vTint;
flat out int vInsideMode;
flat out vec4 vInsideTint;
void main() {
    vec2 p = aPosition;
    vMode = uMode;
    vTint = uTint;
    vInsideMode = uInsideMode;
    vInsideTint = uInsideTint;
    vec3 clip0 = uClipRows[0], clip1 = uClipRows[1];
    if (uBatched) {
        ivec3 bytes = ivec3(aSlot + 0.5);
        int slot = bytes.x + 256 * bytes.y + 65536 * bytes.z;
        ivec2 at = ivec2((slot % SLOTS_PER_ROW) * TEXELS_PER_SLOT, slot / SLOTS_PER_ROW);
        vec4 linear = texelFetch(uStates, at, 0);
        vec4 offset = texelFetch(uStates, at + ivec2(1, 0), 0);
        p = vec2(linear.x * p.x + linear.z * p.y + offset.x, linear.y * p.x + linear.w * p.y + offset.y);
        vMode = int(floor(offset.z + 0.5));
        vTint = texelFetch(uStates, at + ivec2(2, 0), 0);
        vInsideMode = int(floor(offset.w + 0.5));
        if (vInsideMode >= 0) {
            vInsideTint = texelFetch(uStates, at + ivec2(3, 0), 0);
            clip0 = texelFetch(uStates, at + ivec2(4, 0), 0).xyz;
            clip1 = texelFetch(uStates, at + ivec2(5, 0), 0).xyz;
        }
    }
    vec3 h = vec3(p, 1.0);
    gl_Position = vec4(dot(uRows[0], h), dot(uRows[1], h), 0.0, 1.0);
    vDisc = vInsideMode >= 0 ? vec2(dot(clip0, h), dot(clip1, h)) : vec2(0.0);
    vColor = aColor;
    vUv = uBatched ? aUv * uAtlasScale : aUv;
    vTextured = aTextured;
    vLocal = (aPosition - uLocal.xy) * uLocal.zw;
}
)";

// Modes: 0 own colours times tint, 1 tint with own alpha, 2 mask coverage; -1 (outside a circle
// clip only) nothing. With a clip, the inside look is drawn over the outside one where the circle
// covers the fragment, as if the sprite were drawn twice, the second time inside the circle only.
const char* kFragmentShader = R"(#version 300 es
precision highp float;
in vec4 vColor;
in vec2 vUv;
in float vTextured;
in vec2 vLocal;
in vec2 vDisc;
flat in int vMode;
flat in vec4 vTint;
flat in int vInsideMode;
flat in vec4 vInsideTint;
uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform float uFill;         // radial fill: the fraction of a turn drawn, clockwise from the top
uniform bool uSmoothCircle;  // multisampled target: the circle's edge is antialiased as MSAA does
out vec4 fragColor;
vec4 Look(int mode, vec4 tint, vec4 base) {
    return mode == 1 ? vec4(tint.rgb, tint.a * base.a) : base * tint;
}
void main() {
    vec4 base = vColor;
    if (uHasTexture) base = mix(base, base * texture(uTexture, vUv), vTextured);
    if (uFill < 1.0) {
        float angle = atan(vLocal.x, vLocal.y);
        if (angle < 0.0) angle += 6.28318530718;
        if (angle > uFill * 6.28318530718) discard;
    }
    // Derivatives before any branch: the distance to the circle in pixels.
    float r = length(vDisc);
    float perPixel = max(length(vec2(dFdx(r), dFdy(r))), 1e-6);
    if (vInsideMode < 0) {
        fragColor = Look(vMode, vTint, base);
        if (vMode == 2 && base.a < 0.01) discard;
        return;
    }
    float coverage = uSmoothCircle ? clamp(0.5 - (r - 1.0) / perPixel, 0.0, 1.0) : (r <= 1.0 ? 1.0 : 0.0);
    vec4 inside = Look(vInsideMode, vInsideTint, base);
    float a = inside.a * coverage;
    if (vMode < 0) {
        if (a <= 0.0) discard;
        fragColor = vec4(inside.rgb, a);
    } else if (a >= 1.0) {
        fragColor = inside;
    } else {
        vec4 outside = Look(vMode, vTint, base);
        if (a <= 0.0) {
            fragColor = outside;
        } else {
            // Both draws blended in one: the same colour and alpha over what lies below.
            float alpha = a + (1.0 - a) * outside.a;
            if (alpha <= 0.0) discard;
            fragColor = vec4((inside.rgb * a + outside.rgb * (outside.a * (1.0 - a))) / alpha, alpha);
        }
    }
}
)";

// Copies the layer 1:1, moved by uShift pixels: the unit quad covers the frame.
const char* kCopyVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
void main() {
    gl_Position = vec4(aPosition * 2.0 - 1.0, 0.0, 1.0);
}
)";
// With a shift of 32 the fragment at x = 40 takes texel 8. Fragments the moved layer does not
// reach are clamped to its edge texels; DrawWithLayer draws those strips anew afterwards.
const char* kCopyFragmentShader = R"(#version 300 es
precision highp float;
uniform highp sampler2D uLayer;
uniform ivec2 uShift;
out vec4 fragColor;
void main() {
    ivec2 size = textureSize(uLayer, 0);
    fragColor = texelFetch(uLayer, clamp(ivec2(gl_FragCoord.xy) - uShift, ivec2(0), size - 1), 0);
}
)";

// The batcher's layout constants are written into the shader as defines, so the shader finds a
// slot's texels where SpriteBatcher puts them even after a constant changes. The version line has
// to be the first of the source, which is why the body starts without one.
std::string VertexShader() {
    return std::string("#version 300 es\n#define SLOTS_PER_ROW ") +
           std::to_string(SpriteBatcher::kSlotsPerRow) + "\n#define TEXELS_PER_SLOT " +
           std::to_string(SpriteBatcher::kTexelsPerSlot) + "\n" + kVertexShaderBody;
}

// These numbers are compared as literals in the shaders (mode == 1, vMode == 2, and below 0 for
// nothing), so a change here has to be made there too.
constexpr int kModeVertexColors = 0;
constexpr int kModeSolidTint = 1;
constexpr int kModeMask = 2;
// Counted in Render calls, the unchanged ones included, so caches are also swept while the picture
// stands still.
constexpr int kSweepEveryFrames = 120;
// Or sooner, after this many texture uploads: a scrolled grid loads and lets go of a thumbnail or
// more a frame, and a gone texture's texels stay on the GPU until a sweep.
constexpr int kSweepAfterUploads = 32;
// Unit 0 stays with uTexture, so binding a sprite's texture does not push out the batcher's state
// texture.
constexpr GLuint kStateTextureUnit = 1;
// A pan within this fraction of a pixel of whole pixels moves the kept layer rather than redraw it.
constexpr float kWholePixel = 0.01f;

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Makes a GL texture from the pixels and leaves it bound to the active unit. The caller owns the
// id. The texels must hold width x height x 4 bytes, as GL reads that many; TextureFor checks it
// first.
GLuint Upload(const Texture& texture) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows top to bottom land with the top row at t = 0, matching the sprites' uv convention.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.rgba.data());
    // No mipmaps are made, and GL's default minifying filter needs them: without this line the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Linear filtering at the border would otherwise mix in texels from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Whether a UI rect, turned about its centre, lies wholly outside a width x height frame (such as
// palette buttons scrolled away): it is not drawn.
bool OffScreen(const Rect& r, float rotationDegrees, int width, int height) {
    // Turned, the rect stays inside the circle through its corners.
    const float reach = rotationDegrees != 0.0f ? 0.5f * std::hypot(r.width, r.height) : 0.0f;
    const Vector2 c = r.center();
    // A 30 x 40 rect that is turned gets a reach of 25 on both axes, whatever the angle. The test
    // errs towards drawing: a rect may pass though its corners stay outside, but one that shows is
    // not dropped.
    const float halfW = rotationDegrees != 0.0f ? reach : r.width * 0.5f;
    const float halfH = rotationDegrees != 0.0f ? reach : r.height * 0.5f;
    // Strict comparisons, so a rect that just touches the frame's edge is still drawn.
    return c.x + halfW < 0.0f || c.x - halfW > static_cast<float>(width) || c.y + halfH < 0.0f ||
           c.y - halfH > static_cast<float>(height);
}

int ModeOf(const Material& material) {
    return material.mode == MaterialMode::SolidTint ? kModeSolidTint : kModeVertexColors;
}

// Whether a masked copy lies in the same place as the sprite before it: transforms whose entries
// differ by at most a millionth of their largest entry, the rounding that composing a child's
// identity transform with its parent's can leave.
bool SamePlace(const Affine2D& a, const Affine2D& b) {
    // The tolerance follows the size of the entries, as float rounding does: with a largest entry
    // of 500, differences up to 0.0005 pass. A transform of zeros gets a tolerance of 0 and has to
    // match exactly.
    float scale = 0.0f;
    for (int k = 0; k < 6; ++k) scale = std::max(scale, std::fabs(a.m[k]));
    const float tolerance = 1e-6f * scale;
    for (int k = 0; k < 6; ++k)
        if (std::fabs(a.m[k] - b.m[k]) > tolerance) return false;
    return true;
}

// Whether the sprite, placed in the world, may cover some of `view` (world units): its bounds
// reach into it. A sprite whose bounds were left empty is taken to reach everywhere.
bool Reaches(const SpriteDraw& draw, const Rect& view) {
    const Rect& local = draw.sprite->bounds;
    if (local.width <= 0.0f && local.height <= 0.0f) return true;
    const Rect b = draw.world.MapRect(local);
    // Touching edges count as reaching.
    return b.xMax() >= view.x && b.x <= view.xMax() && b.yMax() >= view.y && b.y <= view.yMax();
}

}  // namespace

// Everything one draw call sets besides its mesh.
struct GlRenderer::DrawState {
    Affine2D clip;  // mesh units -> clip space
    Rect bounds;    // the mesh bounds, for radial fill coordinates
    int mode = kModeVertexColors;
    Color tint = Color::White();
    float fill = 2.0f;  // >= 1: no radial fill
    // A circle clip: drawn only inside it, in insideMode (-1: no clip) and insideTint.
    int insideMode = -1;
    Color insideTint = Color::White();
    Affine2D meshToDisc;  // mesh units -> the circle's unit circle
};

// ---------------------------------------------------------------------------------------------
// Set-up and teardown

std::unique_ptr<GlRenderer> GlRenderer::Create(RendererSettings settings) {
    // A renderer whose Init fails is destroyed here. Its destructor copes with a half-made object
    // because GL ignores the name 0 when deleting.
    std::unique_ptr<GlRenderer> self(new GlRenderer(std::move(settings)));
    if (!self->Init()) return nullptr;
    return self;
}

GlRenderer::GlRenderer(RendererSettings settings) : settings_(std::move(settings)), text_(settings_.font) {
    // The batcher and DrawMesh report to one pacer, so batched and single draws are counted
    // together.
    batcher_.SetPacer(&pacer_);
}

bool GlRenderer::Init() {
    // glGetString gives null when no context is current, which makes it the first test before
    // other GL calls.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        Log::Error("Renderer: no current OpenGL ES context");
        return false;
    }
    if (!program_.Build(VertexShader().c_str(), kFragmentShader)) return false;
    if (!copyProgram_.Build(kCopyVertexShader, kCopyFragmentShader)) return false;
    copyLayer_ = copyProgram_.Uniform("uLayer");
    copyShift_ = copyProgram_.Uniform("uShift");
    // Filled by position: the order of the names here has to follow the order of the fields of u_,
    // or a value would go to another uniform without an error.
    u_ = {program_.Uniform("uRows"),         program_.Uniform("uLocal"),      program_.Uniform("uMode"),
          program_.Uniform("uTint"),         program_.Uniform("uTexture"),    program_.Uniform("uHasTexture"),
          program_.Uniform("uFill"),         program_.Uniform("uBatched"),    program_.Uniform("uStates"),
          program_.Uniform("uInsideMode"),   program_.Uniform("uInsideTint"), program_.Uniform("uClipRows"),
          program_.Uniform("uSmoothCircle"), program_.Uniform("uAtlasScale")};
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for 8 on a GPU that allows 4 gives 4; asking for 0 gives 1, which means no
    // multisampling.
    samples_ = std::max(1, std::min(settings_.samples, static_cast<int>(maxSamples)));
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize_);
    const Color white = Color::White();
    // One quad serves three uses: UI images without a sprite, text textures, and the full-frame
    // copy of the layer, whose vertex shader stretches 0..1 to clip space.
    unitQuad_ = std::make_shared<Sprite>();
    unitQuad_->name = "unit quad";
    unitQuad_->bounds = {0, 0, 1, 1};
    // The lower corners have t = 1 and the upper ones t = 0, because textures are uploaded with
    // their top row first.
    unitQuad_->vertices = {{{0, 0}, white, {0, 1}, 1},
                           {{1, 0}, white, {1, 1}, 1},
                           {{1, 1}, white, {1, 0}, 1},
                           {{0, 1}, white, {0, 0}, 1}};
    unitQuad_->indices = {0, 1, 2, 0, 2, 3};
    // Kept apart from meshes_, so Sweep leaves it alone; MeshFor recognises unitQuad_ and hands
    // out this mesh.
    quad_ = Build(unitQuad_);
    Log::Info(std::string("Renderer: ") + version + ", " + std::to_string(samples_) + "x multisampling");
    return true;
}

GlRenderer::~GlRenderer() {
    // The GL names belong to the renderer's context, so that context has to be current here. A
    // mesh that draws from the batcher's buffer has vbo 0, which GL ignores, and so leaves that
    // buffer to the batcher.
    glDeleteVertexArrays(1, &quad_.vao);
    glDeleteBuffers(1, &quad_.vbo);
    glDeleteBuffers(1, &quad_.ibo);
    for (auto& [id, mesh] : meshes_) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ibo);
    }
    for (auto& [id, texture] : textures_) glDeleteTextures(1, &texture.id);
    for (auto& [key, text] : texts_) glDeleteTextures(1, &text.id);
    DestroyTargets();
}

void GlRenderer::DestroyTargets() {
    glDeleteFramebuffers(1, &msaaFbo_);
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteRenderbuffers(1, &msaaColor_);
    glDeleteRenderbuffers(1, &msaaDepthStencil_);
    glDeleteRenderbuffers(1, &resolveColor_);
    glDeleteFramebuffers(1, &layerFbo_);
    glDeleteTextures(1, &layerTexture_);
    // The names are zeroed so that a second call deletes nothing twice, and the size is zeroed so
    // that the next EnsureTargets builds again. The layer's pixels are gone with its texture,
    // hence layerValid_.
    msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepthStencil_ = resolveColor_ = layerFbo_ = layerTexture_ = 0;
    layerValid_ = false;
    width_ = height_ = 0;
}

bool GlRenderer::EnsureTargets(int width, int height) {
    // The outcome is remembered with the size: a size whose framebuffer was incomplete answers
    // false again without being rebuilt and logged on each frame.
    if (width == width_ && height == height_ && msaaFbo_) return targetsComplete_;
    DestroyTargets();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Makes the buffer the frame is drawn into. Its stencil serves the masks PrepareMask draws,
    // its depth the boxes DrawWithLayer tells apart. A sample count of 0 asks GL for plain
    // single-sampled storage.
    auto makeDrawTarget = [&](int samples) {
        glGenRenderbuffers(1, &msaaColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &msaaDepthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepthStencil_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH24_STENCIL8,
                                         width, height);
        glGenFramebuffers(1, &msaaFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  msaaDepthStencil_);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    bool complete = makeDrawTarget(samples_);
    if (!complete && samples_ > 1) {
        // Too large for multisampling (memory, or the driver's limits): draw without it.
        glDeleteFramebuffers(1, &msaaFbo_);
        glDeleteRenderbuffers(1, &msaaColor_);
        glDeleteRenderbuffers(1, &msaaDepthStencil_);
        Log::Warning("Renderer: a " + size +
                     " multisampled frame is incomplete; drawing it without multisampling");
        // samples_ stays at 1 for later sizes, and Render reads it for uSmoothCircle, so circle
        // clips get a hard edge like the rest of a frame without multisampling.
        samples_ = 1;
        complete = makeDrawTarget(samples_);
    }
    // glReadPixels cannot read a multisampled buffer, so the frame is resolved into this
    // single-sampled one, which ReadFrame and the copy to the window then use.
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The layer is a texture rather than a renderbuffer because the copy program samples it when
    // it moves the layer or restores what lay under the UI.
    if (complete && settings_.keepLayer) {
        layerTexture_ = NewTexture(width, height, GL_NEAREST);  // drawn 1:1: a fragment takes its texel
        glGenFramebuffers(1, &layerFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete)
        Log::Error("Renderer: a " + size + " frame cannot be drawn: its framebuffer is incomplete");
    // Stored on failure too: the early return above relies on the size and the outcome belonging
    // together.
    targetsComplete_ = complete;
    width_ = width;
    height_ = height;
    return complete;
}

// ---------------------------------------------------------------------------------------------
// GPU caches

const GlRenderer::Mesh* GlRenderer::MeshFor(const std::shared_ptr<const Sprite>& sprite) {
    if (!sprite) return nullptr;
    if (sprite == unitQuad_ && quad_.vao) return &quad_;
    if (auto it = meshes_.find(sprite->id); it != meshes_.end()) return &it->second;
    // A mesh that could not be built is cached as well, with vao 0. Its warning is therefore
    // logged once while the entry lives, and callers check vao before drawing.
    return &meshes_.emplace(sprite->id, Build(sprite)).first->second;
}

GlRenderer::Mesh GlRenderer::Build(const std::shared_ptr<const Sprite>& sprite) {
    Mesh mesh;
    // Held so that it can expire: the cache does not keep the sprite alive, and Sweep frees the
    // mesh once nobody else holds the sprite.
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
        // The array buffer has to be bound before SetGpuVertexLayout, as an attribute pointer
        // takes the buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, kept.vbo);  // the batcher's: not this mesh's to delete
        glGenBuffers(1, &mesh.ibo);
        // The index buffer's binding is part of the vertex array's state, so it is bound while the
        // vertex array is, and the vertex array is unbound before anything else could replace it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kept.indices.size() * sizeof(uint32_t)),
                     kept.indices.data(), GL_STATIC_DRAW);
        // The layout is given the mesh's base vertex in the shared buffer, since glDrawElements in
        // ES 3.0 takes none.
        SetGpuVertexLayout(kept.baseVertex);
        glBindVertexArray(0);
        mesh.indexCount = static_cast<GLsizei>(kept.indices.size());
        return mesh;
    }
    const size_t count = sprite->vertices.size();
    // The indices must come in whole triangles and stay below the vertex count: with 4 vertices,
    // index 4 would make the GPU read past the buffer. An empty index list passes the test but
    // gives a mesh without a vao, which is not drawn and not warned about.
    const bool valid =
        sprite->indices.size() % 3 == 0 && std::all_of(sprite->indices.begin(), sprite->indices.end(),
                                                       [count](uint32_t i) { return i < count; });
    if (!valid) {
        Log::Warning("Renderer: sprite \"" + sprite->name + "\" has indices outside its vertices; not drawn");
    } else if (!sprite->indices.empty()) {
        std::vector<GpuVertex> packed;
        packed.reserve(count);
        // Packed in the same format as the batcher's vertices, so one vertex shader serves batched
        // and single draws.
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
        glBindVertexArray(0);
        mesh.indexCount = static_cast<GLsizei>(sprite->indices.size());
        stats_.verticesUploaded += count;
    }
    return mesh;
}

GLuint GlRenderer::TextureFor(const std::shared_ptr<const Texture>& texture) {
    // An id of 0 means "draw without a texture": DrawMesh then switches sampling off and the
    // vertex colours alone remain.
    if (!texture || texture->width <= 0 || texture->height <= 0) return 0;
    if (auto it = textures_.find(texture->id); it != textures_.end()) return it->second.id;
    GpuTexture gpu{0, texture};
    if (texture->pixelsReleased) {
        // A gpuOnly sprite's texture, whose texels only the batcher's atlas keeps now.
        gpu.id = batcher_.TextureOfTile(*texture);
        if (!gpu.id)
            Log::Warning("Renderer: texture \"" + texture->name + "\" has no texels left; not drawn");
    } else if (texture->rgba.size() < static_cast<size_t>(texture->width) * texture->height * 4) {
        Log::Warning("Renderer: texture \"" + texture->name + "\" has fewer pixels than its size; not drawn");
    } else {
        gpu.id = Upload(*texture);
        // Counted so that Render sweeps sooner when many textures come in, not only after its
        // usual number of calls.
        ++uploadsSinceSweep_;
    }
    // Entries with id 0 are stored as well, so a texture that cannot be drawn is warned about once
    // and not tried again while its entry lives.
    textures_.emplace(texture->id, gpu);
    return gpu.id;
}

const GlRenderer::TextTexture* GlRenderer::TextFor(const UiTextDraw& text) {
    // The key names what changes the pixels: text, rounded size, weight and alignment. Colour is
    // left out, as it is applied as a tint when drawing, so one texture serves a label in several
    // colours.
    std::string key = text.text;
    // The separator keeps text and size apart: without it "A1" at size 2 and "A" at size 12 would
    // begin with the same "A12".
    key += '\x1f';
    // Rounded as the text renderer rounds its sizes: 23.6 and 24.2 share the entry for 24.
    key += std::to_string(std::lround(text.fontSize));
    key += text.bold ? 'b' : 'r';
    key += static_cast<char>('0' + static_cast<int>(text.align));
    if (auto it = texts_.find(key); it != texts_.end()) {
        // Marks the entry as in use, so that Sweep keeps it for another textKeepFrames frames.
        it->second.lastFrame = frame_;
        return it->second.id ? &it->second : nullptr;
    }
    const Texture pixels = text_.Render(text.text, text.fontSize, text.bold, text.align);
    ++stats_.textsRendered;
    TextTexture entry;
    entry.lastFrame = frame_;
    if (pixels.width > 0 && pixels.height > 0) {
        entry.width = pixels.width;
        entry.height = pixels.height;
        entry.id = Upload(pixels);
    }
    // A text that rendered to nothing is stored with id 0, so the next frame answers null without
    // rendering it again.
    auto& stored = texts_.emplace(key, entry).first->second;
    return stored.id ? &stored : nullptr;
}

// Frees GPU objects that are no longer needed. Meshes and textures go when their source has
// expired; texts have no such owner and go by age. Called at the start of Render, before mesh or
// texture pointers for the frame are taken.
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
        // frame_ rises only when a list is drawn, so texts do not age while the picture stands
        // still. With textKeepFrames 100, a text last drawn in frame 50 goes from frame 151 on.
        if (it->second.lastFrame + static_cast<uint64_t>(settings_.textKeepFrames) < frame_) {
            glDeleteTextures(1, &it->second.id);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void GlRenderer::DrawMesh(const Mesh& mesh, const DrawState& state, GLuint texture) {
    // Expects program_ in use with uBatched off, since it passes its state through uniforms. The
    // look of the mesh is wholly in `state`; its uniforms are set anew on each call, so no draw
    // inherits them from the one before.
    if (!mesh.vao || mesh.indexCount == 0) return;
    const auto& c = state.clip.m;
    // The affine map is stored column by column, and the shader wants rows: x' = m[0] x + m[2] y +
    // m[4], and y' from m[1], m[3] and m[5].
    const float rows[6] = {c[0], c[2], c[4], c[1], c[3], c[5]};
    glUniform3fv(u_.rows, 2, rows);
    const Rect& b = state.bounds;
    // The shader computes (position - centre) * 2 / size, so the bounds become -1..1: with x from
    // -1 to 3, position 3 gives (3 - 1) * 0.5 = 1. A side of 0 sends 0 instead of dividing by it.
    glUniform4f(u_.local, b.x + b.width * 0.5f, b.y + b.height * 0.5f, b.width > 0 ? 2.0f / b.width : 0.0f,
                b.height > 0 ? 2.0f / b.height : 0.0f);
    glUniform1i(u_.mode, state.mode);
    glUniform4f(u_.tint, state.tint.r, state.tint.g, state.tint.b, state.tint.a);
    glUniform1f(u_.fill, state.fill);
    glUniform1i(u_.hasTexture, texture ? 1 : 0);
    glUniform1i(u_.insideMode, state.insideMode);
    // Without a clip the shader ignores the circle's uniforms, so stale values from an earlier
    // draw do no harm and are left in place.
    if (state.insideMode >= 0) {
        const auto& d = state.meshToDisc.m;
        const float discRows[6] = {d[0], d[2], d[4], d[1], d[3], d[5]};
        glUniform3fv(u_.clipRows, 2, discRows);
        glUniform4f(u_.insideTint, state.insideTint.r, state.insideTint.g, state.insideTint.b,
                    state.insideTint.a);
    }
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(mesh.vao);
    {
        DriverTimer timer(stats_.driverSeconds);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    ++stats_.drawCalls;
    stats_.triangles += static_cast<size_t>(mesh.indexCount) / 3;
    // The pacer learns of the triangles after they are submitted, as its counts feed gpuSteps and
    // gpuWaits in the statistics.
    pacer_.Submitted(static_cast<size_t>(mesh.indexCount) / 3);
}

// Finds for each masked sprite the masks acting on it. They are stored as a range in one shared
// list: maskUse_[i] holds the first place in maskRefs_ and the count, so no sprite needs a vector
// of its own. Masks without a custom range act on every order; masks without a sprite are left
// out.
void GlRenderer::FindMasks(const RenderList& list) {
    const size_t count = list.sprites.size();
    maskUse_.resize(count);
    maskRefs_.clear();
    rangedMasks_.clear();
    globalMasks_.clear();
    for (uint32_t m = 0; m < list.masks.size(); ++m) {
        const MaskDraw& mask = list.masks[m];
        if (!mask.sprite) continue;
        if (!mask.customRange)
            globalMasks_.push_back(m);
        else if (mask.backSortingOrder <= mask.frontSortingOrder)  // else it acts on no order
            rangedMasks_.push_back(m);
    }
    if (globalMasks_.empty() && rangedMasks_.empty()) {
        for (size_t i = 0; i < count; ++i) maskUse_[i] = {};
        return;
    }
    // A range includes both ends: a reveal's mask with back s + 1 and front s + 2 acts on its
    // copy at s + 1. Sprites come in sorting order, so the masks whose range has begun are taken
    // in as the order rises and dropped once it has passed their front; a list out of order
    // starts the sweep again.
    std::sort(rangedMasks_.begin(), rangedMasks_.end(), [&list](uint32_t a, uint32_t b) {
        const int backA = list.masks[a].backSortingOrder, backB = list.masks[b].backSortingOrder;
        return backA != backB ? backA < backB : a < b;
    });
    // rangedMasks_[next] is the first mask whose range has not begun yet; sweepActive_ holds those
    // begun and not yet passed, so a rising order visits each mask once rather than once per
    // sprite.
    sweepActive_.clear();
    size_t next = 0;
    bool swept = false;
    int lastOrder = 0;
    for (size_t i = 0; i < count; ++i) {
        const SpriteDraw& draw = list.sprites[i];
        // Other sprites are skipped without writing their maskUse_ entry, which may hold an
        // earlier frame's values. It may therefore be read only for sprites with
        // VisibleInsideMask.
        if (draw.maskInteraction != MaskInteraction::VisibleInsideMask) continue;
        const int order = draw.sortingOrder;
        // Masks already dropped could act again on a lower order, so the sweep starts over from
        // the first mask.
        if (swept && order < lastOrder) {
            next = 0;
            sweepActive_.clear();
        }
        swept = true;
        lastOrder = order;
        while (next < rangedMasks_.size() && list.masks[rangedMasks_[next]].backSortingOrder <= order)
            sweepActive_.push_back(rangedMasks_[next++]);
        // Strictly below, so a mask with front 5 still acts on order 5 and is dropped at order 6.
        std::erase_if(sweepActive_, [&](uint32_t m) { return list.masks[m].frontSortingOrder < order; });
        const auto first = static_cast<uint32_t>(maskRefs_.size());
        maskRefs_.insert(maskRefs_.end(), globalMasks_.begin(), globalMasks_.end());
        maskRefs_.insert(maskRefs_.end(), sweepActive_.begin(), sweepActive_.end());
        const auto used = static_cast<uint32_t>(maskRefs_.size()) - first;
        // Sorted by mask index because PrepareMask compares lists entry by entry: the same set in
        // another order would look like a new one and be drawn into the stencil again.
        if (used > 1) std::sort(maskRefs_.begin() + first, maskRefs_.end());
        maskUse_[i] = {first, used};
    }
}

// Tells whether the sprite's mask can be a circle computed in the shader instead of a stencil.
// False means the stencil is needed; true with `empty` set means that nothing of the sprite shows;
// otherwise worldToDisc is filled in. Call it only for a masked sprite, after FindMasks.
bool GlRenderer::DiscOf(const RenderList& list, size_t index, Affine2D& worldToDisc, bool& empty) const {
    empty = false;
    const MaskUse use = maskUse_[index];
    // A single circle fits in the shader's uniforms; the union of several masks does not.
    if (use.count != 1) return false;
    const MaskDraw& mask = list.masks[maskRefs_[use.first]];
    if (mask.shape != MaskShape::Disc) return false;
    const Rect& b = mask.sprite->bounds;
    const std::optional<Affine2D> inverse = mask.world.Inverse();
    // A mask without area, or squashed so that its transform has no inverse, has no inside.
    if (!(b.width > 0.0f && b.height > 0.0f) || !inverse) {
        empty = true;
        return true;
    }
    // The circle inscribed in the bounds becomes the unit circle.
    const float sx = 2.0f / b.width, sy = 2.0f / b.height;
    // The world is first taken back to the mask's own units, then the bounds are scaled to -1..1.
    // Bounds 4 wide and 2 high centred on (1, 0) give scales 0.5 and 1, so the corner side x = 3
    // lands on 1. Bounds that are not square make it an ellipse.
    worldToDisc = Compose(Affine2D::ScaleOffset(sx, sy, -b.center().x * sx, -b.center().y * sy), *inverse);
    return true;
}

void GlRenderer::PrepareMask(const RenderList& list, MaskUse use, int& stencilRef,
                             std::vector<uint32_t>& activeMasks) {
    // Leaves the stencil test passing exactly where the acting masks cover a pixel. The caller
    // switches the stencil test on and off around the draw. stencilRef and activeMasks carry over
    // from sprite to sprite, so a run of sprites under the same masks draws those masks once.
    const uint32_t* acting = maskRefs_.data() + use.first;
    // A reference of 0 means no mask has been drawn since the frame's stencil clear. Only the
    // latest set is remembered: sprites under sets A, A, B, A get the values 1, 1, 2, 3.
    if (stencilRef == 0 || !std::equal(acting, acting + use.count, activeMasks.begin(), activeMasks.end())) {
        // Each set of masks gets its own stencil value, so earlier sets need no clearing.
        if (++stencilRef > 255) {
            // The stencil has 8 bits, so 255 is the highest value. After that it is cleared and
            // counting starts at 1 again, 0 being the cleared value no mask uses. The mask is
            // opened first, because a clear writes only the bits it allows.
            glStencilMask(0xFF);
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_STENCIL_BUFFER_BIT);
            ++stats_.stencilClears;
            stencilRef = 1;
        }
        // The masks are drawn into the stencil alone. Several masks write the same value, so their
        // union is what later passes.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, stencilRef, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        for (uint32_t k = 0; k < use.count; ++k) {
            const MaskDraw& mask = list.masks[acting[k]];
            if (const Mesh* mesh = MeshFor(mask.sprite)) {
                DrawState state;
                state.clip = Compose(worldToClip_, mask.world);
                state.bounds = mask.sprite->bounds;
                // In this mode the fragment shader discards texels with alpha below 0.01, so the
                // transparent parts of a mask's picture leave the stencil as it was.
                state.mode = kModeMask;
                DrawMesh(*mesh, state, TextureFor(mask.sprite->texture));
                ++stats_.masksDrawn;
            }
        }
        // Colour writing is switched back on before the sprite itself is drawn.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        activeMasks.assign(acting, acting + use.count);
    }
    // From here the stencil is read and not written, so the sprite cannot disturb the mask that
    // the next sprites may share. Values left by earlier sets differ from stencilRef and fail the
    // test.
    glStencilMask(0x00);
    glStencilFunc(GL_EQUAL, stencilRef, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Works in two passes over the list. The first decides for each sprite how it is drawn and gives
// the batcher the state of those it can take; the second culls and draws in list order, collecting
// neighbouring batchable sprites into a run. The order matters: sprites are blended, so a later
// one must land over an earlier one. `views` are the world areas being drawn, and a sprite that
// reaches none of them is skipped.
void GlRenderer::DrawWorld(const RenderList& list, std::span<const Rect> views) {
    // Still sprites, unmasked or clipped to their disc mask, go into batches; the rest are drawn
    // one by one.
    FindMasks(list);
    const size_t count = list.sprites.size();
    batcher_.BeginFrame(frame_, count);
    batchable_.resize(count);
    ways_.resize(count);
    size_t calls = 0;  // Prepare calls so far
    for (size_t i = 0; i < count; ++i) {
        const SpriteDraw& draw = list.sprites[i];
        batchable_[i] = nullptr;
        // Plain is the starting point; a plain sprite that the batcher does not take is drawn
        // alone further down.
        ways_[i] = Way::Plain;
        Affine2D worldToDisc;
        bool empty = false;
        if (draw.maskInteraction == MaskInteraction::VisibleInsideMask) {
            // A sprite visible only inside masks with no mask acting on it shows nowhere.
            if (maskUse_[i].count == 0) {
                ways_[i] = Way::Hidden;  // no mask covers it anywhere
            } else if (!DiscOf(list, i, worldToDisc, empty)) {
                ways_[i] = Way::Stencil;
            } else if (empty) {
                ways_[i] = Way::Hidden;
            } else {
                const SpriteBatcher::CircleClip clip{worldToDisc, draw.material.mode,
                                                     Multiply(draw.material.tint, draw.color), false};
                batchable_[i] = batcher_.Prepare(draw, calls++, &clip);
                // The batcher did not take it, so DrawMesh draws the same circle clip through
                // uniforms instead.
                if (!batchable_[i]) ways_[i] = Way::Circle;
                ++stats_.circleClipped;
            }
            continue;
        }
        // A copy right after it, drawn inside a disc with the same mesh in the same place, is drawn
        // by its batch entry: inside the circle the copy's look over its own.
        SpriteBatcher::CircleClip withCopy;
        bool copyFollows = false;
        if (i + 1 < count) {
            const SpriteDraw& next = list.sprites[i + 1];
            if (next.maskInteraction == MaskInteraction::VisibleInsideMask && next.sprite == draw.sprite &&
                draw.sprite && SamePlace(next.world, draw.world) && DiscOf(list, i + 1, worldToDisc, empty) &&
                !empty) {
                // The flag is true here, where the entry also draws the sprite itself, and false
                // above for a masked sprite on its own.
                withCopy = {worldToDisc, next.material.mode, Multiply(next.material.tint, next.color), true};
                copyFollows = true;
            }
        }
        batchable_[i] = batcher_.Prepare(draw, calls++, copyFollows ? &withCopy : nullptr);
        // The copy is skipped only when the batcher took both. Otherwise the loop reaches it on
        // the next turn and it is judged as a masked sprite by itself.
        if (copyFollows && batchable_[i]) {
            ++i;
            batchable_[i] = nullptr;
            ways_[i] = Way::WithSource;
        }
    }
    // The second pass draws from these states, so they are uploaded after the last Prepare and
    // before the first run.
    batcher_.UploadStates();

    int stencilRef = 0;
    std::vector<uint32_t> activeMasks;
    run_.clear();
    // Remembers the fate of the latest sprite judged, as a WithSource copy right after it shares
    // its place and its entry.
    bool sourceCulled = false;
    // Draws the sprites collected so far in one go. It has to run before a sprite drawn alone,
    // which would otherwise end up under sprites that come earlier in the list.
    auto flushRun = [&] {
        if (run_.empty()) return;
        const auto& c = worldToClip_.m;
        const float rows[6] = {c[0], c[2], c[4], c[1], c[3], c[5]};
        glUniform3fv(u_.rows, 2, rows);
        glUniform1i(u_.batched, 1);
        glUniform1i(u_.hasTexture, 1);
        // A batched sprite has no radial fill; a value left below 1 by an earlier draw would cut a
        // slice out of the whole run.
        glUniform1f(u_.fill, 2.0f);
        glUniform2f(u_.atlasScale, 1.0f, batcher_.AtlasRowScale());
        batcher_.Draw(run_, kStateTextureUnit, 0);
        // Back to uniforms, as DrawMesh expects.
        glUniform1i(u_.batched, 0);
        stats_.spritesDrawn += static_cast<int>(run_.size());
        run_.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        const SpriteDraw& draw = list.sprites[i];
        const Way way = ways_[i];
        if (way == Way::WithSource) {  // drawn by the entry of the sprite before it, in the same place
            ++(sourceCulled ? stats_.spritesCulled : stats_.spritesDrawn);
            if (!sourceCulled) ++stats_.circleClipped;
            continue;
        }
        // Out of view: left out of its run, or not drawn at all.
        sourceCulled = draw.sprite && std::none_of(views.begin(), views.end(),
                                                   [&draw](const Rect& view) { return Reaches(draw, view); });
        // A culled sprite does not break the run: leaving it out changes nothing on screen, so the
        // sprites around it can still share a draw.
        if (sourceCulled) {
            ++stats_.spritesCulled;
            continue;
        }
        if (batchable_[i]) {
            run_.push_back({&draw, batchable_[i]});
            continue;
        }
        // Reached by sprites that are drawn alone, and also by hidden ones and by entries without
        // a sprite, which end the run although they draw nothing.
        flushRun();
        if (!draw.sprite || way == Way::Hidden) continue;
        const Mesh* mesh = MeshFor(draw.sprite);
        if (!mesh || !mesh->vao) continue;
        DrawState state;
        state.clip = Compose(worldToClip_, draw.world);
        state.bounds = draw.sprite->bounds;
        state.mode = ModeOf(draw.material);
        state.tint = Multiply(draw.material.tint, draw.color);
        if (way == Way::Circle) {
            // The first pass kept just the way, not the circle, so it is computed again here. It
            // cannot be empty, as that case became Hidden.
            Affine2D worldToDisc;
            bool empty = false;
            DiscOf(list, i, worldToDisc, empty);
            // The sprite's own look moves to the inside of the circle, and mode -1 leaves the
            // outside undrawn.
            state.insideMode = state.mode;
            state.insideTint = state.tint;
            state.mode = -1;  // nothing outside the circle
            state.meshToDisc = Compose(worldToDisc, draw.world);
        }
        if (way == Way::Stencil) {
            glEnable(GL_STENCIL_TEST);
            PrepareMask(list, maskUse_[i], stencilRef, activeMasks);
        }
        DrawMesh(*mesh, state, TextureFor(draw.sprite->texture));
        ++stats_.spritesDrawn;
        if (way == Way::Stencil) glDisable(GL_STENCIL_TEST);
    }
    // The sprites after the last single draw are still waiting in the run.
    flushRun();
    // Taken over after the last flush, so that runs drawn just now are included.
    stats_.drawCalls += batcher_.Stats().drawCalls;
    stats_.triangles += batcher_.Stats().triangles;
    stats_.driverSeconds += batcher_.Stats().driverSeconds;
    stats_.verticesUploaded += batcher_.Stats().verticesUploaded;
}

void GlRenderer::DrawUi(const RenderList& list) {
    // The boxes are collected for the next frame: DrawWithLayer puts the layer back over them
    // before it draws the new UI. Anything drawn here without being recorded would leave its old
    // pixels behind.
    uiCovered_.clear();
    // Where an item drawn through `screenToClip` with placement `place` of mesh bounds `bounds`
    // may have touched pixels: its bounds rounded out by a pixel, inside its clip.
    const auto cover = [&](const Rect& bounds, const Affine2D& place, const int* clip) {
        const Rect r = place.MapRect(bounds);
        // An item from x = 10.3 to 20.7 covers 9 to 22: rounded outwards, then one pixel more for
        // filtered and antialiased edges.
        int x0 = static_cast<int>(std::floor(r.x)) - 1, y0 = static_cast<int>(std::floor(r.y)) - 1;
        int x1 = static_cast<int>(std::ceil(r.xMax())) + 1, y1 = static_cast<int>(std::ceil(r.yMax())) + 1;
        // The scissor kept pixels outside the clip untouched, so they need no restoring.
        if (clip) {
            x0 = std::max(x0, clip[0]);
            y0 = std::max(y0, clip[1]);
            x1 = std::min(x1, clip[0] + clip[2]);
            y1 = std::min(y1, clip[1] + clip[3]);
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, list.width);
        y1 = std::min(y1, list.height);
        if (x1 > x0 && y1 > y0) uiCovered_.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    // UI coordinates are pixels with the origin bottom-left: at width 720, x = 0 becomes -1 and x
    // = 720 becomes 1.
    const Affine2D screenToClip = Affine2D::ScaleOffset(2.0f / static_cast<float>(list.width),
                                                        2.0f / static_cast<float>(list.height), -1.0f, -1.0f);
    // Clipped items (content under a mask, e.g. a scroll view's viewport) are drawn with a scissor
    // on their clip rectangle, rounded to whole pixels; consecutive items under the same clip share it.
    bool scissoring = false;
    int scissor[4] = {0, 0, 0, 0};
    for (const UiDraw& item : list.ui) {
        if (item.clipped) {
            const int x0 = std::clamp(static_cast<int>(std::lround(item.clipRect.xMin())), 0, list.width);
            const int y0 = std::clamp(static_cast<int>(std::lround(item.clipRect.yMin())), 0, list.height);
            // The lower limit is x0 rather than 0, so the width cannot become negative, which
            // glScissor would reject.
            const int x1 = std::clamp(static_cast<int>(std::lround(item.clipRect.xMax())), x0, list.width);
            const int y1 = std::clamp(static_cast<int>(std::lround(item.clipRect.yMax())), y0, list.height);
            if (x1 <= x0 || y1 <= y0) continue;  // nothing of it can show
            const int box[4] = {x0, y0, x1 - x0, y1 - y0};
            if (!scissoring) {
                glEnable(GL_SCISSOR_TEST);
                scissoring = true;
            }
            // GL is told only when the rectangle changes, which is how items in one scroll view
            // share it.
            if (!std::equal(box, box + 4, scissor)) {
                std::copy(box, box + 4, scissor);
                glScissor(box[0], box[1], box[2], box[3]);
            }
        } else if (scissoring) {
            glDisable(GL_SCISSOR_TEST);
            scissoring = false;
            // A drawable box is at least one pixel wide and so differs from zeros: the next
            // clipped item sets its scissor again.
            std::fill(scissor, scissor + 4, 0);
        }
        if (item.kind == UiDraw::Kind::Image) {
            const UiImageDraw& image = item.image;
            if (image.rect.width <= 0 || image.rect.height <= 0) continue;
            if (image.radialFill && image.fillAmount <= 0.0f) continue;
            // An image without a sprite is a plain rectangle in its colour, drawn as the unit quad
            // without a texture.
            const Sprite& sprite = image.sprite ? *image.sprite : *unitQuad_;
            // Bounds without area are skipped here because the scale and the placement below
            // divide by them.
            if (sprite.bounds.width <= 0 || sprite.bounds.height <= 0) continue;
            const Mesh* mesh = MeshFor(image.sprite ? image.sprite : unitQuad_);
            if (!mesh || !mesh->vao) continue;
            if (OffScreen(image.rect, image.rotationDegrees, list.width, list.height)) continue;
            Rect target = image.rect;
            if (image.preserveAspect) {
                // The smaller ratio lets the whole sprite fit: a 1 x 1 sprite in a 200 x 100 rect
                // gets scale 100 and is drawn 100 x 100 in the middle, with 50 free on either
                // side.
                const float scale =
                    std::min(target.width / sprite.bounds.width, target.height / sprite.bounds.height);
                const float w = sprite.bounds.width * scale, h = sprite.bounds.height * scale;
                target = {target.center().x - w * 0.5f, target.center().y - h * 0.5f, w, h};
            }
            Affine2D place = Affine2D::RectToRect(sprite.bounds, target);
            // Turned after it is placed, about the rect's centre. With preserveAspect the target
            // shares that centre, so the result is the same for both.
            if (image.rotationDegrees != 0.0f)
                place = Compose(Affine2D::RotationAbout(image.rect.center(), image.rotationDegrees), place);
            DrawState state;
            state.clip = Compose(screenToClip, place);
            state.bounds = sprite.bounds;
            state.tint = image.color;
            // Any fill of 1 or more draws the full picture, so 2 stands for an image without a
            // radial fill.
            state.fill = image.radialFill ? image.fillAmount : 2.0f;
            DrawMesh(*mesh, state, image.sprite ? TextureFor(sprite.texture) : 0);
            cover(sprite.bounds, place, scissoring ? scissor : nullptr);
            ++stats_.uiDrawn;
        } else {
            const UiTextDraw& text = item.text;
            // Looked up before the off-screen test, since the texture's size is needed for it.
            // This also marks a text scrolled out of view as used, so it is not rendered anew when
            // it comes back.
            const TextTexture* texture = text.text.empty() ? nullptr : TextFor(text);
            const Mesh* quad = MeshFor(unitQuad_);
            if (!texture || !quad) continue;
            const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
            float x = text.align == TextAlign::Left    ? text.rect.x
                      : text.align == TextAlign::Right ? text.rect.xMax() - w
                                                       : text.rect.center().x - w * 0.5f;
            // The text block is centred vertically and is not scaled: one texel covers one pixel,
            // and text larger than its rect runs over the edges.
            float y = text.rect.center().y - h * 0.5f;
            if (OffScreen({x, y, w, h}, 0.0f, list.width, list.height)) continue;
            // Whole pixels keep the glyphs crisp.
            DrawState state;
            // The same rounded place is given to `cover` below, so that the recorded box matches
            // the pixels drawn.
            state.clip = Compose(screenToClip, Affine2D::ScaleOffset(w, h, std::round(x), std::round(y)));
            state.bounds = unitQuad_->bounds;
            state.tint = text.color;
            DrawMesh(*quad, state, texture->id);
            cover(unitQuad_->bounds, Affine2D::ScaleOffset(w, h, std::round(x), std::round(y)),
                  scissoring ? scissor : nullptr);
            ++stats_.uiDrawn;
        }
    }
    // The resolve and the copy to the window after this are scissored too: leave it off.
    if (scissoring) glDisable(GL_SCISSOR_TEST);
}

namespace {

bool SameColor(const Color& a, const Color& b) {
    // Exact on purpose: a colour that fades by a tiny step still has to count as changed, or a
    // slow fade would stop showing.
    return a.ExactlyEquals(b);
}

bool SameSprite(const SpriteDraw& a, const SpriteDraw& b) {
    // Compares what decides the picture. objectId is not among it: PlanLayer uses the id only to
    // find a sprite again. Sprites are compared by pointer, not by their vertices.
    return a.sprite == b.sprite && a.world == b.world && a.depth == b.depth &&
           a.sortingOrder == b.sortingOrder && a.material.mode == b.material.mode &&
           SameColor(a.material.tint, b.material.tint) && SameColor(a.color, b.color) &&
           a.maskInteraction == b.maskInteraction;
}

bool SameMask(const MaskDraw& a, const MaskDraw& b) {
    return a.sprite == b.sprite && a.world == b.world && a.customRange == b.customRange &&
           a.frontSortingOrder == b.frontSortingOrder && a.backSortingOrder == b.backSortingOrder &&
           a.shape == b.shape;
}

bool SameUi(const UiDraw& a, const UiDraw& b) {
    // The clip rectangle counts only for clipped items; otherwise a leftover value would make
    // equal items differ.
    if (a.kind != b.kind || a.clipped != b.clipped || (a.clipped && !(a.clipRect == b.clipRect)))
        return false;
    if (a.kind == UiDraw::Kind::Image) {
        const UiImageDraw &x = a.image, &y = b.image;
        return x.rect == y.rect && x.sprite == y.sprite && SameColor(x.color, y.color) &&
               x.fillAmount == y.fillAmount && x.radialFill == y.radialFill &&
               x.preserveAspect == y.preserveAspect && x.rotationDegrees == y.rotationDegrees;
    }
    const UiTextDraw &x = a.text, &y = b.text;
    // The string comes last, so that the cheaper fields can settle the answer first.
    return x.rect == y.rect && x.fontSize == y.fontSize && SameColor(x.color, y.color) &&
           x.align == y.align && x.bold == y.bold && x.text == y.text;
}

template <class T, class Same>
bool SameList(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    // Sizes first: lists of different length differ, and the loop below relies on equal lengths.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

}  // namespace

bool GlRenderer::SameAsDrawn(const RenderList& list) const {
    // Decides whether Render may skip the frame, so a field that affects the picture has to be
    // compared here or in the helpers. Content changed behind an unchanged pointer is not noticed.
    const CameraView &c = list.camera, &d = drawn_.camera;
    return list.width == drawn_.width && list.height == drawn_.height && c.position == d.position &&
           c.orthographicSize == d.orthographicSize && SameColor(c.background, d.background) &&
           SameList(list.sprites, drawn_.sprites, SameSprite) &&
           SameList(list.masks, drawn_.masks, SameMask) && SameList(list.ui, drawn_.ui, SameUi);
}

namespace {

// The world bounds of what changes, grown as changes are found.
class ChangedArea {
  public:
    void Add(const std::shared_ptr<const Sprite>& sprite, const Affine2D& world) {
        if (!sprite) return;
        const Rect& local = sprite->bounds;
        if (local.width <= 0.0f && local.height <= 0.0f) {
            // The caller has to ask unbounded() before it uses area(), which does not include this
            // sprite.
            unbounded_ = true;  // a sprite without bounds may cover anything
            return;
        }
        // The first box is taken as it is; joining it with the empty start value would stretch the
        // area to the world's origin.
        const Rect b = world.MapRect(local);
        if (!any_) {
            area_ = b;
            any_ = true;
            return;
        }
        const float x0 = std::min(area_.x, b.x), y0 = std::min(area_.y, b.y);
        const float x1 = std::max(area_.xMax(), b.xMax()), y1 = std::max(area_.yMax(), b.yMax());
        area_ = {x0, y0, x1 - x0, y1 - y0};
    }
    void Add(const SpriteDraw& d) { Add(d.sprite, d.world); }
    void Add(const MaskDraw& m) { Add(m.sprite, m.world); }
    bool any() const { return any_; }
    bool unbounded() const { return unbounded_; }
    const Rect& area() const { return area_; }

  private:
    Rect area_;
    bool any_ = false, unbounded_ = false;
};

}  // namespace

namespace {

// The slot where open addressing starts looking for `id` in a table of `mask` + 1 slots.
size_t FirstSlot(uint64_t id, size_t mask) {
    // The multiplication spreads ids that lie close together, and the upper half of the product is
    // used because the low bits are mixed least. Masking works as a remainder only when mask + 1
    // is a power of two.
    return static_cast<size_t>((id * 0x9e3779b97f4a7c15ULL) >> 32) & mask;
}

}  // namespace

// Chooses which pixel boxes of the world are drawn anew and how far the kept layer is moved first.
// It starts from the costliest answer, the whole frame, and returns it whenever a cheaper one
// might give a different picture. A plan that is not whole and has no boxes means the world stands
// still and the UI alone may differ.
GlRenderer::LayerPlan GlRenderer::PlanLayer(const RenderList& list) {
    const int width = list.width, height = list.height;
    LayerPlan plan;
    plan.boxes = {{0, 0, width, height}};
    const CameraView &c = list.camera, &d = drawn_.camera;
    // A zoom or a new background changes every pixel, a new size replaces the buffers, and without
    // a valid layer there is nothing to reuse.
    if (!layerValid_ || invalid_ || width != drawn_.width || height != drawn_.height ||
        c.orthographicSize != d.orthographicSize || !SameColor(c.background, d.background))
        return plan;
    plan.boxes.clear();
    // Example with a frame of 720 x 1280 and orthographic size 5: one world unit is 128 pixels. A
    // camera moving right by 0.25 gives dx = -32, so the layer moves 32 pixels left and a strip 32
    // wide at x = 688 is drawn anew.
    if (!(c.position == d.position)) {
        // A pan by whole pixels moves the layer; only the strips it uncovers are drawn anew.
        const float dx = (d.position.x - c.position.x) * worldToClip_.m[0] * 0.5f * static_cast<float>(width);
        const float dy =
            (d.position.y - c.position.y) * worldToClip_.m[3] * 0.5f * static_cast<float>(height);
        const float rx = std::round(dx), ry = std::round(dy);
        // A pan by a fraction of a pixel would need the layer resampled, which blurs it. A move of
        // more than half the frame uncovers so much that redrawing is simpler.
        if (std::fabs(dx - rx) > kWholePixel || std::fabs(dy - ry) > kWholePixel ||
            std::fabs(rx) * 2.0f > static_cast<float>(width) ||
            std::fabs(ry) * 2.0f > static_cast<float>(height)) {
            plan.boxes = {{0, 0, width, height}};
            return plan;
        }
        plan.whole = false;
        plan.dx = static_cast<int>(rx);
        plan.dy = static_cast<int>(ry);
        // A positive dx moves the layer right and uncovers its left side, a negative one the right
        // side; dy does the same for bottom and top. A diagonal pan gives two strips, which
        // overlap in a corner.
        if (plan.dx > 0) plan.boxes.push_back({0, 0, plan.dx, height});
        if (plan.dx < 0) plan.boxes.push_back({width + plan.dx, 0, -plan.dx, height});
        if (plan.dy > 0) plan.boxes.push_back({0, 0, width, plan.dy});
        if (plan.dy < 0) plan.boxes.push_back({0, height + plan.dy, width, -plan.dy});
    }
    const auto redrawWhole = [&] {
        // Starting from a fresh plan also drops a pan found above: the layer must not be moved
        // when everything is redrawn.
        plan = LayerPlan{};
        plan.boxes = {{0, 0, width, height}};
        return plan;
    };
    ChangedArea changed;
    const std::vector<SpriteDraw>&now = list.sprites, &before = drawn_.sprites;
    // With equal counts the lists are compared place by place. A changed sprite adds where it was
    // and where it is now, because the old place has to be cleared of it and the new one drawn.
    if (now.size() == before.size()) {
        for (size_t i = 0; i < now.size(); ++i) {
            if (SameSprite(now[i], before[i])) continue;
            changed.Add(now[i]);
            changed.Add(before[i]);
        }
    } else {
        // Sprites came or went: the others are found by their renderers' ids. They must keep their
        // order, and no id may stand for two sprites.
        size_t slots = 16;
        while (slots < 2 * before.size()) slots *= 2;
        // The table has at least twice as many slots as entries, so the search meets an empty one
        // and ends: 100 sprites get 256 slots. The vectors are members, so their memory serves
        // later frames.
        const size_t mask = slots - 1;
        earlierById_.assign(slots, IdSlot{});
        // The slot holding `id`, or the empty one where it would go.
        auto slotOf = [&](uint64_t id) -> IdSlot& {
            size_t k = FirstSlot(id, mask);
            while (earlierById_[k].next != 0 && earlierById_[k].id != id) k = (k + 1) & mask;
            return earlierById_[k];
        };
        for (size_t i = 0; i < before.size(); ++i) {
            // The index is stored plus one, which leaves 0 to mean an empty slot.
            IdSlot& slot = slotOf(before[i].objectId);
            // Two earlier sprites with one id cannot be told apart, so the comparison is given up.
            if (slot.next != 0) return redrawWhole();
            slot = {before[i].objectId, static_cast<uint32_t>(i + 1)};
        }
        std::vector<uint8_t>& kept = keptEarlier_;
        kept.assign(before.size(), 0);
        size_t last = 0;
        bool first = true;
        for (const SpriteDraw& draw : now) {
            const IdSlot& found = slotOf(draw.objectId);
            if (found.next == 0) {
                changed.Add(draw);
                continue;
            }
            const size_t i = found.next - 1;
            // Going from A B C to A C D is handled: B and D count as changed. Going to C A is not:
            // A at 0 follows C at 2, and a new order may change which of two overlapping sprites
            // lies on top without either differing.
            if (kept[i] || (!first && i < last)) return redrawWhole();
            kept[i] = 1;
            first = false;
            last = i;
            if (!SameSprite(draw, before[i])) {
                changed.Add(draw);
                changed.Add(before[i]);
            }
        }
        // Earlier sprites that no current one claimed are gone, and the place they covered has to
        // be redrawn.
        for (size_t i = 0; i < before.size(); ++i)
            if (!kept[i]) changed.Add(before[i]);
    }
    // A mask shows or hides masked sprites only inside its own bounds.
    if (list.masks.size() == drawn_.masks.size()) {
        // Both places again, as with the sprites. When the number of masks differs there is no id
        // to match them by, so the old and the new ones all count.
        for (size_t i = 0; i < list.masks.size(); ++i) {
            if (SameMask(list.masks[i], drawn_.masks[i])) continue;
            changed.Add(list.masks[i]);
            changed.Add(drawn_.masks[i]);
        }
    } else {
        for (const MaskDraw& m : list.masks) changed.Add(m);
        for (const MaskDraw& m : drawn_.masks) changed.Add(m);
    }
    // Without bounds the area says too little, so the frame is redrawn whole.
    if (changed.unbounded()) return redrawWhole();
    if (changed.any()) {
        // In pixels under the new camera (where the old pixels now lie too), grown by two for the
        // antialiased edges and rounding.
        const Rect clip = worldToClip_.MapRect(changed.area());
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        // At width 720, a clip x of -0.5 is pixel 180 and gives 178, while an xMax of 0 is pixel
        // 360 and gives 362. The clamp works on the float, before the cast, as a far-off value
        // would not fit an int.
        const int x0 = static_cast<int>(std::clamp(std::floor((clip.x + 1.0f) * 0.5f * w) - 2.0f, 0.0f, w));
        const int y0 = static_cast<int>(std::clamp(std::floor((clip.y + 1.0f) * 0.5f * h) - 2.0f, 0.0f, h));
        const int x1 =
            static_cast<int>(std::clamp(std::ceil((clip.xMax() + 1.0f) * 0.5f * w) + 2.0f, 0.0f, w));
        const int y1 =
            static_cast<int>(std::clamp(std::ceil((clip.yMax() + 1.0f) * 0.5f * h) + 2.0f, 0.0f, h));
        if (x1 > x0 && y1 > y0) plan.boxes.push_back({x0, y0, x1 - x0, y1 - y0});  // else out of view
    }
    long long area = 0;
    for (const PixelBox& box : plan.boxes) area += static_cast<long long>(box.width) * box.height;
    // Beyond half the frame the boxes no longer pay off. For 720 x 1280 that is 460800 pixels;
    // overlapping boxes are counted twice, which only makes a whole redraw come sooner. long long
    // keeps the doubled area from overflowing.
    if (area * 2 > static_cast<long long>(width) * height) return redrawWhole();
    plan.whole = false;
    return plan;
}

// Brings the world up to date in the framebuffer, saves it in the layer, and draws the UI on top.
// The order is fixed: the layer has to be moved before the strips are drawn, saved before the new
// UI covers it, and restored under the old UI before the new one is drawn.
void GlRenderer::DrawWithLayer(const RenderList& list, const Rect& view) {
    const LayerPlan plan = PlanLayer(list);
    const bool shifted = plan.dx != 0 || plan.dy != 0;
    // Draws the layer 1:1, moved by (dx, dy) pixels, over the whole framebuffer, its alpha too.
    const auto copyLayer = [&](int dx, int dy) {
        // Blending is off so that the texels replace the pixels, alpha included; the caller's
        // program and blending are put back, as DrawWorld and DrawUi set uniforms on program_.
        glDisable(GL_BLEND);
        glUseProgram(copyProgram_.Id());
        glUniform1i(copyLayer_, 0);
        glUniform2i(copyShift_, dx, dy);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, layerTexture_);
        glBindVertexArray(quad_.vao);
        {
            DriverTimer timer(stats_.driverSeconds);
            glDrawElements(GL_TRIANGLES, quad_.indexCount, GL_UNSIGNED_INT, nullptr);
        }
        ++stats_.drawCalls;
        glUseProgram(program_.Id());
        glEnable(GL_BLEND);
    };
    // Covers the whole framebuffer, and with it the last frame's UI.
    if (shifted) copyLayer(plan.dx, plan.dy);

    if (!plan.boxes.empty()) {
        // The world seen through each box; several boxes are told apart by the depth buffer, which
        // passes the world's fragments (depth 0.5) only where the box clears left 1.
        const float sx = view.width / static_cast<float>(list.width);
        const float sy = view.height / static_cast<float>(list.height);
        std::vector<Rect> reach;
        // `bound` grows to the smallest box around them all. GL has a single scissor, so it is set
        // to this for drawing, and the depth test takes care of the gaps between boxes.
        PixelBox bound = plan.boxes.front();
        for (const PixelBox& b : plan.boxes) {
            reach.push_back({view.x + b.x * sx, view.y + b.y * sy, b.width * sx, b.height * sy});
            const int x1 = std::max(bound.x + bound.width, b.x + b.width);
            const int y1 = std::max(bound.y + bound.height, b.y + b.height);
            bound.x = std::min(bound.x, b.x);
            bound.y = std::min(bound.y, b.y);
            bound.width = x1 - bound.x;
            bound.height = y1 - bound.y;
        }
        // For a whole redraw, sprites are culled against the steadier rectangle from CullRect
        // rather than the exact view.
        if (plan.whole) reach = {CullRect(view)};
        const bool several = plan.boxes.size() > 1;
        if (several) {
            // A clear obeys the depth mask, which an earlier frame with several boxes left off.
            // The scissor is off here, so this clear to 0 covers the whole buffer.
            glDepthMask(GL_TRUE);
            glClearDepthf(0.0f);
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glClearDepthf(1.0f);
        if (!plan.whole) glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& b : plan.boxes) {
            // Set for a whole redraw too, but without effect there, as the scissor test was not
            // switched on.
            glScissor(b.x, b.y, b.width, b.height);
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | (several ? GL_DEPTH_BUFFER_BIT : 0));
            stats_.layerPixels += static_cast<long long>(b.width) * b.height;
        }
        glScissor(bound.x, bound.y, bound.width, bound.height);
        if (several) {
            // Inside a box 0.5 is less than 1 and passes; outside it is not less than 0 and fails.
            // Depth is not written, otherwise the first sprite would leave 0.5 and block the
            // sprites over it, which have the same depth.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_FALSE);
        }
        glEnable(GL_BLEND);
        DrawWorld(list, reach);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
    }
    // Into the layer: everything when it moved or was redrawn whole, else the boxes alone (the
    // framebuffer holds the last frame's UI elsewhere).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
    // After a move the framebuffer holds the moved world everywhere, while the layer texture still
    // holds the old place, so all of it is copied.
    const bool all = plan.whole || shifted;
    for (size_t k = 0; k < (all ? 1 : plan.boxes.size()); ++k) {
        const PixelBox b = all ? PixelBox{0, 0, list.width, list.height} : plan.boxes[k];
        DriverTimer timer(stats_.driverSeconds);
        // Source and target rectangles are the same because ES 3.0 demands it when a multisampled
        // buffer is resolved.
        glBlitFramebuffer(b.x, b.y, b.x + b.width, b.y + b.height, b.x, b.y, b.x + b.width, b.y + b.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    stats_.layerWhole = plan.whole;
    stats_.layerShifted = shifted;
    layerValid_ = true;

    // Unless the framebuffer holds the whole layer now, the layer is copied where the last frame's
    // UI covered it; then the UI over it.
    if (!all && !uiCovered_.empty()) {
        glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& b : uiCovered_) {
            // uiCovered_ still holds the last frame's boxes; DrawUi below replaces them with this
            // frame's.
            glScissor(b.x, b.y, b.width, b.height);
            copyLayer(0, 0);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    DrawUi(list);
}

// Gives a culling rectangle that changes seldom. While the view stays inside the kept one and is
// at least half as wide, the kept one is used, so zooming in does not change which sprites are
// culled. From a kept width of 10, a view 6 wide keeps it (12 is not below 10), and one 4.9 wide
// replaces it.
Rect GlRenderer::CullRect(const Rect& view) {
    const bool inside = view.x >= cullRect_.x && view.y >= cullRect_.y && view.xMax() <= cullRect_.xMax() &&
                        view.yMax() <= cullRect_.yMax();
    if (!hasCullRect_ || !inside || view.width * 2.0f < cullRect_.width) {
        cullRect_ = view;
        hasCullRect_ = true;
    }
    return cullRect_;
}

// Copies the list for the next comparison. The copy holds the sprites' shared pointers, so a
// sprite dropped by the game expires, and can be swept, only after a later frame has been drawn.
void GlRenderer::KeepDrawn(const RenderList& list) {
    drawn_.width = list.width;
    drawn_.height = list.height;
    drawn_.camera = list.camera;
    // Entry by entry, the sprites' use counts asked for a few entries ahead: where sprites came or
    // went, nearly every entry after them changes sprite (thousands, when an auto-fill starts its
    // reveals).
    constexpr size_t kAhead = 8;
    const std::vector<SpriteDraw>& from = list.sprites;
    std::vector<SpriteDraw>& to = drawn_.sprites;
    const size_t common = std::min(from.size(), to.size());
    // Existing entries are assigned over rather than rebuilt, so unchanged memory is reused; a
    // longer list is appended after them.
    to.resize(common);
    to.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        if (const size_t k = i + kAhead; k < from.size()) {
            // Appending touches only the new sprite's count. Assigning over an entry lowers the
            // old one's count as well, so both are asked for, and neither when the pointer stays
            // the same.
            if (k >= common) {
                PrefetchUseCounts(from[k].sprite.get());
            } else if (from[k].sprite != to[k].sprite) {
                PrefetchUseCounts(from[k].sprite.get());
                PrefetchUseCounts(to[k].sprite.get());
            }
        }
        if (i < common)
            to[i] = from[i];
        else
            to.push_back(from[i]);
    }
    drawn_.masks = list.masks;
    drawn_.ui = list.ui;
}

// Draws the list and tells whether a new frame was made; false means there is nothing new to
// present, because it equals the last one or cannot be drawn.
bool GlRenderer::Render(const RenderList& list) {
    stats_ = {};
    if (++calls_ % kSweepEveryFrames == 0 || uploadsSinceSweep_ >= kSweepAfterUploads) {
        uploadsSinceSweep_ = 0;
        Sweep();
        batcher_.Sweep();
    }
    if (hasFrame_ && !invalid_ && SameAsDrawn(list)) {
        // Done on the first still call only, when the motion has just ended; further still calls
        // have nothing more to drop.
        if (!still_) batcher_.DropChunksOfEarlierFrames();
        still_ = true;
        stats_.unchanged = true;
        stats_.meshesCached = meshes_.size() + batcher_.MeshCount();
        return false;
    }
    // Unchanged lists return before this, so frame_ counts drawn content, and the age of cached
    // texts is measured in it.
    ++frame_;
    still_ = false;
    if (list.width <= 0 || list.height <= 0) return false;
    if (list.width > maxSize_ || list.height > maxSize_) {
        hasFrame_ = false;  // nothing of this size is drawn: no frame to read back
        if (!warnedSize_) {
            Log::Warning("Renderer: a " + std::to_string(list.width) + "x" + std::to_string(list.height) +
                         " frame is larger than the GPU's " + std::to_string(maxSize_) +
                         " pixels; not drawn");
            // Warned about once, since the same oversized list would otherwise fill the log frame
            // after frame.
            warnedSize_ = true;
        }
        return false;
    }
    if (!EnsureTargets(list.width, list.height)) {
        hasFrame_ = false;
        return false;
    }

    // The pacer's counters run on over the renderer's life; the differences at the end give this
    // frame's share.
    const size_t stepsBefore = pacer_.Steps(), waitsBefore = pacer_.Waits();
    const double pacerBefore = pacer_.DriverSeconds();
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glViewport(0, 0, list.width, list.height);
    // The state is set in full because the context may be used by others between frames, and the
    // clears below depend on the scissor and the write masks.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    const Color& bg = list.camera.background;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClearStencil(0);
    // Alpha has its own factors so that it adds up as coverage: 0.5 over an opaque pixel gives 0.5
    // + 1 x 0.5 = 1. With the colour's factors it would be 0.25 + 0.5 = 0.75 and leave a hole in
    // the frame.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.Id());
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(u_.texture, 0);
    glUniform1i(u_.states, kStateTextureUnit);
    glUniform1i(u_.batched, 0);
    glUniform1i(u_.insideMode, -1);
    glUniform1i(u_.smoothCircle, samples_ > 1 ? 1 : 0);

    const float aspect = static_cast<float>(list.width) / static_cast<float>(list.height);
    // A size of 0 or less would divide by zero or turn the picture over, so 1 is used instead.
    const float size = list.camera.orthographicSize > 0 ? list.camera.orthographicSize : 1.0f;
    const float ax = 1.0f / (size * aspect), ay = 1.0f / size;
    // orthographicSize is half the visible height: size 5 at 720 x 1280 shows 10 units in height
    // and 5.625 in width, and the camera's position lands in the middle.
    worldToClip_ = Affine2D::ScaleOffset(ax, ay, -list.camera.position.x * ax, -list.camera.position.y * ay);
    const Vector2 eye = list.camera.position;
    const Rect view{eye.x - size * aspect, eye.y - size, 2.0f * size * aspect, 2.0f * size};
    if (settings_.keepLayer) {
        DrawWithLayer(list, view);
    } else {
        {
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        // Switched on after the clear, which blending does not affect; from here the path draws
        // straight into the buffer without keeping a layer.
        glEnable(GL_BLEND);
        const Rect cull = CullRect(view);
        DrawWorld(list, {&cull, 1});
        DrawUi(list);
    }
    glBindVertexArray(0);

    // Resolved into our own buffer first and copied to the window from there, because the window's
    // buffer is undefined after a swap, while ReadFrame may ask for the frame later.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    {
        DriverTimer timer(stats_.driverSeconds);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (settings_.presentToWindow) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stats_.gpuSteps = pacer_.Steps() - stepsBefore;
    stats_.gpuWaits = pacer_.Waits() - waitsBefore;
    stats_.driverSeconds += pacer_.DriverSeconds() - pacerBefore;
    // Set only once the frame is complete. The next call may now compare its list with this one
    // and skip it.
    hasFrame_ = true;
    invalid_ = false;
    KeepDrawn(list);
    stats_.meshesCached = meshes_.size() + batcher_.MeshCount();
    return true;
}

void GlRenderer::Finish() {
    // Blocks until the GPU has done the work submitted so far.
    glFinish();
}

Frame GlRenderer::ReadFrame() {
    // Empty until a frame has been drawn, and again after a size that could not be drawn.
    if (!hasFrame_) return {};
    Frame frame(width_, height_);
    frame.name = "frame";
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(frame.rgba.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL reads bottom row first; frames are stored top row first.
    const size_t stride = static_cast<size_t>(width_) * 4;
    // In a frame 4 high, row 0 of the result comes from GL's row 3.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(frame.Pixel(0, y), rows.data() + static_cast<size_t>(height_ - 1 - y) * stride, stride);
    }
    return frame;
}

Vector2 GlRenderer::MeasureText(const std::string& text, float fontSize, bool bold) {
    // Measured by the same text renderer that draws the UI's texts, so layout and picture use the
    // same font files and size rounding.
    return text_.Measure(text, fontSize, bold);
}

}  // namespace hueleaf
