#pragma once
// Bullet's small heap blocks recycled (internal). Bullet allocates and frees as objects enter
// and leave its world and as pairs come and go: broadphase proxies and tree nodes, the pair
// algorithms' child arrays, compound pair caches. While a physics space exists, the blocks it
// frees (up to 1 KiB each, 2 MiB in all) are kept in lists by size and handed out again, so a
// steady scene stops reaching the C heap. Every block is a plain malloc block, so blocks made
// before or after (Bullet's own allocator) stay valid either way.

namespace engine::physics {

/// Counted: the first call installs the recycling allocator into Bullet, the last release
/// restores Bullet's own and returns the kept blocks.
void retainBulletMemory();
/// Fills the lists, within the bound, so that Bullet can again hold as many blocks of each size
/// as it ever held at once (and a quarter more) without reaching the C heap: for a quiet moment
/// such as a level's start, before the busy one.
void reserveBulletMemory();
void releaseBulletMemory();

} // namespace engine::physics
