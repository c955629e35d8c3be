#pragma once
// A small picture drawn as coloured cells, for icons that need no art files: a palette of
// one-character keys and rows of those keys, top row first ('.' and ' ' are transparent).
// An Image showing a picture draws it fitted into its rectangle, keeping its proportions.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace Engine {

class JsonDocument;

class Picture : public Asset {
public:
    /// One horizontal run of same-coloured cells.
    struct Run {
        int row = 0;  // 0 = top
        int first = 0;
        int count = 0;
        Color color{1.0f};
    };

    /// Reads a picture file; nullptr with "file:line: reason" in `error`.
    static std::unique_ptr<Picture> FromFile(const std::string& path, std::string& error);
    static std::unique_ptr<Picture> FromText(const std::string& text, const std::string& fileName, std::string& error);

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<Run>& Runs() const { return _runs; }

private:
    static std::unique_ptr<Picture> FromDocument(const JsonDocument* document, std::string& error);
    int _width = 0;
    int _height = 0;
    std::vector<Run> _runs;
};

/// Registers the loader of "pictures/*" assets.
void RegisterPictureLoader();

}  // namespace Engine
