#pragma once
// Integers by key, kept in an SQLite file: one table
// prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL), WAL journal, every set committed.
// Keys come from code; every statement is parameterised.
//
// The values are read once at open and served from memory. A write that cannot be committed
// (another program holds the file's write lock, say) is kept in memory and written by a
// later WritePending, by the next write or when the store closes: a frame never waits on the
// file and no change is dropped while the game runs.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class PreferenceStore {
public:
    /// Opens (or creates) the store at `path`, which no other game may hold open at the same
    /// time (a lock on "<path>.lock"). A file that is not a sound store of ours (unreadable,
    /// failing its integrity check, or holding anything but the prefs table) is moved aside
    /// as "<path>.corrupt-<time stamp>" with a warning naming both paths, and a fresh store
    /// is made. nullptr with a one-line reason when the location cannot be written or the
    /// store is in use. New folders are the user's alone (0700), and so is the file (0600).
    static std::unique_ptr<PreferenceStore> Open(const std::string& path, std::string& error);
    /// A store that lives in memory only (unit tests).
    static std::unique_ptr<PreferenceStore> InMemory();
    /// Writes what is still kept in memory, waiting a little for a lock to free.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// Stores and commits; when the file cannot take it now, the change waits in memory
    /// (with one warning per store) and reads see it meanwhile.
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    /// Tries to commit the changes kept in memory without waiting; true when none remain.
    /// Cheap when there are none: the game calls it every frame.
    bool WritePending();
    size_t PendingChanges() const { return _pending.size(); }
    const std::string& Path() const { return _path; }
    /// Every stored value by key, as reads see them (a replay keeps the starting values).
    const std::map<std::string, int, std::less<>>& Values() const { return _values; }
    /// WritePending, then writes the journal into the main file and empties it, so the file alone
    /// holds every value (before the app may be ended in the background); false if either
    /// step failed.
    bool Checkpoint();
    /// Gives back the memory SQLite caches for this store (low-memory warnings).
    void ReleaseMemory();

    /// The store the game reads and writes; set by the app (or a test fixture).
    static PreferenceStore& Current();
    static void SetCurrent(PreferenceStore* store);

private:
    enum class OpenResult { Ok, Unsound, Failed };
    PreferenceStore() = default;
    OpenResult Connect(std::string& why);
    bool Prepare(std::string& error);
    bool LoadValues(std::string& error);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    std::string _path;
    int _lockFile = -1;
    std::map<std::string, int, std::less<>> _values;
    /// Changes not yet committed: a value, or nullopt for a deleted key.
    std::map<std::string, std::optional<int>, std::less<>> _pending;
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
