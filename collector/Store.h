#pragma once
// Where batches go. Each store keeps its own key that drops an event it already holds, and
// answers the few grouped facts the summary is computed from, so that every store gives the
// same figures for the same events.

#include "collector/Event.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace collector {

struct Batch {
    std::vector<Event> events;
    std::vector<Progression> progressions;
    bool empty() const { return events.empty() && progressions.empty(); }
};

/// Grouped facts of everything stored.
struct Facts {
    struct DeviceDay {
        std::string device;
        std::int64_t day = 0; ///< days since 1970 (UTC)
        std::int64_t sessions = 0;
    };
    std::vector<DeviceDay> deviceDays;
    std::map<int, std::int64_t> lengths;      ///< length piece -> sessions
    std::map<std::string, std::int64_t> apps; ///< AppId -> sessions
    std::int64_t lastEvent = 0;               ///< the collector's clock at the last stored event; 0 for none
    std::int64_t skewed = 0;                  ///< sessions whose clock was far from the collector's
    /// (level, status) -> {events, distinct devices}
    std::map<std::pair<std::int64_t, std::string>, std::pair<std::int64_t, std::int64_t>> progression;
};

class Store {
public:
    virtual ~Store() = default;
    /// Stores the batch. False with `error` set when it could not be kept at all. `ignored`
    /// receives the number of events the store already held (dropped by its key).
    virtual bool write(const Batch& batch, std::size_t& ignored, std::string& error) = 0;
    virtual Facts facts() = 0;
    /// Events waiting in the local spool for a store that cannot be reached.
    virtual std::int64_t spooled() { return 0; }
    /// Called by the writer when it has nothing else to do: a chance to drain a spool.
    virtual void idle() {}
    virtual std::string describe() const = 0;
};

} // namespace collector
