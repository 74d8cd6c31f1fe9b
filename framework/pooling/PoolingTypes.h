#pragma once

namespace Vantrel {

/// Registers the pooling classes (Pool, PoolingData, PoolInstaller) and the framework
/// utilities' components (CollisionListener, CollisionListener2D, CameraInstaller). Idempotent.
void registerPoolingAndUtilityTypes();

} // namespace Vantrel
