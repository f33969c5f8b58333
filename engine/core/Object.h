#pragma once

#include <memory>
#include <string>

namespace Engine {

/// Base of everything that lives in a world: game objects and components. Gives a stable
/// instance id and the life token that `Ref<T>` watches, so a reference can tell when its target
/// is gone without owning it.
class Object {
public:
    /// Shared between an object and every `Ref` to it; `object` is cleared when the object dies.
    struct LifeToken {
        Object* object = nullptr;
    };

    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Unique per run, never reused.
    int GetInstanceID() const { return instanceId; }
    const std::shared_ptr<LifeToken>& Life() const { return life; }

    /// True once `Destroy` has been asked for it (or its object); it stays usable until the flush.
    bool IsMarkedForDestroy() const { return markedForDestroy; }

private:
    friend class World;
    int instanceId;
    bool markedForDestroy = false;
    bool destroying = false;  ///< its removal has begun; a second one is ignored
    std::shared_ptr<LifeToken> life;
};

}  // namespace Engine
