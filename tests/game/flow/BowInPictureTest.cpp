// Where the bow shows in the shipped game scene: on tall phone screens the bow and its nocked
// arrow are inside the picture and clear of the banner in every camera bow mode, at rest and
// drawn, and a level whose player stands higher than usual shows its bow where every level does.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/CameraAimController.h"
#include "game/bow/Player.h"
#include "services/ForcedTestGroups.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;
using GameSceneTest::RunOptions;

struct Screen {
    const char* name;
    int height;  ///< for a width of 1080
};
constexpr Screen kScreens[] = {{"9:16", 1920}, {"9:20", 2400}};

/// The game at the level of that index of the "13_a" table with `cameraBowMode` forced.
struct LevelInPicture {
    LevelInPicture(const std::string& level, int cameraBowMode, int screenHeight) : run(Options(level, screenHeight)) {
        run.store->SetString(Norvik::HyperCasual::ForcedTestGroups::storeKey,
                             "CameraBowMode_" + std::to_string(cameraBowMode));
        run.Frame();
        run.Play(0.5f);  // the level is up and a camera-locked bow has settled in front of the camera
    }
    static RunOptions Options(const std::string& level, int screenHeight) {
        RunOptions options = GameSceneTest::LevelAlone(level);
        options.screenHeight = screenHeight;
        return options;
    }
    Engine::Camera* Camera() const { return run.main->GetCameraAimController()->GetComponent<Engine::Camera>(); }
    Game::Player* Player() const { return run.Level() ? run.Level()->GetPlayer() : nullptr; }

    /// The smallest viewport box (0..1 on both axes) holding every drawn part of the player: the
    /// bow, its string and the nocked arrow. False when a part lies behind the camera.
    bool ViewportBox(glm::vec2& low, glm::vec2& high) const {
        low = glm::vec2(1e9f);
        high = glm::vec2(-1e9f);
        bool inFront = true;
        for (auto* renderer : Player()->gameObject()->GetComponentsInChildren<Engine::RendererComponent>()) {
            if (!renderer->isActiveAndEnabled()) continue;
            const Engine::Bounds box = renderer->bounds();
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
                const glm::vec3 point = Camera()->WorldToViewportPoint(box.center + box.extents * sign);
                inFront = inFront && point.z > Camera()->nearClipPlane;
                low = glm::min(low, glm::vec2(point));
                high = glm::max(high, glm::vec2(point));
            }
        }
        return inFront;
    }

    /// The lowest screen row (pixels, from the bottom) of any triangle the player's renderers
    /// draw for the camera: the bow, its string, the nocked arrow and whatever else it shows.
    float LowestDrawnRow() const {
        float lowest = 1e9f;
        for (auto* renderer : Player()->gameObject()->GetComponentsInChildren<Engine::RendererComponent>()) {
            if (!renderer->isActiveAndEnabled()) continue;
            glm::mat4 localToWorld(1.0f);
            const Engine::Mesh* mesh = renderer->DrawMesh(Camera(), localToWorld);
            if (!mesh) continue;
            for (const glm::vec3& vertex : mesh->vertices()) {
                const glm::vec3 world(localToWorld * glm::vec4(vertex, 1.0f));
                lowest = std::min(lowest, Camera()->WorldToScreenPoint(world).y);
            }
        }
        return lowest;
    }

    /// The top row (pixels, from the bottom) of the desktop ad SDK's banner strip once it
    /// shows; false when it never does.
    bool BannerTop(float& top) {
        Engine::RectTransform* strip = nullptr;
        const auto shown = [&] {
            for (auto* rect : run.world->FindObjectsOfType<Engine::RectTransform>())
                if (rect->gameObject()->name == "TestBanner") strip = rect;
            return strip != nullptr;
        };
        if (!run.PlayUntil(shown, 5.0f)) return false;
        top = strip->WorldRect().max().y;
        return true;
    }

    /// Presses at `at` (fractions of the screen, from the bottom left) and drags `down` of the
    /// screen's short side downwards, then holds.
    void PressAndDrag(glm::vec2 at, float down) {
        constexpr int kDragFrames = 12;
        const glm::vec2 from = GameSceneRun::ScreenPoint(at.x, at.y);
        const float shorter = static_cast<float>(std::min(Engine::Screen::width(), Engine::Screen::height()));
        const glm::vec2 to = from - glm::vec2(0.0f, down * shorter);
        const int press = run.NextFrame();
        run.script.Press(press, from);
        for (int i = 1; i <= kDragFrames; ++i) run.script.Move(press + i, from + (to - from) * (static_cast<float>(i) / kDragFrames));
        run.Frames(kDragFrames + 30);  // the string follows and a camera-locked bow settles
    }

    GameSceneRun run;
};

