/*
 * Checks the project's physics settings in three ways: as loaded from the file, as copied through
 * record text, and as they act on falling bodies. The first two tests need no world. The last one
 * uses the shared fixture, whose constructor loads the same file.
 */
#include "engine/physics/PhysicsSettings.h"
#include "engine/resources/Records.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

TEST(PhysicsSettingsFile, NamesTheProjectsLayersAndIgnoresTheListedPairs) {
    PhysicsSettings settings;
    ASSERT_TRUE(PhysicsSettings::LoadFile(BRAKEFIN_SOURCE_DIR "/content/Settings/Physics.json", settings));
    struct Layer { int index; const char* name; };
    for (Layer l : {Layer{0, "Default"}, {7, "Arrow"}, {8, "ArrowTip"}, {13, "EnemyRagdollPID"}, {14, "PlayerArea"},
                    {17, "VoxelUnit"}, {18, "VoxelDebris"}, {19, "CannonBullet"}, {20, "Player"}}) {
        EXPECT_EQ(settings.NameToLayer(l.name), l.index) << l.name;
        EXPECT_EQ(settings.LayerToName(l.index), l.name);
    }
    EXPECT_GE(settings.NameToLayer("Ground"), 0);
    EXPECT_EQ(settings.gravity, glm::vec3(0.0f, -9.81f, 0.0f));
    auto matrix = settings.CollisionMatrix();
    // Each layer has a row of bits, one for each layer it may meet. collide(18, 20) shifts row 18
    // right by 20 and keeps the lowest bit.
    auto collide = [&](int a, int b) { return (matrix[static_cast<std::size_t>(a)] >> b) & 1; };
    EXPECT_FALSE(collide(7, 7));
    EXPECT_FALSE(collide(18, 20));
    EXPECT_FALSE(collide(20, 18)) << "the matrix is symmetric";
    EXPECT_TRUE(collide(7, 13)) << "arrows hit enemies";
    EXPECT_TRUE(collide(18, 6)) << "debris bounces on the ground";
    EXPECT_TRUE(collide(0, 0));
}

TEST(PhysicsSettingsFile, RoundTripsThroughRecords) {
    PhysicsSettings settings;
    settings.solverIterations = 7;
    // Three values in one entry show that nested lists and the reason text survive the trip, not
    // just plain numbers.
    settings.ignoredPairs.push_back({"Default", "Default", "why"});
    PhysicsSettings copy;
    ASSERT_TRUE(Records::FromText(Records::ToText(settings), copy));
    EXPECT_EQ(copy.solverIterations, 7);
    ASSERT_EQ(copy.ignoredPairs.size(), 1u);
    EXPECT_EQ(copy.ignoredPairs[0].reason, "why");
}

class LayerMatrixTest : public PhysicsFixture {};

TEST_F(LayerMatrixTest, IgnoredLayersPassThroughEachOther) {
    GameObject* floor = Ground();
    // Replaces the layer Ground gave it, so floor and debris share layer 18 while the crate stays
    // on layer 0.
    floor->SetLayer(18);
    GameObject* debris = DynamicBox("Debris", {0.0f, 1.0f, 0.0f});
    debris->SetLayer(18);  // debris never meets debris
    GameObject* crate = DynamicBox("Crate", {3.0f, 1.0f, 0.0f});
    Step(60);
    // The slab spans y = -1 to 0, so a centre below -1 has passed right through it.
    EXPECT_LT(debris->transform()->position().y, -1.0f);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
    // The crate is already resting on the floor, so the change has to reach a pair in contact, not
    // only pairs that meet later.
    physics.IgnoreLayerCollision(0, 18);
    Step(60);
    EXPECT_LT(crate->transform()->position().y, -1.0f) << "the matrix can change at run time";
}

}  // namespace
}  // namespace PhysicsTesting
