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
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class World;

/// The lock that lets one game at a time use a store file. It is named by the file's identity
/// (device and inode, after following links), so every path to the same file (an alias, a
/// symbolic or a hard link) meets the same lock. The lock files live in a folder of the
/// user's own: $XDG_RUNTIME_DIR/skirmora, else $TMPDIR (or /tmp)/skirmora-<uid>. The store
/// file itself is locked too (flock, which SQLite's own locks do not touch), so games that
/// see different folders for the lock files still meet.
class StoreLock {
public:
    enum class Result { Taken, InUse, Failed };
    StoreLock() = default;
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock() { Release(); }

    /// Takes the lock of the existing file at `path` without waiting. InUse when another
    /// game holds it; Failed with a one-line reason naming the store in `error`.
    Result Take(const std::string& path, std::string& error);
    void Release();
    bool Held() const { return _fd >= 0; }
    /// The lock file of the store at `path` ("" with the reason when it has no identity).
    static std::string LockPath(const std::string& path, std::string& error);

private:
    int _fd = -1;
    std::string _lockPath;  // removed when the lock is given back
    /// The store file, open for its flock; closed only after SQLite has let go of the file
    /// (closing any descriptor of it would drop SQLite's own locks).
    int _storeFd = -1;
};

class PreferenceStore {
public:
    /// Opens (or creates) the store at `path`, which no other game may hold open at the same
    /// time (a StoreLock). A file that SQLite reads as no database or as damaged, that fails
    /// its quick check, or that holds anything but the prefs table is moved aside as
    /// "<path>.corrupt-<time stamp>" with a warning naming both paths, and a fresh store is
    /// made. Any other failure (a full disk, no permission, an I/O error, the store in use)
    /// leaves the file as it is: nullptr with a one-line reason naming the store and the
    /// cause. New folders are the user's alone (0700), and so is the file (0600).
    static std::unique_ptr<PreferenceStore> Open(const std::string& path, std::string& error);
    /// A store that lives in memory only (unit tests).
    static std::unique_ptr<PreferenceStore> InMemory();
    /// Writes what is still kept in memory, waiting a little for a lock to free (see Close).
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
    /// A world found this store as its service, or no longer does (World::AddService). A
    /// store that goes first removes itself from the worlds that still find it.
    void JoinedWorld(World& world);
    void LeftWorld(World& world);
    /// At the end of a run: writes what is kept in memory, waiting a little for another
    /// program's lock to free. "" when nothing is lost; otherwise one line saying which
    /// changes could not be written and why (they are lost once the store goes).
    std::string Close();

private:
    enum class OpenResult { Ok, Unsound, Failed };
    PreferenceStore();
    OpenResult Connect(std::string& why);
    std::string LostChanges(const std::string& why) const;
    bool Prepare(std::string& error);
    bool LoadValues(std::string& error);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    std::string _path;
    StoreLock _lock;
    std::map<std::string, int, std::less<>> _values;
    /// Changes not yet committed: a value, or nullopt for a deleted key.
    std::map<std::string, std::optional<int>, std::less<>> _pending;
    /// Map nodes made with the store, each with room for a key of a few dozen characters:
    /// a new key's first write and each change waiting to be written take one, so that
    /// setting a value in a frame allocates nothing (what is written stays the same).
    std::vector<std::map<std::string, int, std::less<>>::node_type> _spareValues;
    std::vector<std::map<std::string, std::optional<int>, std::less<>>::node_type> _sparePending;
    bool _warnedWrite = false;
    std::string _lastWriteError;
    std::vector<World*> _worlds;  // the worlds whose store this is
};

/// Short access to the store the game reads and writes: a service of its world
/// (World::AddService, done by the app or a test fixture). Callers name their own world (a
/// component's GetWorld()).
namespace Prefs {
/// The store of `world`; with no world or no store there, one kept in memory only (the
/// same one for every such caller).
PreferenceStore& Store(const World* world);
inline PreferenceStore& Store(const World& world) { return Store(&world); }
inline int GetInt(const World& world, std::string_view key, int defaultValue = 0) {
    return Store(world).GetInt(key, defaultValue);
}
inline void SetInt(const World& world, std::string_view key, int value) { Store(world).SetInt(key, value); }
inline bool HasKey(const World& world, std::string_view key) { return Store(world).HasKey(key); }
}  // namespace Prefs

}  // namespace Engine
