/*
 * Turns a pair of GLSL sources into a linked program. Each shader is compiled on its own, both are
 * attached and linked, and a failure at either stage is logged with the driver's text and reported
 * as false. Shaders and a program that failed to link are deleted on the way out, so a failed
 * build leaves no GL objects of its own behind.
 */
#include "backends/gles3/gl_program.h"

#include <vector>

#include "platform/log.h"

namespace hueleaf {

namespace {

// The driver's message for a shader or program, read through the matching pair of GL calls.
template <typename GetLength, typename GetText>
std::string InfoLog(GLuint object, GetLength getLength, GetText getText) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte, so that a length of 0 still gives a terminated, empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    getText(object, length, nullptr, text.data());
    return text.data();
}

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    Log::Error("Renderer: shader does not compile: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog));
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    // Both shaders are compiled before either is checked, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // An attached shader is only marked for deletion here and goes when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    Log::Error("Renderer: shader program does not link: " +
               InfoLog(id_, glGetProgramiv, glGetProgramInfoLog));
    glDeleteProgram(id_);
    id_ = 0;
    return false;
}

}  // namespace hueleaf
