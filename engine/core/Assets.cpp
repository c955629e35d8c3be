#include "engine/core/Assets.h"

#include <map>
#include <utility>

namespace Engine {

namespace {
std::string& RootFolder() {
    static std::string root = "assets";
    return root;
}
std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>>& Cache() {
    static std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>> cache;
    return cache;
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
    auto key = std::make_pair(type, name);
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();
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
    Asset* raw = asset.get();
    cache[key] = std::move(asset);
    return raw;
}

Asset* Assets::AddAny(std::type_index type, const std::string& name, std::unique_ptr<Asset> asset) {
    asset->_name = name;
    Asset* raw = asset.get();
    Cache()[std::make_pair(type, name)] = std::move(asset);
    return raw;
}

void Assets::Clear() { Cache().clear(); }

}  // namespace Engine
