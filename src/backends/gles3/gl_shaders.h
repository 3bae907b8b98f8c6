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
// The layer's copy: the unit quad covers the frame.
extern const char* const kCopyVertexShader;
extern const char* const kCopyFragmentShader;
// The layer scaled and moved onto another view, filtered: the unit quad's corners are the layer's.
extern const char* const kScaleVertexShader;
extern const char* const kScaleFragmentShader;

}  // namespace hueleaf::gl_shaders
