#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"

namespace Engine {

void Transform::MarkDirty() { MarkSubtreeDirty(*homeWorld); }

// The world is passed down once for the whole subtree (and kept on the transform, not fetched
// through its object): a written-back bone marks every object below it.
//
// Inside a marking pass a transform already marked in it, whose world pose has not been computed
// since, is left alone with its subtree: a world cache is only computed after its parent's, so a
// dirty transform has only dirty transforms below it, all marked (stamped and counted) in the pass.
void Transform::MarkSubtreeDirty(World& in) {
    if (in.markingPass != 0) {
        if (markedInPass == in.markingPass && worldDirty) return;
        markedInPass = in.markingPass;
    }
    hasChanged = true;
    ++stamp;
    ++in.transformChanges;
    if (watchers > 0) ++in.watchedTransformChanges;
    worldDirty = true;
    // Siblings are fetched together rather than each waiting on memory in turn (the line that
    // marking reads, not the object's first).
    for (Transform* child : children) __builtin_prefetch(&child->markedInPass);
    for (Transform* child : children) child->MarkSubtreeDirty(in);
}

namespace {

glm::mat4 Trs(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

// Undoing a zero scale keeps that axis at zero instead of dividing by it.
glm::vec3 DivideScale(const glm::vec3& v, const glm::vec3& scale) {
    return {scale.x != 0.0f ? v.x / scale.x : 0.0f, scale.y != 0.0f ? v.y / scale.y : 0.0f,
            scale.z != 0.0f ? v.z / scale.z : 0.0f};
}

}  // namespace

void Transform::UpdateWorld() const {
    if (!worldDirty) return;
    glm::mat4 local = Trs(localPos, localRot, localScl);
    if (parentTransform) {
        parentTransform->UpdateWorld();
        // Positions go through the full matrix chain, so a rotated child under an unevenly
        // scaled parent lands where the parent's skew puts it.
        worldMatrix = parentTransform->worldMatrix * local;
        worldRot = glm::normalize(parentTransform->worldRot * localRot);
        // The scale along this transform's own axes: the diagonal of the world rotation-and-scale
        // matrix seen from the world rotation (exact when there is no skew).
        glm::mat3 seen = glm::transpose(glm::mat3_cast(worldRot)) * glm::mat3(worldMatrix);
        worldScl = {seen[0][0], seen[1][1], seen[2][2]};
    } else {
        worldMatrix = local;
        worldRot = localRot;
        worldScl = localScl;
    }
    worldPos = glm::vec3(worldMatrix[3]);
    worldDirty = false;
}

void Transform::SetLocalPosition(const glm::vec3& value) {
    localPos = value;
    MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& value) {
    localRot = glm::normalize(value);
    MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& value) {
    localScl = value;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    localPos = position;
    localRot = glm::normalize(rotation);
    MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const { return Math::ToEuler(localRot); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(Math::Euler(degrees)); }

glm::vec3 Transform::position() const {
    UpdateWorld();
    return worldPos;
}

glm::quat Transform::rotation() const {
    UpdateWorld();
    return worldRot;
}

glm::vec3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScl;
}

void Transform::SetPosition(const glm::vec3& value) {
    localPos = parentTransform ? parentTransform->InverseTransformPoint(value) : value;
    MarkDirty();
}

void Transform::SetRotation(const glm::quat& value) {
    localRot = parentTransform ? glm::normalize(glm::inverse(parentTransform->rotation()) * value) : glm::normalize(value);
    MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    if (parentTransform) {
        localPos = parentTransform->InverseTransformPoint(position);
        localRot = glm::normalize(glm::inverse(parentTransform->rotation()) * rotation);
    } else {
        localPos = position;
        localRot = glm::normalize(rotation);
    }
    MarkDirty();
}

glm::vec3 Transform::eulerAngles() const { return Math::ToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(Math::Euler(degrees)); }

glm::vec3 Transform::forward() const { return rotation() * Math::kForward; }
glm::vec3 Transform::right() const { return rotation() * Math::kRight; }
glm::vec3 Transform::up() const { return rotation() * Math::kUp; }

void Transform::SetForward(const glm::vec3& direction) {
    if (Math::Normalize(direction) == glm::vec3(0.0f)) return;
    SetRotation(Math::LookRotation(direction, Math::kUp));
}

glm::mat4 Transform::localToWorldMatrix() const {
    UpdateWorld();
    return worldMatrix;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& point) const {
    UpdateWorld();
    return glm::vec3(worldMatrix * glm::vec4(point, 1.0f));
}

// The inverses undo one level at a time, root first: exact like the forward chain, and a zero
// scale on one level does not turn the whole result into infinities.
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const {
    glm::vec3 inParent = parentTransform ? parentTransform->InverseTransformPoint(point) : point;
    return DivideScale(glm::inverse(localRot) * (inParent - localPos), localScl);
}

glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const { return rotation() * direction; }

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& direction) const {
    return glm::inverse(rotation()) * direction;
}

glm::vec3 Transform::TransformVector(const glm::vec3& vector) const {
    UpdateWorld();
    return glm::mat3(worldMatrix) * vector;
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& vector) const {
    glm::vec3 inParent = parentTransform ? parentTransform->InverseTransformVector(vector) : vector;
    return DivideScale(glm::inverse(localRot) * inParent, localScl);
}

void Transform::Translate(const glm::vec3& offset, bool worldSpace) {
    SetPosition(position() + (worldSpace ? offset : TransformDirection(offset)));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
    glm::quat delta = Math::Euler(eulerDegrees);
    if (worldSpace) SetRotation(delta * rotation());
    else SetLocalRotation(localRot * delta);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 direction = target - position();
    if (Math::Normalize(direction) == glm::vec3(0.0f)) return;
    SetRotation(Math::LookRotation(direction, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parentTransform) t = t->parentTransform;
    return const_cast<Transform*>(t);
}

void Transform::RemoveFromParentList() {
    auto& list = parentTransform ? parentTransform->children : world()->roots;
    // In it once: found from the front (the oldest go first) and closed up with one move.
    if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) list.erase(it);
    world()->NoteHierarchyChange();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform) return;
    if (newParent && (newParent == this || newParent->IsChildOf(this))) {
        Log::Error("cannot parent '" + gameObject()->name + "' under its own descendant", gameObject());
        return;
    }
    if (newParent && newParent->world() != world()) {
        Log::Error("cannot parent '" + gameObject()->name + "' under an object of another world", gameObject());
        return;
    }
    glm::vec3 keepPosition = position();
    glm::quat keepRotation = rotation();
    glm::vec3 keepScale = lossyScale();

