/*
 * Checks the obstacle baker stage by stage: filling a mesh with grid cells, grouping those cells
 * into chunks, and the full bake from a JSON source to text. Chance enters only through a seed or
 * a seeded generator, so equal input must give equal output. The tests of the full bake share one
 * source text and change a single value in it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"

namespace {

namespace Editor = Game::ObstacleVoxelGeneratorEditor;

// A cube fills its grid completely, so 4 × 3 × 2 divisions give 24 cells.
TEST(VoxelBake, FillsBoxAndSphereVolumes) {
    auto cube = Engine::Mesh::CreatePrimitive(Engine::PrimitiveType::Cube);
    EXPECT_EQ(Editor::FillMeshVolume(*cube, {4, 3, 2}).size(), 24u);
    auto sphere = Engine::Mesh::CreatePrimitive(Engine::PrimitiveType::Sphere);
    // At 6 divisions no cell centre lies near the surface, so the tessellated sphere holds
    // exactly the centres inside the true sphere of radius 0.5.
    int expected = 0;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 6; ++z) {
                // Maps a cell index to its centre in a unit box round the origin. Cell (2, 2, 2)
                // has its centre at -0.083 on each axis, 0.14 from the middle, and counts; cell
                // (0, 0, 0) lies 0.72 away and does not.
                glm::vec3 c = (glm::vec3(x, y, z) + 0.5f) / 6.0f - 0.5f;
                expected += glm::length(c) < 0.5f;
            }
    EXPECT_EQ(static_cast<int>(Editor::FillMeshVolume(*sphere, {6, 6, 6}).size()), expected);
}

// The shape is pasted into the JSON as it stands, so it has to be a plain name without quotes.
Engine::Json Source(const std::string& shape) {
    return Engine::Json::parse(R"({"$type": "ObstacleVoxelSource", "output": "Templates/Test", "seed": 7, "mesh": "Cube",
        "generator": {"resolution": [5, 4, 3], "voxelDurability": 1, "chunkShape": ")" + shape + R"(",
        "chunkVoxelMin": 2, "chunkVoxelMax": 4, "chunkSizeMin": [1, 2, 1], "chunkSizeMax": [2, 3, 2],
        "protrusionCountMin": 1, "protrusionCountMax": 2}})");
}

TEST(VoxelBake, IsReproducibleFromItsSeed) {
    std::vector<std::string> errors, warnings;
    Engine::Json source = Source("Blob");
    std::string first = Editor::ToText(Editor::Bake(source, "a", errors, warnings));
    std::string second = Editor::ToText(Editor::Bake(source, "a", errors, warnings));
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(first, second);
    // Without this half, a baker that ignored its seed would pass as reproducible.
    source["seed"] = 8;
    EXPECT_NE(first, Editor::ToText(Editor::Bake(source, "a", errors, warnings)));
}

TEST(VoxelBake, ChunkShapesStayWithinTheirRanges) {
    // The settings are a component, so they need an object in a world to live on.
    Engine::World world;
    auto* settings = world.CreateObject()->AddComponent<Game::ObstacleVoxelGenerator>();
    settings->voxelDurability = 1;
    settings->chunkVoxelMin = 2;
    settings->chunkVoxelMax = 4;
    settings->chunkSizeMin = {1, 2, 1};
    settings->chunkSizeMax = {2, 3, 2};
    settings->protrusionCountMin = 1;
    settings->protrusionCountMax = 2;
    auto cube = Engine::Mesh::CreatePrimitive(Engine::PrimitiveType::Cube);
    auto cells = Editor::FillMeshVolume(*cube, {6, 6, 6});
    for (Game::ChunkShape shape : {Game::ChunkShape::Blob, Game::ChunkShape::Rectangular, Game::ChunkShape::SemiRectangular}) {
        settings->chunkShape = shape;
        // Restarted for each shape, so no shape's plan depends on how many numbers the one before
        // it drew.
        Engine::RandomGenerator random(3);
        auto chunks = Editor::PlanChunks(cells, *settings, random);
        std::size_t total = 0;
        for (const auto& chunk : chunks) {
            total += chunk.cells.size();
            if (shape == Game::ChunkShape::Blob) {
                EXPECT_LE(chunk.cells.size(), 4u);
                continue;
            }
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(chunk.boxSize, settings->chunkSizeMin)));
            EXPECT_TRUE(glm::all(glm::lessThanEqual(chunk.boxSize, settings->chunkSizeMax)));
            // A box of 2 × 3 × 2 holds at most 12 cells. A semi-rectangular chunk may exceed that
            // by its two protrusions, up to 14, while a rectangular one may not.
            std::size_t box = static_cast<std::size_t>(chunk.boxSize.x * chunk.boxSize.y * chunk.boxSize.z);
            EXPECT_LE(chunk.cells.size(), box + (shape == Game::ChunkShape::SemiRectangular ? 2u : 0u));
            EXPECT_LE(chunk.protrusions, 2);
        }
        EXPECT_EQ(total, cells.size()) << "every cell in exactly one chunk";
    }
}

TEST(VoxelBake, RefusesBadSettings) {
    std::vector<std::string> errors, warnings;
    Engine::Json source = Source("Blob");
    // One zero axis is enough for refusal: the bake returns null, and the first error names the
    // setting by its path in the source.
    source["generator"]["resolution"] = {0, 1, 1};
    EXPECT_TRUE(Editor::Bake(source, "bad", errors, warnings).is_null());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("/generator/resolution"), std::string::npos);
}

}  // namespace
