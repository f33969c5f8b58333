/*
 * Resolves a struck collider to a surface kind, first from an explicit marker, then from the
 * object's layer.
 */
#include "game/arrows/HitSurface.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(HitSurface);

namespace {
constexpr int kEnemyBodyLayer = 13;  // "EnemyRagdollPID"
}  // namespace

HitSurfaceKind HitSurface::Of(const Engine::Collider* collider) {
    if (!collider) return HitSurfaceKind::None;
    Engine::GameObject* object = collider->gameObject();
    // A marker wins over the layer, so one set to None on an enemy's body part suppresses the
    // flesh result.
    if (const HitSurface* marked = object->GetComponentInParent<HitSurface>()) return marked->surface;
    return object->layer() == kEnemyBodyLayer ? HitSurfaceKind::Flesh : HitSurfaceKind::None;
}

void HitSurface::Describe(Engine::Fields& f) { f("surface", surface); }

}  // namespace Game
