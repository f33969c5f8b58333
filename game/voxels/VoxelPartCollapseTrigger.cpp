#include "game/voxels/VoxelPartCollapseTrigger.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"

namespace Game {

ENGINE_COMPONENT(VoxelPartCollapseTrigger);

namespace {

// The sound object outlives its clip by this much, so the clip's tail is never cut.
constexpr float kSoundTail = 0.1f;

}  // namespace

void VoxelPartCollapseTrigger::SpawnVFX(const glm::vec3& position) {
    if (vfxTemplate) Engine::Instantiate(vfxTemplate, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!collapseSfx) return;
    Engine::GameObject* sound = Engine::World::Current().CreateObject(SoundObjectName);
    sound->transform()->SetPosition(position);
    auto* source = sound->AddComponent<Engine::AudioSource>();
    source->playOnAwake = false;
    source->clip = collapseSfx;
    source->volume = collapseVolume;
    source->spatialBlend = collapseSpatialBlend;
    source->Play();
    Engine::Destroy(sound, collapseSfx->length() + kSoundTail);
}

void VoxelPartCollapseTrigger::Describe(Engine::Fields& f) {
    f("disconnectsAll", disconnectsAll)("vfxTemplate", vfxTemplate)("collapseSfx", collapseSfx)(
        "collapseVolume", collapseVolume)("collapseSpatialBlend", collapseSpatialBlend);
}

}  // namespace Game
