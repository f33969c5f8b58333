#pragma once

#include <memory>

class btRigidBody;

namespace Engine {

/// Where Bullet's rigid bodies live: in large blocks, a freed place taken by the next body made.
/// Bodies made together (the debris of one break) sit side by side, and a step that walks every
/// awake body reads them from a few pages instead of from wherever the heap put each one between
/// the game objects and components made with it.
class NativeBodyPool {
public:
    /// A body built from a construction info of mass 1 and no shape, as `btRigidBody` makes it.
    static btRigidBody* Make();
    static void Free(btRigidBody* body);
};

struct NativeBodyDeleter {
    void operator()(btRigidBody* body) const { NativeBodyPool::Free(body); }
};

/// A rigid body from the pool.
using NativeBody = std::unique_ptr<btRigidBody, NativeBodyDeleter>;

}  // namespace Engine
