/*
 * Registers the marker component; it has no behaviour or settings.
 */
#include "game/voxels/VoxelReflect.h"

#include "engine/core/ComponentRegistry.h"

namespace Game {

ENGINE_COMPONENT(VoxelReflect);

}  // namespace Game
