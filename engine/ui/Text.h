#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Enum.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace Engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// A label: UTF-8 text laid out in its rectangle and drawn from the font's glyph atlas. Glyphs
/// are rasterised at the size they cover on screen, so text stays sharp under canvas scaling.
/// Lines break at "\n", and with `Wrap` at spaces or between CJK characters.
class Text final : public Graphic {
public:
    std::string text;
    int fontSize = 14;                     ///< canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;              ///< multiple of the font's line height
    bool resizeTextForBestFit = false;     ///< pick the largest size in min..max that fits the rectangle
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    std::shared_ptr<Font> font;            ///< none uses `Font::Default()`

    Text();

    Font& EffectiveFont() const;

    /// One placed character: its pen position on the baseline in local space, canvas units.
    struct PlacedGlyph {
        char32_t codepoint = 0;
        glm::vec2 pen{0.0f};
    };
    struct TextLayout {
        std::vector<PlacedGlyph> glyphs;   ///< visible lines only, blanks included
        float size = 0.0f;                 ///< the font size used (best fit may change it)
        int lineCount = 0;                 ///< lines shown
        float width = 0.0f;                ///< widest shown line
    };
    /// Lays out `text` in `rect` (local space).
    TextLayout Layout(const Rect& rect) const;
    /// Width and height the text needs on one line per paragraph, canvas units.
    float preferredWidth() const;
    float preferredHeight() const;

    const Texture2D* mainTexture() const override { return &EffectiveFont().Atlas(); }
    bool alphaTexture() const override { return true; }
    /// Puts the glyphs this text shows into the atlas; false when the atlas ran out of room.
    bool PrepareGlyphs(const Rect& rect, float pixelsPerUnit);
    void PopulateMesh(UiMeshBuilder& builder, const Rect& rect, const Color& finalColor, float pixelsPerUnit) override;

    void Describe(Fields& f) override;

private:
    struct Line {
        std::size_t begin = 0, end = 0;  ///< codepoint range
        float width = 0.0f;
    };
    std::vector<Line> BreakLines(const std::u32string& chars, float size, float maxWidth, bool wrap) const;
    TextLayout LayoutAt(const std::u32string& chars, const Rect& rect, float size) const;
    bool Fits(const std::u32string& chars, const Rect& rect, float size) const;
};

}  // namespace Engine

ENGINE_ENUM(Engine::TextAnchor, {Engine::TextAnchor::UpperLeft, "UpperLeft"}, {Engine::TextAnchor::UpperCenter, "UpperCenter"},
            {Engine::TextAnchor::UpperRight, "UpperRight"}, {Engine::TextAnchor::MiddleLeft, "MiddleLeft"},
            {Engine::TextAnchor::MiddleCenter, "MiddleCenter"}, {Engine::TextAnchor::MiddleRight, "MiddleRight"},
            {Engine::TextAnchor::LowerLeft, "LowerLeft"}, {Engine::TextAnchor::LowerCenter, "LowerCenter"},
            {Engine::TextAnchor::LowerRight, "LowerRight"});
ENGINE_ENUM(Engine::HorizontalWrapMode, {Engine::HorizontalWrapMode::Wrap, "Wrap"},
            {Engine::HorizontalWrapMode::Overflow, "Overflow"});
ENGINE_ENUM(Engine::VerticalWrapMode, {Engine::VerticalWrapMode::Truncate, "Truncate"},
            {Engine::VerticalWrapMode::Overflow, "Overflow"});
