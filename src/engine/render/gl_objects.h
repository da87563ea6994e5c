// Owners of OpenGL object names (buffers, vertex arrays, textures,
// framebuffers, programs) that delete them when they go, and the shader
// compiler. Only the renderer's files include this header.
#pragma once

#include "engine/render/gl_api.h"

#include <string>
#include <utility>

namespace sky::gl {

// One GL name with the function that deletes it.
template <void (*Delete)(GLuint)>
class Name {
 public:
  Name() = default;
  explicit Name(GLuint id) : id_(id) {}
  ~Name() { Reset(); }
  Name(Name&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      Reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;

  GLuint Id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteProgram(GLuint id);

using Buffer = Name<DeleteBuffer>;
using VertexArray = Name<DeleteVertexArray>;
using Texture = Name<DeleteTexture>;
using Framebuffer = Name<DeleteFramebuffer>;
using Program = Name<DeleteProgram>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();
Framebuffer MakeFramebuffer();

// A vertex buffer refilled every frame. It grows by doubling and never
// shrinks, so once the busiest frame has been seen uploads allocate
// nothing.
class StreamBuffer {
 public:
  void Create() { buffer_ = MakeBuffer(); }
  GLuint Id() const { return buffer_.Id(); }
  // Binds the buffer to GL_ARRAY_BUFFER and copies `bytes` into its start.
  void Upload(const void* data, size_t bytes);

 private:
  Buffer buffer_;
  size_t capacity_ = 0;
};

// The first line of every shader: desktop GL 3.3 core, or GLSL ES 3.00
// when the context is OpenGL ES. The sources themselves are written to
// compile under both.
const char* ShaderHeader(bool gles);

// Compiles and links a program; on failure returns an empty one and puts
// the shader's name and the compiler's log in `error`. `defines` ("#define
// X\n" lines) go between the header and both sources.
Program BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                     bool gles, std::string& error, const char* defines = "");

// A uniform's location; -1 (ignored by glUniform) when the program does
// not use it.
GLint Uniform(const Program& program, const char* name);

}  // namespace sky::gl
