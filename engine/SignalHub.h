#pragma once
// Typed signals looked up by type on one hub:
//
//   struct BulletHit : engine::Signal<Vec3, int> {};
//   hub.get<BulletHit>().add([](Vec3 at, int power) {...}, /*order*/ 0);
//   hub.get<BulletHit>().dispatch(p, 3);
//
// Listeners run in ascending order, equal orders in the order they were added. Listeners may
// add, remove and clear listeners of the signal they are called by, and raise it again:
// - a listener added during a dispatch is not called by that dispatch (nor by one it runs
//   inside); it is first called by the next dispatch that begins after it was added;
// - a removed listener is not called after its removal, also not later in a dispatch that is
//   running; its callable is kept until no dispatch of the signal runs, so a listener that
//   removes itself (or clears the signal) finishes its call safely;
// - a dispatch inside a dispatch calls every listener that is live at that moment once;
// - a listener that throws ends the dispatch, the exception goes to the caller and the
//   signal stays usable.
// dispatch allocates nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace engine {

struct ListenerId {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class SignalBase {
public:
    virtual ~SignalBase() = default;
    virtual void clear() = 0;
    virtual std::size_t listenerCount() const = 0;
};

template <class... Args> class Signal : public SignalBase {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId add(Listener fn, int order = 0) {
        ListenerId id{++nextId_};
        // List nodes never move, so a dispatch that is running keeps its place; it skips the
        // new entry by its id.
        auto pos = entries_.begin();
        while (pos != entries_.end() && pos->order <= order) ++pos;
        if (spare_.empty()) {
            entries_.insert(pos, Entry{id.id, order, std::move(fn)});
        } else {
            // A node a removed listener left: subscribing again allocates no node.
            entries_.splice(pos, spare_, spare_.begin());
            Entry& e = *std::prev(pos);
            e.id = id.id;
            e.order = order;
            e.fn = std::move(fn);
            e.removed = false;
        }
        return id;
    }

    void remove(ListenerId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->id != id.id || it->removed) continue;
            it->removed = true;
            ++removed_;
            break;
        }
        if (depth_ == 0) compact();
    }

    void dispatch(Args... args) {
        DepthGuard guard(*this);
        const std::uint64_t newest = nextId_; // entries added from here on wait for the next dispatch
        for (Entry& e : entries_)
            if (!e.removed && e.id <= newest && e.fn) e.fn(args...);
    }

    void clear() override {
        for (Entry& e : entries_)
            if (!e.removed) e.removed = true, ++removed_;
        if (depth_ == 0) compact();
    }
    std::size_t listenerCount() const override { return entries_.size() - removed_; }

private:
    struct Entry {
        std::uint64_t id;
        int order;
        Listener fn;
        bool removed = false;
    };

    // Counts the dispatches running, also when a listener throws; the last one out drops the
    // removed entries.
    struct DepthGuard {
        Signal& s;
        explicit DepthGuard(Signal& signal) : s(signal) { ++s.depth_; }
        ~DepthGuard() {
            if (--s.depth_ == 0) s.compact();
        }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    };

    // Only while no dispatch runs. The removed entries are first taken out of the list and
    // their callables destroyed afterwards, so a callable whose destruction reaches back into
    // this signal finds it consistent. Up to kSpareNodes emptied nodes are kept for new listeners.
    void compact() {
        if (removed_ == 0) return;
        std::list<Entry> dropped;
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto next = std::next(it);
            if (it->removed) dropped.splice(dropped.end(), entries_, it);
            it = next;
        }
        removed_ = 0;
        for (Entry& e : dropped) e.fn = nullptr;
        while (!dropped.empty() && spare_.size() < kSpareNodes) spare_.splice(spare_.end(), dropped, dropped.begin());
    }

    static constexpr std::size_t kSpareNodes = 64;

    std::list<Entry> entries_;
    std::list<Entry> spare_;  // emptied nodes (no callable), reused by add
    std::size_t removed_ = 0; // entries marked removed and not yet dropped
    std::uint64_t nextId_ = 0;
    int depth_ = 0; // dispatches of this signal running now
};

class SignalHub {
public:
    /// The one signal of type S, created on first use. S derives from Signal<...>.
    template <class S> S& get() {
        auto it = signals_.find(std::type_index(typeid(S)));
        if (it == signals_.end()) it = signals_.emplace(std::type_index(typeid(S)), std::make_unique<S>()).first;
        return static_cast<S&>(*it->second);
    }
    /// Removes every listener of every signal (the signals themselves stay valid).
    void clearAll() {
        for (auto& [t, s] : signals_) s->clear();
    }

private:
    std::unordered_map<std::type_index, std::unique_ptr<SignalBase>> signals_;
};

} // namespace engine
