/*
 * These tests build a UI draw list from small canvas hierarchies and inspect the vertices and
 * batches that come out. A visible image gives one quad of four vertices and six indices, and
 * neighbouring quads in drawing order share a batch as long as their texture is the same. Images
 * without a sprite use a null texture, which counts as a texture of its own when batches are
 * split. The fixture owns the textures and one default canvas, and a list is a snapshot, so a test
 * that changes the scene has to build again.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

class DrawListFixture : public UiFixture {
protected:
    DrawListFixture() { canvas = MakeCanvas(); }
    // Creation order matters to callers, since siblings are drawn in the order they were added.
    // Leaving out `sprite` gives an image whose batch has a null texture.
    Image* MakeImage(Transform* parent, const std::string& name, glm::vec2 position, glm::vec2 size,
                     std::shared_ptr<const Texture2D> sprite = nullptr) {
        auto* image = MakeRect(parent, name, position, size)->gameObject()->AddComponent<Image>();
        image->sprite = std::move(sprite);
        return image;
    }
    UiDrawList Build() {
        UiDrawList list;
        BuildUiDrawList(world, list);
        return list;
    }
    Canvas* canvas;
    // The tests compare batch textures by address, so these two stay alive for the whole test.
    // Their sizes play no part in the checks.
    std::shared_ptr<const Texture2D> icons = std::make_shared<Texture2D>(4, 4);
    std::shared_ptr<const Texture2D> other = std::make_shared<Texture2D>(2, 2);
};

TEST_F(DrawListFixture, FiftyImagesOfOneTextureShareOneBatch) {
    for (int i = 0; i < 50; ++i) MakeImage(canvas->transform(), "Icon", {i * 10.0f, 0}, {8, 8}, icons);
    UiDrawList list = Build();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, icons.get());
    EXPECT_EQ(list.batches[0].indexCount, 50u * 6u);
    EXPECT_EQ(list.vertices.size(), 50u * 4u);
}

// All five images overlap, so their order is visible on screen. The last one uses the first
// texture again but must not join the first batch, or it would be drawn beneath "c" and "d".
TEST_F(DrawListFixture, BatchesBreakWhereTheTextureChangesAndKeepDrawingOrder) {
    MakeImage(canvas->transform(), "a", {0, 0}, {8, 8}, icons);
    MakeImage(canvas->transform(), "b", {0, 0}, {8, 8}, icons);
    MakeImage(canvas->transform(), "c", {0, 0}, {8, 8}, other);
    MakeImage(canvas->transform(), "d", {0, 0}, {8, 8});
    MakeImage(canvas->transform(), "e", {0, 0}, {8, 8}, icons);
    UiDrawList list = Build();
    ASSERT_EQ(list.batches.size(), 4u);
    EXPECT_EQ(list.batches[0].texture, icons.get());
    EXPECT_EQ(list.batches[0].indexCount, 12u);
    EXPECT_EQ(list.batches[1].texture, other.get());
    EXPECT_EQ(list.batches[2].texture, nullptr);
    EXPECT_EQ(list.batches[3].texture, icons.get());
    // Indices before it: 12 for "a" and "b", 6 for "c" and 6 for "d", which makes 24.
    EXPECT_EQ(list.batches[3].firstIndex, 24u);
}

TEST_F(DrawListFixture, QuadsAreInScreenPixelsWithTextureTopAtVZero) {
    canvas->scaleFactor = 2.0f;
    Image* image = MakeImage(canvas->transform(), "Icon", {10, 20}, {100, 50}, icons);
    image->color = Color(0.5f, 0.5f, 0.5f, 1.0f);
    UiDrawList list = Build();
    ASSERT_EQ(list.vertices.size(), 4u);
    // bottom-left, top-left, top-right, bottom-right
    EXPECT_EQ(list.vertices[0].position, glm::vec2(540 + 20 - 100, 960 + 40 - 50));
    EXPECT_EQ(list.vertices[2].position, glm::vec2(540 + 20 + 100, 960 + 40 + 50));
    // Screen y grows upwards while v grows downwards, so the bottom edge carries v = 1 and the top
    // edge v = 0.
    EXPECT_EQ(list.vertices[0].uv, glm::vec2(0, 1));
    EXPECT_EQ(list.vertices[1].uv, glm::vec2(0, 0));
    EXPECT_EQ(list.vertices[0].color, image->color);
}

// Five separate reasons to be hidden are set up together: a clear colour, a disabled component, an
// inactive object, a group alpha of zero and an empty fill. None of them may leave even an empty
// batch behind.
TEST_F(DrawListFixture, HiddenGraphicsAreSkipped) {
    Image* clear = MakeImage(canvas->transform(), "clear", {0, 0}, {8, 8});
    clear->color = Color::Clear();
    MakeImage(canvas->transform(), "disabled", {0, 0}, {8, 8})->SetEnabled(false);
    MakeImage(canvas->transform(), "inactive", {0, 0}, {8, 8})->gameObject()->SetActive(false);
    GameObject* faded = world.CreateObject("faded", canvas->transform());
    faded->AddComponent<CanvasGroup>()->alpha = 0.0f;
    MakeImage(faded->transform(), "under a faded group", {0, 0}, {8, 8});
    auto* emptyFill = MakeImage(canvas->transform(), "empty fill", {0, 0}, {8, 8});
    emptyFill->type = Image::Type::Filled;
    emptyFill->fillAmount = 0.0f;
    EXPECT_TRUE(Build().batches.empty());

    // Only the image under the group comes back, so exactly one quad is expected. The group's
    // alpha multiplies the image's own alpha, 1 x 0.5 = 0.5.
    faded->GetComponent<CanvasGroup>()->alpha = 0.5f;
    UiDrawList list = Build();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(list.vertices[0].color.a, 0.5f);
}

// Images are added in the reverse of the expected drawing order, so creation order of the images
// alone cannot give the right result. A distinct texture per canvas keeps the batches apart and
// identifies them.
TEST_F(DrawListFixture, CanvasesDrawBySortOrderThenHierarchy) {
    Canvas* top = MakeCanvas("Top", 5);
    Canvas* middle = MakeCanvas("Middle", 0);  // same order as `canvas`, later in the hierarchy
    MakeImage(top->transform(), "top", {0, 0}, {8, 8}, icons);
    MakeImage(middle->transform(), "middle", {0, 0}, {8, 8}, other);
    MakeImage(canvas->transform(), "bottom", {0, 0}, {8, 8});
    UiDrawList list = Build();
    ASSERT_EQ(list.batches.size(), 3u);
    EXPECT_EQ(list.batches[0].texture, nullptr);
    EXPECT_EQ(list.batches[1].texture, other.get());
    EXPECT_EQ(list.batches[2].texture, icons.get());
}

TEST_F(DrawListFixture, FilledImageShowsItsFraction) {
    Image* bar = MakeImage(canvas->transform(), "bar", {0, 0}, {100, 10}, icons);
    bar->type = Image::Type::Filled;
    bar->fillAmount = 0.25f;
    UiDrawList list = Build();
    ASSERT_EQ(list.vertices.size(), 4u);
    // Vertices 0 and 2 are opposite corners, so their x difference is the drawn width: 100 x 0.25
    // = 25. The texture is cut at u = 0.25 as well, so the picture is cropped rather than
    // squeezed.
    EXPECT_FLOAT_EQ(list.vertices[2].position.x - list.vertices[0].position.x, 25.0f);
    EXPECT_FLOAT_EQ(list.vertices[2].uv.x, 0.25f);
}

// Both images have a null texture and would share a batch if they were adjacent. The label between
// them uses its font atlas, which forces three batches and keeps the text above "back" and below
// "front".
TEST_F(DrawListFixture, TextAndImagesInterleaveInHierarchyOrder) {
    MakeImage(canvas->transform(), "back", {0, 0}, {300, 100});
    auto* label = MakeRect(canvas->transform(), "label", {0, 0}, {300, 100})->gameObject()->AddComponent<Text>();
    label->text = "AVG: 60.0";
    MakeImage(canvas->transform(), "front", {0, 0}, {10, 10});
    UiDrawList list = Build();
    ASSERT_EQ(list.batches.size(), 3u);
    EXPECT_EQ(list.batches[1].texture, &label->EffectiveFont().Atlas());
    EXPECT_EQ(list.batches[2].texture, nullptr);
}

}  // namespace
}  // namespace Engine::Test
