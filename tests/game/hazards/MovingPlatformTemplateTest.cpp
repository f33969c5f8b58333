/*
 * Runs the shipped platform with a free crate on top through real physics steps, ticking it from
 * the driver's fixed tick, and checks that the two rise and fall together.
 */
#include "game/hazards/VerticalMovingGround.h"

#include "HazardsTestSupport.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Template.h"

namespace {

using namespace HazardsTest;

using MovingPlatformTemplateTest = HazardWorld;

TEST_F(MovingPlatformTemplateTest, ShippedPlatformBobsAndCarriesWhatRestsOnIt) {
    auto platformTemplate = Engine::Resources::Load<Engine::Template>("Templates/Hazards/MovingPlatform");
    ASSERT_TRUE(platformTemplate);
    Engine::GameObject* platform = Engine::Instantiate(platformTemplate);
    auto* ground = platform->GetComponent<Game::VerticalMovingGround>();
    ASSERT_TRUE(ground);
    ground->ManualStart();
    driver->fixedTick = [ground](float dt) { ground->ManualFixedUpdate(dt); };

    Engine::GameObject* crate = world->CreateObject("Crate");
    crate->transform()->SetPosition({0.0f, 0.5f, 0.0f});  // resting on the top face at 0.25
    crate->AddComponent<Engine::BoxCollider>()->SetSize(glm::vec3(0.5f));
    crate->AddComponent<Engine::RigidBody>();

    Run(1.0f);
    EXPECT_NEAR(platform->transform()->position().y, 1.0f, 0.01f) << "a quarter period: the top of the swing";
    EXPECT_NEAR(crate->transform()->position().y, 1.5f, 0.1f) << "carried up, not left behind";
    // Three seconds in all are three quarters of the 4 s period, the lowest point. The crate's
    // centre rides 0.5 above the platform's, and as a free body it gets the wider tolerance.
    Run(2.0f);
    EXPECT_NEAR(platform->transform()->position().y, -1.0f, 0.01f);
    EXPECT_NEAR(crate->transform()->position().y, -0.5f, 0.1f);
}

}  // namespace
