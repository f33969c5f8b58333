/*
 * Reads the physics settings from text and answers layer questions from them. The Describe
 * functions tie each text key to its member. CollisionMatrix resolves the ignored pairs through
 * NameToLayer, so the layers must be filled in before it is called. The LayerMask lookups go to
 * the project settings that PhysicsWorld hands out.
 */
#include "engine/physics/PhysicsSettings.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Records.h"

namespace Engine {

ENGINE_ASSET(PhysicsSettings);

void PhysicsLayer::Describe(Fields& f) {
    f("index", index);
    f("name", name);
}

void IgnoredLayerPair::Describe(Fields& f) {
    f("a", a);
    f("b", b);
    f("reason", reason);
}

void PhysicsSettings::Describe(Fields& f) {
    f("gravity", gravity);
    f("solverIterations", solverIterations);
    f("queriesHitTriggers", queriesHitTriggers);
    f("layers", layers);
    f("ignoredPairs", ignoredPairs);
}

// The first entry with this name and an index from 0 to 31 wins. CollisionMatrix relies on that
// range, as it uses the result to index its 32 rows.
int PhysicsSettings::NameToLayer(std::string_view name) const {
    for (const PhysicsLayer& layer : layers)
        if (layer.name == name && layer.index >= 0 && layer.index < 32) return layer.index;
    return -1;
}

std::string PhysicsSettings::LayerToName(int layer) const {
    for (const PhysicsLayer& entry : layers)
        if (entry.index == layer) return entry.name;
    return {};
}

std::array<LayerMaskBits, 32> PhysicsSettings::CollisionMatrix(std::string_view source) const {
    std::array<LayerMaskBits, 32> matrix;
    matrix.fill(kAllLayers);
    for (const IgnoredLayerPair& pair : ignoredPairs) {
        int a = NameToLayer(pair.a), b = NameToLayer(pair.b);
        if (a < 0 || b < 0) {
            Log::Warning(std::string(source) + ": ignoredPairs names an unknown layer ('" + pair.a + "', '" + pair.b +
                         "'); the rule is skipped");
            continue;
        }
        // Both rows are cleared to keep the matrix symmetric: for layers 6 and 8, row 6 loses bit
        // 8 and row 8 loses bit 6. When both names are the same layer, the second line changes
        // nothing more.
        matrix[static_cast<std::size_t>(a)] &= (~LayerMask::Of(b)).bits();
        matrix[static_cast<std::size_t>(b)] &= (~LayerMask::Of(a)).bits();
    }
    return matrix;
}

bool PhysicsSettings::LoadFile(const std::string& path, PhysicsSettings& out) {
    std::ifstream file(path);
    // Returns before `out` is touched, so the caller's values survive a missing file.
    if (!file) {
        Log::Error("cannot read physics settings '" + path + "'");
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return Records::FromText(text.str(), out, path);
}

int LayerMask::NameToLayer(std::string_view name) { return PhysicsWorld::ProjectSettings().NameToLayer(name); }

std::string LayerMask::LayerToName(int layer) { return PhysicsWorld::ProjectSettings().LayerToName(layer); }

LayerMaskBits LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) mask |= LayerMask::Of(NameToLayer(name));
    return mask.bits();
}

}  // namespace Engine
