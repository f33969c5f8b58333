/*
 * Checks how text gets from UTF-8 bytes to quads: decoding, the choice of a font face, glyph
 * bitmaps in the atlas, line layout and the draw list. Glyphs are stored per character and pixel
 * size; Reserve puts one in the atlas and Find then looks it up. The font tests read atlas pixels,
 * so an empty or wrong glyph shows without a reference image. The layout tests hand Layout a
 * rectangle and look at line count, width, size and pen positions, with y growing upward.
 */
#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

// Sums the alpha over the glyph's rectangle in the atlas, so 0 means that nothing visible was
// drawn. A pixel has four bytes with alpha last: in an atlas 256 wide, pixel (2, 1) has its alpha
// at (256 + 2) * 4 + 3 = 1035.
int Coverage(const Font& font, const Font::Glyph& g) {
    const Texture2D& atlas = font.Atlas();
    int sum = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) sum += atlas.pixels[static_cast<std::size_t>((y * atlas.width + x) * 4 + 3)];
    return sum;
}

// Copies the glyph's alpha row by row without its place in the atlas, so two glyphs, or one glyph
// before and after the atlas grows, can be compared by their pixels.
std::vector<std::uint8_t> Bitmap(const Font& font, const Font::Glyph& g) {
    std::vector<std::uint8_t> out;
    const Texture2D& atlas = font.Atlas();
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) out.push_back(atlas.pixels[static_cast<std::size_t>((y * atlas.width + x) * 4 + 3)]);
    return out;
}

TEST(Font, JapaneseAndChineseComeFromTheFallbackFaceNotTheMissingBox) {
    // A glyph's face is the index of the file that supplied it: 0 for the default font, 1 for the
    // fallback. The earlier file wins where both have the character.
    Font font({Font::kDefaultFile, Font::kCjkFallbackFile});
    ASSERT_EQ(font.FaceCount(), 2);
    ASSERT_TRUE(font.Reserve(U'\U0010FFFD', 32));  // a private-use character no face has
    // Kept by value, as the loop below reserves more glyphs.
    const Font::Glyph missing = *font.Find(U'\U0010FFFD', 32);
    EXPECT_TRUE(missing.missing);
    EXPECT_GT(Coverage(font, missing), 0) << "a missing character still shows";

    for (const char* text : {"ステージクリア", "第1关", "データを読み込めません", "读取数据失败"}) {
        for (char32_t c : Font::DecodeUtf8(text)) {
            ASSERT_TRUE(font.Reserve(c, 32));
            const Font::Glyph& g = *font.Find(c, 32);
            EXPECT_FALSE(g.missing) << text << " U+" << std::hex << static_cast<int>(c);
            // The digit in the second string is in the default font, so one string can draw on
            // both faces.
            EXPECT_EQ(g.face, c == U'1' ? 0 : 1) << text;
            EXPECT_GT(Coverage(font, g), 0) << text;
            // Comparing pixels as well catches a box drawn for a character that is not flagged as
            // missing.
            EXPECT_NE(Bitmap(font, g), Bitmap(font, missing)) << text;
        }
    }
    ASSERT_TRUE(font.Reserve(U'A', 32));
    EXPECT_EQ(font.Find(U'A', 32)->face, 0) << "Latin comes from DejaVu";
}

TEST(Font, MissingFileLogsOneErrorAndFallsBackToTheOtherFont) {
    // The capture has to exist before the font, because loading and its error happen in the
    // constructor.
    LogCapture errors(LogType::Error);
    Font font({"/nonexistent/NoSuchFont.ttf", Font::kCjkFallbackFile});
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("/nonexistent/NoSuchFont.ttf"), std::string::npos);
    EXPECT_EQ(font.FaceCount(), 1);
    ASSERT_TRUE(font.Reserve(U'ク', 24));
    EXPECT_FALSE(font.Find(U'ク', 24)->missing);
    EXPECT_EQ(errors.messages.size(), 1u) << "drawing logs nothing more";
}