TEST(BowInPicture, TheBowAndItsArrowAreInsideTallScreensInEveryCameraBowMode) {
    // Level 1 (drag bow), Level 4 (drag bow, raised player), Level 17 (hold bow, aim camera).
    for (const std::string level : {"Level1", "Level4", "Level17"}) {
        for (int mode : {0, 1, 2}) {
            if (level != "Level17" && mode != 0) continue;  // the mode changes only aim-camera levels
            for (const Screen& screen : kScreens) {
                SCOPED_TRACE(level + ", camera bow mode " + std::to_string(mode) + ", " + screen.name);
                LevelInPicture game(level, mode, screen.height);
                ASSERT_NE(game.Player(), nullptr);
                glm::vec2 low, high;
                ASSERT_TRUE(game.ViewportBox(low, high)) << "part of the bow is behind the camera";
                EXPECT_GE(low.x, 0.0f);
                EXPECT_GE(low.y, 0.0f);
                EXPECT_LE(high.x, 1.0f);
                EXPECT_LE(high.y, 1.0f);
                EXPECT_LT(low.y, 0.6f) << "the bow sits in the lower part of the picture, not across the sky";
            }
        }
    }
}

TEST(BowInPicture, ARaisedPlayerShowsItsBowWhereEveryLevelDoes) {
    LevelInPicture usual("Level1", 0, kScreens[0].height);   // the player at 1.3
    LevelInPicture raised("Level4", 0, kScreens[0].height);  // the player at 1.85
    ASSERT_TRUE(usual.Player() && raised.Player());
    ASSERT_GT(raised.Player()->transform()->position().y, usual.Player()->transform()->position().y + 0.3f);
    auto launchOnScreen = [](const LevelInPicture& game) {
        return glm::vec2(game.Camera()->WorldToViewportPoint(game.Player()->bowLauncher->launchPoint->position()));
    };
    const glm::vec2 a = launchOnScreen(usual), b = launchOnScreen(raised);
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
}

TEST(BowInPicture, TheBannerNeverCoversTheBowAtRestOrDrawn) {
    struct Case {
        const char* name;
        const char* level;
        int cameraBowMode;
        glm::vec2 press;  ///< fractions of the screen, from the bottom left
        float drag;       ///< downwards, of the short side; 0 with no press
    };
    // The camera follows the player, so the drag-bow levels differ only in the player's height.
    const Case cases[] = {
        {"Level 1 at rest", "Level1", 0, {}, 0.0f},
        {"Level 1 fully drawn", "Level1", 0, {0.5f, 0.6f}, 0.3f},
        {"Level 4 (raised) at rest", "Level4", 0, {}, 0.0f},
        {"Level 4 (raised) fully drawn", "Level4", 0, {0.5f, 0.6f}, 0.3f},
        {"Level 17, bow turning, held low", "Level17", 0, {0.5f, 0.15f}, 0.1f},
        {"Level 17, camera-locked upright, at rest", "Level17", 1, {}, 0.0f},
        {"Level 17, camera-locked upright, held low", "Level17", 1, {0.5f, 0.15f}, 0.1f},
        {"Level 17, camera-locked flat, at rest", "Level17", 2, {}, 0.0f},
        {"Level 17, camera-locked flat, held low", "Level17", 2, {0.5f, 0.15f}, 0.1f},
    };
    for (const Case& c : cases) {
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(std::string(c.name) + ", " + screen.name);
            LevelInPicture game(c.level, c.cameraBowMode, screen.height);
            ASSERT_NE(game.Player(), nullptr);
            float bannerTop = 0.0f;
            ASSERT_TRUE(game.BannerTop(bannerTop)) << "the test banner never showed";
            if (c.drag > 0.0f) {
                game.PressAndDrag(c.press, c.drag);
                ASSERT_TRUE(game.Player()->bowLauncher->IsDragging());
            }
            EXPECT_GT(game.LowestDrawnRow(), bannerTop) << "the banner's top is at row " << bannerTop;
        }
    }
}

}  // namespace
