#pragma once

namespace Vantrel {

/// Registers the framework's classes and the names of EGamestate with the engine's class
/// registry (idempotent). Call it once before loading a scene that uses them.
void registerFrameworkTypes();

} // namespace Vantrel
