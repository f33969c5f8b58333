/*
 * Checks the baking of voxel bodies, both on the shipped sources and on a small body written out
 * below. Most tests bake a JSON source and walk the resulting object tree as plain JSON, following
 * children by name and looking for component types. Two go further and instantiate a template in a
 * world, to show that the data also loads as live components. Seeds matter throughout: the same
 * one must reproduce a bake, and others must be able to move the core.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/ragdoll/RagdollRoot.h"
#include "game/voxels/VoxelDebris.h"
#include "game/voxels/VoxelPart.h"
#include "game/voxels/VoxelPartCollapseTrigger.h"
#include "game/voxels/VoxelReflect.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"
#include "tools/voxelbake/VoxelGeneratorEditor.h"

namespace {

namespace fs = std::filesystem;
using Engine::Json;

// The two strings are joined at compile time, so the macro has to expand to a string literal.
const fs::path kContent = BRAKEFIN_SOURCE_DIR "/content";

Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    Json document;
    std::string error;
    // A function that returns a value cannot use ASSERT, so a parse error is recorded with the
    // file's name and the caller still gets a document back.
    EXPECT_TRUE(Engine::Records::ParseText(text.str(), document, error)) << file << ": " << error;
    return document;
}

/// Bakes a shipped source the way the build does.
Json BakeSource(const Json& document, const std::string& name, std::vector<std::string>& errors) {
    // Warnings are dropped here; only errors reach the caller.
    std::vector<std::string> warnings;
    // Any other type, and a missing one too, goes to the obstacle baker.
    if (document.value("$type", std::string()) == "VoxelBodySource") return Game::VoxelGeneratorEditor::Bake(document, name, errors);
    return Game::ObstacleVoxelGeneratorEditor::Bake(document, name, errors, warnings);
}

// A node without a component array simply has none, and a component without a type matches no real
// type name.
bool HasComponent(const Json& node, const std::string& type) {
    if (!node.contains("components") || !node["components"].is_array()) return false;
    for (const Json& c : node["components"])
        if (c.value("type", std::string()) == type) return true;
    return false;
}

// Anything that is not an array gives the fallback, while an array must hold at least three
// numbers.
glm::vec3 Vec(const Json& v, glm::vec3 fallback) {
    return v.is_array() ? glm::vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>()) : fallback;
}

class ShippedVoxelSources : public ::testing::Test {
protected:
    ShippedVoxelSources() {
        // The root is shared static state and another test points it elsewhere, so it is set again
        // for each test of this fixture.
        Engine::Resources::SetRoot(kContent);
        Engine::PhysicsWorld::LoadProjectSettings();
    }
    std::vector<fs::path> Sources() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(kContent / "VoxelSources"))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        // Directory iteration promises no order; sorting keeps the run and its messages the same
        // everywhere.
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(ShippedVoxelSources, BakeTheSameFromTheSameSeedWithEveryVoxelInsideItsSourceBounds) {
    for (const fs::path& file : Sources()) {
        const Json document = ReadJson(file);
        std::vector<std::string> errors;
        const Json first = BakeSource(document, file.filename().string(), errors);
        // The message is evaluated only when the assertion fails, so front() is never called on an
        // empty list.
        ASSERT_TRUE(errors.empty()) << errors.front();
        // The second bake goes by another name, so equal text also shows that the name does not
        // leak into the result.
        EXPECT_EQ(Game::ObstacleVoxelGeneratorEditor::ToText(first),
                  Game::ObstacleVoxelGeneratorEditor::ToText(BakeSource(document, "again", errors)))
            << file.filename();

        // Every voxel lies inside the unit bounds of the primitive its parent object voxelized
        // (cube ±0.5; capsule ±0.5 across and ±1 along y), in that object's frame.
        int voxels = 0;
        // Walks the tree with the half extents that apply to the children of the current node. It
        // is a std::function because the lambda has to call itself.
        std::function<void(const Json&, glm::vec3)> visit = [&](const Json& node, glm::vec3 extents) {
            for (const Json& child : node.value("children", Json::array())) {
                bool isVoxel = HasComponent(child, "VoxelDebris") || HasComponent(child, "ObstacleVoxel") ||
                               HasComponent(child, "DurableObstacleVoxel");
                if (isVoxel) {
                    ++voxels;
                    glm::vec3 p = Vec(child["position"], glm::vec3(0.0f)), s = Vec(child["scale"], glm::vec3(1.0f));
                    // The outer face of a voxel is its centre distance plus half its scale. With 5
                    // divisions the last centre is at 0.4 and the scale 0.2, giving 0.4 + 0.1 =
                    // 0.5, right on the bound, hence the small tolerance.
                    EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(p) + s * 0.5f, extents + 1e-5f)))
                        << file.filename() << ": " << child.value("name", std::string());
                    continue;
                }
                // An object without a mesh hands its own extents down, so a container between a
                // part and its voxels does not reset them.
                glm::vec3 inner = extents;
                for (const Json& c : child.value("components", Json::array()))
                    if (c.value("type", std::string()) == "MeshFilter")
                        inner = c.value("primitive", std::string()) == "Capsule" ? glm::vec3(0.5f, 1.0f, 0.5f) : glm::vec3(0.5f);
                visit(child, inner);
            }
        };
        visit(first, glm::vec3(0.5f));  // obstacle roots voxelize a Cube; body parts name their own mesh
        // Without this, a bake in which no voxel was recognised would pass, since the bounds check
        // would never run.
        EXPECT_GT(voxels, 0) << file.filename();
    }
}

// The smallest body that reaches each feature tested below: a 3 × 3 × 3 cube part gives 27 voxels,
// one core is placed at random, and the bone's capsule is to be removed. The voxel settings
// include a field that does not exist, to show that it is dropped.
Json SmallBody() {
    return Json::parse(R"({
      "$type": "VoxelBodySource", "output": "Templates/TestBody", "seed": 3,
      "root": {"name": "Body", "children": [
        {"name": "Bone", "components": [{"type": "CapsuleCollider"}, {"type": "RigidBody"}], "children": [
          {"name": "Shell", "scale": [0.4, 0.4, 0.4], "components": [{"type": "MeshFilter", "primitive": "Cube"},
                                                                      {"type": "MeshRenderer"}]}]}]},
      "parts": [{"path": "Bone/Shell", "generator": {"resolution": [3, 3, 3], "prefix": "Arm", "ghostOnBreak": false},
                 "part": {"voxelHp": 2}, "voxel": {"hp": 2, "noSuchField": 1}, "voxelComponents": [{"type": "VoxelReflect"}],
                 "cores": [{"random": true, "trigger": {"disconnectsAll": true}}], "removeFromParent": ["CapsuleCollider"]}]
    })");
}

// Searches direct children only, so deeper objects are reached by chaining calls. The pointer
// leads into the given node and is valid only while that node lives unchanged.
const Json* Find(const Json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const Json& child : node["children"])
        if (child.value("name", std::string()) == name) return &child;
    return nullptr;
}

TEST(VoxelBodyBake, BuildsPartsWithVoxelsCoresAndPrefixes) {
    std::vector<std::string> errors;
    const Json baked = Game::VoxelGeneratorEditor::Bake(SmallBody(), "small", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const Json* bone = Find(baked, "Bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_FALSE(HasComponent(*bone, "CapsuleCollider")) << "the voxels replace the bone's capsule";
    EXPECT_TRUE(HasComponent(*bone, "RigidBody"));
    const Json* shell = Find(*bone, "Shell");
    EXPECT_TRUE(HasComponent(*shell, "VoxelGenerator") && HasComponent(*shell, "VoxelPart"));
    const Json* container = Find(*shell, "Voxels");
    ASSERT_NE(container, nullptr);
    ASSERT_EQ((*container)["children"].size(), 27u);
    int cores = 0;
    for (const Json& voxel : (*container)["children"]) {
        // rfind with position 0 can match only at the start, so a result of 0 means that the name
        // begins with the prefix.
        EXPECT_EQ(voxel["name"].get<std::string>().rfind("Arm_Voxel_", 0), 0u) << voxel["name"];
        EXPECT_EQ(voxel["layer"], 13) << "the enemy body layer by default";
        cores += HasComponent(voxel, "VoxelPartCollapseTrigger");
        EXPECT_TRUE(HasComponent(voxel, "VoxelReflect"));
        for (const Json& c : voxel["components"])
            if (c["type"] == "VoxelDebris") {
                EXPECT_EQ(c["hp"], 2);
                EXPECT_EQ(c["ghostOnBreak"], false);
                EXPECT_FALSE(c.contains("noSuchField")) << "fields the type lacks are left out";
            }
    }
    EXPECT_EQ(cores, 1);

    // The built body loads as a template and instantiates with its parts in place.
    Engine::World world;
    // Loading reports problems through this list and returns null on failure, so the first entry
    // is the useful one to print.
    std::vector<Engine::FieldError> loadErrors;
    auto body = Engine::Template::FromJson(baked, "small", loadErrors);
    ASSERT_TRUE(body) << loadErrors.front().ToString();
    Engine::GameObject* live = Engine::Instantiate(*body);
    EXPECT_EQ(live->GetComponentsInChildren<Game::VoxelDebris>().size(), 27u);
    EXPECT_NE(live->GetComponentInChildren<Game::VoxelPartCollapseTrigger>(), nullptr);
}

TEST(VoxelBodyBake, RandomCoreFollowsTheSeed) {
    // Bakes a new copy of the small body with the given seed and returns the name of the voxel
    // that holds the core, or an empty string when none does.
    auto coreName = [](std::uint32_t seed) {
        Json source = SmallBody();
        source["seed"] = seed;
        std::vector<std::string> errors;
        const Json baked = Game::VoxelGeneratorEditor::Bake(source, "small", errors);
        for (const Json& voxel : (*Find(*Find(*Find(baked, "Bone"), "Shell"), "Voxels"))["children"])
            if (HasComponent(voxel, "VoxelPartCollapseTrigger")) return voxel["name"].get<std::string>();
        return std::string();
    };
    EXPECT_EQ(coreName(3), coreName(3));
    std::set<std::string> names;
    // Eight seeds choose among 27 voxels and two may well agree, so the test asks for more than
    // one name and not for eight.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) names.insert(coreName(seed));
    EXPECT_GT(names.size(), 1u) << "other seeds hide the core elsewhere";
}

TEST(VoxelBodyBake, EditorActionsReworkAnExistingPart) {
    std::vector<std::string> errors;
    Json baked = Game::VoxelGeneratorEditor::Bake(SmallBody(), "small", errors);
    // Refers into the baked document, so the editor actions below change it in place.
    Json& shell = baked["children"][0]["children"][0];
    // The source baked this as false, so a true further down can only come from this call.
    Game::VoxelGeneratorEditor::ApplyGhostOnBreak(shell, true);
    Game::VoxelGeneratorEditor::AddPrefix(shell, "Arm");
    // Refers to an element of the voxel array, and must not be used once Clear has emptied that
    // array.
    const Json& first = (*Find(shell, "Voxels"))["children"][0];
    EXPECT_EQ(first["name"].get<std::string>().rfind("Arm_Voxel_", 0), 0u) << "a prefix is added once";
    for (const Json& c : first["components"])
        if (c["type"] == "VoxelDebris") {
            EXPECT_EQ(c["ghostOnBreak"], true);
        }
    Game::VoxelGeneratorEditor::Clear(shell);
    EXPECT_TRUE((*Find(shell, "Voxels"))["children"].empty());
    Engine::RandomGenerator random(1);
    Game::VoxelGeneratorEditor::VoxelOptions options;
    ASSERT_TRUE(Game::VoxelGeneratorEditor::Generate(shell, options, random, errors));
    EXPECT_EQ((*Find(shell, "Voxels"))["children"].size(), 27u) << "generate replaces, never adds to, the voxels";
    // No Clear comes between the two calls: voxels that were added and not replaced would now
    // number 54.
    ASSERT_TRUE(Game::VoxelGeneratorEditor::Generate(shell, options, random, errors));
    EXPECT_EQ((*Find(shell, "Voxels"))["children"].size(), 27u);
}

TEST(VoxelBodyBake, NamesAMissingObjectOrMesh) {
    // The message is a fragment to look for, not the whole error text.
    struct Case { std::string path; std::string mesh; std::string message; };
    for (const Case& c : {Case{"Bone/Nope", "Cube", "/parts/0/path: no object 'Bone/Nope'"},
                          Case{"Bone/Shell", "Teapot", "/MeshFilter"}}) {
        Json source = SmallBody();
        source["parts"][0]["path"] = c.path;
        // Harmless in the first case, where it writes back the Cube already there. Each case
        // therefore has exactly one fault.
        source["root"]["children"][0]["children"][0]["components"][0]["primitive"] = c.mesh;
        std::vector<std::string> errors;
        EXPECT_TRUE(Game::VoxelGeneratorEditor::Bake(source, "bad", errors).is_null());
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find(c.message), std::string::npos) << errors.front();
    }
}

TEST(VoxelBodyBake, ShippedVoxelEnemyIsAnActiveRagdollWithACoreInItsHead) {
    // Loads from the resource directory, not from the source tree used by the fixture above.
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    Engine::PhysicsWorld::LoadProjectSettings();
    Engine::World world;
    auto enemy = Engine::Resources::Load<Engine::Template>("Templates/Enemies/VoxelEnemy");
    ASSERT_TRUE(enemy);
    Engine::GameObject* live = Engine::Instantiate(*enemy);
    EXPECT_NE(live->GetComponent<PIDRagdoll::RagdollController>(), nullptr);
    EXPECT_NE(live->GetComponent<PIDRagdoll::RagdollHealth>(), nullptr);
    EXPECT_NE(live->GetComponent<PIDRagdoll::RagdollRoot>(), nullptr);
    EXPECT_GE(live->GetComponentsInChildren<Game::VoxelPart>().size(), 11u);
    auto cores = live->GetComponentsInChildren<Game::VoxelPartCollapseTrigger>();
    ASSERT_EQ(cores.size(), 1u);
    // Climbs from the core's voxel to the part that owns it, then to that part's parent, which is
    // the bone and has to be the head.
    EXPECT_EQ(cores.front()->gameObject()->GetComponentInParent<Game::VoxelPart>()->transform()->parent()->gameObject()->name, "Head");
}


}  // namespace
