#pragma once
// Which OpenGL context is current, so GPU objects know whether they may still be deleted.
// The platform layer reports context creation and destruction; textures, targets and the
// renderer remember the generation they were created in and skip GL calls once it has gone
// (deleting a name of a destroyed context is undefined behaviour in GL).

#include <cstdint>

namespace engine {

class GlState {
public:
    /// True while a context made by the platform layer is current.
    static bool available();
    /// Bumped by every contextCreated(); 0 while none was ever made.
    static std::uint64_t generation();
    /// True when `gen` is the live context's generation.
    static bool alive(std::uint64_t gen) { return gen != 0 && available() && gen == generation(); }

    static void contextCreated();
    static void contextDestroyed();

    /// Logs every pending glGetError with `what` and returns false when there was one. In the
    /// browser only the first call and one in 64 after it ask (the others return true).
    static bool check(const char* what);
    /// The GLSL header for this build: "#version 330 core" or, with IRONROAD_GLES,
    /// "#version 300 es" with a high float precision.
    static const char* glslHeader();
};

} // namespace engine
