#pragma once
// Named assets (templates, animator controllers, audio clips, ...). A name is a path under
// the assets folder without its extension ("templates/Bullet"). Each asset type has one
// loader; loaded assets are cached until Clear().
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace Engine {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& Name() const { return _name; }

private:
    friend class Assets;
    std::string _name;
};

class Assets {
public:
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& name, std::string& error)>;

    /// Folder that asset names are relative to; "" for data packed with the app.
    static void SetRoot(std::string folder);
    static const std::string& Root();
    /// Root + "/" + relative (just relative with an empty root).
    static std::string PathOf(const std::string& relative);

    template <class T>
    static void RegisterLoader(std::function<std::unique_ptr<T>(const std::string&, std::string&)> loader) {
        Loaders()[std::type_index(typeid(T))] = [loader](const std::string& name, std::string& error) {
            return std::unique_ptr<Asset>(loader(name, error));
        };
    }

    /// The cached or newly loaded asset; nullptr with a one-line reason in `error`.
    template <class T>
    static T* Load(const std::string& name, std::string& error) {
        return static_cast<T*>(LoadAny(std::type_index(typeid(T)), name, error));
    }

    /// Registers an asset made in code under `name`.
    template <class T>
    static T* Add(const std::string& name, std::unique_ptr<T> asset) {
        return static_cast<T*>(AddAny(std::type_index(typeid(T)), name, std::move(asset)));
    }

    /// Forgets every cached asset (loaders stay).
    static void Clear();

private:
    static std::unordered_map<std::type_index, Loader>& Loaders();
    static Asset* LoadAny(std::type_index type, const std::string& name, std::string& error);
    static Asset* AddAny(std::type_index type, const std::string& name, std::unique_ptr<Asset> asset);
};

}  // namespace Engine
