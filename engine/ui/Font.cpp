#include "engine/ui/Font.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <stb_truetype.h>

#include "engine/core/Log.h"

namespace Engine {

namespace {
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224;  // Latin-1 from the space up
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}  // namespace

const Font* Font::Get(bool bold) {
    static std::unique_ptr<Font> fonts[2];
    static bool tried[2] = {false, false};
    const int i = bold ? 1 : 0;
    if (!tried[i]) {
        tried[i] = true;
        auto font = std::unique_ptr<Font>(new Font());
        font->_bold = bold;
        if (font->Bake(bold ? kBold : kRegular)) fonts[i] = std::move(font);
    }
    return fonts[i].get();
}

bool Font::Bake(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error(std::string("cannot read font ") + path + ": text is not drawn");
        return false;
    }
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    _atlas.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    _chars.resize(sizeof(stbtt_bakedchar) * kCharCount);
    auto* chars = reinterpret_cast<stbtt_bakedchar*>(_chars.data());
    if (stbtt_BakeFontBitmap(file.data(), 0, kBakeSize, _atlas.data(), kAtlasWidth, kAtlasHeight, kFirstChar,
                             kCharCount, chars) <= 0) {
        Log::Error(std::string("font ") + path + " does not fit its atlas or is broken: text is not drawn");
        return false;
    }
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0))) {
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
    if ((c & 0xE0) == 0xC0 && i < s.size()) return ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return '?';
}
}  // namespace

float Font::Layout(std::string_view text, float size, std::vector<Quad>& out) const {
    const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(_chars.data());
    const float k = size / kBakeSize;
    float x = 0.0f, y = 0.0f;
    for (size_t i = 0; i < text.size();) {
        int cp = NextCodePoint(text, i);
        if (cp < kFirstChar || cp >= kFirstChar + kCharCount) cp = '?';
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(chars, kAtlasWidth, kAtlasHeight, cp - kFirstChar, &x, &y, &q, 1);
        // stb's y grows downwards from the baseline; ours grows up.
        out.push_back(Quad{{q.x0 * k, -q.y1 * k}, {q.x1 * k, -q.y0 * k}, {q.s0, q.t1}, {q.s1, q.t0}});
    }
    return x * k;
}

float Font::Measure(std::string_view text, float size) const {
    const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(_chars.data());
    float x = 0.0f;
    for (size_t i = 0; i < text.size();) {
        int cp = NextCodePoint(text, i);
        if (cp < kFirstChar || cp >= kFirstChar + kCharCount) cp = '?';
        x += chars[cp - kFirstChar].xadvance;
    }
    return x * size / kBakeSize;
}

}  // namespace Engine
