// OpenGL object owners and the shader compiler.
#include "engine/render/gl_objects.h"

#include <fmt/format.h>

#include <vector>

namespace sky::gl {

// Creates and deletes OpenGL objects, streams vertex data and builds shader programs. The Delete
// functions are the template arguments of the owning types, and the Make functions wrap fresh
// names in those owners, so an object goes when its owner does. BuildProgram compiles both stages
// and links them, returning an empty Program with a message on failure. All of it needs a current
// context.
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }

Buffer MakeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return Buffer(id);
}
VertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return VertexArray(id);
}
Texture MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return Texture(id);
}
Framebuffer MakeFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return Framebuffer(id);
}

void StreamBuffer::Upload(const void* data, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.Id());
  if (bytes > capacity_) {
    // Doubles from 64 KiB until the data fits: 100000 bytes reserve 131072. Reallocating drops the
    // old contents, which is harmless because each upload writes from the start.
    size_t capacity = capacity_ ? capacity_ : 64 * 1024;
    while (capacity < bytes) capacity *= 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    capacity_ = capacity;
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

const char* ShaderHeader(bool gles) { return gles ? "#version 300 es\n" : "#version 330 core\n"; }

namespace {

std::string InfoLog(GLuint id, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
  }
  // Holds at least one zero byte, so an empty log still yields a valid empty string.
  std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
  if (isProgram) {
    glGetProgramInfoLog(id, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(id, length, nullptr, text.data());
  }
  return std::string(text.data());
}

// A compiled shader, or 0 with the compiler's complaint in error.
GLuint Compile(GLenum kind, const char* name, const char* source, const char* defines, bool gles,
               std::string& error) {
  const GLuint shader = glCreateShader(kind);
  // The version line must come first in GLSL, so defines follow it. The null lengths below mean
  // that each part must be a null-terminated string; no defines is "", not a null pointer.
  const char* parts[3] = {ShaderHeader(gles), defines, source};
  glShaderSource(shader, 3, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  error = fmt::format("the {} shader of \"{}\" does not compile: {}",
                      kind == GL_VERTEX_SHADER ? "vertex" : "fragment", name, InfoLog(shader, false));
  // Deleted only after InfoLog has read the message from it.
  glDeleteShader(shader);
  return 0;
}

}  // namespace

Program BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                     bool gles, std::string& error, const char* defines) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, name, vertexSource, defines, gles, error);
  if (!vs) return Program();
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, name, fragmentSource, defines, gles, error);
  if (!fs) {
    // Shader ids are plain numbers without an owner, so this early return has to delete the vertex
    // shader itself.
    glDeleteShader(vs);
    return Program();
  }
  // Owned from the start, so the return after a failed link deletes the program.
  Program program(glCreateProgram());
  glAttachShader(program.Id(), vs);
  glAttachShader(program.Id(), fs);
  glLinkProgram(program.Id());
  // Linked programs keep what they need; the shaders can go.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.Id(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = fmt::format("the shaders of \"{}\" do not link: {}", name, InfoLog(program.Id(), true));
    return Program();
  }
  return program;
}

GLint Uniform(const Program& program, const char* name) {
  return glGetUniformLocation(program.Id(), name);
}

}  // namespace sky::gl
