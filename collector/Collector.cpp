/*
 * Takes events from many threads into a bounded queue, from which a single writer thread stores
 * them in batches, and sums up what is stored. push() adds under the mutex; run() moves a batch
 * out, drops repeated events and calls the store with the mutex released. taken_ and written_
 * count items in and out, which is what flush() waits on. The repeat filter needs no lock because
 * only the writer uses it. summarize() works only on the figures it is given.
 */
#include "collector/Collector.h"

#include <algorithm>
#include <iostream>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

namespace collector {

// An event repeats an earlier one of the same app, device and level if it starts within 1 of it
// and ends no earlier, but less than kWindow later. After an event with t 100 and len 10 (start
// 90), one with t 102 and len 12 also starts at 90 and is a repeat; with len 10 it starts at 92
// and is new. A repeat is not recorded, so the window keeps running from the first one.
bool RepeatFilter::repeat(const Event& e) {
    if (++sinceSweep_ >= 100'000) {
        // Forget devices quiet for longer than the window, so memory follows the active ones
        // (by the collector's clock: a game's clock set far ahead must not keep its entries).
        sinceSweep_ = 0;
        for (auto it = seen_.begin(); it != seen_.end();)
            it = (it->second.empty() || it->second.back().seenAt < e.received - 2 * kWindow) ? seen_.erase(it) : std::next(it);
    }
    auto& list = seen_[e.app + '/' + e.device + '/' + std::to_string(e.level)];
    // This uses the game's own times, unlike the sweep above: what ended more than a window before
    // this event can no longer match it.
    std::erase_if(list, [&](const Seen& s) { return s.t < e.t - kWindow; });
    const std::int64_t start = e.t - e.len;
    const bool zero = e.len == 0;
    for (const Seen& s : list)
        if (s.zero == zero && e.t >= s.t && e.t - s.t < kWindow && start >= s.start - 1 && start <= s.start + 1) return true;
    // The entry added first makes room, so one key cannot grow past kPerKey.
    if (list.size() >= kPerKey) list.erase(list.begin());
    list.push_back({start, e.t, e.received, zero});
    return false;
}

Collector::Collector(std::unique_ptr<Store> store, Options options) : store_(std::move(store)), options_(options) {
    // Started in the body, when all members exist, since run() uses them at once.
    writer_ = std::thread([this] { run(); });
}

Collector::~Collector() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep. It empties the queue before it ends, so join() returns only after the
        // items already taken have been handled.
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

// Never waits for room: a full queue refuses the item and counts it as overloaded. taken_ grows
// under the same lock as the queue, so flush() never sees one without the other.
bool Collector::push(Item item) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= options_.queueCapacity) {
            overloaded_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(item));
        ++taken_;
    }
    accepted_.fetch_add(1, std::memory_order_relaxed);
    // A writer busy with a batch takes what queued meanwhile without being woken; one wake-up
    // a request would cost more than the request's own work.
    if (wasEmpty) wake_.notify_one();
    return true;
}

bool Collector::take(Event e) { return push(std::move(e)); }
bool Collector::take(Progression p) { return push(std::move(p)); }

// Waits for what was taken before the call, not for later arrivals: with 120 taken and 100 written
// it returns once written_ reaches 120. Repeats and lost batches count as written too, so a
// failing store does not block it for ever.
void Collector::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = taken_;
    done_.wait(lock, [&] { return written_ >= target; });
}

void Collector::run() {
    // The request threads outnumber the writer many times over; under the scheduler's fair
    // shares it would get one share among them all and fall behind. A higher priority where
    // the system allows it (root, or CAP_SYS_NICE); without it the queue's bound still holds.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -5);
    std::vector<Item> items;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping, so items left over from the last batch are
            // taken at once, though push() wakes the writer only for an empty queue.
            if (!wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return !queue_.empty() || stop_; })) {
                // The store may wait on the network in idle(); the request threads must be able to
                // push meanwhile.
                lock.unlock();
                store_->idle();
                continue;
            }
            if (queue_.empty() && stop_) break;
            // With 2,500 items queued and a batchMax of 1,000, three rounds take 1,000, 1,000 and
            // 500.
            const std::size_t n = std::min(queue_.size(), options_.batchMax);
            items.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(n)));
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        }
        Batch batch;
        for (Item& item : items) {
            if (auto* e = std::get_if<Event>(&item)) {
                if (repeats_.repeat(*e))
                    duplicates_.fetch_add(1, std::memory_order_relaxed);
                else
                    batch.events.push_back(std::move(*e));
            } else {
                batch.progressions.push_back(std::move(std::get<Progression>(item)));
            }
        }
        std::size_t ignored = 0;
        std::string error;
        // A batch that held nothing but repeats is empty by now and never reaches the store.
        if (!batch.empty() && !store_->write(batch, ignored, error)) {
            lost_.fetch_add(static_cast<std::int64_t>(batch.events.size() + batch.progressions.size()), std::memory_order_relaxed);
            std::cerr << "collector: a batch of " << batch.events.size() + batch.progressions.size() << " events was not stored: " << error
                      << std::endl;
        }
        duplicates_.fetch_add(static_cast<std::int64_t>(ignored), std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            // Counts all items taken from the queue, not just those stored, to stay in step with
            // taken_.
            written_ += items.size();
        }
        done_.notify_all();
    }
}

