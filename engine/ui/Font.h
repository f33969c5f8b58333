#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace Engine {

/// TrueType faces tried in order for each character, and the glyph atlas they are drawn into.
/// Glyphs are rasterised on first use at the pixel size asked for; the atlas is a `Texture2D`
/// whose alpha is the coverage (colour channels white), and its `version` changes whenever
/// pixels are added. A character no face has is drawn as the first face's missing-glyph shape,
/// or as a plain box when no face could be loaded.
class Font {
public:
    static constexpr const char* kDefaultFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kCjkFallbackFile = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    static constexpr int kInitialAtlasSize = 512;
    static constexpr int kMaxAtlasSize = 2048;

    /// Loads each file; one that cannot be read or parsed logs one error and is left out.
    explicit Font(const std::vector<std::string>& files);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// DejaVu Sans with the Droid Sans CJK fallback, loaded once per run.
    static std::shared_ptr<Font> Default();

    int FaceCount() const { return static_cast<int>(faces.size()); }
    /// The face that has `codepoint`, or -1 when none does.
    int FaceFor(char32_t codepoint) const;

    /// Vertical metrics of the first face for a font size of 1 (descent is negative).
    struct LineMetrics {
        float ascent = 0.8f;
        float descent = -0.2f;
        float lineGap = 0.0f;
        float LineHeight() const { return ascent - descent + lineGap; }
    };
    const LineMetrics& Metrics() const { return metrics; }
    /// Horizontal advance of `codepoint` at font size `size` (same unit as `size`).
    float Advance(char32_t codepoint, float size) const;

    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  ///< region in the atlas, pixels, y from the top row
        glm::vec2 bearing{0.0f};                  ///< pen on the baseline to the bitmap's lower-left, pixels, y up
        int face = -1;                            ///< face that drew it; -1 for the plain box
        bool missing = false;                     ///< no face has the character
    };
    /// Puts the glyph for `codepoint` at `pixelSize` into the atlas if it is not there yet.
    /// False when the atlas is full; `ClearAtlas` then makes room.
    bool Reserve(char32_t codepoint, int pixelSize);
    /// A reserved glyph, or nullptr.
    const Glyph* Find(char32_t codepoint, int pixelSize) const;
    const Texture2D& Atlas() const { return atlas; }
    /// Drops every glyph (pixels, regions); they are rasterised again when reserved.
    void ClearAtlas();

    /// Decodes UTF-8; malformed bytes become U+FFFD.
    static std::u32string DecodeUtf8(std::string_view text);

private:
    struct Face;
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<std::uint8_t> coverage;
        glm::vec2 bearing{0.0f};
    };

    Bitmap Rasterise(int face, char32_t codepoint, int pixelSize) const;
    Bitmap MissingBox(int pixelSize) const;
    bool Place(const Bitmap& bitmap, Glyph& glyph);
    bool Grow();

    std::vector<std::unique_ptr<Face>> faces;
    LineMetrics metrics;
    Texture2D atlas;
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    mutable std::unordered_map<char32_t, int> faceCache;
    mutable std::unordered_map<char32_t, float> advanceCache;  ///< per unit font size
    int shelfY = 0, shelfHeight = 0, shelfX = 0;
};

}  // namespace Engine
