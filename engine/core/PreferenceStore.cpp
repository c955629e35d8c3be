#include "engine/core/PreferenceStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

namespace {

// How long opening and closing may wait for another program's lock; frames never wait.
constexpr int kOpenCloseWaitMs = 2000;

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
    return buffer;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Whether the last failure says the file is not a sound database (as opposed to a full
// disk, a permission or an I/O error, a lock, no memory: the file may be fine).
bool IsUnsound(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Every row of a query as "col|col"; false with the reason when it cannot run.
bool Rows(sqlite3* db, const char* sql, std::vector<std::string>& rows, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            if (i) row += "|";
            row += text ? reinterpret_cast<const char*>(text) : "";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Whether the file holds our table and nothing else: a trigger or view stored in a file
// would otherwise run with the game's writes. "" when it does, else what is wrong.
std::string SchemaProblem(sqlite3* db, bool& failed, std::string& error) {
    std::vector<std::string> rows;
    failed = !Rows(db, "SELECT type, name FROM sqlite_master", rows, error);
    if (failed) return "";
    bool hasPrefs = false;
    for (const std::string& row : rows) {
        if (row == "table|prefs") hasPrefs = true;
        else if (row.rfind("index|sqlite_autoindex_prefs_", 0) != 0) return "it holds " + row.substr(0, row.find('|')) + " " + row.substr(row.find('|') + 1) + " besides the prefs table";
    }
    if (!hasPrefs) return "";
    rows.clear();
    failed = !Rows(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", rows, error);
    if (failed) return "";
    if (rows != std::vector<std::string>{"key|1", "value|0"}) return "its prefs table has other columns";
    return "";
}

// Makes the folders of `path` that are missing, each the user's alone.
bool MakeFolders(const std::filesystem::path& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || fs::exists(folder, ec)) return true;
    if (!MakeFolders(folder.parent_path(), error)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::string Reason(int error) { return std::strerror(error); }

bool IsFolder(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the lock files go: $XDG_RUNTIME_DIR/skirmora, else ($TMPDIR or /tmp)/skirmora-<uid>;
// "" where none of those folders is there (a phone).
std::string LockFolderName() {
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && IsFolder(run)) return std::string(run) + "/skirmora";
    const char* tmp = std::getenv("TMPDIR");
    for (const std::string& base : {std::string(tmp ? tmp : ""), std::string("/tmp")})
        if (IsFolder(base)) return base + "/skirmora-" + std::to_string(::geteuid());
    return "";
}

// The folder of the lock files, made if missing and refused unless it is the user's alone
// (another user's folder could hold links or take our locks).
bool LockFolder(const std::string& store, std::string& folder, std::string& error) {
    folder = LockFolderName();
    if (folder.empty()) {
        // The store's own folder, links resolved.
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(store, ec);
        if (ec) {
            error = "cannot lock the preference store " + store + ": " + ec.message();
            return false;
        }
        folder = real.parent_path().string();
        return true;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot lock the preference store " + store + ": cannot make the folder " + folder + ": " + Reason(errno);
        return false;
    }
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        error = "cannot lock the preference store " + store + ": the lock folder " + folder + " is not a folder of the user's alone";
        return false;
    }
    return true;
}

}  // namespace

StoreLock::StoreLock(StoreLock&& other) noexcept
    : _fd(other._fd), _lockPath(std::move(other._lockPath)), _storeFd(other._storeFd) {
    other._fd = other._storeFd = -1;
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
    if (this != &other) {
        Release();
        _fd = other._fd;
        _lockPath = std::move(other._lockPath);
        _storeFd = other._storeFd;
        other._fd = other._storeFd = -1;
    }
    return *this;
}

void StoreLock::Release() {
    // Removed while still held: a game that opened it meanwhile finds it gone once it has
    // the lock, and tries again on a new file (Take).
    if (_fd >= 0) {
        ::unlink(_lockPath.c_str());
        ::close(_fd);
    }
    if (_storeFd >= 0) ::close(_storeFd);
    _fd = _storeFd = -1;
}

std::string StoreLock::LockPath(const std::string& path, std::string& error) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot lock the preference store " + path + ": " + Reason(errno);
        return "";
    }
    std::string folder;
    if (!LockFolder(path, folder, error)) return "";
    return folder + "/" + (LockFolderName().empty() ? "." : "") + "skirmora-store-" + std::to_string(st.st_dev) + "-" +
           std::to_string(st.st_ino) + ".lock";
}

StoreLock::Result StoreLock::Take(const std::string& path, std::string& error) {
    Release();
    // The path may come to name another file between the look at its identity and the lock:
    // look again once locked.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string lockPath = LockPath(path, error);
        if (lockPath.empty()) return Result::Failed;
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            const int why = errno;
            error = "cannot lock the preference store " + path + ": " + lockPath +
                    (why == ELOOP ? std::string(" is a symbolic link") : ": " + Reason(why));
            return Result::Failed;
        }
        struct stat lockStat{};
        if (::fstat(fd, &lockStat) != 0 || !S_ISREG(lockStat.st_mode)) {
            ::close(fd);
            error = "cannot lock the preference store " + path + ": " + lockPath + " is not a regular file";
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            if (why == EWOULDBLOCK) return Result::InUse;
            error = "cannot lock the preference store " + path + ": " + Reason(why);
            return Result::Failed;
        }
        // Still the lock file at that name (not one a game removed as it let go), and still
        // the lock of the file at the path.
        struct stat named{};
        std::string ignored;
        if (::lstat(lockPath.c_str(), &named) != 0 || named.st_dev != lockStat.st_dev ||
            named.st_ino != lockStat.st_ino || LockPath(path, ignored) != lockPath) {
            ::close(fd);
            continue;
        }
        const int store = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (store < 0 || ::flock(store, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            if (store >= 0) ::close(store);
            ::close(fd);
            if (why == EWOULDBLOCK) return Result::InUse;
            error = "cannot lock the preference store " + path + ": " + Reason(why);
            return Result::Failed;
        }
        _fd = fd;
        _lockPath = lockPath;
        _storeFd = store;
        return Result::Taken;
    }
    error = "cannot lock the preference store " + path + ": it keeps changing";
    return Result::Failed;
}

PreferenceStore& Prefs::Store(const World* world) {
    if (PreferenceStore* store = world ? world->Service<PreferenceStore>() : nullptr) return *store;
    // No store given: keep the game running on one that forgets everything.
    static std::unique_ptr<PreferenceStore> fallback = PreferenceStore::InMemory();
    return *fallback;
}

void PreferenceStore::JoinedWorld(World& world) { _worlds.push_back(&world); }

void PreferenceStore::LeftWorld(World& world) { std::erase(_worlds, &world); }

namespace {
constexpr size_t kSpareNodes = 32;
constexpr size_t kKeyRoom = 48;

template <class Map>
void MakeSpares(std::vector<typename Map::node_type>& spares) {
    Map made;
    for (size_t i = 0; i < kSpareNodes; ++i) {
        std::string key;
        key.reserve(kKeyRoom);
        key.append(std::to_string(i));
        made.emplace(std::move(key), typename Map::mapped_type{});
    }
    spares.reserve(kSpareNodes);
    while (!made.empty()) spares.push_back(made.extract(made.begin()));
}

// Sets `key` in `map`, a new key in a spare node when one has room for it.
template <class Map>
void Put(Map& map, std::vector<typename Map::node_type>& spares, std::string_view key,
         typename Map::mapped_type value) {
    if (auto it = map.find(key); it != map.end()) {
        it->second = value;
        return;
    }
    if (!spares.empty() && spares.back().key().capacity() >= key.size()) {
        typename Map::node_type node = std::move(spares.back());
        spares.pop_back();
        node.key().assign(key.data(), key.size());
        node.mapped() = value;
        map.insert(std::move(node));
        return;
    }
    map.emplace(std::string(key), value);
}
}  // namespace

PreferenceStore::PreferenceStore() {
    MakeSpares<decltype(_values)>(_spareValues);
    MakeSpares<decltype(_pending)>(_sparePending);
}

PreferenceStore::~PreferenceStore() {
    // No world keeps finding a store that is gone.
    while (!_worlds.empty()) _worlds.back()->RemoveService(*this);
    if (const std::string lost = Close(); !lost.empty()) Log::Error(lost);
    sqlite3_finalize(_set);
    sqlite3_finalize(_delete);
    if (_db) sqlite3_close(_db);
}

std::string PreferenceStore::LostChanges(const std::string& why) const {
    constexpr size_t kNamed = 4;
    std::string list;
    size_t n = 0;
    for (const auto& [key, value] : _pending) {
        if (n++ == kNamed) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + key + (value ? " = " + std::to_string(*value) : std::string(" deleted"));
    }
    const size_t count = _pending.size();
    return "preference store " + _path + ": " + std::to_string(count) + (count == 1 ? " change" : " changes") +
           " could not be written and " + (count == 1 ? "is" : "are") + " lost (" + list + "): " + why;
}

std::string PreferenceStore::Close() {
    if (!_db || _pending.empty()) return "";
    sqlite3_busy_timeout(_db, kOpenCloseWaitMs);
    const bool written = WritePending();
    sqlite3_busy_timeout(_db, 0);
    if (written) return "";
    const std::string lost = LostChanges(_lastWriteError);
    // Said once: the caller reports it, and the store does not try again.
    _pending.clear();
    return lost;
}

bool PreferenceStore::Prepare(std::string& error) {
    if (!Exec(_db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID",
              error))
        return false;
    const char* set = "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    const char* del = "DELETE FROM prefs WHERE key = ?1";
    if (sqlite3_prepare_v2(_db, set, -1, &_set, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(_db, del, -1, &_delete, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(_db);
        return false;
    }
    return true;
}

bool PreferenceStore::LoadValues(std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(_db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        const long long value = sqlite3_column_int64(stmt, 1);
        if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER || value < INT_MIN || value > INT_MAX) {
            Log::Warning("preference store " + _path + ": the value of '" + key +
                         "' is not a whole number; it reads as its default");
            continue;
        }
        _values[key] = static_cast<int>(value);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(_db);
        return false;
    }
    return true;
}

PreferenceStore::OpenResult PreferenceStore::Connect(std::string& why) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(_path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        why = _db ? sqlite3_errmsg(_db) : "out of memory";
        return _db && IsUnsound(_db) ? OpenResult::Unsound : OpenResult::Failed;
    }
    // Whatever the file holds, none of its schema runs code.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(_db, kOpenCloseWaitMs);
    auto failure = [&]() { return IsUnsound(_db) ? OpenResult::Unsound : OpenResult::Failed; };

    std::vector<std::string> check;
    if (!Rows(_db, "PRAGMA quick_check", check, why)) return failure();
    if (check != std::vector<std::string>{"ok"}) {
        why = "integrity check failed: " + (check.empty() ? std::string("no answer") : check.front());
        return OpenResult::Unsound;
    }
    bool failed = false;
    const std::string problem = SchemaProblem(_db, failed, why);
    if (failed) return failure();
    if (!problem.empty()) {
        why = problem;
        return OpenResult::Unsound;
    }
    // A fresh file has nothing to lose: the write that turns on its WAL journal (its first
    // page) keeps its rollback journal in memory, saving that file's three disk syncs. Cut
    // short, it leaves an empty or unreadable file, which the next open starts fresh.
    std::vector<std::string> pages;
    if (!Rows(_db, "PRAGMA page_count", pages, why)) return failure();
    const bool fresh = pages == std::vector<std::string>{"0"};
    if (fresh && !Exec(_db, "PRAGMA journal_mode=MEMORY", why)) return failure();
    std::vector<std::string> mode;
    if (!Rows(_db, "PRAGMA journal_mode=WAL", mode, why)) return failure();
    // Where WAL cannot be had, the store keeps a rollback journal: never none.
    if (mode != std::vector<std::string>{"wal"} && !Exec(_db, "PRAGMA journal_mode=DELETE", why)) return failure();
    if (!Exec(_db, "PRAGMA synchronous=NORMAL", why) || !Prepare(why) || !LoadValues(why)) return failure();
    sqlite3_busy_timeout(_db, 0);
    return OpenResult::Ok;
}

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    store->_path = ":memory:";
    std::string error;
    if (sqlite3_open(":memory:", &store->_db) != SQLITE_OK || !store->Prepare(error)) {
        Log::Error("cannot make an in-memory preference store: " + error);
        return nullptr;
    }
    return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty()) {
        error = "the preference store needs a file name";
        return nullptr;
    }
    const fs::path file(path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (std::string why; !MakeFolders(file.parent_path(), why)) {
        error = "cannot create the folder of the preference store " + path + ": " + why;
        return nullptr;
    }

    // A store we may not write is not "unreadable": never move it aside, stop instead.
    if (::access(folder.c_str(), W_OK) != 0 || (fs::exists(file, ec) && ::access(path.c_str(), W_OK) != 0)) {
        error = "cannot write the preference store " + path + ": " + std::strerror(errno);
        return nullptr;
    }

    // The file is made the user's alone before SQLite opens it; its journal files take
    // the same mode. It must exist to have the identity its lock is named by.
    auto make = [&](std::string& why) {
        const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (made < 0) {
            why = "cannot open the preference store " + path + ": " + std::strerror(errno);
            return false;
        }
        struct stat st{};
        const bool regular = ::fstat(made, &st) == 0 && S_ISREG(st.st_mode);
        if (regular) ::fchmod(made, 0600);
        ::close(made);
        if (!regular) why = "cannot open the preference store " + path + ": it is not a regular file";
        return regular;
    };
    if (!make(error)) return nullptr;
    // Journal files left by an earlier version may still be readable by others.
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);

    // One game per store: two would overwrite each other's changes.
    auto lock = [&](StoreLock& held) {
        switch (held.Take(path, error)) {
            case StoreLock::Result::Taken: return true;
            case StoreLock::Result::InUse: error = "preference store " + path + " is in use by another game"; return false;
            case StoreLock::Result::Failed: return false;
        }
        return false;
    };
    StoreLock held;
    if (!lock(held)) return nullptr;

    auto tryOpen = [&](OpenResult& result, std::string& why) {
        std::unique_ptr<PreferenceStore> store(new PreferenceStore());
        store->_path = path;
        result = store->Connect(why);
        return store;
    };
    auto keepLock = [&](std::unique_ptr<PreferenceStore> store) {
        store->_lock = std::move(held);
        return store;
    };

    OpenResult result;
    std::string why;
    if (auto store = tryOpen(result, why); result == OpenResult::Ok) return keepLock(std::move(store));

    // SQLite reads it as no store, or as a damaged or foreign one: move it aside and start
    // fresh. Anything else (a full disk, an I/O error, a lock) leaves the file as it is.
    if (result == OpenResult::Unsound && fs::is_regular_file(file, ec)) {
        // Never overwrite an earlier file moved aside within the same second.
        const std::string stamped = path + ".corrupt-" + TimeStamp();
        std::string aside = stamped;
        for (int n = 2; fs::exists(aside, ec); ++n) aside = stamped + "-" + std::to_string(n);
        fs::rename(file, aside, ec);
        if (ec) {
            error = "preference store " + path + " is unreadable (" + why + ") and cannot be moved aside: " + ec.message();
            return nullptr;
        }
        for (const char* suffix : {"-wal", "-shm"}) fs::rename(path + suffix, aside + suffix, ec);
        Log::Warning("preference store " + path + " was unreadable (" + why + "); moved it to " + aside +
                     " and started fresh");
        // The fresh file is another file: it has its own lock.
        if (!make(error) || !lock(held)) return nullptr;
        std::string again;
        if (auto store = tryOpen(result, again); result == OpenResult::Ok) return keepLock(std::move(store));
        error = "cannot create the preference store " + path + ": " + again;
        return nullptr;
    }
    error = "cannot open the preference store " + path + ": " + why;
    return nullptr;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

