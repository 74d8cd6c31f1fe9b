// libFuzzer entry point: see FuzzTargets.h.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built at the first input and kept to the end of the process (libFuzzer exits past it).
    static auto* world = new ironroad::fuzzing::FuzzWorld();
    return ironroad::fuzzing::replayReader(*world, data, size);
}
