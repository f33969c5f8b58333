/*
 * Checks how the player passes work on to its bow: reading a setting from the arrow template,
 * showing the reticle and turning the camera. Most tests use the shipped player from the shared
 * bow world, started and driven by a scripted pointer. One uses a bare player with no bow, on
 * which the same calls must pass without effect. The camera test needs the controller attached
 * before the press, so that the drag turns the camera.
 */
#include "game/bow/Player.h"

#include <vector>

#include "BowTestSupport.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "game/bow/AimReticle.h"
#include "game/bow/CameraAimController.h"

namespace {

using namespace BowTest;
using Game::Player;

using PlayerTest = BowWorld;

/// A template whose root places the shipped arrow, with `overrides` on its `ArrowPID`.
std::shared_ptr<const Engine::Template> PlacedArrow(const Engine::Json& overrides) {
    Engine::Json document = {{"template", "Templates/Arrows/Arrow"}};
    // Null leaves the components entry out altogether, so the placed arrow's own values apply.
    if (!overrides.is_null()) document["components"] = {{"ArrowPID", overrides}};
    std::vector<Engine::FieldError> errors;
    auto result = Engine::Template::FromJson(document, "PlacedArrow", errors);
    // Each loading error fails the running test under its own message, and the result is still
    // returned.
    for (const Engine::FieldError& error : errors) ADD_FAILURE() << error.ToString();
    return result;
}

TEST_F(PlayerTest, EnemyTriggerDetectionIsReadFromTheArrowTemplate) {
    Player* player = MakePlayer();
    EXPECT_TRUE(player->EnemyTriggerDetection()) << "the shipped arrow detects enemies by its tip trigger";

    // The template is swapped after the player has started, so the answer has to come from the
    // launcher's current template on every call.
    launcher->arrowTemplate = PlacedArrow({{"enemyTriggerDetection", false}});
    EXPECT_FALSE(player->EnemyTriggerDetection()) << "an override of the placing template wins";
    launcher->arrowTemplate = PlacedArrow(nullptr);
    EXPECT_TRUE(player->EnemyTriggerDetection()) << "the placed template's own value";

    launcher->arrowTemplate = Engine::Resources::Load<Engine::Template>("Templates/Hazards/CannonBullet");
    EXPECT_FALSE(player->EnemyTriggerDetection()) << "a template without an arrow";
    launcher->arrowTemplate = nullptr;
    EXPECT_FALSE(player->EnemyTriggerDetection());
    // Clears the player's reference to the bow, one step further than a bow with no arrow
    // template.
    player->bowLauncher = nullptr;
    EXPECT_FALSE(player->EnemyTriggerDetection());
}

TEST_F(PlayerTest, WithoutABowEveryOperationDoesNothing) {
    // A bare component, not the shipped template, so bowLauncher is never set.
    Player* player = world->CreateObject("Player")->AddComponent<Player>();
    player->ManualStart(level);
    player->SetAimReticle(nullptr);
    player->SetCameraAimController(nullptr, 1);
    player->ManualFixedUpdate(kFrame, true, {0.5f, 0.5f});
    player->ManualUpdate(kFrame);
    EXPECT_FALSE(player->EnemyTriggerDetection());
}

TEST_F(PlayerTest, ReticleIsAskedToShowAndCameraTurnsOnlyAboutTheVertical) {
    Player* player = MakePlayer();
    auto* reticle = world->CreateObject("Reticle")->AddComponent<Game::AimReticle>();
    // Hidden first, so the request checked below can only come from SetAimReticle.
    reticle->SetVisible(false);
    player->SetAimReticle(reticle);
    EXPECT_TRUE(reticle->IsVisibleRequested());

    Engine::GameObject* cameraObject = world->CreateObject("Camera");
    cameraObject->AddComponent<Engine::Camera>();
    cameraObject->transform()->SetPosition({0.0f, 2.0f, -2.0f});
    auto* controller = cameraObject->AddComponent<Game::CameraAimController>();
    // Without smoothing the camera reaches its target within the frame, so one MoveTo is enough to
    // check the turn.
    controller->smoothSpeed = 0.0f;
    player->SetCameraAimController(controller, 1);
    EXPECT_EQ(controller->maxYawAngle, launcher->maxAimAngle);
    EXPECT_EQ(controller->maxPitchAngle, 0.0f) << "the drag bow only yaws the camera";
    EXPECT_FALSE(launcher->IsCameraLocked()) << "the drag bow cannot be carried by the camera";

    Press({0.5f, 0.5f});
    // The drag goes right and the shot goes left, as with a slingshot. The check asks only for x
    // below -0.1, a yaw of about 6 degrees, because the camera stands 2 units behind the bow and
    // turns to the aim point by a different angle.
    MoveTo({0.6f, 0.5f});  // the bow turns left by 22.5 degrees
    glm::vec3 forward = cameraObject->transform()->forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f) << "no pitch, though the aim point lies below the camera";
    EXPECT_LT(forward.x, -0.1f) << "the camera follows the bow to the left";
}

}  // namespace
