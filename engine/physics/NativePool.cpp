#include "engine/physics/NativePool.h"

#include <cstddef>
#include <new>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace Engine {

namespace {

constexpr std::size_t kAlignment = 64;  ///< a cache line; more than Bullet's 16
constexpr std::size_t kPerBlock = 256;

struct BlockDeleter {
    void operator()(std::byte* memory) const { ::operator delete[](memory, std::align_val_t(kAlignment)); }
};

template <std::size_t Size>
struct Blocks {
    static constexpr std::size_t kSlot = (Size + kAlignment - 1) / kAlignment * kAlignment;
    std::vector<std::unique_ptr<std::byte[], BlockDeleter>> blocks;
    std::vector<void*> free;  ///< places to reuse, the last freed first
    std::size_t usedInLast = kPerBlock;

    void* Take() {
        if (!free.empty()) {
            void* place = free.back();
            free.pop_back();
            return place;
        }
        if (usedInLast == kPerBlock) {
            blocks.emplace_back(new (std::align_val_t(kAlignment)) std::byte[kSlot * kPerBlock]);
            usedInLast = 0;
        }
        return blocks.back().get() + kSlot * usedInLast++;
    }
};

// Never destroyed: an object may be freed by something that outlives the statics (a world kept
// in a static), and the blocks are reused for the life of the process anyway.
template <class T>
Blocks<sizeof(T)>& Shared() {
    static auto* blocks = new Blocks<sizeof(T)>;
    return *blocks;
}

template <class T>
T* Construct(void* place);
template <>
btRigidBody* Construct<btRigidBody>(void* place) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, nullptr);
    return ::new (place) btRigidBody(info);
}
template <>
btCollisionObject* Construct<btCollisionObject>(void* place) {
    return ::new (place) btCollisionObject();
}

}  // namespace

template <class T>
T* NativePool<T>::Make() {
    return Construct<T>(Shared<T>().Take());
}

template <class T>
void NativePool<T>::Free(T* object) {
    if (!object) return;
    object->~T();
    Shared<T>().free.push_back(object);
}

template class NativePool<btRigidBody>;
template class NativePool<btCollisionObject>;

}  // namespace Engine
