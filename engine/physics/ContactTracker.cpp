/*
 * Collects the touching pairs of one contact pass and diffs them against the pass before. Between
 * begin() and finish(), pairs are appended in arrival order, with their points packed in one
 * shared array that each pair addresses by first index and count. finish() sorts the pairs by key
 * and fills the index lists of what ended and began. Those lists index the previous and current
 * arrays as they stand then, so they must be read before commit() swaps the two.
 */
#include "engine/physics/ContactTracker.h"

#include "engine/physics/ColliderEntry.h"

#include <algorithm>

namespace engine {

void ContactTracker::begin() {
    current_.clear();
    contacts_.clear();
    ended_.clear();
    began_.clear();
}

ContactTracker::Pair* ContactTracker::findCurrentTail(std::uint64_t key) {
    // Points of one pair arrive together (one manifold, one contact test), so only the last
    // pair needs checking; stray duplicates are merged by finish().
    if (!current_.empty() && current_.back().key == key) return &current_.back();
    return nullptr;
}

void ContactTracker::addTrigger(const ColliderEntry& a, const ColliderEntry& b) {
    std::uint64_t key = keyOf(a.id, b.id);
    if (findCurrentTail(key)) return;
    Pair p;
    p.key = key;
    p.slotA = a.id < b.id ? a.slot : b.slot;
    p.slotB = a.id < b.id ? b.slot : a.slot;
    p.trigger = true;
    p.firstContact = static_cast<std::uint32_t>(contacts_.size());
    current_.push_back(p);
}

void ContactTracker::addContact(const ColliderEntry& a, const ColliderEntry& b, const Vec3& pointOnB, const Vec3& normal,
                                float separation) {
    std::uint64_t key = keyOf(a.id, b.id);
    // Stored from the higher-id side toward the lower-id side, the point on the higher-id side.
    bool aLow = a.id < b.id;
    ContactPoint cp;
    cp.normal = aLow ? normal : -normal;
    // Moves the point along the normal onto a's surface when a has the higher id: pointOnB at x =
    // 2, normal (1, 0, 0) and separation -0.01 give x = 1.99, with the stored normal flipped to
    // (-1, 0, 0).
    cp.point = aLow ? pointOnB : pointOnB + normal * separation;
    cp.separation = separation;
    Pair* p = findCurrentTail(key);
    if (!p) {
        Pair np;
        np.key = key;
        np.slotA = aLow ? a.slot : b.slot;
        np.slotB = aLow ? b.slot : a.slot;
        np.firstContact = static_cast<std::uint32_t>(contacts_.size());
        current_.push_back(np);
        p = &current_.back();
    }
    // Contacts of a pair stay contiguous: only the tail pair takes new ones.
    if (p->contactCount < 4 && p->firstContact + p->contactCount == contacts_.size()) {
        contacts_.push_back(cp);
        ++p->contactCount;
    }
}

void ContactTracker::carryOver(std::uint64_t key) {
    // The binary search relies on previous_ being sorted by key, which holds because finish()
    // sorted it before commit() swapped it in.
    auto it = std::lower_bound(previous_.begin(), previous_.end(), key, [](const Pair& p, std::uint64_t k) { return p.key < k; });
    if (it == previous_.end() || it->key != key) return;
    if (findCurrentTail(key)) return;
    Pair p = *it;
    // The copied pair still holds an index into the old contact array, so it is rebased to where
    // its points land now.
    p.firstContact = static_cast<std::uint32_t>(contacts_.size());
    for (std::uint8_t i = 0; i < it->contactCount; ++i) contacts_.push_back(previousContacts_[it->firstContact + i]);
    current_.push_back(p);
}

bool ContactTracker::hadPair(std::uint64_t key) const {
    auto it = std::lower_bound(previous_.begin(), previous_.end(), key, [](const Pair& p, std::uint64_t k) { return p.key < k; });
    return it != previous_.end() && it->key == key;
}

void ContactTracker::finish() {
    std::sort(current_.begin(), current_.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    // Merge duplicates (a pair met twice, say by a carried-over test and a manifold).
    std::size_t out = 0;
    for (std::size_t i = 0; i < current_.size(); ++i) {
        if (out > 0 && current_[out - 1].key == current_[i].key) {
            // The first of the equal keys keeps its own contact range; the points of a dropped
            // duplicate stay in contacts_ with no pair referring to them.
            current_[out - 1].trigger = current_[out - 1].trigger || current_[i].trigger;
            continue;
        }
        current_[out++] = current_[i];
    }
    current_.resize(out);

    // Walks both sorted lists together: previous keys 3, 5 and current keys 5, 8 give ended index
    // 0 and began index 1, while 5 is in neither list.
    std::size_t i = 0, j = 0;
    while (i < previous_.size() || j < current_.size()) {
        if (j == current_.size() || (i < previous_.size() && previous_[i].key < current_[j].key)) {
            ended_.push_back(static_cast<std::uint32_t>(i++));
        } else if (i == previous_.size() || current_[j].key < previous_[i].key) {
            began_.push_back(static_cast<std::uint32_t>(j++));
        } else {
            ++i, ++j;
        }
    }
}

void ContactTracker::commit() {
    // Swapping hands the old buffers back for reuse, so their capacity survives the clearing
    // below.
    previous_.swap(current_);
    previousContacts_.swap(contacts_);
    current_.clear();
    contacts_.clear();
}

void ContactTracker::clear() {
    current_.clear();
    // With no previous pairs left, the next finish() lists every pair it finds as begun and none
    // as ended.
    previous_.clear();
    contacts_.clear();
    previousContacts_.clear();
    ended_.clear();
    began_.clear();
}

} // namespace engine
