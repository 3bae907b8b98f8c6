// The renderer's GLSL ES 3.00 programs: sprites (batched or one by one, with masks and circle clips)
// and the kept layer's 1:1 copy.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace hueleaf::gl_shaders {

// The texture unit of the batcher's per-sprite states, which the sprite vertex shader reads.
constexpr GLuint kStateTextureUnit = 1;

// The sprite program's vertex shader, with the state texture's layout defined.
std::string VertexShader();
extern const char* const kFragmentShader;
// With the sprite vertex shader: which batched sprite shows at each pixel (its slot + 1 as RGB).
extern const char* const kSlotFragmentShader;
// With the copy vertex shader: the reveals of an auto-fill over the kept layer (gl_renderer.h).
std::string RevealFragmentShader();
// UI images and texts: the sprite program's look for an unclipped, unbatched sprite of own colours
// times tint, in a program small enough to compile quickly (the start's first frame draws only UI).
extern const char* const kUiVertexShader;
extern const char* const kUiFragmentShader;
// The layer's copy: the unit quad covers the frame.
extern const char* const kCopyVertexShader;
extern const char* const kCopyFragmentShader;
// The layer scaled and moved onto another view, filtered: the unit quad's corners are the layer's.
extern const char* const kScaleVertexShader;
extern const char* const kScaleFragmentShader;

}  // namespace hueleaf::gl_shaders
