#include "engine/physics/NativeBodyPool.h"

#include <cstddef>
#include <new>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace Engine {

namespace {

constexpr std::size_t kAlignment = 64;  ///< a cache line; more than Bullet's 16
constexpr std::size_t kSlot = (sizeof(btRigidBody) + kAlignment - 1) / kAlignment * kAlignment;
constexpr std::size_t kBodiesPerBlock = 256;

struct Block {
    void operator()(std::byte* memory) const { ::operator delete[](memory, std::align_val_t(kAlignment)); }
};

struct Pool {
    std::vector<std::unique_ptr<std::byte[], Block>> blocks;
    std::vector<void*> free;  ///< places to reuse, the last freed first
    std::size_t usedInLast = kBodiesPerBlock;

    void* Take() {
        if (!free.empty()) {
            void* place = free.back();
            free.pop_back();
            return place;
        }
        if (usedInLast == kBodiesPerBlock) {
            blocks.emplace_back(new (std::align_val_t(kAlignment)) std::byte[kSlot * kBodiesPerBlock]);
            usedInLast = 0;
        }
        return blocks.back().get() + kSlot * usedInLast++;
    }
};

// Never destroyed: a body may be freed by an object that outlives the statics (a world kept
// in a static), and the blocks are reused for the life of the process anyway.
Pool& Shared() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

btRigidBody* NativeBodyPool::Make() {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, nullptr);
    return ::new (Shared().Take()) btRigidBody(info);
}

void NativeBodyPool::Free(btRigidBody* body) {
    if (!body) return;
    body->~btRigidBody();
    Shared().free.push_back(body);
}

}  // namespace Engine
