/*
 * Passes six classes to the engine's registry in one function: two kinds of pool description, the
 * pool installer and three components from framework/utils. Their includes stay here, which leaves
 * the header without dependencies.
 */
#include "framework/pooling/PoolingTypes.h"

#include "framework/pooling/Pool.h"
#include "framework/pooling/PoolInstaller.h"
#include "framework/pooling/PoolingData.h"
#include "framework/utils/CameraInstaller.h"
#include "framework/utils/CollisionListener.h"
#include "framework/utils/CollisionListener2D.h"

namespace Vantrel {

void registerPoolingAndUtilityTypes() {
    engine::registerClass<Pool>();
    engine::registerClass<PoolingData>();
    engine::registerClass<PoolInstaller>();
    engine::registerClass<CollisionListener>();
    engine::registerClass<CollisionListener2D>();
    engine::registerClass<CameraInstaller>();
}

} // namespace Vantrel
