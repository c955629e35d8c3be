/*
 * Reads a picture from JSON, checks it strictly and turns its rows of characters into runs of
 * equal colour. A file or a text is parsed into a document, and both paths meet in FromDocument,
 * which reads the palette before the rows because each run stores its resolved colour. The first
 * problem ends the reading with a null result and a message that gives the place, so a partly
 * built picture is never returned.
 */
#include "engine/ui/Picture.h"

#include <map>

#include "engine/core/SceneFile.h"
#include "engine/core/FieldValue.h"

namespace Engine {

namespace {
std::string Where(const JsonDocument& doc, const FieldValue& at) {
    return doc.File() + ":" + std::to_string(std::max(1, at.Line())) + ": ";
}

bool ReadColor(const FieldValue& value, Color& out) {
    if (!value.IsArray() || (value.Size() != 3 && value.Size() != 4)) return false;
    // Alpha starts at 1, so a three-number colour is opaque.
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < value.Size(); ++i) {
        if (!value.At(i).IsNumber()) return false;
        const double d = value.At(i).AsNumber();
        // The negated range test also rejects NaN.
        if (!(d >= 0.0 && d <= 1.0)) return false;
        c[i] = static_cast<float>(d);
    }
    // Written only once the whole array has passed; on failure the caller's colour is unchanged.
    out = Color{c[0], c[1], c[2], c[3]};
    return true;
}
}  // namespace

std::unique_ptr<Picture> Picture::FromFile(const std::string& path, std::string& error) {
    // The parsed document is a temporary that lives until FromDocument returns, so the picture
    // must not keep references into it.
    return FromDocument(JsonDocument::Parse(path, error).get(), error);
}

std::unique_ptr<Picture> Picture::FromText(const std::string& text, const std::string& fileName, std::string& error) {
    return FromDocument(JsonDocument::ParseText(text, fileName, error).get(), error);
}

std::unique_ptr<Picture> Picture::FromDocument(const JsonDocument* doc, std::string& error) {
    // Parsing failed; the error text is left as the parser call set it.
    if (!doc) return nullptr;
    const FieldValue root = doc->RootValue();
    if (!root.IsObject() || !root.Has("palette") || !root.Has("rows")) {
        error = Where(*doc, root) + "a picture needs \"palette\" and \"rows\"";
        return nullptr;
    }
    // Unknown keys are refused, so a misspelt key is reported instead of silently ignored.
    for (const std::string& key : root.Keys())
        if (key != "palette" && key != "rows") {
            error = Where(*doc, root.Get(key)) + "unknown picture key '" + key + "'";
            return nullptr;
        }
    const FieldValue palette = root.Get("palette");
    const FieldValue rows = root.Get("rows");
    if (!palette.IsObject()) {
        error = Where(*doc, palette) + "\"palette\" must map one character to a colour";
        return nullptr;
    }
    std::map<char, Color> colors;
    for (const std::string& key : palette.Keys()) {
        Color c;
        // The size is counted in bytes, so a character that UTF-8 encodes in several bytes is
        // refused too. Rows are read byte by byte and could not match it.
        if (key.size() != 1 || key == "." || key == " " || !ReadColor(palette.Get(key), c)) {
            error = Where(*doc, palette.Get(key)) + "palette entry '" + key +
                    "' must be one character (not '.' or ' ') with a colour [r, g, b] or [r, g, b, a] in 0..1";
            return nullptr;
        }
        colors[key[0]] = c;
    }
    if (!rows.IsArray() || rows.Size() == 0) {
        error = Where(*doc, rows) + "\"rows\" must be a non-empty array of strings";
        return nullptr;
    }
    auto picture = std::unique_ptr<Picture>(new Picture());
    picture->_height = static_cast<int>(rows.Size());
    for (size_t r = 0; r < rows.Size(); ++r) {
        if (!rows.At(r).IsString()) {
            error = Where(*doc, rows) + "row " + std::to_string(r + 1) + " is not a string";
            return nullptr;
        }
        const std::string row = rows.At(r).AsString();
        // The first row sets the width that the later rows must match.
        if (r == 0) picture->_width = static_cast<int>(row.size());
        if (static_cast<int>(row.size()) != picture->_width || row.empty()) {
            error = Where(*doc, rows) + "row " + std::to_string(r + 1) + " is " + std::to_string(row.size()) +
                    " cells wide, the first is " + std::to_string(picture->_width);
            return nullptr;
        }
        // The loop advances run by run through the assignment at its end. A row "aa.b" gives a run
        // at 0 of 2 cells and a run at 3 of 1 cell; the gap stores nothing but still moves x
        // forward.
        for (size_t x = 0; x < row.size();) {
            const char key = row[x];
            size_t end = x + 1;
            while (end < row.size() && row[end] == key) ++end;
            if (key != '.' && key != ' ') {
                // One lookup serves the whole run, since all its cells share the key.
                auto found = colors.find(key);
                if (found == colors.end()) {
                    error = Where(*doc, rows) + "row " + std::to_string(r + 1) + " uses '" + std::string(1, key) +
                            "', which the palette does not name";
                    return nullptr;
                }
                picture->_runs.push_back(
                    {static_cast<int>(r), static_cast<int>(x), static_cast<int>(end - x), found->second});
            }
            x = end;
        }
    }
    return picture;
}

void RegisterPictureLoader() {
    Assets::RegisterLoader<Picture>([](const std::string& name, std::string& error) {
        // The asset name carries no extension: "pictures/coin" is looked up as
        // "pictures/coin.json".
        return Picture::FromFile(Assets::PathOf(name + ".json"), error);
    });
}

}  // namespace Engine
