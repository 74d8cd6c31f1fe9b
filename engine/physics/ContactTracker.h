#pragma once
// The touching pairs of one contact pass, compared with the previous pass's (internal).
//
// A pair is keyed by the two colliders' ids (lower first), so sorting gives the same order on
// every run. Sorted vectors, no node containers: once warm, a pass allocates nothing.

#include "engine/physics/ContactPoint.h"

#include <cstdint>
#include <vector>

namespace engine {

struct ColliderEntry;

class ContactTracker {
public:
    struct Pair {
        std::uint64_t key = 0;   ///< (lower id << 32) | higher id
        std::uint32_t slotA = 0; ///< slot of the lower-id collider
        std::uint32_t slotB = 0;
        std::uint32_t firstContact = 0;
        std::uint8_t contactCount = 0;
        bool trigger = false;
    };

    static std::uint64_t keyOf(std::uint32_t idA, std::uint32_t idB) {
        return idA < idB ? (std::uint64_t(idA) << 32) | idB : (std::uint64_t(idB) << 32) | idA;
    }

    /// Starts a pass: the current pairs are emptied (the previous ones are kept).
    void begin();
    /// A trigger overlap of a and b.
    void addTrigger(const ColliderEntry& a, const ColliderEntry& b);
    /// A contact point between a and b: `normal` from b toward a, `pointOnB` on b's surface.
    /// Bullet keeps a pair's points while they are within its contact margin (2 cm), so a pair
    /// begins as the bodies meet (before the solver stops them) and does not flicker at rest.
    void addContact(const ColliderEntry& a, const ColliderEntry& b, const Vec3& pointOnB, const Vec3& normal, float separation);
    /// Keeps a previous pair unchanged (both sides at rest).
    void carryOver(std::uint64_t key);
    /// Sorts, merges duplicates and finds the changes.
    void finish();

    bool hadPair(std::uint64_t key) const;
    const std::vector<Pair>& current() const { return current_; }
    const std::vector<Pair>& previous() const { return previous_; }
    const std::vector<ContactPoint>& contacts() const { return contacts_; }
    /// Indices into previous(): pairs that ended; into current(): pairs that began.
    const std::vector<std::uint32_t>& ended() const { return ended_; }
    const std::vector<std::uint32_t>& began() const { return began_; }

    /// Makes the current pairs the previous ones (after their changes were reported).
    void commit();
    /// Forgets everything (nothing is reported).
    void clear();

private:
    Pair* findCurrentTail(std::uint64_t key);
    std::vector<Pair> current_, previous_;
    std::vector<ContactPoint> contacts_, previousContacts_;
    std::vector<std::uint32_t> ended_, began_;
};

} // namespace engine
