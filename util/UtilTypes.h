#pragma once

namespace ironroad {

/// Registers the reflected classes of the utility library with the class registry (idempotent).
/// My is a static class and has none today; the call is kept so that the application's start-up
/// stays the same when util gains one.
void registerUtilTypes();

} // namespace ironroad
