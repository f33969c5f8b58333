/*
 * Drives breakable voxels in a small live scene: arrow damage spent against durability, shots told
 * apart by id, crack decals, and hits passed on to the chunk a voxel belongs to. The fixture
 * configures a voxel first and switches it on last, and the tests then strike it directly, through
 * its chunk, or with a falling physics body. The decal tests at the end call the spawner
 * themselves and compare the clipped quad's place, size and texture crop with numbers worked out
 * by hand.
 */
#include <cmath>

#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/voxels/DurableObstacleVoxel.h"
#include "game/voxels/ObstacleVoxelChunk.h"
#include "game/voxels/VoxelCrackDecal.h"
#include "tests/game/voxels/VoxelTestSupport.h"

namespace {

using VoxelTesting::VoxelScene;

class DurableVoxel : public VoxelScene {
protected:
    // SetActive(true) comes last so that durability, template and debris layer are in place when
    // the voxel goes live. Without a decal the voxel gets a null template, and without a parent it
    // stands alone, outside any chunk.
    Game::DurableObstacleVoxel* Voxel(const glm::vec3& position, int durability, bool withDecal = true,
                                      Engine::Transform* parent = nullptr) {
        Engine::GameObject* o = Cube("Durable", position, parent, 17);
        auto* voxel = o->AddComponent<Game::DurableObstacleVoxel>();
        voxel->EditorSetup(durability, withDecal ? decal : nullptr);
        voxel->debris.debrisLayer = 18;
        o->SetActive(true);
        return voxel;
    }
    // Looks at direct children only and matches by name, each match adding 1. Two cracks on one
    // voxel therefore count as two.
    int Decals(const Game::DurableObstacleVoxel* voxel) const {
        int count = 0;
        for (Engine::Transform* child : voxel->transform()->Children()) count += child->gameObject()->name == "CrackDecal";
        return count;
    }
    // Loaded afresh for each test, since a fixture object is built per test, and only after the
    // VoxelScene base has been constructed. The first test asserts that the load worked.
    std::shared_ptr<const Engine::Template> decal = Engine::Resources::Load<Engine::Template>("Templates/Obstacles/CrackDecal");
};

// Each case strikes a fresh voxel of durability 3. Damage 1 spends 1 and leaves 2, damage 3 spends
// exactly what is there, and damage 5 also reports only 3 as consumed, because a voxel cannot take
// more than it has left.
TEST_F(DurableVoxel, SpendsDamageUpToItsDurabilityAndCracksWhileItSurvives) {
    ASSERT_TRUE(decal);
    struct Case { int damage; int consumed; int left; bool destroyed; int decals; };
    for (Case c : {Case{1, 1, 2, false, 1}, {3, 3, 0, true, 0}, {5, 3, 0, true, 0}}) {
        auto* voxel = Voxel({0.0f, 0.0f, 0.0f}, 3);
        // Starts as true so that the surviving case proves the call writes false, not merely that
        // it leaves the flag alone.
        bool destroyed = true;
        EXPECT_EQ(voxel->ApplyArrowDamage(1, c.damage, {0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, 1.0f}, nullptr, destroyed),
                  c.consumed) << "damage " << c.damage;
        EXPECT_EQ(voxel->CurrentDurability(), c.left) << "damage " << c.damage;
        EXPECT_EQ(destroyed, c.destroyed) << "damage " << c.damage;
        EXPECT_EQ(voxel->IsDestroyed(), c.destroyed);
        // Breaking only marks the object, which is why the voxel can still be asked for its state
        // here.
        EXPECT_EQ(voxel->gameObject()->IsMarkedForDestroy(), c.destroyed);
        // A destroyed voxel's crack count is not compared, so the 0 in those two cases plays no
        // part.
        if (!c.destroyed) {
            EXPECT_EQ(Decals(voxel), c.decals);
        }
        // Removes the voxel at once, as the next case puts its own at the same spot.
        Engine::DestroyImmediate(voxel->gameObject());
    }
}

// The first argument identifies the shot. Id 7 costs 1 of the 3 points, its repeat returns 0 and
// leaves 2, and id 8 then spends those 2 and breaks the voxel.
TEST_F(DurableVoxel, CountsTheSameShotOnceAndStillTakesOthers) {
    auto* voxel = Voxel({0.0f, 0.0f, 0.0f}, 3);
    bool destroyed = false;
    EXPECT_EQ(voxel->ApplyArrowDamage(7, 1, {0, 0, -0.5f}, {0, 0, 1}, nullptr, destroyed), 1);
    EXPECT_EQ(voxel->ApplyArrowDamage(7, 1, {0, 0, -0.5f}, {0, 0, 1}, nullptr, destroyed), 0) << "the sweep after the contact";
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(voxel->CurrentDurability(), 2);
    EXPECT_EQ(voxel->ApplyArrowDamage(8, 2, {0, 0, -0.5f}, {0, 0, 1}, nullptr, destroyed), 2);
    EXPECT_TRUE(destroyed);
    // Id 9 is new, so the 0 comes from the voxel being broken and not from a repeated shot. The
    // flag drops back to false because it tells whether this very call broke the voxel, not
    // whether it is broken.
    EXPECT_EQ(voxel->ApplyArrowDamage(9, 1, {0, 0, -0.5f}, {0, 0, 1}, nullptr, destroyed), 0) << "already destroyed";
    EXPECT_FALSE(destroyed);
}

// Each of the two voxels lacks one thing the crack needs: the first has a box but no template, the
// second a template but only a sphere collider. Damage must be taken in both cases, so a missing
// crack never blocks a hit.
TEST_F(DurableVoxel, WithoutBoxColliderOrTemplateTakesDamageButShowsNoCrack) {
    auto* plain = Voxel({0.0f, 0.0f, 0.0f}, 3, false);
    Engine::GameObject* round = world->CreateObject("Round");
    // Switched off while it is put together, so the collider and the setup are complete before the
    // voxel goes live.
    round->SetActive(false);
    round->AddComponent<Engine::SphereCollider>();
    auto* sphere = round->AddComponent<Game::DurableObstacleVoxel>();
    sphere->EditorSetup(3, decal);
    round->SetActive(true);
    for (Game::DurableObstacleVoxel* voxel : {plain, sphere}) {
        bool destroyed = false;
        EXPECT_EQ(voxel->ApplyArrowDamage(1, 1, {0, 0, -0.5f}, {0, 0, 1}, nullptr, destroyed), 1);
        EXPECT_EQ(Decals(voxel), 0) << voxel->gameObject()->name;
    }
}

// One point of durability lets an arrow through, two stop it. The voxels stand 2 m apart so that
// the 1 m cubes do not touch.
TEST_F(DurableVoxel, PenetrationAndArrowDamageFollowDurabilityAndChunk) {
    EXPECT_FALSE(Voxel({0, 0, 0}, 1)->BlocksPenetration());
    EXPECT_TRUE(Voxel({2, 0, 0}, 2)->BlocksPenetration());
    Engine::GameObject* chunkObject = world->CreateObject("Chunk");
    chunkObject->AddComponent<Game::ObstacleVoxelChunk>();
    // Has the same durability as the lone voxel checked last, so the chunk above it is the only
    // thing that can make the answers differ.
    auto* member = Voxel({4, 0, 0}, 1, true, chunkObject->transform());
    EXPECT_FALSE(member->CanBeDamagedByArrow()) << "a chunk member only counts hitters for its chunk";
    EXPECT_TRUE(Voxel({6, 0, 0}, 1)->CanBeDamagedByArrow());
}

TEST_F(DurableVoxel, UvVariationWritesTheTextureTransform) {
    Engine::GameObject* o = Cube("Varied", {0, 0, 0});
    auto* voxel = o->AddComponent<Game::DurableObstacleVoxel>();
    // Both fields are set before activation, and the result is read back from the renderer's
    // property block. In the vector, xy is the texture scale and zw the offset; the scale of -1
    // has to survive as it is.
    voxel->hasUvVariation = true;
    voxel->baseMapST = {-1.0f, 1.0f, 0.25f, 0.5f};
    o->SetActive(true);
    Engine::MaterialPropertyBlock block;
    o->GetComponent<Engine::MeshRenderer>()->GetPropertyBlock(block);
    EXPECT_EQ(block.GetVector("_BaseMap_ST"), glm::vec4(-1.0f, 1.0f, 0.25f, 0.5f));
}

TEST_F(DurableVoxel, BakedChunkBreaksOnTheThirdDistinctShotAndIgnoresRepeats) {
    Engine::GameObject* block = Load("Templates/Obstacles/StoneBlock");
    ASSERT_NE(block, nullptr);
    auto* chunk = block->GetComponentInChildren<Game::ObstacleVoxelChunk>();
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(chunk->CurrentHp(), 3);
    auto voxels = chunk->gameObject()->GetComponentsInChildren<Game::DurableObstacleVoxel>();
    // At least two voxels are needed for front() and back() to be different ones, or the neighbour
    // check below would only repeat the first hit.
    ASSERT_GE(voxels.size(), 2u);
    Game::DurableObstacleVoxel* struck = voxels.front();
    // A point 0.2 m from the voxel's centre towards -z, the side that a shot travelling along +z
    // meets first.
    const glm::vec3 face = struck->transform()->position() - glm::vec3(0.0f, 0.0f, 0.2f);
    struck->NotifyArrowHitChunk(1, face, {0, 0, 1});
    struck->NotifyArrowHitChunk(1, face, {0, 0, 1});
    voxels.back()->NotifyArrowHitChunk(1, face, {0, 0, 1});  // the same shot on a neighbour costs the chunk nothing either
    EXPECT_EQ(chunk->CurrentHp(), 2);
    struck->NotifyArrowHitChunk(2, face, {0, 0, 1});
    EXPECT_EQ(chunk->CurrentHp(), 1);
    EXPECT_FALSE(chunk->IsBroken());
    // Debris and renderers are counted just before the breaking hit, when shots 1 and 2 have each
    // left one crack and the repeats none. A chunk of 10 voxels would have 12 renderers here and
    // throw 24 pieces.
    const int debrisBefore = CountNamed("Debris");
    // The chunk sizes its burst by the renderers below it: its voxels and the two cracks.
    const auto renderers = chunk->gameObject()->GetComponentsInChildren<Engine::MeshRenderer>().size();
    EXPECT_EQ(renderers, voxels.size() + 2);
    struck->NotifyArrowHitChunk(3, face, {0, 0, 1});
    EXPECT_TRUE(chunk->IsBroken());
    for (auto* v : voxels) EXPECT_TRUE(v->IsDestroyed());
    EXPECT_EQ(CountNamed("Debris") - debrisBefore, static_cast<int>(2 * renderers)) << "one burst, debrisPerVoxel (2) per renderer";
}

TEST_F(DurableVoxel, ContactCountsOncePerBodyUntilItLeaves) {
    Engine::GameObject* chunkObject = world->CreateObject("Chunk");
    chunkObject->SetActive(false);
    auto* chunk = chunkObject->AddComponent<Game::ObstacleVoxelChunk>();
    // Five points leave room to see repeated counting: a hit on each step would take the chunk
    // well below the expected 4.
    chunk->maxHp = 5;
    Voxel({0.0f, 0.5f, 0.0f}, 1, true, chunkObject->transform());
    chunkObject->SetActive(true);
    Engine::GameObject* ball = world->CreateObject("Ball");
    // The voxel's top is at 0.5 + 0.5 = 1.0 m and the ball's underside at 1.6 - 0.2 = 1.4 m, so
    // the ball drops 0.4 m and then stays in contact for the remaining steps.
    ball->transform()->SetPosition({0.0f, 1.6f, 0.0f});
    ball->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
    ball->AddComponent<Engine::RigidBody>();
    Step(60);
    EXPECT_EQ(chunk->CurrentHp(), 4) << "resting on it is one hit, not one per step";
}

TEST_F(DurableVoxel, ChainDestroyBreaksTheBlockAroundItAndNoFurther) {
    std::vector<Game::DurableObstacleVoxel*> grid;
    // Builds 5 × 3 × 3 = 45 voxels, long enough in x to leave a layer beyond the reach of the
    // chain at either end.
    for (int x = -2; x <= 2; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                // Cells 1 m apart, voxels 0.9 m across: a baked grid with a gap.
                grid.push_back(Voxel({x * 1.0f, y * 1.0f + 5.0f, z * 1.0f}, 1));
                grid.back()->transform()->SetLocalScale(glm::vec3(0.9f));
            }
    Game::DurableObstacleVoxel* center = nullptr;
    // Exact comparison works because these whole-number coordinates are represented exactly in a
    // float.
    for (auto* v : grid)
        if (v->transform()->position() == glm::vec3(0.0f, 5.0f, 0.0f)) center = v;
    ASSERT_NE(center, nullptr);
    center->chainDestroy = true;
    bool destroyed = false;
    center->ApplyArrowDamage(1, 1, {0.0f, 5.0f, -0.5f}, {0, 0, 1}, nullptr, destroyed);
    ASSERT_TRUE(destroyed);
    int broken = 0, outsideBroken = 0;
    for (auto* v : grid) {
        broken += v->IsDestroyed();
        // Picks the end layers at x = -2 and x = 2, 18 voxels in all, which must stand. The 27
        // that break are the 3 × 3 × 3 block between them.
        if (std::abs(v->transform()->position().x) > 1.5f) outsideBroken += v->IsDestroyed();
    }
    EXPECT_EQ(broken, 27) << "the voxel and its 26 neighbours";
    EXPECT_EQ(outsideBroken, 0);
}

// Size decides and sign does not: (0, 0.3, -0.8) gives axis 2. A zero vector still yields a usable
// index, 0.
TEST(VoxelCrackDecalAxis, PicksTheLargestComponentPreferringXThenY) {
    struct Case { glm::vec3 d; int axis; };
    for (Case c : {Case{{1, 0, 0}, 0}, {{-0.2f, 0.9f, 0.1f}, 1}, {{0, 0.3f, -0.8f}, 2}, {{0.5f, 0.5f, 0.5f}, 0},
                   {{0, 0.5f, -0.5f}, 1}, {{0, 0, 0}, 0}})
        EXPECT_EQ(Game::VoxelCrackDecal::DominantAxis(c.d), c.axis) << c.d.x << "," << c.d.y << "," << c.d.z;
}

// Adds nothing to the fixture; it gives the decal tests a suite name of their own.
class CrackDecal : public DurableVoxel {};

TEST_F(CrackDecal, IsClippedToTheFaceWithTheMatchingTextureCrop) {
    // A 1 m voxel, a 0.3 m decal: hits at x = 0.45 overhang the face's +x edge by 0.1 m.
    struct Case { glm::vec3 hitPoint; glm::vec3 hitDir; glm::vec3 position; glm::vec4 st; glm::vec3 outward; };
    // Worked for the first case: a 0.3 m decal centred on x = 0.45 spans 0.30 to 0.60, and the
    // face ends at 0.50. What remains is 0.2 m wide and centred on 0.4, so the texture scale is
    // 0.2 / 0.3. The z of -0.503 is the face at -0.5 plus the 0.003 m lift.
    const Case cases[] = {
        // Travelling +z: the −z face; offset counted from the high U edge.
        {{0.45f, 0.0f, -0.5f}, {0, 0, 1}, {0.4f, 0.0f, -0.503f}, {0.2f / 0.3f, 1.0f, 0.1f / 0.3f, 0.0f}, {0, 0, -1}},
        // Travelling −z: the +z face; offset counted from the low U edge.
        {{0.45f, 0.0f, 0.5f}, {0, 0, -1}, {0.4f, 0.0f, 0.503f}, {0.2f / 0.3f, 1.0f, 0.0f, 0.0f}, {0, 0, 1}},
        // Clipped at the bottom edge of the +x face (U = y, V = z): V offset from the low edge.
        {{0.5f, 0.0f, -0.45f}, {-1, 0, 0}, {0.503f, 0.0f, -0.4f}, {1.0f, 0.2f / 0.3f, 0.0f, 0.1f / 0.3f}, {1, 0, 0}},
        // Well inside: uncropped.
        {{0.0f, 0.1f, -0.5f}, {0, 0, 1}, {0.0f, 0.1f, -0.503f}, {1.0f, 1.0f, 0.0f, 0.0f}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        auto* voxel = Voxel({0.0f, 0.0f, 0.0f}, 3);
        voxel->crackDecalSizeRange = {0.3f, 0.3f};
        // Equal ends of the size range rule out a random size, which the exact numbers above
        // depend on.
        Engine::GameObject* made = Game::VoxelCrackDecal::Spawn(decal, voxel->transform(),
                                                                voxel->GetComponent<Engine::BoxCollider>(), c.hitPoint,
                                                                c.hitDir, 0.003f, {0.3f, 0.3f});
        ASSERT_NE(made, nullptr);
        const glm::vec3 p = made->transform()->localPosition();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.position[i], 1e-5f) << "axis " << i << " hit " << c.hitPoint.x;
        Engine::MaterialPropertyBlock block;
        made->GetComponentInChildren<Engine::MeshRenderer>()->GetPropertyBlock(block);
        const glm::vec4 st = block.GetVector("_BaseMap_ST");
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(st[i], c.st[i], 1e-5f) << "component " << i << " hit " << c.hitPoint.x;
        const glm::vec3 s = made->transform()->localScale();
        // Comparing areas avoids having to know which local axis carries U on each face.
        EXPECT_NEAR(s.x * s.y, 0.3f * 0.3f * c.st.x * c.st.y, 1e-5f) << "its area is the uncropped square's share";
        EXPECT_NEAR(glm::dot(made->transform()->forward(), c.outward), 1.0f, 1e-4f) << "it looks out of the struck face";
        Engine::DestroyImmediate(voxel->gameObject());
    }
}

TEST_F(CrackDecal, ScalesWithTheVoxelAndSkipsASliver) {
    auto* voxel = Voxel({0.0f, 0.0f, 0.0f}, 3);
    voxel->transform()->SetLocalScale({2.0f, 0.5f, 1.0f});
    auto* box = voxel->GetComponent<Engine::BoxCollider>();
    // Local sizes are metres divided by the voxel's scale, while the lift is unchanged because the
    // z scale is 1.
    Engine::GameObject* made = Game::VoxelCrackDecal::Spawn(decal, voxel->transform(), box, {0.0f, 0.0f, -0.5f},
                                                            {0, 0, 1}, 0.003f, {0.2f, 0.2f});
    ASSERT_NE(made, nullptr);
    EXPECT_NEAR(made->transform()->localScale().x, 0.1f, 1e-5f) << "0.2 m over a 2 m wide voxel";
    EXPECT_NEAR(made->transform()->localScale().y, 0.4f, 1e-5f) << "0.2 m over a 0.5 m tall voxel";
    EXPECT_NEAR(made->transform()->localPosition().z, -0.503f, 1e-5f);
    // Centred 0.1 m beyond the +x edge (local 0.5 + 0.05): nothing of the decal lies on the face.
    EXPECT_EQ(Game::VoxelCrackDecal::Spawn(decal, voxel->transform(), box, {1.2f, 0.0f, -0.5f}, {0, 0, 1}, 0.003f,
                                           {0.2f, 0.2f}),
              nullptr);
    // The hit point is the one that gave a decal above, so only the null template can be the cause
    // of the null result.
    EXPECT_EQ(Game::VoxelCrackDecal::Spawn(nullptr, voxel->transform(), box, {0, 0, -0.5f}, {0, 0, 1}, 0.003f, {0.2f, 0.2f}),
              nullptr);
}

}  // namespace
