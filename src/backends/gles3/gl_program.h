// A linked GL ES 3 shader program, deleted with its owner.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace hueleaf {

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; logs the driver's message and returns false on failure.
    bool Build(const char* vertexSource, const char* fragmentSource);
    GLuint Id() const { return id_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

}  // namespace hueleaf
