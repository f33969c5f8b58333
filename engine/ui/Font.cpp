/*
 * Loads font files, measures characters and packs their rasterised glyphs into one growing
 * texture. Reserve picks the first face that has the character, rasterises it at the wanted pixel
 * size and places it in the atlas; Find then returns the stored region. Reserve must therefore
 * succeed before Find can return a glyph. Advances are cached apart from the atlas and survive
 * ClearAtlas, which drops the glyphs. DecodeUtf8 turns text into the code points these methods
 * take.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "engine/core/Log.h"

namespace Engine {

namespace {
constexpr int kPadding = 1;
constexpr int kMaxPixelSize = 512;

// Packs the size into the low 16 bits, where the limit of 512 fits: U+0041 at 32 pixels gives
// 0x410020.
std::uint64_t GlyphKey(char32_t codepoint, int pixelSize) {
    return (static_cast<std::uint64_t>(codepoint) << 16) | static_cast<std::uint64_t>(pixelSize & 0xFFFF);
}
}  // namespace

// stb_truetype's font info points into the file bytes, so `data` must live as long as `info` and
// must not be changed or reallocated.
struct Font::Face {
    std::string file;
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

Font::Font(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        auto face = std::make_unique<Face>();
        face->file = file;
        std::ifstream in(file, std::ios::binary);
        if (in) face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // An unreadable or empty file gets -1, which takes the same error path as bytes stb
        // rejects. Index 0 picks the first font of a collection.
        int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
            Log::Error("[Font] cannot load font file '" + file + "'; its characters come from the other fonts");
            continue;
        }
        faces.push_back(std::move(face));
    }
    // Line metrics come from the first face that loaded, scaled to an em of 1, so callers multiply
    // by the font size. Fallback faces do not affect them.
    if (!faces.empty()) {
        const stbtt_fontinfo& first = faces.front()->info;
        int ascent = 0, descent = 0, lineGap = 0;
        stbtt_GetFontVMetrics(&first, &ascent, &descent, &lineGap);
        float scale = stbtt_ScaleForMappingEmToPixels(&first, 1.0f);
        metrics = {static_cast<float>(ascent) * scale, static_cast<float>(descent) * scale,
                   static_cast<float>(lineGap) * scale};
    }
    atlas = Texture2D(kInitialAtlasSize, kInitialAtlasSize);
    atlas.name = "font atlas";
    ClearAtlas();
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = std::make_shared<Font>(std::vector<std::string>{kDefaultFile, kCjkFallbackFile});
    return font;
}

// The order of `faces` is the order of preference, and glyph index 0 means the face lacks the
// character. Misses are cached as -1 too, so the search runs once per character.
int Font::FaceFor(char32_t codepoint) const {
    if (auto it = faceCache.find(codepoint); it != faceCache.end()) return it->second;
    int found = -1;
    for (std::size_t i = 0; i < faces.size() && found < 0; ++i)
        if (stbtt_FindGlyphIndex(&faces[i]->info, static_cast<int>(codepoint)) != 0) found = static_cast<int>(i);
    faceCache.emplace(codepoint, found);
    return found;
}

float Font::Advance(char32_t codepoint, float size) const {
    // The cache holds advances for an em of 1, so one entry serves every size: 0.5 at size 20
    // gives 10.
    if (auto it = advanceCache.find(codepoint); it != advanceCache.end()) return it->second * size;
    float unitAdvance = 0.6f;
    if (!faces.empty()) {
        int face = FaceFor(codepoint);
        const stbtt_fontinfo& info = faces[static_cast<std::size_t>(face < 0 ? 0 : face)]->info;
        // A character no face has is measured as glyph 0 of the first face, the shape Reserve
        // tries to draw for it.
        int glyph = face < 0 ? 0 : stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        unitAdvance = static_cast<float>(advance) * stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    }
    advanceCache.emplace(codepoint, unitAdvance);
    return unitAdvance * size;
}

Font::Bitmap Font::Rasterise(int face, char32_t codepoint, int pixelSize) const {
    const stbtt_fontinfo& info = faces[static_cast<std::size_t>(face)]->info;
    // Code point 0 asks for glyph 0, the font's own missing-glyph shape.
    int glyph = codepoint == 0 ? 0 : stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
    float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    Bitmap bitmap;
    // With y0 = -10 and y1 = 3 the bitmap is 13 rows high and its bottom edge lies 3 pixels below
    // the baseline, a bearing of -3.
    bitmap.width = std::max(0, x1 - x0);
    bitmap.height = std::max(0, y1 - y0);
    // stb measures y downwards from the baseline; the bitmap's bottom edge is at -y1 going up.
    bitmap.bearing = {static_cast<float>(x0), static_cast<float>(-y1)};
    if (bitmap.width > 0 && bitmap.height > 0) {
        bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width * bitmap.height), 0);
        stbtt_MakeGlyphBitmap(&info, bitmap.coverage.data(), bitmap.width, bitmap.height, bitmap.width, scale, scale,
                              glyph);
    }
    return bitmap;
}

// Draws a hollow frame: at 32 pixels it is 16 wide and 22 high with a stroke of 2. The minimum
// side of 3 leaves a clear pixel inside the one-pixel stroke at small sizes.
Font::Bitmap Font::MissingBox(int pixelSize) const {
    Bitmap box;
    box.width = std::max(3, pixelSize / 2);
    box.height = std::max(3, pixelSize * 7 / 10);
    int stroke = std::max(1, pixelSize / 16);
    box.coverage.assign(static_cast<std::size_t>(box.width * box.height), 0);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            if (x < stroke || y < stroke || x >= box.width - stroke || y >= box.height - stroke)
                box.coverage[static_cast<std::size_t>(y * box.width + x)] = 255;
    box.bearing = {static_cast<float>(pixelSize) * 0.05f, 0.0f};
    return box;
}

// Returns true at once for a glyph already held. False means the atlas is at its largest size and
// has no room left.
bool Font::Reserve(char32_t codepoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    std::uint64_t key = GlyphKey(codepoint, pixelSize);
    if (glyphs.count(key)) return true;
    Glyph glyph;
    glyph.face = FaceFor(codepoint);
    glyph.missing = glyph.face < 0;
    Bitmap bitmap;
    if (!glyph.missing) {
        bitmap = Rasterise(glyph.face, codepoint, pixelSize);
    } else if (!faces.empty()) {
        glyph.face = 0;
        bitmap = Rasterise(0, 0, pixelSize);
    }
    // A missing character must stay visible: without a drawable missing-glyph shape, use a box.
    if (glyph.missing && bitmap.coverage.empty()) {
        // A face of -1 tells the drawn box from a font's own missing shape; `missing` is true for
        // both.
        glyph.face = -1;
        bitmap = MissingBox(pixelSize);
    }
    // Nothing is recorded on failure, so a later call for the same glyph tries again.
    if (!Place(bitmap, glyph)) return false;
    glyphs.emplace(key, glyph);
    return true;
}

const Font::Glyph* Font::Find(char32_t codepoint, int pixelSize) const {
    // Clamps as Reserve does, so a request for 600 pixels finds the glyph stored at 512.
    auto it = glyphs.find(GlyphKey(codepoint, std::clamp(pixelSize, 1, kMaxPixelSize)));
    return it == glyphs.end() ? nullptr : &it->second;
}

// Packs glyphs left to right on shelves, each as high as its tallest glyph. When neither the
// current shelf nor a new one has room, the atlas grows and the test is repeated.
bool Font::Place(const Bitmap& bitmap, Glyph& glyph) {
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.bearing = bitmap.bearing;
    if (bitmap.coverage.empty()) return true;  // blanks take no atlas space
    // The gap on the far sides, with the shelves starting one pixel in, keeps neighbouring glyphs
    // from touching.
    int w = bitmap.width + kPadding, h = bitmap.height + kPadding;
    while (true) {
        if (shelfX + w > atlas.width) {
            shelfY += shelfHeight;
            shelfX = kPadding;
            shelfHeight = 0;
        }
        if (shelfY + h <= atlas.height && shelfX + w <= atlas.width) break;
        if (!Grow()) return false;
    }
    glyph.x = shelfX;
    glyph.y = shelfY;
    for (int row = 0; row < bitmap.height; ++row)
        for (int col = 0; col < bitmap.width; ++col) {
            // Only alpha takes the coverage; the colour channels stay white from ClearAtlas and
            // Grow.
            std::size_t pixel = static_cast<std::size_t>((glyph.y + row) * atlas.width + glyph.x + col) * 4;
            atlas.pixels[pixel + 3] = bitmap.coverage[static_cast<std::size_t>(row * bitmap.width + col)];
        }
    shelfX += w;
    shelfHeight = std::max(shelfHeight, h);
    ++atlas.version;
    return true;
}

bool Font::Grow() {
    if (atlas.width >= kMaxAtlasSize && atlas.height >= kMaxAtlasSize) return false;
    // Regions keep their pixel positions; only the texture around them gets larger.
    int width = std::min(atlas.width * 2, kMaxAtlasSize), height = std::min(atlas.height * 2, kMaxAtlasSize);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height) * 4, 255);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    // Copies row by row because the wider texture has a longer row. Glyph positions in pixels
    // still hold, but coordinates divided by the old atlas size do not.
    for (int row = 0; row < atlas.height; ++row)
        std::copy_n(atlas.pixels.begin() + static_cast<std::ptrdiff_t>(row * atlas.width * 4), atlas.width * 4,
                    pixels.begin() + static_cast<std::ptrdiff_t>(row * width * 4));
    atlas.width = width;
    atlas.height = height;
    atlas.pixels = std::move(pixels);
    ++atlas.version;
    return true;
}

// Keeps the size the atlas has grown to. Pointers obtained from Find become invalid, and glyphs
// must be reserved again.
void Font::ClearAtlas() {
    glyphs.clear();
    for (std::size_t i = 0; i < atlas.pixels.size(); i += 4) {
        atlas.pixels[i] = atlas.pixels[i + 1] = atlas.pixels[i + 2] = 255;
        atlas.pixels[i + 3] = 0;
    }
    shelfX = shelfY = kPadding;
    shelfHeight = 0;
    ++atlas.version;
}

// Does not fail on bad input: a malformed sequence gives U+FFFD and decoding resumes one byte
// later.
std::u32string Font::DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        // Keeps the payload bits of the lead byte; each following byte adds six. E2 82 AC goes
        // 0x2, 0x82, 0x20AC.
        char32_t cp = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is rejected and each of
        // its bytes yields a U+FFFD.
        if (valid && (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        out.push_back(valid ? cp : U'\uFFFD');
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

}  // namespace Engine
