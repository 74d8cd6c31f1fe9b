#pragma once
// The fuzz targets' bodies: one input, one run; 0 always (a fault is a crash, a sanitizer
// report or an abort). Shared by the libFuzzer executables (fuzz/<target>_fuzz.cpp) and the
// corpus replay test of the normal suite, which runs every committed seed and every input a
// fuzz run once crashed on (fuzz/regressions/<target>/).
//
// What counts as a fault besides a crash: a reader that throws anything other than its
// documented error (engine::LoadError for scenes and templates, std::runtime_error for input
// scripts and recordings), and a record that does not survive its own save and read back.

#include "fuzz/FuzzWorld.h"

#include <cstddef>
#include <cstdint>

namespace ironroad::fuzzing {

/// A scene JSON through World::loadScene, then the same bytes as a template file placed by a scene.
int sceneLoader(FuzzWorld& w, const std::uint8_t* data, std::size_t size);
/// A stored "saveKey" text through SaveExtension::Override and Load into a PlayerData.
int playerRecord(FuzzWorld& w, const std::uint8_t* data, std::size_t size);
/// An input script through InputScript::parse, its events applied frame by frame.
int inputScript(FuzzWorld& w, const std::uint8_t* data, std::size_t size);
/// A recording through Recording::parse, then fed frame by frame by a Replayer.
int replayReader(FuzzWorld& w, const std::uint8_t* data, std::size_t size);
/// resources/Settings.json through Tessavo::Settings::Get, then the event URL built from it.
int analyticsSettings(FuzzWorld& w, const std::uint8_t* data, std::size_t size);

} // namespace ironroad::fuzzing
