#pragma once
// A linked GLSL program. Sources are written without a #version line: GlState::glslHeader()
// is put in front, so the same text builds for OpenGL 3.3 core and OpenGL ES 3.0.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    /// Compiles and links in the current context. Throws std::runtime_error naming `name`,
    /// the stage and the compiler's log when it fails.
    void build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);

    unsigned id() const { return program_; }
    /// -1 for a uniform the program does not use (setting it is then a no-op in GL).
    int uniform(const char* name) const;
    void use() const;

private:
    void release();
    unsigned program_ = 0;
    std::uint64_t context_ = 0;
};

} // namespace engine
