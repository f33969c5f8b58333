/*
 * Registers the component and serialises its one setting; the per-shot collision flag stays out.
 */
#include "game/arrows/ArrowVoxelPenetrator.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(ArrowVoxelPenetrator);

void ArrowVoxelPenetrator::Describe(Engine::Fields& f) { f("penetrate", penetrate); }

}  // namespace Game
