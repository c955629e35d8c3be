#include "engine/ui/Picture.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/SceneFile.h"

namespace Engine {

namespace {
using Json = nlohmann::ordered_json;

std::string Where(const JsonDocument& doc, const Json& at) {
    return doc.File() + ":" + std::to_string(std::max(1, doc.LineOf(at))) + ": ";
}

bool ReadColor(const Json& value, Color& out) {
    if (!value.is_array() || (value.size() != 3 && value.size() != 4)) return false;
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) return false;
        const double d = value[i].get<double>();
        if (!(d >= 0.0 && d <= 1.0)) return false;
        c[i] = static_cast<float>(d);
    }
    out = Color{c[0], c[1], c[2], c[3]};
    return true;
}
}  // namespace

std::unique_ptr<Picture> Picture::FromFile(const std::string& path, std::string& error) {
    return FromDocument(JsonDocument::Parse(path, error).get(), error);
}

std::unique_ptr<Picture> Picture::FromText(const std::string& text, const std::string& fileName, std::string& error) {
    return FromDocument(JsonDocument::ParseText(text, fileName, error).get(), error);
}

std::unique_ptr<Picture> Picture::FromDocument(const JsonDocument* doc, std::string& error) {
    if (!doc) return nullptr;
    const Json& root = doc->Root();
    if (!root.is_object() || !root.contains("palette") || !root.contains("rows")) {
        error = Where(*doc, root) + "a picture needs \"palette\" and \"rows\"";
        return nullptr;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "palette" && it.key() != "rows") {
            error = Where(*doc, it.value()) + "unknown picture key '" + it.key() + "'";
            return nullptr;
        }
    const Json& palette = root.at("palette");
    const Json& rows = root.at("rows");
    if (!palette.is_object()) {
        error = Where(*doc, palette) + "\"palette\" must map one character to a colour";
        return nullptr;
    }
    std::map<char, Color> colors;
    for (auto it = palette.begin(); it != palette.end(); ++it) {
        Color c;
        if (it.key().size() != 1 || it.key() == "." || it.key() == " " || !ReadColor(it.value(), c)) {
            error = Where(*doc, it.value()) + "palette entry '" + it.key() +
                    "' must be one character (not '.' or ' ') with a colour [r, g, b] or [r, g, b, a] in 0..1";
            return nullptr;
        }
        colors[it.key()[0]] = c;
    }
    if (!rows.is_array() || rows.empty()) {
        error = Where(*doc, rows) + "\"rows\" must be a non-empty array of strings";
        return nullptr;
    }
    auto picture = std::unique_ptr<Picture>(new Picture());
    picture->_height = static_cast<int>(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].is_string()) {
            error = Where(*doc, rows) + "row " + std::to_string(r + 1) + " is not a string";
            return nullptr;
        }
        const std::string row = rows[r].get<std::string>();
        if (r == 0) picture->_width = static_cast<int>(row.size());
        if (static_cast<int>(row.size()) != picture->_width || row.empty()) {
            error = Where(*doc, rows) + "row " + std::to_string(r + 1) + " is " + std::to_string(row.size()) +
                    " cells wide, the first is " + std::to_string(picture->_width);
            return nullptr;
        }
        for (size_t x = 0; x < row.size();) {
            const char key = row[x];
            size_t end = x + 1;
            while (end < row.size() && row[end] == key) ++end;
            if (key != '.' && key != ' ') {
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
        return Picture::FromFile(Assets::PathOf(name + ".json"), error);
    });
}

}  // namespace Engine
