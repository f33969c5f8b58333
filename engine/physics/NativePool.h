#pragma once

#include <memory>

class btCollisionObject;
class btRigidBody;

namespace Engine {

/// Where Bullet's objects of one type live: in large blocks, a freed place taken by the next
/// object made. Objects made together (the debris of one break, the voxels of one wall) sit side
/// by side, and a step that walks them reads them from a few pages instead of from wherever the
/// heap put each one between the game objects and components made with it. Made for
/// `btRigidBody` (with mass 1 and no shape, as its construction info gives) and
/// `btCollisionObject`.
template <class T>
class NativePool {
public:
    static T* Make();
    static void Free(T* object);
};

template <class T>
struct NativeDeleter {
    void operator()(T* object) const { NativePool<T>::Free(object); }
};

using NativeBody = std::unique_ptr<btRigidBody, NativeDeleter<btRigidBody>>;
using NativeObject = std::unique_ptr<btCollisionObject, NativeDeleter<btCollisionObject>>;

}  // namespace Engine
