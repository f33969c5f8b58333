#pragma once

#include <vector>

#include "engine/core/Transform.h"

namespace Engine {

/// Sibling indices from the root down to `transform`: comparing two paths lexicographically
/// gives hierarchy order (depth-first pre-order).
inline std::vector<int> HierarchyPath(const Transform* transform) {
    std::vector<int> path;
    for (const Transform* t = transform; t; t = t->parent()) path.push_back(t->GetSiblingIndex());
    return {path.rbegin(), path.rend()};
}

}  // namespace Engine
