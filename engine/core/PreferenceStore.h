#pragma once
// Integers by key, kept in an SQLite file: one table
// prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL), WAL journal, every set committed.
// Keys come from code; every statement is parameterised.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class PreferenceStore {
public:
    /// Opens (or creates) the store at `path`. A file that is not a readable store is moved
    /// aside as "<path>.corrupt-<time stamp>" with a warning naming both paths, and a fresh
    /// store is made. nullptr with a one-line reason when the location cannot be written.
    static std::unique_ptr<PreferenceStore> Open(const std::string& path, std::string& error);
    /// A store that lives in memory only (unit tests).
    static std::unique_ptr<PreferenceStore> InMemory();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// Stores and commits; a failed write is logged (once per store).
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    const std::string& Path() const { return _path; }
    /// Writes the journal into the main file and empties it, so the file alone holds every
    /// committed value (before the app may be ended in the background); false if it failed.
    bool Flush();
    /// Gives back the memory SQLite caches for this store (low-memory warnings).
    void ReleaseMemory();

    /// The store the game reads and writes; set by the app (or a test fixture).
    static PreferenceStore& Current();
    static void SetCurrent(PreferenceStore* store);

private:
    PreferenceStore() = default;
    bool Prepare(std::string& error);
    std::optional<long long> Read(std::string_view key) const;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    std::string _path;
    bool _warnedWrite = false;
};

/// Short access to the current store, as game code reads it.
namespace Prefs {
inline int GetInt(std::string_view key, int defaultValue = 0) {
    return PreferenceStore::Current().GetInt(key, defaultValue);
}
inline void SetInt(std::string_view key, int value) { PreferenceStore::Current().SetInt(key, value); }
inline bool HasKey(std::string_view key) { return PreferenceStore::Current().HasKey(key); }
}  // namespace Prefs

}  // namespace Engine