// The values are read one after another while the threads go on, so they need not add up exactly.
Counters Collector::counters() {
    Counters c;
    c.accepted = accepted_.load();
    c.refused = refused_.load();
    c.duplicates = duplicates_.load();
    c.overloaded = overloaded_.load();
    c.lost = lost_.load();
    {
        std::lock_guard lock(mutex_);
        c.queueDepth = static_cast<std::int64_t>(queue_.size());
    }
    c.spooled = store_->spooled();
    return c;
}

// The store is read on the caller's thread while the writer may be writing, so a Store has to
// allow facts() beside write() and idle().
nlohmann::json Collector::summary(std::int64_t) { return summarize(store_->facts(), counters()); }

nlohmann::json summarize(const Facts& f, const Counters& c) {
    using nlohmann::json;
    std::map<std::int64_t, std::int64_t> sessionsPerDay, activePerDay, newPerDay;
    std::map<std::string, std::int64_t> firstDay, perDevice;
    std::set<std::pair<std::string, std::int64_t>> active;
    std::int64_t sessions = 0;
    for (const auto& r : f.deviceDays) {
        sessions += r.sessions;
        sessionsPerDay[r.day] += r.sessions;
        // Adds one for each row, so it relies on a device having a single row for a day.
        ++activePerDay[r.day];
        perDevice[r.device] += r.sessions;
        // Keeps the earliest day whatever order the rows come in.
        auto [it, fresh] = firstDay.try_emplace(r.device, r.day);
        if (!fresh) it->second = std::min(it->second, r.day);
        active.insert({r.device, r.day});
    }
    for (const auto& [device, day] : firstDay) ++newPerDay[day];

    json days = json::array();
    for (const auto& [day, n] : sessionsPerDay)
        days.push_back({{"day", day}, {"sessions", n}, {"active_devices", activePerDay[day]}, {"new_devices", newPerDay[day]}});

    // Returning devices by the day they were first seen.
    std::map<std::int64_t, std::array<std::int64_t, 3>> cohorts; // day -> {devices, back on day 1, back on day 7}
    // Only the exact days count: a device first seen on day 10 is back on day 1 if active on 11
    // and on day 7 if active on 17; activity on day 12 adds to neither.
    for (const auto& [device, day] : firstDay) {
        auto& c3 = cohorts[day];
        ++c3[0];
        if (active.count({device, day + 1})) ++c3[1];
        if (active.count({device, day + 7})) ++c3[2];
    }
    json retention = json::array();
    for (const auto& [day, c3] : cohorts) retention.push_back({{"day", day}, {"devices", c3[0]}, {"d1", c3[1]}, {"d7", c3[2]}});

    std::map<std::int64_t, std::int64_t> spread; // sessions per device -> devices
    // Devices with 1, 1 and 3 sessions give two devices at 1 and one at 3.
    for (const auto& [device, n] : perDevice) ++spread[n];
    json perDeviceJson = json::array();
    for (const auto& [n, devices] : spread) perDeviceJson.push_back({{"sessions", n}, {"devices", devices}});

    json lengths = json::array();
    for (const auto& [len, n] : f.lengths) lengths.push_back({{"length", len}, {"sessions", n}});
    json apps = json::array();
    for (const auto& [app, n] : f.apps) apps.push_back({{"app", app}, {"sessions", n}});

    // The level funnel: devices that started each level; fails per start.
    std::map<std::int64_t, std::array<std::int64_t, 4>> levels; // level -> {devices started, starts, completes, fails}
    for (const auto& [key, v] : f.progression) {
        auto& l = levels[key.first];
        // Each status fills its own slots, so a status that is absent leaves zeros. The device
        // count is taken from the starts only.
        if (key.second == "start") l[0] = v.second, l[1] = v.first;
        if (key.second == "complete") l[2] = v.first;
        if (key.second == "fail") l[3] = v.first;
    }
    json funnel = json::array();
    // 20 starts and 5 fails give a rate of 0.25; a level without starts gets 0 instead of a
    // division by zero.
    for (const auto& [level, l] : levels)
        funnel.push_back({{"level", level},
                          {"devices", l[0]},
                          {"starts", l[1]},
                          {"completes", l[2]},
                          {"fails", l[3]},
                          {"fail_rate", l[1] > 0 ? static_cast<double>(l[3]) / static_cast<double>(l[1]) : 0.0}});

    return {{"sessions", sessions},
            {"devices", static_cast<std::int64_t>(firstDay.size())},
            {"accepted", c.accepted},
            {"refused", c.refused},
            {"duplicates", c.duplicates},
            {"overloaded", c.overloaded},
            {"lost", c.lost},
            {"queue_depth", c.queueDepth},
            {"spooled", c.spooled},
            {"skewed", f.skewed},
            {"last_event", f.lastEvent},
            {"days", days},
            {"retention", retention},
            {"sessions_per_device", perDeviceJson},
            {"lengths", lengths},
            {"apps", apps},
            {"levels", funnel}};
}

} // namespace collector
