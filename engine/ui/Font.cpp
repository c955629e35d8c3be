/*
 * Bakes each font weight into an atlas on first request and lays out text from the result. Get
 * creates and caches the fonts, Bake fills the pixels and metrics, and Layout and Measure step
 * through UTF-8 text with the same decoding and fallback, so their widths agree.
 */
#include "engine/ui/Font.h"

#include <memory>

#include <stb_truetype.h>

#include "engine/core/Assets.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224;  // Latin-1 from the space up
constexpr const char* kRegular = "DejaVuSans.ttf";
constexpr const char* kBold = "DejaVuSans-Bold.ttf";

// A static inside a function is built on first use, so the folder can be set even during static
// initialization.
std::string& FontFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

struct Font::Glyphs {
    std::vector<stbtt_bakedchar> records;
};

Font::Font() : _glyphs(std::make_unique<Glyphs>()) {}
// Defined here because destroying the unique_ptr needs the complete Glyphs type, which the header
// only declares.
Font::~Font() = default;

void Font::SetFolder(std::string folder) { FontFolder() = std::move(folder); }

const Font* Font::Get(bool bold) {
    static std::unique_ptr<Font> fonts[2];
    static bool tried[2] = {false, false};
    const int i = bold ? 1 : 0;
    if (!tried[i]) {
        // Marked before baking, so a failed font is not read and logged again on later calls.
        tried[i] = true;
        auto font = std::unique_ptr<Font>(new Font());
        font->_bold = bold;
        const std::string folder = FontFolder().empty() ? Assets::PathOf("fonts") : FontFolder();
        if (font->Bake(folder + "/" + (bold ? kBold : kRegular))) fonts[i] = std::move(font);
    }
    return fonts[i].get();
}

bool Font::Bake(const std::string& path) {
    std::string bytes, error;
    if (!Files::Read(path, bytes, error)) {
        Log::Error("cannot read font " + path + ": text is not drawn");
        return false;
    }
    const auto* file = reinterpret_cast<const unsigned char*>(bytes.data());
    _atlas.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    _glyphs->records.assign(kCharCount, stbtt_bakedchar{});
    // A positive result means every glyph fitted; zero or less means that some or all did not.
    if (stbtt_BakeFontBitmap(file, 0, kBakeSize, _atlas.data(), kAtlasWidth, kAtlasHeight, kFirstChar, kCharCount,
                             _glyphs->records.data()) <= 0) {
        Log::Error("font " + path + " does not fit its atlas or is broken: text is not drawn");
        return false;
    }
    stbtt_fontinfo info;
    // Baking yields no line metrics, so they are read separately; if this fails, ascent and
    // descent stay 0.
    if (stbtt_InitFont(&info, file, stbtt_GetFontOffsetForIndex(file, 0))) {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
        _ascent = static_cast<float>(ascent) * scale;
        _descent = static_cast<float>(descent) * scale;
    }
    return true;
}

namespace {
// Decodes one UTF-8 code point (Latin-1 is all the atlas holds); invalid bytes give '?'.
int NextCodePoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The bytes C3 A9 give (3 << 6) | 0x29 = 233, which is é. Longer sequences skip their
    // continuation bytes below, so a three-byte character becomes a single '?'.
    if ((c & 0xE0) == 0xC0 && i < s.size()) return ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return '?';
}
}  // namespace

// Appends to out without clearing it. The pen moves in baked pixels and k scales the results: size
// 24 gives k = 0.5.
float Font::Layout(std::string_view text, float size, std::vector<Quad>& out) const {
    const stbtt_bakedchar* chars = _glyphs->records.data();
    const float k = size / kBakeSize;
    float x = 0.0f, y = 0.0f;
    for (size_t i = 0; i < text.size();) {
        int cp = NextCodePoint(text, i);
        if (cp < kFirstChar || cp >= kFirstChar + kCharCount) cp = '?';
        stbtt_aligned_quad q;
        // Also advances x, and snaps the quad to whole baked pixels before scaling.
        stbtt_GetBakedQuad(chars, kAtlasWidth, kAtlasHeight, cp - kFirstChar, &x, &y, &q, 1);
        // stb's y grows downwards from the baseline; ours grows up.
        out.push_back(Quad{{q.x0 * k, -q.y1 * k}, {q.x1 * k, -q.y0 * k}, {q.s0, q.t1}, {q.s1, q.t0}});
    }
    return x * k;
}

float Font::Measure(std::string_view text, float size) const {
    const stbtt_bakedchar* chars = _glyphs->records.data();
    float x = 0.0f;
    for (size_t i = 0; i < text.size();) {
        int cp = NextCodePoint(text, i);
        if (cp < kFirstChar || cp >= kFirstChar + kCharCount) cp = '?';
        // The index stays in range because anything outside 32 to 255 has become '?'.
        x += chars[cp - kFirstChar].xadvance;
    }
    return x * size / kBakeSize;
}

}  // namespace Engine
