#pragma once
// Typed signals looked up by type on one hub:
//
//   struct BulletHit : engine::Signal<Vec3, int> {};
//   hub.get<BulletHit>().add([](Vec3 at, int power) {...}, /*order*/ 0);
//   hub.get<BulletHit>().dispatch(p, 3);
//
// Listeners run in ascending order, equal orders in the order they were added. A listener
// added during a dispatch is first called by the next dispatch; one removed during a dispatch
// is not called after its removal. dispatch allocates nothing.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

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

template <class... Args>
class Signal : public SignalBase {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId add(Listener fn, int order = 0) {
        ListenerId id{++nextId_};
        Entry e{id.id, order, std::move(fn)};
        if (dispatching_ > 0)
            pending_.push_back(std::move(e));  // takes part from the next dispatch on
        else
            insertSorted(std::move(e));
        return id;
    }

    void remove(ListenerId id) {
        for (auto& e : entries_)
            if (e.id == id.id) e.fn = nullptr, e.removed = true;
        std::erase_if(pending_, [&](const Entry& e) { return e.id == id.id; });
        if (dispatching_ == 0) compact();
    }

    void dispatch(Args... args) {
        ++dispatching_;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].removed && entries_[i].fn) entries_[i].fn(args...);
        }
        if (--dispatching_ == 0) {
            compact();
            for (auto& e : pending_) insertSorted(std::move(e));
            pending_.clear();
        }
    }

    void clear() override {
        for (auto& e : entries_) e.fn = nullptr, e.removed = true;
        pending_.clear();
        if (dispatching_ == 0) compact();
    }
    std::size_t listenerCount() const override {
        return pending_.size() +
               static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
    }

private:
    struct Entry {
        std::uint64_t id;
        int order;
        Listener fn;
        bool removed = false;
    };
    void insertSorted(Entry e) {
        auto pos = std::upper_bound(entries_.begin(), entries_.end(), e.order,
                                    [](int o, const Entry& x) { return o < x.order; });
        entries_.insert(pos, std::move(e));
    }
    void compact() {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }), entries_.end());
    }
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 0;
    std::vector<Entry> pending_;
    int dispatching_ = 0;
};

class SignalHub {
public:
    /// The one signal of type S, created on first use. S derives from Signal<...>.
    template <class S>
    S& get() {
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
