#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/InlineVector.h"

namespace Engine {

/// Position, rotation and scale of a game object relative to its parent, and the hierarchy
/// itself (parent and ordered children). World-space values are cached and recomputed lazily
/// after any change above them.
///
/// Axes: +X right, +Y up, +Z forward; rotations are unit quaternions, Euler angles in degrees.
///
/// Aligned to a cache line, so that what marking a change touches is one line of each object.
class alignas(64) Transform final : public Component {
public:
    /// Children in order; most objects have four or fewer, kept inside the transform.
    using ChildList = InlineVector<Transform*, 4>;

    Transform() = default;

    glm::vec3 localPosition() const { return localPos; }
    glm::quat localRotation() const { return localRot; }
    glm::vec3 localScale() const { return localScl; }
    void SetLocalPosition(const glm::vec3& value);
    void SetLocalRotation(const glm::quat& value);
    void SetLocalScale(const glm::vec3& value);
    void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    /// The world scale along this transform's own axes: the product of the scales down the
    /// hierarchy when each level's axes line up with its parent's scale axes, an approximation
    /// (as in other engines) where a rotated child sits under an unevenly scaled parent.
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& value);
    void SetRotation(const glm::quat& value);
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    /// Turns the object so `forward` points along `direction` (zero leaves it unchanged).
    void SetForward(const glm::vec3& direction);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    /// Exact through every level, skew from uneven scales included (`position` is the same).
    glm::vec3 TransformPoint(const glm::vec3& point) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
    /// Rotation only: unaffected by scale.
    glm::vec3 TransformDirection(const glm::vec3& direction) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& direction) const;
    /// Rotation and scale, no translation.
    glm::vec3 TransformVector(const glm::vec3& vector) const;
    glm::vec3 InverseTransformVector(const glm::vec3& vector) const;

    void Translate(const glm::vec3& offset, bool worldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0.0f, 1.0f, 0.0f});

    Transform* parent() const { return parentTransform; }
    Transform* root() const;
    /// `worldPositionStays` keeps the world pose (local values change); otherwise the local
    /// values are kept and the object moves with its new parent.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int index) const { return children.at(static_cast<std::size_t>(index)); }
    /// Invalidated by any change of the children: copy it to reparent them while walking it.
    std::span<Transform* const> Children() const { return children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;
    /// Child by name; a path "a/b" descends level by level.
    Transform* Find(std::string_view path) const;
    void DetachChildren();

    /// Set by every change of this transform or one above it; cleared by whoever consumes it.
    bool hasChanged = true;
    /// Bumped on every change of this transform or one above it (never cleared).
    unsigned changeStamp() const { return stamp; }
    /// Asks the memory for what a pose write reads and marks, ahead of it: a walk over
    /// scattered transforms (a crowd's write-back) waits on each otherwise.
    void Prefetch() const {
        __builtin_prefetch(&markedInPass);
        __builtin_prefetch(&parentTransform);
    }

    /// Code that keeps a copy of this transform's pose elsewhere (a static collider's object in
    /// the physics world) watches it: every change of a watched transform also counts in
    /// `World::WatchedTransformChangeCount`, so one look tells whether any such copy went stale.
    void AddWatcher() { ++watchers; }
    void RemoveWatcher() { --watchers; }

    void Describe(Fields& fields) override;

private:
    friend class World;
    void MarkDirty();
    void MarkSubtreeDirty(World& in);
    void UpdateWorld() const;
    void RemoveFromParentList();

    // What marking a change touches fills the line after the component's own (with `hasChanged`
    // and the children's pointers): a moved parent marks every object below it, each a fetch from
    // memory in a crowd, and that fetch is the only one.
    mutable bool worldDirty = true;
    ChildList children;
    unsigned stamp = 0;
    int watchers = 0;
    std::uint64_t markedInPass = 0;  ///< the world's marking pass that last marked this, 0 for none
    World* homeWorld = nullptr;      ///< set on creation; an object never changes worlds

    glm::vec3 localPos{0.0f};
    glm::quat localRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScl{1.0f};
    Transform* parentTransform = nullptr;

    mutable glm::mat4 worldMatrix{1.0f};  ///< parent's world matrix times the local TRS
    mutable glm::vec3 worldPos{0.0f};
    mutable glm::quat worldRot{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScl{1.0f};
};

}  // namespace Engine
