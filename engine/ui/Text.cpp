/*
 * Breaks text into lines, places a pen position for each character and turns those into textured
 * quads. Layout picks the font size, LayoutAt asks BreakLines for the lines and aligns them, and
 * best fit tries sizes through the same BreakLines, so measuring and drawing agree. PrepareGlyphs
 * has to run before PopulateMesh with the same rectangle and scale: the first puts glyphs into the
 * font's atlas, the second only looks them up.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(Text);

namespace {

// Control characters, the newline among them, count as blank and so are never reserved in the
// atlas or drawn.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c < 0x20; }

/// Ideographs, kana and full-width forms: a line may break before or after any of them.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

int PixelSize(float size, float pixelsPerUnit) {
    return std::max(1, static_cast<int>(std::lround(size * pixelsPerUnit)));
}

}  // namespace

Text::Text() { color = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f); }

Font& Text::EffectiveFont() const { return font ? *font : *Font::Default(); }

// Greedy line breaking in one pass that remembers the latest place to break. With every advance 10
// and maxWidth 35, "ab cd" overflows at "c" (30 + 10) and yields the ranges 0..2 and 3..5, each 20
// wide; the blank belongs to neither.
std::vector<Text::Line> Text::BreakLines(const std::u32string& chars, float size, float maxWidth, bool wrap) const {
    const Font& f = EffectiveFont();
    auto advance = [&](char32_t c) {
        if (c == U'\t') return f.Advance(U' ', size) * 4.0f;
        return c < 0x20 ? 0.0f : f.Advance(c, size);
    };
    std::vector<Line> lines;
    Line current;
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t breakEnd = kNone, nextBegin = kNone;  // the last place the line may end, and where the next starts
    float widthAtBreak = 0.0f;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (c == U'\n') {
            current.end = i;
            lines.push_back(current);
            // The newline is in no line, and a trailing one leaves an empty last line.
            current = {i + 1, i + 1, 0.0f};
            breakEnd = kNone;
            continue;
        }
        float w = advance(c);
        // Blanks may hang past the edge; the next visible character decides the break.
        if (wrap && current.end > current.begin && current.width + w > maxWidth && !IsBlank(c)) {
            if (breakEnd != kNone) {
                lines.push_back({current.begin, breakEnd, widthAtBreak});
                current.begin = nextBegin;
                current.width = 0.0f;
                // Characters after the break were already passed, so they move to the new line and
                // are measured again.
                for (std::size_t k = nextBegin; k < i; ++k) current.width += advance(chars[k]);
            } else {
                // A word longer than the line is cut before this character. The check that the
                // line is not empty gives each line at least one character, even when maxWidth is
                // 0.
                lines.push_back(current);
                current = {i, i, 0.0f};
            }
            breakEnd = kNone;
        }
        current.width += w;
        current.end = i + 1;
        if (IsBlank(c)) {
            breakEnd = i;
            nextBegin = i + 1;
            widthAtBreak = current.width - w;
        } else if (IsCjk(c) || (i + 1 < chars.size() && IsCjk(chars[i + 1]))) {
            // Unlike a blank, this character stays on the line, so the end and the next start
            // coincide. Looking one ahead also allows a break between a Latin letter and a
            // following ideograph.
            breakEnd = nextBegin = i + 1;
            widthAtBreak = current.width;
        }
    }
    // Pushed even when empty, so empty text still counts as one line.
    lines.push_back(current);
    return lines;
}

Text::TextLayout Text::LayoutAt(const std::u32string& chars, const Rect& rect, float size) const {
    const Font& f = EffectiveFont();
    const Font::LineMetrics& m = f.Metrics();
    std::vector<Line> lines = BreakLines(chars, size, rect.width(), horizontalOverflow == HorizontalWrapMode::Wrap);
    float lineHeight = m.LineHeight() * size * lineSpacing;
    std::size_t shown = lines.size();
    // Only whole lines are shown: height 50 with line height 16 gives 3. The small slack keeps an
    // exact fit from losing a line to rounding.
    if (verticalOverflow == VerticalWrapMode::Truncate && lineHeight > 0.0f)
        shown = std::min(shown, static_cast<std::size_t>(std::max(0.0f, std::floor(rect.height() / lineHeight + 1e-3f))));

    TextLayout layout;
    layout.size = size;
    layout.lineCount = static_cast<int>(shown);
    float blockHeight = static_cast<float>(shown) * lineHeight;
    // Relies on TextAnchor being declared row by row, three to a row: MiddleRight is 5, so column
    // 2 and row 1.
    int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    // y points up, so this is the block's upper edge and the lines go down from it. The block
    // counts shown lines only, which keeps truncated text aligned.
    float top = row == 0 ? rect.max().y : row == 1 ? rect.center().y + blockHeight * 0.5f : rect.y() + blockHeight;
    for (std::size_t i = 0; i < shown; ++i) {
        const Line& line = lines[i];
        layout.width = std::max(layout.width, line.width);
        float x = column == 0 ? rect.x() : column == 1 ? rect.center().x - line.width * 0.5f : rect.max().x - line.width;
        float baseline = top - m.ascent * size - static_cast<float>(i) * lineHeight;
        for (std::size_t k = line.begin; k < line.end; ++k) {
            char32_t c = chars[k];
            layout.glyphs.push_back({c, {x, baseline}});
            // Has to match the advances in BreakLines, or centred and right-aligned lines would
            // drift from their measured width.
            x += c == U'\t' ? f.Advance(U' ', size) * 4.0f : c < 0x20 ? 0.0f : f.Advance(c, size);
        }
    }
    return layout;
}

bool Text::Fits(const std::u32string& chars, const Rect& rect, float size) const {
    std::vector<Line> lines = BreakLines(chars, size, rect.width(), horizontalOverflow == HorizontalWrapMode::Wrap);
    float lineHeight = EffectiveFont().Metrics().LineHeight() * size * lineSpacing;
    if (static_cast<float>(lines.size()) * lineHeight > rect.height() + 1e-3f) return false;
    // Wrapping alone does not ensure this: a single character can be wider than the rectangle, and
    // Overflow never wraps.
    return std::all_of(lines.begin(), lines.end(), [&](const Line& l) { return l.width <= rect.width() + 1e-3f; });
}

Text::TextLayout Text::Layout(const Rect& rect) const {
    std::u32string chars = Font::DecodeUtf8(text);
    float size = static_cast<float>(std::max(1, fontSize));
    if (resizeTextForBestFit) {
        // A minimum above the maximum is lowered to it: 20 and 10 search only size 10. `best`
        // starts at the low end, which is used when nothing fits.
        int low = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize)), high = std::max(low, resizeTextMaxSize);
        int best = low;
        // Binary search, assuming that sizes below a fitting one fit too. From 10..40 it tries 25;
        // a fit continues with 26..40, a miss with 10..24.
        while (low <= high) {
            int mid = (low + high) / 2;
            if (Fits(chars, rect, static_cast<float>(mid))) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        size = static_cast<float>(best);
    }
    return LayoutAt(chars, rect, size);
}

float Text::preferredWidth() const {
    std::u32string chars = Font::DecodeUtf8(text);
    float widest = 0.0f;
    // With wrap off the zero maxWidth is ignored. This measures `fontSize` itself, not a best-fit
    // size.
    for (const Line& line : BreakLines(chars, static_cast<float>(fontSize), 0.0f, false))
        widest = std::max(widest, line.width);
    return widest;
}

float Text::preferredHeight() const {
    std::u32string chars = Font::DecodeUtf8(text);
    auto lines = BreakLines(chars, static_cast<float>(fontSize), 0.0f, false);
    return static_cast<float>(lines.size()) * EffectiveFont().Metrics().LineHeight() * static_cast<float>(fontSize) *
           lineSpacing;
}

bool Text::PrepareGlyphs(const Rect& rect, float pixelsPerUnit) {
    TextLayout layout = Layout(rect);
    int pixels = PixelSize(layout.size, pixelsPerUnit);
    Font& f = EffectiveFont();
    // Stops at the first glyph without room, so the glyphs after it are not reserved by this call.
    for (const PlacedGlyph& g : layout.glyphs)
        if (!IsBlank(g.codepoint) && !f.Reserve(g.codepoint, pixels)) return false;
    return true;
}

void Text::PopulateMesh(UiMeshBuilder& builder, const Rect& rect, const Color& finalColor, float pixelsPerUnit) {
    if (pixelsPerUnit <= 0.0f) return;
    TextLayout layout = Layout(rect);
    int pixels = PixelSize(layout.size, pixelsPerUnit);
    const Font& f = EffectiveFont();
    const Texture2D& atlas = f.Atlas();
    glm::vec2 atlasSize{static_cast<float>(atlas.width), static_cast<float>(atlas.height)};
    for (const PlacedGlyph& placed : layout.glyphs) {
        if (IsBlank(placed.codepoint)) continue;
        const Font::Glyph* g = f.Find(placed.codepoint, pixels);
        // A glyph missing from the atlas leaves a gap; its neighbours keep their places because
        // the pens are already set.
        if (!g || g->width == 0 || g->height == 0) continue;
        glm::vec2 size{static_cast<float>(g->width), static_cast<float>(g->height)};
        // Glyph measures are in raster pixels and pens in canvas units: at 2 pixels per unit, a
        // glyph 20 pixels wide covers 10 units.
        glm::vec2 min = placed.pen + g->bearing / pixelsPerUnit;
        glm::vec2 corner{static_cast<float>(g->x), static_cast<float>(g->y)};
        builder.AddRect(min, min + size / pixelsPerUnit, corner / atlasSize, (corner + size) / atlasSize, finalColor,
                        Batch());
    }
}

void Text::Describe(Fields& f) {
    Graphic::Describe(f);
    f("text", text)("fontSize", fontSize)("alignment", alignment)("horizontalOverflow", horizontalOverflow)(
        "verticalOverflow", verticalOverflow)("lineSpacing", lineSpacing)("resizeTextForBestFit", resizeTextForBestFit)(
        "resizeTextMinSize", resizeTextMinSize)("resizeTextMaxSize", resizeTextMaxSize);
}

}  // namespace Engine
