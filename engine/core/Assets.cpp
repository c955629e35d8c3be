#include "engine/core/Assets.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

namespace {
std::string& RootFolder() {
    static std::string root = "assets";
    return root;
}
// By name, then by type: a lookup hashes the name once and compares types only among the
// few assets of that name.
struct Entry {
    std::type_index type;
    std::unique_ptr<Asset> asset;
};
std::unordered_map<std::string, std::vector<Entry>>& Cache() {
    static std::unordered_map<std::string, std::vector<Entry>> cache;
    return cache;
}
Entry* Cached(std::type_index type, const std::string& name) {
    auto& cache = Cache();
    const auto it = cache.find(name);
    if (it == cache.end()) return nullptr;
    for (Entry& e : it->second)
        if (e.type == type) return &e;
    return nullptr;
}
Asset* Keep(std::type_index type, const std::string& name, std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    if (Entry* e = Cached(type, name)) e->asset = std::move(asset);
    else Cache()[name].push_back(Entry{type, std::move(asset)});
    return raw;
}
}  // namespace

void Assets::SetRoot(std::string folder) { RootFolder() = std::move(folder); }
const std::string& Assets::Root() { return RootFolder(); }
std::string Assets::PathOf(const std::string& relative) {
    // An empty root: packed data, named by relative paths.
    return RootFolder().empty() ? relative : RootFolder() + "/" + relative;
}

std::unordered_map<std::type_index, Assets::Loader>& Assets::Loaders() {
    static std::unordered_map<std::type_index, Loader> loaders;
    return loaders;
}

Asset* Assets::LoadAny(std::type_index type, const std::string& name, std::string& error) {
    if (const Entry* e = Cached(type, name)) return e->asset.get();
    // Asset names come from our own data; still, never let one climb out of the folder.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        error = "bad asset name '" + name + "'";
        return nullptr;
    }
    auto loader = Loaders().find(type);
    if (loader == Loaders().end()) {
        error = "no loader for the asset type of '" + name + "'";
        return nullptr;
    }
    std::unique_ptr<Asset> asset = loader->second(name, error);
    if (!asset) {
        if (error.empty()) error = "cannot load asset '" + name + "'";
        return nullptr;
    }
    asset->_name = name;
    return Keep(type, name, std::move(asset));
}

Asset* Assets::AddAny(std::type_index type, const std::string& name, std::unique_ptr<Asset> asset) {
    asset->_name = name;
    return Keep(type, name, std::move(asset));
}

void Assets::Clear() { Cache().clear(); }

}  // namespace Engine
