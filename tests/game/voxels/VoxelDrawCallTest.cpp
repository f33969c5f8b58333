/*
 * Bakes a wall of 1000 voxels, loads it as a template and renders it offscreen, then reads the
 * renderer's statistics to show that differing textures and tints do not split the wall into many
 * draws.
 */
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"

namespace {

class VoxelWallDrawing : public Engine::Testing::OffscreenFixture {};

TEST_F(VoxelWallDrawing, ThousandVoxelsWithTheirOwnTextureOffsetsAndTintsTakeAFewDrawCalls) {
    // The source names its material by path, so the root is set before anything is loaded.
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    // 25 × 20 × 2 durable voxels, each with its own texture transform and its chunk's tint: the
    // per-renderer overrides ride in the instance records, so one material stays one draw.
    auto source = Engine::Json::parse(R"({"$type": "ObstacleVoxelSource", "output": "Templates/Test", "seed": 5,
        "mesh": "Cube", "material": "Templates/Obstacles/Materials/Stone", "scale": [10, 8, 0.8],
        "generator": {"resolution": [25, 20, 2], "voxelDurability": 1, "randomizeVoxelUv": true,
                      "chunkShape": "Blob", "chunkVoxelMin": 2, "chunkVoxelMax": 4, "debugColorizeChunks": true}})");
    std::vector<std::string> errors, warnings;
    Engine::Json baked = Game::ObstacleVoxelGeneratorEditor::Bake(source, "wall", errors, warnings);
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::vector<Engine::FieldError> loadErrors;
    auto wall = Engine::Template::FromJson(baked, "wall", loadErrors);
    ASSERT_TRUE(wall) << loadErrors.front().ToString();
    Engine::Instantiate(*wall);
    AddCamera({0.0f, 2.0f, -14.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({50.0f, -30.0f, 0.0f});
    RenderFrames();
    const Engine::RenderStats& stats = renderer->Stats();
    // 25 × 20 × 2 = 1000. This keeps a low draw count from being earned by drawing next to
    // nothing.
    EXPECT_GE(stats.instances, 1000);
    // Shadow draws are taken out to judge the visible wall by itself; the limit of 6 below
    // includes them.
    EXPECT_LE(stats.drawCalls - stats.shadowDrawCalls, 2) << "the wall's voxels share one instanced draw";
    EXPECT_LE(stats.drawCalls, 6);
}

}  // namespace
