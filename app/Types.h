#pragma once

namespace ironroad {

/// Registers every reflected class of every layer linked into the executable (idempotent).
void registerAllTypes();

} // namespace ironroad
