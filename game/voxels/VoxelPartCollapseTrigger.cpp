#include "game/voxels/VoxelPartCollapseTrigger.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/OneShotEffects.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"

namespace Game {

ENGINE_COMPONENT(VoxelPartCollapseTrigger);

namespace {

// An effect template without a particle system is removed after this long, seconds.
constexpr float kEffectLifetimeWithoutParticles = 3.0f;

}  // namespace

void VoxelPartCollapseTrigger::SpawnVFX(const glm::vec3& position) {
    // Both remove themselves once played out, so no kill leaves an object behind.
    Engine::OneShotEffects::SpawnEffect(vfxTemplate, position, nullptr, kEffectLifetimeWithoutParticles);
    Engine::OneShotEffects::PlaySoundAt(collapseSfx, position, collapseVolume, collapseSpatialBlend, SoundObjectName);
}

void VoxelPartCollapseTrigger::Describe(Engine::Fields& f) {
    f("disconnectsAll", disconnectsAll)("vfxTemplate", vfxTemplate)("collapseSfx", collapseSfx)(
        "collapseVolume", collapseVolume)("collapseSpatialBlend", collapseSpatialBlend);
}

}  // namespace Game
