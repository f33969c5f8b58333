// The aim guide of the shipped bow against the flight of the arrow it foretells: a range with a
// ground and a wall across it, the string drawn by the scripted pointer, the guide read, the
// arrow released and followed step by step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/LineRenderer.h"
#include "game/arrows/Arrow.h"
#include "game/bow/AimGuide.h"
#include "tests/game/bow/BowTestSupport.h"

namespace {

constexpr int kDefaultLayer = 0;
constexpr int kGroundLayer = 6;

struct Shot {
    const char* name;
    float pull;      ///< of a full draw
    float sideways;  ///< normalised drag; negative turns the bow right
    bool meetsWall;  ///< a fast arrow reaches the wall; a slow one comes down on the ground first
};

class AimGuideFlight : public BowTest::BowWorld, public ::testing::WithParamInterface<Shot> {
protected:
    Engine::Collider* Box(const char* name, int layer, const glm::vec3& centre, const glm::vec3& size) {
        Engine::GameObject* box = world->CreateObject(name);
        box->SetLayer(layer);
        box->transform()->SetPosition(centre);
        auto* collider = box->AddComponent<Engine::BoxCollider>();
        collider->SetSize(size);
        return collider;
    }
};

TEST_P(AimGuideFlight, TheArcIsThePathTheReleasedArrowFliesUpToWhatItMeets) {
    const Shot shot = GetParam();
    Engine::Collider* ground = Box("Ground", kGroundLayer, {0.0f, -0.25f, 15.0f}, {20.0f, 0.5f, 40.0f});
    Engine::Collider* wall = Box("Wall", kDefaultLayer, {0.0f, 1.5f, 12.0f}, {10.0f, 3.0f, 0.3f});
    ASSERT_NE(MakePlayer(), nullptr);
    Game::AimGuide* guide = launcher->aimGuide.get();
    ASSERT_NE(guide, nullptr) << "the shipped bow carries an aim guide";
    EXPECT_FALSE(guide->IsShown()) << "nothing is drawn yet";

    Press({0.5f, 0.5f});
    MoveTo({0.5f + shot.sideways, 0.5f - shot.pull * launcher->pullNormalizedDistance});
    Run(0.1f);
    ASSERT_TRUE(guide->IsShown());
    ASSERT_TRUE(guide->line && guide->line->enabled());
    const std::vector<glm::vec3> arc = guide->Points();
    ASSERT_GE(arc.size(), 3u);
    EXPECT_EQ(guide->line->positionCount(), static_cast<int>(arc.size())) << "the line draws the arc";
    ASSERT_TRUE(guide->EndsAtHit());
    EXPECT_EQ(guide->HitCollider(), shot.meetsWall ? wall : ground);

    Game::Arrow* arrow = launcher->NockedArrow();
    ASSERT_NE(arrow, nullptr);
    // The arrow is nocked on the drawn string and leaves from the launch point.
    const glm::vec3 leavingTip =
        arrow->TipPoint() + launcher->launchPoint->forward() * (launcher->CurrentPull() * launcher->maxPullDepth);
    EXPECT_LT(glm::distance(arc.front(), leavingTip), 1e-4f) << "the arc starts where the tip leaves from";
    Release();  // the arrow leaves and makes its first physics step in this frame
    EXPECT_FALSE(guide->IsShown()) << "a released string hides the guide";

    // Every step of the flight against the arc's point for it; the last point is the contact.
    Engine::Ref<Game::Arrow> flying(arrow);
    float worst = 0.0f;
    std::size_t step = 1;
    for (; flying && !flying->IsStuck() && !flying->IsExpired() && step + 1 < arc.size(); ++step) {
        worst = std::max(worst, glm::distance(flying->TipPoint(), arc[step]));
        world->Frame(BowTest::kFrame);
    }
    EXPECT_LT(worst, 2e-3f) << "the arc and the flight part after " << step << " of " << arc.size() << " points";
    Run(0.2f);
    ASSERT_TRUE(flying);
    EXPECT_TRUE(flying->IsStuck()) << "the arrow ends where the arc does";
    // Sticking pushes the tip a little into the surface along the flight.
    EXPECT_LT(glm::distance(flying->TipPoint(), arc.back()), flying->pierceDepth + flying->penetrationSweepRadius + 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shots, AimGuideFlight,
                         ::testing::Values(Shot{"FullDrawAhead", 1.0f, 0.0f, true},
                                           Shot{"FullDrawTurned", 0.9f, -0.06f, true},
                                           Shot{"WeakDrawFallsShort", 0.5f, 0.04f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class AimGuideShown : public BowTest::BowWorld {};

TEST_F(AimGuideShown, OnlyWhileTheStringIsDrawnAndTheLevelWantsIt) {
    Game::Player* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    Game::AimGuide* guide = launcher->aimGuide.get();
    ASSERT_NE(guide, nullptr);

    player->SetAimGuideShown(false);
    Press({0.5f, 0.5f});
    MoveTo({0.5f, 0.3f});
    EXPECT_FALSE(guide->IsShown()) << "a level without the guide never shows it";
    EXPECT_FALSE(guide->line->enabled());

    player->SetAimGuideShown(true);
    MoveTo({0.5f, 0.31f});
    EXPECT_TRUE(guide->IsShown()) << "switched on, it shows at once while drawn";
    Release();
    Run(0.1f);
    EXPECT_FALSE(guide->IsShown());
    EXPECT_FALSE(guide->line->enabled());
}

}  // namespace
