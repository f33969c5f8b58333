#include "engine/physics/NativePool.h"

#include <cstddef>
#include <new>
#include <vector>

#include <btBulletDynamicsCommon.h>

// Under AddressSanitizer a place not holding an object is poisoned, so a use of a freed body is
// still reported although its memory stays in the pool.
#if defined(__SANITIZE_ADDRESS__)
#define BRAKEFIN_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAKEFIN_POOL_ASAN 1
#endif
#endif
#ifdef BRAKEFIN_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Engine {

namespace {

void Poison([[maybe_unused]] void* place, [[maybe_unused]] std::size_t size) {
#ifdef BRAKEFIN_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(place, size);
#endif
}
void Unpoison([[maybe_unused]] void* place, [[maybe_unused]] std::size_t size) {
#ifdef BRAKEFIN_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(place, size);
#endif
}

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
        void* place = nullptr;
        if (!free.empty()) {
            place = free.back();
            free.pop_back();
        } else {
            if (usedInLast == kPerBlock) {
                blocks.emplace_back(new (std::align_val_t(kAlignment)) std::byte[kSlot * kPerBlock]);
                Poison(blocks.back().get(), kSlot * kPerBlock);
                usedInLast = 0;
            }
            place = blocks.back().get() + kSlot * usedInLast++;
        }
        Unpoison(place, kSlot);
        return place;
    }

    void Give(void* place) {
        Poison(place, kSlot);
        free.push_back(place);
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
    Shared<T>().Give(object);
}

template class NativePool<btRigidBody>;
template class NativePool<btCollisionObject>;

}  // namespace Engine
