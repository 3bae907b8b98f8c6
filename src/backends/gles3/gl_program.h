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
    // Lets go of the program without deleting it: its context is gone, and the program with it.
    void Forget() { id_ = 0; }
    GLuint Id() const { return id_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

}  // namespace hueleaf
