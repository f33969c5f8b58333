#pragma once

#include "engine/core/Component.h"

namespace Game {

/// Marker: voxel debris whose object carries it reflects arrows that have a reflector, whatever
/// its layer.
class VoxelReflect final : public Engine::Component {
public:
    void Describe(Engine::Fields&) override {}
};

}  // namespace Game
