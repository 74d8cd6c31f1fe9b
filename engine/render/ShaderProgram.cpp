/*
 * Turns a vertex and a fragment source into one linked GL program, throwing std::runtime_error
 * with the program's name and the driver's log when a stage or the link fails. build() compiles
 * both stages through compile(), links them and stores the handle with the context generation it
 * belongs to, which release() checks before deleting.
 */
#include "engine/render/ShaderProgram.h"

#include "engine/render/GlState.h"

#include <epoxy/gl.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null, so a length of 1 is an empty log.
    if (length <= 1) return "no log";
    std::vector<char> text(static_cast<std::size_t>(length));
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string s(text.data());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' '; // keep the failure on one line
    return s;
}

GLuint compile(std::string_view name, GLenum stage, std::string_view body) {
    std::string source = GlState::glslHeader();
    source.append(body);
    GLuint shader = glCreateShader(stage);
    if (!shader) throw std::runtime_error("shader '" + std::string(name) + "': glCreateShader failed");
    // The sources are string_views without a guaranteed terminator; the joined string supplies the
    // one glShaderSource needs when given no lengths.
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string log = infoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error("shader '" + std::string(name) + "': " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " stage: " + log);
    }
    return shader;
}

} // namespace

ShaderProgram::~ShaderProgram() { release(); }

void ShaderProgram::release() {
    // A handle from a lost context is only forgotten, since its number could name another object
    // in the current one.
    if (program_ && GlState::alive(context_)) glDeleteProgram(program_);
    program_ = 0;
}

void ShaderProgram::build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
    // The old program goes first, so after a failed build program_ is 0 and uniform() returns -1.
    release();
    if (!GlState::available()) throw std::runtime_error("shader '" + std::string(name) + "': no OpenGL context");
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // The vertex shader has no owner yet, so it is freed by hand before the error travels on.
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = infoLog(program, true);
        glDeleteProgram(program);
        throw std::runtime_error("shader '" + std::string(name) + "': link: " + log);
    }
    program_ = program;
    context_ = GlState::generation();
}

int ShaderProgram::uniform(const char* name) const { return program_ ? glGetUniformLocation(program_, name) : -1; }

void ShaderProgram::use() const { glUseProgram(program_); }

} // namespace engine
