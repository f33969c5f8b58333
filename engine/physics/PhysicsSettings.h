#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/PhysicsTypes.h"

namespace Engine {

class Fields;

/// A named layer of the project.
struct PhysicsLayer {
    int index = 0;
    std::string name;

    void Describe(Fields& f);
};

/// Two layers whose colliders never touch, with the reason written next to the rule.
struct IgnoredLayerPair {
    std::string a;       ///< layer name
    std::string b;       ///< layer name (may equal `a`)
    std::string reason;  ///< why the pair is ignored; documentation only

    void Describe(Fields& f);
};

/// The project's physics settings, loaded from content/Settings/Physics.json: gravity, solver
/// iterations, the trigger policy of queries, the named layers and the collision matrix (every
/// pair collides unless listed in `ignoredPairs`). The file gives the reason for each ignored
/// pair next to it: arrows never meet arrows, tips or the player's volumes; debris never meets
/// debris, the player or bullets; bullets never meet bullets. Layer 6 "Ground" is the ground.
struct PhysicsSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  ///< m/s²
    int solverIterations = 10;              ///< constraint solver passes per step
    bool queriesHitTriggers = true;         ///< what `QueryTriggerInteraction::UseGlobal` means
    std::vector<PhysicsLayer> layers{{0, "Default"}};
    std::vector<IgnoredLayerPair> ignoredPairs;

    void Describe(Fields& f);

    /// Layer index of a name, -1 when the name is not defined.
    int NameToLayer(std::string_view name) const;
    /// Name of a layer, "" when it has none.
    std::string LayerToName(int layer) const;
    /// For each layer, the layers it collides with (bit n = layer n), from `ignoredPairs`.
    /// Unknown names are reported as warnings naming `source` and skipped.
    std::array<LayerMaskBits, 32> CollisionMatrix(std::string_view source = "physics settings") const;

    /// Reads a settings file; problems are logged with the file's name and the defaults stay
    /// where the file is silent or wrong. Returns false when the file cannot be read or parsed.
    static bool LoadFile(const std::string& path, PhysicsSettings& out);
};

}  // namespace Engine
