/*
 * Holds the GLSL ES 3.00 sources for drawing sprites and for placing a kept layer on the frame.
 * The sprite vertex shader takes a sprite's placement and looks from uniforms, or, when batched,
 * from the texels of uStates that the vertex's slot number leads to. It passes them on flat, so
 * the fragment shader sees one mode and tint per triangle, and blends the look inside a circle
 * clip over the one outside in a single draw. The copy pair moves the layer by whole pixels
 * without filtering; the scale pair samples it through texture coordinates instead.
 */
#include "backends/gles3/gl_shaders.h"

#include "backends/gles3/sprite_batcher.h"

namespace hueleaf::gl_shaders {

namespace {

// The vertex shader's text after its version line and the state texture's layout.
const char* const kVertexShaderBody = R"(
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

}  // namespace

// Modes: 0 own colours times tint, 1 tint with own alpha, 2 mask coverage; -1 (outside a circle
// clip only) nothing. With a clip, the inside look is drawn over the outside one where the circle
// covers the fragment, as if the sprite were drawn twice, the second time inside the circle only.
const char* const kFragmentShader = R"(#version 300 es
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
const char* const kCopyVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
void main() {
    gl_Position = vec4(aPosition * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Reads the layer texel that lies uShift before the fragment: with uShift (5, 0), the fragment at
// x = 12 takes texel 7. The fragment at x = 3 would take texel -2, which the clamp turns into 0,
// so the strip uncovered by the move repeats the layer's edge instead of fetching outside the
// texture, where the result is undefined. gl_FragCoord lies at pixel centres (12.5), and the
// conversion to ivec2 drops the half.
const char* const kCopyFragmentShader = R"(#version 300 es
precision highp float;
uniform highp sampler2D uLayer;
uniform ivec2 uShift;
out vec4 fragColor;
void main() {
    ivec2 size = textureSize(uLayer, 0);
    fragColor = texelFetch(uLayer, clamp(ivec2(gl_FragCoord.xy) - uShift, ivec2(0), size - 1), 0);
}
)";

// Takes the unit quad to the layer's clip space (0..1 becomes -1..1), then scales and moves it by
// uPlace. With scale 0.5 and offset 0.25 on an axis, the quad's ends land at -0.25 and 0.75. Parts
// of the frame the quad does not reach get no fragment and keep what they hold. The quad's corners
// serve unchanged as texture coordinates, so aPosition must run from 0 to 1.
const char* const kScaleVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
uniform vec4 uPlace;  // (scale, offset): the layer's clip space onto the frame's
out vec2 vUv;
void main() {
    vUv = aPosition;
    gl_Position = vec4((aPosition * 2.0 - 1.0) * uPlace.xy + uPlace.zw, 0.0, 1.0);
}
)";
// Samples with texture() rather than texelFetch, so the filter and wrap mode set on the layer's
// texture decide how it looks between texels. Alpha is written as it is read.
const char* const kScaleFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D uLayer;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = texture(uLayer, vUv);
}
)";

// Puts the source together on each call and returns it by value: a caller that hands its c_str()
// to GL must keep the string alive until then.
std::string VertexShader() {
    // GLSL wants the version line before anything else, so the defines follow it and the body
    // comes last. Their values come from the constants SpriteBatcher lays its states out with, so
    // the shader's texel arithmetic follows a change there. Printed without a suffix they are int
    // literals, which the shader's ivec2 arithmetic needs, as GLSL ES converts no types
    // implicitly.
    return std::string("#version 300 es\n#define SLOTS_PER_ROW ") +
           std::to_string(SpriteBatcher::kSlotsPerRow) + "\n#define TEXELS_PER_SLOT " +
           std::to_string(SpriteBatcher::kTexelsPerSlot) + "\n" + kVertexShaderBody;
}

}  // namespace hueleaf::gl_shaders
