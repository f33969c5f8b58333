#pragma once

#include <cstdint>

namespace Engine {

/// Counts every change, in any world, that can alter what a walk over a hierarchy finds: an
/// object created, re-parented or moved among its siblings, an object switched on or off in the
/// hierarchy, a component added, anything marked for destruction or removed. Code that gathers a
/// list from a subtree every step keeps the count it gathered at and gathers again only once the
/// count has moved on. Main thread only, like the scene itself.
class HierarchyChanges {
public:
    static std::uint64_t Count() { return count; }
    /// Called by the engine where the scene's structure changes.
    static void Note() { ++count; }

private:
    static inline std::uint64_t count = 0;
};

}  // namespace Engine
