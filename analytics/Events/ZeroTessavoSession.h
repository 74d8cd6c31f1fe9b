#pragma once

#include "analytics/Events/TessavoSession.h"

namespace Tessavo::Events {

/// Marks the start of the application: started and ended at the same moment, its length is
/// always zero (its length piece is 0 whatever its times say).
class ZeroTessavoSession final : public TessavoSession {
public:
    Duration SessionLength() const override { return Duration::zero(); }
};

} // namespace Tessavo::Events