TEST(Font, WithNoFontAtAllEveryCharacterIsAVisibleBox) {
    LogCapture errors(LogType::Error);
    Font font({"/nonexistent/a.ttf"});
    EXPECT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(font.FaceCount(), 0);
    ASSERT_TRUE(font.Reserve(U'A', 20));
    const Font::Glyph& g = *font.Find(U'A', 20);
    EXPECT_TRUE(g.missing);
    EXPECT_EQ(g.face, -1);
    EXPECT_GT(Coverage(font, g), 0);
    // Even without a face the advance has to be positive, or the boxes would pile up on one spot.
    EXPECT_GT(font.Advance(U'A', 20.0f), 0.0f);
}

TEST(Font, AtlasGrowsKeepingGlyphsAndBumpsItsVersion) {
    Font font({Font::kDefaultFile, Font::kCjkFallbackFile});
    unsigned version = font.Atlas().version;
    ASSERT_TRUE(font.Reserve(U'あ', 64));
    EXPECT_GT(font.Atlas().version, version);
    std::vector<std::uint8_t> first = Bitmap(font, *font.Find(U'あ', 64));
    // 300 characters at 64 px come to roughly 300 * 64 * 64 = 1.2 million pixels, more than the
    // first atlas can hold.
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) ASSERT_TRUE(font.Reserve(c, 64));
    EXPECT_GT(font.Atlas().width, Font::kInitialAtlasSize);
    // The glyph is looked up again, since growth may change its place; only its pixels have to
    // match.
    EXPECT_EQ(Bitmap(font, *font.Find(U'あ', 64)), first);
}

TEST(Font, DecodeUtf8ReplacesMalformedBytes) {
    // E3 82 B9 carries the bits of U+30B9. In the malformed cases below each byte becomes one
    // U+FFFD: two for C0 AF, three for ED A0 80, which would encode U+D800.
    EXPECT_EQ(Font::DecodeUtf8("A\xE3\x82\xB9"), U"Aス");
    EXPECT_EQ(Font::DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(Font::DecodeUtf8("\xE3\x82"), U"\uFFFD\uFFFD") << "truncated";
    EXPECT_EQ(Font::DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD") << "surrogate";
}

class TextLayoutFixture : public UiFixture {
protected:
    TextLayoutFixture() {
        canvas = MakeCanvas();
        RectTransform* rect = MakeRect(canvas->transform(), "Label", {0, 0}, {300, 200});
        label = rect->gameObject()->AddComponent<Text>();
        label->fontSize = 20;
    }
    std::vector<float> Baselines(const Text::TextLayout& layout) {
        std::vector<float> lines;
        for (const auto& g : layout.glyphs)
            if (lines.empty() || lines.back() != g.pen.y) lines.push_back(g.pen.y);
        return lines;
    }
    Canvas* canvas;
    Text* label;
};

TEST_F(TextLayoutFixture, LinesBreakAtNewlinesSpacesAndBetweenCjkCharacters) {
    // The label's own 300 x 200 area with the origin at its centre: x runs from -150 to 150 and y
    // from -100 to 100.
    Rect rect(-150, -100, 300, 200);
    label->text = "one\ntwo";
    EXPECT_EQ(label->Layout(rect).lineCount, 2);

    label->text = "a few words that cannot fit on one line of this width";
    Text::TextLayout wrapped = label->Layout(rect);
    EXPECT_GT(wrapped.lineCount, 1);
    EXPECT_LE(wrapped.width, 300.0f);
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(label->Layout(rect).lineCount, 1);
    EXPECT_GT(label->Layout(rect).width, 300.0f);

    label->horizontalOverflow = HorizontalWrapMode::Wrap;
    label->text = "データを読み込めませんデータを読み込めません";  // no spaces at all
    Text::TextLayout cjk = label->Layout(rect);
    EXPECT_GT(cjk.lineCount, 1);
    EXPECT_LE(cjk.width, 300.0f);

    // Twelve lines in a height of 200 would get under 17 units each, less than the font size of
    // 20.
    label->text = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    EXPECT_LT(label->Layout(rect).lineCount, 12) << "lines below the rectangle are cut";
    label->verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(label->Layout(rect).lineCount, 12);
}

TEST_F(TextLayoutFixture, AlignmentPlacesTheBlockInTheRectangle) {
    Rect rect(-150, -100, 300, 200);
    label->text = "Level 1";
    struct Case {
        TextAnchor anchor;
        int column, row;  // 0 left/upper, 1 centre/middle, 2 right/lower
    };
    for (Case c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::MiddleCenter, 1, 1}, Case{TextAnchor::LowerRight, 2, 2}}) {
        label->alignment = c.anchor;
        Text::TextLayout layout = label->Layout(rect);
        float left = layout.glyphs.front().pen.x;
        // A block 80 wide starts at -150 on the left, at -40 when centred and at 150 - 80 = 70 on
        // the right.
        float expectedLeft = c.column == 0 ? -150.0f : c.column == 1 ? -layout.width / 2 : 150.0f - layout.width;
        EXPECT_NEAR(left, expectedLeft, 1e-3f) << static_cast<int>(c.anchor);
        float baseline = layout.glyphs.front().pen.y;
        // The baseline lies inside the line's height and depends on the font's metrics, so the
        // rows are checked by range and not by exact value.
        if (c.row == 0) {
            EXPECT_GT(baseline, 50.0f);
        } else if (c.row == 1) {
            EXPECT_NEAR(baseline, 0.0f, 10.0f);
        } else {
            EXPECT_LT(baseline, -80.0f);
        }
    }
}

