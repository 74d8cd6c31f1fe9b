#pragma once

namespace Tessavo {

/// Registers the analytics package's classes (settings records, TessavoBehaviour, GAComponent)
/// and enumerations. Idempotent.
void registerAnalyticsTypes();

} // namespace Tessavo
