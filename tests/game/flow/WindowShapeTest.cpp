// The shipped game scene on windows of other shapes: a resize reaches the resolution control,
// the UI keeps its size by the short side, and the ad banner stays clear of the bow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/LevelComplete.h"
#include "game/flow/LevelTable.h"
#include "engine/ui/Graphic.h"
#include "game/flow/ReloadButton.h"
#include "services/AdKeys.h"
#include "tests/game/flow/GameSceneRun.h"

namespace GameSceneTest {
namespace {

// Uses the size the picture is rendered at, which the quality setting makes smaller than the
// window. Scaling both sides alike keeps the shape, so this ratio can be compared with the
// window's.
float RenderAspect() { return static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height()); }

/// The lowest screen row (render pixels) that the bow's own meshes reach.
float BowBottom(const GameSceneRun& run) {
    // Without a level, player, bow or camera the result is -1, below the top of a banner on the
    // screen, so a caller's "bow above banner" check fails instead of passing on nothing.
    Game::Player* player = run.Level() ? run.Level()->GetPlayer() : nullptr;
    Engine::Camera* camera = Engine::Camera::main();
    if (!player || !player->bowLauncher || !camera) return -1.0f;
    float bottom = std::numeric_limits<float>::max();
    for (auto* renderer : player->bowLauncher->gameObject()->GetComponentsInChildren<Engine::MeshRenderer>()) {
        const Engine::Bounds box = renderer->bounds();
        // The three low bits of corner choose the side on x, y and z: corner 5 (binary 101) is +x,
        // -y, +z. The box encloses the mesh, so its lowest corner may lie a little below the real
        // mesh, which errs on the strict side.
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 point = box.center + box.extents * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            glm::vec3 screen = camera->WorldToScreenPoint(point);
            // Points behind the camera project to meaningless screen positions, so only those in
            // front count.
            if (screen.z > 0.0f) bottom = std::min(bottom, screen.y);
        }
    }
    return bottom;
}

// Resizes one running game several times, so each shape is reached from the one before it, and
// checks the aspect both after the resize and after a level reload.
TEST(WindowShape, ResizeThenLevelReloadRendersAtTheWindowsShape) {
    GameSceneRun run;
    run.Frames(2);
    EXPECT_NEAR(RenderAspect(), 1080.0f / 1920.0f, 0.01f);
    struct Case {
        int width, height;
    };
    // These windows are wide (about 1.78), square (1.0) and taller than the portrait default
    // (0.45, against 0.5625).
    for (Case c : {Case{1920, 1080}, {1000, 1000}, {1080, 2400}}) {
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        const float windowAspect = static_cast<float>(c.width) / static_cast<float>(c.height);
        Engine::Screen::SetSize(c.width, c.height);  // what the platform does on a resize
        run.Frame();
        EXPECT_NEAR(RenderAspect(), windowAspect, 0.01f) << label << " after the resize";
        EXPECT_LT(Engine::Screen::width(), c.width) << label << ": the quality setting still scales the picture";

        // A level played past the measuring time makes the next start decide the resolution again.
        run.Play(9.0f);
        const Game::Level* attempt = run.Level();
        run.main->RequestReload();
        ASSERT_TRUE(run.PlayUntil([&] { return run.Level() && run.Level() != attempt; }, 3.0f)) << label;
        run.Frame();
        EXPECT_NEAR(RenderAspect(), windowAspect, 0.01f) << label << " after the reload";
    }
}

std::string BannerUnit() { return Norvik::AdKeys::Instantiate()->MaxBannerAdUnitId(); }

// In a landscape window the height is the short side, so each element should take the same share
// of it as of the 1080 wide portrait layout. The banner's 150 units, for example, come to 150 /
// 1080, or about 0.139 of the height.
TEST(WindowShape, LandscapeKeepsThePortraitLayoutSize) {
    GameSceneRun run;
    Engine::Screen::SetSize(1920, 1080);
    // The banner is looked up below, so it must be on screen first. The extra frame afterwards
    // lets the layout settle before it is measured.
    ASSERT_TRUE(run.PlayUntil([&] { return run.adSdk->ShownBanner(BannerUnit()) != nullptr; }, 3.0f));
    run.Frame();
    const float width = static_cast<float>(Engine::Screen::width());
    const float height = static_cast<float>(Engine::Screen::height());
    struct Case {
        const char* name;
        Engine::RectTransform* rect;
        float designHeight;  ///< on the 1080 x 1920 layout
    };
    for (Case c : {Case{"banner", run.adSdk->ShownBanner(BannerUnit())->GetComponent<Engine::RectTransform>(), 150.0f},
                   {"reload button", run.root->GetComponentInChildren<Game::ReloadButton>()->GetComponent<Engine::RectTransform>(), 140.0f},
                   {"clear panel", run.main->levelComplete->back->GetComponent<Engine::RectTransform>(), 900.0f}}) {
        const Engine::Rect rect = c.rect->WorldRect();
        EXPECT_NEAR(rect.height() / height, c.designHeight / 1080.0f, 0.01f) << c.name << ": sized by the short side";
        // Half a pixel of slack at the edges allows for rounding.
        EXPECT_GE(rect.x(), -0.5f) << c.name;
        EXPECT_LE(rect.max().x, width + 0.5f) << c.name;
        EXPECT_LE(rect.max().y, height + 0.5f) << c.name;
    }
}

// Walks through the whole level table in each window shape, since the bow's place on the screen
// can differ from level to level. A fresh run for each shape starts the walk from the same point.
TEST(WindowShape, BannerNeverCoversTheBow) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{1080, 1920}, {1080, 2400}, {1920, 1080}}) {
        GameSceneRun run;
        Engine::Screen::SetSize(c.width, c.height);
        ASSERT_TRUE(run.PlayUntil([&] { return run.adSdk->ShownBanner(BannerUnit()) != nullptr; }, 3.0f));
        const int levels = static_cast<int>(run.main->GetLevelTable()->LevelNames().size());
        for (int i = 0; i < levels; ++i) {
            run.Play(0.5f);
            // Screen rows count upward from the bottom, so the banner's top edge is its largest y,
            // and the bow's lowest point must lie above it.
            const float bannerTop =
                run.adSdk->ShownBanner(BannerUnit())->GetComponent<Engine::RectTransform>()->WorldRect().max().y;
            EXPECT_GT(BowBottom(run), bannerTop) << c.width << "x" << c.height << " " << run.LevelName();
            // Moves on through the hub without clearing the level; the half second at the top of
            // the loop gives the next one time to come up.
            run.hub->OnNextLevelButton();
        }
    }
}

}  // namespace
}  // namespace GameSceneTest