TEST_F(TextLayoutFixture, BestFitPicksTheLargestSizeThatFits) {
    Rect rect(-150, -100, 300, 200);
    label->text = "Keep Going!";
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 10;
    label->resizeTextMaxSize = 200;
    label->horizontalOverflow = HorizontalWrapMode::Wrap;
    Text::TextLayout layout = label->Layout(rect);
    // Above 20 shows that the search is not held to fontSize; below 200 shows that the rectangle
    // stopped it before the upper limit.
    EXPECT_GT(layout.size, 20.0f);
    EXPECT_LT(layout.size, 200.0f);
    EXPECT_LE(layout.width, 300.0f);
    // At size 10 about 20 lines fit in the height, so each would have to hold 100 letters at 3
    // units apiece.
    label->text = std::string(2000, 'W');
    EXPECT_EQ(label->Layout(rect).size, 10.0f) << "nothing fits: the minimum";
}

TEST_F(TextLayoutFixture, DrawsOneQuadPerVisibleGlyphFromTheAtlasAtScreenResolution) {
    canvas->scaleFactor = 2.0f;
    label->text = "ステージ クリア";
    label->color = Color::Red();
    UiDrawList list;
    BuildUiDrawList(world, list);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, &label->EffectiveFont().Atlas());
    EXPECT_TRUE(list.batches[0].alphaTexture);
    // A quad is two triangles with six indices, so seven glyphs make 42.
    EXPECT_EQ(list.batches[0].indexCount, 7u * 6u) << "seven glyphs, the blank draws nothing";
    for (const UiVertex& v : list.vertices) EXPECT_EQ(v.color, Color::Red());
    // Rasterised at 40 px (20 units at 2 px per unit), so glyphs span tens of pixels.
    float height = list.vertices[1].position.y - list.vertices[0].position.y;
    // These limits tell 40 px glyphs from 20 px ones: at the unscaled size the quad would be too
    // short to pass 25.
    EXPECT_GT(height, 25.0f);
    EXPECT_LT(height, 45.0f);
    // Glyphs are looked up by pixel size, so finding one at 40 shows that the canvas scale reached
    // the rasteriser and did not just stretch the quads.
    EXPECT_NE(label->EffectiveFont().Find(U'ス', 40), nullptr);
}

}  // namespace
}  // namespace Engine::Test
