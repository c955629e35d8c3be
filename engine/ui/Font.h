#pragma once
// DejaVu Sans (regular and bold) baked once into a single-channel atlas with stb_truetype;
// text is laid out from the baked glyph metrics. The font files are read from the "fonts"
// folder of the game's data (assets/fonts).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Font {
public:
    /// Atlas side in pixels and the pixel height glyphs are baked at.
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 512;
    static constexpr float kBakeSize = 48.0f;

    /// The baked font, made at the first call (about 60 ms); nullptr if the file is missing
    /// (logged once).
    static const Font* Get(bool bold);
    /// Folder of the font files; unset, the data folder's "fonts" (Assets::PathOf). Takes
    /// effect for fonts not yet baked.
    static void SetFolder(std::string folder);
    ~Font();

    /// One glyph quad: position relative to the pen on the baseline (y up) and atlas UVs.
    struct Quad {
        Vec2 min, max;
        Vec2 uvMin, uvMax;
    };
    /// Quads of a line at `size` canvas units, starting at x = 0 on the baseline; returns the advance width.
    float Layout(std::string_view text, float size, std::vector<Quad>& out) const;
    float Measure(std::string_view text, float size) const;
    /// Ascent above and descent below the baseline at `size` (descent negative).
    float Ascent(float size) const { return _ascent * size / kBakeSize; }
    float Descent(float size) const { return _descent * size / kBakeSize; }

    const std::vector<uint8_t>& Atlas() const { return _atlas; }
    bool IsBold() const { return _bold; }

private:
    Font();
    bool Bake(const std::string& path);
    struct Glyphs;  // stb's baked glyph records
    std::vector<uint8_t> _atlas;
    std::unique_ptr<Glyphs> _glyphs;
    float _ascent = 0.0f;
    float _descent = 0.0f;
    bool _bold = false;
};

}  // namespace Engine
