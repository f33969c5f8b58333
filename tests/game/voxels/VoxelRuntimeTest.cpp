/*
 * Tests obstacle voxels from baked templates down to single debris cubes: the grid and its chain
 * breaks, chunks that break as one, and the random draws behind a burst. The fixture prepares
 * resources and physics settings and creates the world, and the tests load or bake a template or
 * assemble objects by hand. Breaking takes effect within the call, so destroyed flags and debris
 * counts are read before a frame runs. Motion and lifetimes are checked after stepping the world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/voxels/ObstacleVoxel.h"
#include "game/voxels/ObstacleVoxelChunk.h"
#include "game/voxels/ObstacleVoxelGenerator.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"

namespace {

/// Stands in for the durable voxel type at the chunk's interface.
class ChunkVoxelProbe final : public Engine::Component, public Game::IChunkVoxel {
public:
    bool IsDestroyed() const override { return destroyed; }
    // Records how the chunk called it and then requests destruction, which is deferred, so a test
    // can still read the flags before the next frame.
    void Break(bool chain, bool spawnDebris) override {
        destroyed = true;
        lastChain = chain;
        lastSpawnDebris = spawnDebris;
        Engine::Destroy(gameObject());
    }
    // The two argument flags start as true, so finding them false proves that Break was called
    // with false.
    bool destroyed = false, lastChain = true, lastSpawnDebris = true;
};

// Holds the world for each test. It does not seed the random generator, so a test that relies on
// exact draws has to do so itself.
class VoxelWorld : public ::testing::Test {
protected:
    VoxelWorld() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
    }
    // Skips objects marked for destruction. If layer is given, it receives the layer of the last
    // match and is left untouched when there is none.
    int CountNamed(const std::string& name, int* layer = nullptr) const {
        int count = 0;
        world->VisitObjects([&](Engine::GameObject* o) {
            if (o->name == name && !o->IsMarkedForDestroy()) {
                ++count;
                if (layer) *layer = o->layer();
            }
            return true;
        }, true);
        return count;
    }
    Engine::GameObject* Load(const std::string& path) {
        auto t = Engine::Resources::Load<Engine::Template>(path);
        return t ? Engine::Instantiate(*t) : nullptr;
    }
    std::unique_ptr<Engine::World> world;
};

TEST_F(VoxelWorld, BakedExamplesLoad) {
    for (const char* path : {"Templates/Obstacles/BrickWall", "Templates/Obstacles/ChainWall", "Templates/Obstacles/StoneBlock"}) {
        Engine::GameObject* root = Load(path);
        ASSERT_NE(root, nullptr) << path;
        EXPECT_NE(root->GetComponent<Game::ObstacleVoxelGenerator>(), nullptr) << path;
    }
    // The loop above has asserted that these paths load, so the results are used here without a
    // null check.
    auto* wall = Load("Templates/Obstacles/BrickWall")->GetComponent<Game::ObstacleVoxelGenerator>();
    EXPECT_EQ(wall->gameObject()->GetComponentsInChildren<Game::ObstacleVoxel>().size(), 24u);
    EXPECT_FALSE(Load("Templates/Obstacles/StoneBlock")->GetComponentsInChildren<Game::ObstacleVoxelChunk>().empty());
}

TEST_F(VoxelWorld, ChainTriggerBreaksOnlyItsNeighbourhood) {
    auto* generator = Load("Templates/Obstacles/ChainWall")->GetComponent<Game::ObstacleVoxelGenerator>();
    auto voxels = generator->gameObject()->GetComponentsInChildren<Game::ObstacleVoxel>();
    ASSERT_EQ(voxels.size(), 25u);
    Game::ObstacleVoxel* center = nullptr;
    for (auto* v : voxels)
        if (v->GridPos() == glm::ivec3(2, 2, 0)) center = v;
    ASSERT_NE(center, nullptr);
    center->Break(true);
    int broken = 0;
    // Adds each flag as 0 or 1. No frame has run since the break, so the destroyed voxels can
    // still be read.
    for (auto* v : voxels) broken += v->IsDestroyed();
    EXPECT_EQ(broken, 9) << "the trigger and its 8 neighbours on a one-deep wall; no further spread";
    EXPECT_EQ(CountNamed("Debris"), 9 * 4);
    int before = CountNamed("Debris");
    center->Break(true);
    EXPECT_EQ(CountNamed("Debris"), before) << "a destroyed voxel does nothing";
}

TEST_F(VoxelWorld, GeneratorWithoutContainerHasEmptyMap) {
    auto* generator = world->CreateObject("Block")->AddComponent<Game::ObstacleVoxelGenerator>();
    // A missing container still yields a map, just an empty one, so HasMap tells that it was built
    // and not that it holds voxels.
    generator->EnsureMap();
    EXPECT_TRUE(generator->HasMap());
    EXPECT_EQ(generator->MappedVoxelCount(), 0);
}

TEST_F(VoxelWorld, ChunkLosesOnePointPerSourceAndBreaksInOneBurst) {
    Engine::GameObject* chunkObject = world->CreateObject("Chunk");
    // The chunk stays inactive until its voxels and debris settings exist, so that it starts up
    // with them in place.
    chunkObject->SetActive(false);
    auto* chunk = chunkObject->AddComponent<Game::ObstacleVoxelChunk>();
    std::vector<ChunkVoxelProbe*> probes;
    for (int i = 0; i < 2; ++i) probes.push_back(world->CreateObject("V", chunkObject->transform())->AddComponent<ChunkVoxelProbe>());
    chunk->debris.debrisLayer = 18;
    chunk->debrisPerVoxel = 1.5f;
    chunkObject->SetActive(true);
    EXPECT_EQ(chunk->CurrentHp(), 3);
    EXPECT_TRUE(chunk->TryRegisterHit(11));
    EXPECT_FALSE(chunk->TryRegisterHit(11)) << "same source costs nothing";
    EXPECT_TRUE(chunk->TryRegisterHit(12));
    EXPECT_FALSE(chunk->IsBroken());
    EXPECT_TRUE(chunk->TryRegisterHit(13));
    EXPECT_TRUE(chunk->IsBroken());
    // A new source is refused as well once the chunk is broken.
    EXPECT_FALSE(chunk->TryRegisterHit(14));
    // The chunk breaks its voxels with chaining and debris both off, so the cubes counted next
    // come from the chunk's own burst.
    for (auto* p : probes) EXPECT_TRUE(p->destroyed && !p->lastChain && !p->lastSpawnDebris);
    int layer = -1;
    // The two voxels do not enter the count. Multiplying by them would give ceil(1.5 x 2) = 3 and
    // not 2.
    EXPECT_EQ(CountNamed("Debris", &layer), 2) << "no renderers: ceil(1.5 x 1)";
    EXPECT_EQ(layer, 18);
    for (int i = 0; i < 200; ++i) world->Frame(0.02f);
    EXPECT_EQ(CountNamed("Debris"), 0) << "removed after their lifetime";
}

TEST_F(VoxelWorld, ChunkWithoutHitPointsBreaksOnFirstHit) {
    auto* chunk = world->CreateObject("Chunk")->AddComponent<Game::ObstacleVoxelChunk>();
    chunk->EditorSetup(0, {}, 1.0f);
    // Run by hand after EditorSetup so that the chunk starts with zero hit points. The first hit
    // must still register and break it.
    chunk->Awake();
    EXPECT_TRUE(chunk->TryRegisterHit(1));
    EXPECT_TRUE(chunk->IsBroken());
}

TEST_F(VoxelWorld, ChainInABlockBreaksItsTwentySixNeighboursAndNoMore) {
    // A 5 × 5 × 5 cube of chain triggers: the centre's chain reaches the 3 × 3 × 3 around it, and
    // the neighbours, broken by the chain, do not chain on.
    auto source = Engine::Json::parse(R"({"$type": "ObstacleVoxelSource", "output": "Templates/Test", "mesh": "Cube",
        "generator": {"resolution": [5, 5, 5]}, "voxel": {"chainTrigger": true, "debrisCount": 1}})");
    std::vector<std::string> errors, warnings;
    Engine::Json baked = Game::ObstacleVoxelGeneratorEditor::Bake(source, "cube", errors, warnings);
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::vector<Engine::FieldError> loadErrors;
    auto cube = Engine::Template::FromJson(baked, "cube", loadErrors);
    ASSERT_TRUE(cube);
    auto voxels = Engine::Instantiate(*cube)->GetComponentsInChildren<Game::ObstacleVoxel>();
    ASSERT_EQ(voxels.size(), 125u);
    for (auto* v : voxels)
        if (v->GridPos() == glm::ivec3(2, 2, 2)) v->Break(true);
    for (auto* v : voxels) {
        // Distance from the centre per axis. Voxel (1, 2, 3) gives (1, 0, 1) and must be broken,
        // while (0, 2, 2) gives (2, 0, 0) and must be intact.
        const glm::ivec3 d = glm::abs(v->GridPos() - glm::ivec3(2, 2, 2));
        EXPECT_EQ(v->IsDestroyed(), d.x <= 1 && d.y <= 1 && d.z <= 1) << v->GridPos().x << v->GridPos().y << v->GridPos().z;
    }
    EXPECT_EQ(CountNamed("Debris"), 27);
}

TEST_F(VoxelWorld, SimpleVoxelDebrisHasNoColliderAndFalls) {
    Engine::GameObject* object = world->CreateObject("Voxel");
    object->transform()->SetPosition({0.0f, 2.0f, 0.0f});
    auto* voxel = object->AddComponent<Game::ObstacleVoxel>();
    voxel->debrisCount = 3;
    voxel->Break(false);
    auto debris = world->FindObjectsOfType<Engine::RigidBody>();
    ASSERT_EQ(debris.size(), 3u);
    for (auto* body : debris) EXPECT_EQ(body->gameObject()->GetComponent<Engine::Collider>(), nullptr);
    for (int i = 0; i < 100; ++i) world->Frame(0.02f);  // thrown up at 5 m/s at most, down within 2 s
    // Looked up again because cubes may have been removed in the meantime, which would leave the
    // earlier pointers dangling. Even one thrown straight up at 5 m/s from y = 2 is near 2 + 10 -
    // 19.6 = -7.6 after 2 s.
    for (auto* body : world->FindObjectsOfType<Engine::RigidBody>()) EXPECT_LT(body->transform()->position().y, 0.0f);
}

// Replays the burst with a second generator of the same seed. An added, missing or reordered draw
// shifts the ones after it, and the second cube exposes a change at the end of the first cube's
// draws.
TEST_F(VoxelWorld, DebrisCubesDrawPositionRotationScaleDirectionImpulseAndSpinInThatOrder) {
    Game::DebrisBurstSettings settings;
    settings.upwardBias = 0.3f;
    Game::DebrisBurstRequest request;
    request.count = 2;
    request.region = {{1.0f, 2.0f, 3.0f}, {0.5f, 0.25f, 0.1f}};
    Engine::Random::InitState(99);
    auto cubes = Game::SpawnDebrisBurst(request, settings);
    ASSERT_EQ(cubes.size(), 2u);

    Engine::RandomGenerator replay(99);
    std::vector<glm::vec3> velocities;
    for (Engine::GameObject* cube : cubes) {
        glm::vec3 offset;
        offset.x = replay.Range(-0.5f, 0.5f);
        offset.y = replay.Range(-0.25f, 0.25f);
        offset.z = replay.Range(-0.1f, 0.1f);
        glm::quat rotation = replay.Rotation();
        float scale = replay.Range(0.05f, 0.15f);
        glm::vec3 direction = glm::normalize(replay.InsideUnitSphere());
        // The vertical part is turned upwards and raised by upwardBias, then the length is
        // restored. For example (0.6, -0.8, 0) becomes (0.6, 1.1, 0) and, normalized, about (0.48,
        // 0.88, 0).
        direction.y = std::abs(direction.y) + 0.3f;
        direction = glm::normalize(direction);
        velocities.push_back(direction * replay.Range(2.0f, 5.0f));  // a unit mass: impulse = speed
        // The value is not compared, but it must be drawn to keep the replay in step for the next
        // cube.
        replay.InsideUnitSphere();                                    // the spin
        EXPECT_LT(glm::length(cube->transform()->position() - (glm::vec3(1.0f, 2.0f, 3.0f) + offset)), 1e-5f);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // ignored.
        EXPECT_GT(std::abs(glm::dot(cube->transform()->rotation(), rotation)), 0.9999f);
        EXPECT_FLOAT_EQ(cube->transform()->localScale().x, scale);
    }
    world->Frame(0.02f);
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        // One frame has to run before the velocity is read, and gravity adds 9.81 x 0.02, about
        // 0.2 m/s downwards, in that time.
        const glm::vec3 expected = velocities[i] + glm::vec3(0.0f, -9.81f * 0.02f, 0.0f);
        EXPECT_LT(glm::length(cubes[i]->GetComponent<Engine::RigidBody>()->velocity() - expected), 0.01f) << i;
    }
}

}  // namespace
