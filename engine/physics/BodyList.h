#pragma once

#include <cstddef>
#include <vector>

namespace Engine {

class RigidBody;

/// The registered bodies, parents before children: in order of depth in the hierarchy, and in
/// order of registration among bodies of the same depth (a stable sort by depth). New bodies
/// wait at the end until the next `Sort`, which only places them unless something was
/// re-parented: a world that adds debris every step does not walk every body to do so.
class BodyList {
public:
    std::vector<RigidBody*>::const_iterator begin() const { return items.begin(); }
    std::vector<RigidBody*>::const_iterator end() const { return items.end(); }
    std::size_t size() const { return items.size(); }
    RigidBody* operator[](std::size_t index) const { return items[index]; }

    void Add(RigidBody* body);
    void Remove(RigidBody* body);
    /// Puts the bodies in order again; with `reparented`, every depth is recomputed first.
    void Sort(bool reparented);

private:
    static bool Shallower(const RigidBody* a, const RigidBody* b);

    std::vector<RigidBody*> items;
    std::size_t sorted = 0;  ///< leading bodies in order, their depths known
};

}  // namespace Engine
