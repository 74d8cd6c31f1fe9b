#pragma once
// Takes checked events from the HTTP threads into a bounded queue; one writer thread drops
// repeated sessions and stores the rest in batches. A request never waits for storage.

#include "collector/Store.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>

namespace collector {

/// The game sends a session again when a pause and a focus loss both end it: same device,
/// AppId and level, the same start (time minus length, within a second of truncation), a
/// little later. The first is kept; sessions of zero length (the launch's) only match their own kind.
class RepeatFilter {
public:
    static constexpr std::int64_t kWindow = 60; // past a minute the length piece wraps and the start is lost
    static constexpr std::size_t kPerKey = 8;   // sessions kept per device and level: more in a minute is no player
    /// True when `e` repeats a session seen before; otherwise remembers it.
    bool repeat(const Event& e);

private:
    struct Seen {
        std::int64_t start, t;
        std::int64_t seenAt; // the collector's clock: forgetting follows it, not the game's clock
        bool zero;
    };
    std::unordered_map<std::string, std::vector<Seen>> seen_;
    std::size_t sinceSweep_ = 0;
};

struct Counters {
    std::int64_t accepted = 0, refused = 0, duplicates = 0, overloaded = 0, lost = 0, queueDepth = 0, spooled = 0;
};

class Collector {
public:
    struct Options {
        std::size_t queueCapacity = 100'000;
        std::size_t batchMax = 5'000;
    };
    Collector(std::unique_ptr<Store> store, Options options);
    ~Collector(); // stores what is queued, then stops the writer
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    /// False when the queue is full (the request is answered 503 and counted).
    bool take(Event e);
    bool take(Progression p);
    void refuse() { refused_.fetch_add(1, std::memory_order_relaxed); }
    /// Waits until everything taken so far has been through the writer.
    void flush();
    Counters counters();
    /// The figures of the dashboard and of /api/summary.
    nlohmann::json summary(std::int64_t now);
    Store& store() { return *store_; }

private:
    using Item = std::variant<Event, Progression>;
    bool push(Item item);
    void run();

    std::unique_ptr<Store> store_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Item> queue_;
    std::uint64_t taken_ = 0, written_ = 0;
    bool stop_ = false;
    std::atomic<std::int64_t> accepted_{0}, refused_{0}, duplicates_{0}, overloaded_{0}, lost_{0};
    RepeatFilter repeats_;
    std::thread writer_;
};

/// The summary's figures from a store's facts and the collector's counters.
nlohmann::json summarize(const Facts& facts, const Counters& counters);

} // namespace collector