bool PreferenceStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void PreferenceStore::SetInt(std::string_view key, int value) {
    Put(_values, _spareValues, key, value);
    Put(_pending, _sparePending, key, value);
    WritePending();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
    Put(_pending, _sparePending, key, std::nullopt);
    WritePending();
}

bool PreferenceStore::WritePending() {
    if (_pending.empty()) return true;
    std::string why;
    bool written = Exec(_db, "BEGIN IMMEDIATE", why);
    if (written) {
        for (const auto& [key, value] : _pending) {
            sqlite3_stmt* stmt = value ? _set : _delete;
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (value) sqlite3_bind_int64(stmt, 2, *value);
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE) {
                why = sqlite3_errmsg(_db);
                written = false;
                break;
            }
        }
        if (written) written = Exec(_db, "COMMIT", why);
        if (!written) {
            std::string ignored;
            Exec(_db, "ROLLBACK", ignored);
        }
    }
    if (!written) {
        _lastWriteError = why;
        if (!_warnedWrite) {
            _warnedWrite = true;
            Log::Warning("cannot write to the preference store " + _path + " now (" + why +
                         "); keeping changes in memory until it can be written");
        }
        return false;
    }
    // Their nodes serve the next changes.
    while (!_pending.empty() && _sparePending.size() < _sparePending.capacity())
        _sparePending.push_back(_pending.extract(_pending.begin()));
    _pending.clear();
    return true;
}

bool PreferenceStore::Checkpoint() {
    const bool flushed = WritePending();
    if (_path == ":memory:") return flushed;
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Log::Warning("cannot write the journal of the preference store " + _path + " into it: " + sqlite3_errmsg(_db));
        return false;
    }
    return flushed;
}

void PreferenceStore::ReleaseMemory() { sqlite3_db_release_memory(_db); }

}  // namespace Engine
