/*
 * Calls staticClass() on each of the pooling and utility components in turn and drops the results,
 * so the calls matter purely for the registration they bring about.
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
    Pool::staticClass();
    PoolingData::staticClass();
    PoolInstaller::staticClass();
    CollisionListener::staticClass();
    CollisionListener2D::staticClass();
    CameraInstaller::staticClass();
}

} // namespace Vantrel