    RemoveFromParentList();
    parentTransform = newParent;
    ++world()->parentChanges;
    (newParent ? newParent->children : world()->roots).push_back(this);

    if (worldPositionStays) {
        if (newParent) {
            glm::vec3 parentScale = newParent->lossyScale();
            localPos = newParent->InverseTransformPoint(keepPosition);
            localRot = glm::normalize(glm::inverse(newParent->rotation()) * keepRotation);
            localScl = {parentScale.x != 0.0f ? keepScale.x / parentScale.x : keepScale.x,
                        parentScale.y != 0.0f ? keepScale.y / parentScale.y : keepScale.y,
                        parentScale.z != 0.0f ? keepScale.z / parentScale.z : keepScale.z};
        } else {
            localPos = keepPosition;
            localRot = keepRotation;
            localScl = keepScale;
        }
    }
    MarkDirty();
    gameObject()->RefreshActiveInHierarchy();
}

int Transform::GetSiblingIndex() const {
    const auto& list = parentTransform ? parentTransform->children : world()->roots;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parentTransform ? parentTransform->children : world()->roots;
    if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    world()->NoteHierarchyChange();
}

void Transform::SetAsLastSibling() {
    const auto& list = parentTransform ? parentTransform->children : world()->roots;
    SetSiblingIndex(static_cast<int>(list.size()));
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : current->children)
            if (child->gameObject()->name == part) {
                next = child;
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

void Transform::DetachChildren() {
    // Front first, so the children become roots in their order.
    while (!children.empty()) children.front()->SetParent(nullptr, true);
}

void Transform::Describe(Fields& fields) {
    fields("localPosition", localPos);
    fields("localRotation", localRot);
    fields("localScale", localScl);
    if (fields.IsReading()) {
        localRot = glm::length(localRot) > Math::kNormalizeEpsilon ? glm::normalize(localRot) : Math::kIdentity;
        MarkDirty();
    }
}

}  // namespace Engine
