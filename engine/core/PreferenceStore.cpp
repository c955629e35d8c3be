#include "engine/core/PreferenceStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace Engine {

namespace {

PreferenceStore* gCurrent = nullptr;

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

bool IsBusy(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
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

}  // namespace

PreferenceStore& PreferenceStore::Current() {
    if (!gCurrent) {
        // Nothing set: keep the game running on a store that forgets everything.
        static std::unique_ptr<PreferenceStore> fallback = InMemory();
        return *fallback;
    }
    return *gCurrent;
}

void PreferenceStore::SetCurrent(PreferenceStore* store) { gCurrent = store; }

PreferenceStore::~PreferenceStore() {
    if (gCurrent == this) gCurrent = nullptr;
    if (_db && !_pending.empty()) {
        sqlite3_busy_timeout(_db, kOpenCloseWaitMs);
        if (!WritePending())
            Log::Error("preference store " + _path + ": " + std::to_string(_pending.size()) +
                       " changes could not be written: " + sqlite3_errmsg(_db));
    }
    sqlite3_finalize(_set);
    sqlite3_finalize(_delete);
    if (_db) sqlite3_close(_db);
    if (_lockFile >= 0) ::close(_lockFile);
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
        return OpenResult::Unsound;
    }
    // Whatever the file holds, none of its schema runs code.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(_db, kOpenCloseWaitMs);
    auto failure = [&]() { return IsBusy(_db) ? OpenResult::Failed : OpenResult::Unsound; };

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
    if (!Exec(_db, "PRAGMA journal_mode=WAL", why) || !Exec(_db, "PRAGMA synchronous=NORMAL", why) ||
        !Prepare(why) || !LoadValues(why))
        return failure();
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

    // One game per store: two would overwrite each other's changes.
    const std::string lockPath = path + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        error = "cannot write the preference store " + path + ": " + lockPath + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(lock);
        error = why == EWOULDBLOCK ? "preference store " + path + " is in use by another game"
                                   : "cannot lock the preference store " + path + ": " + std::strerror(why);
        return nullptr;
    }

    // The file is made the user's alone before SQLite opens it; its journal files take
    // the same mode.
    const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0) {
        ::fchmod(made, 0600);
        ::close(made);
    }
    // Journal files left by an earlier version may still be readable by others.
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);

    auto tryOpen = [&](OpenResult& result, std::string& why) {
        std::unique_ptr<PreferenceStore> store(new PreferenceStore());
        store->_path = path;
        result = store->Connect(why);
        return store;
    };
    auto keepLock = [&](std::unique_ptr<PreferenceStore> store) {
        store->_lockFile = lock;
        return store;
    };

    OpenResult result;
    std::string why;
    if (auto store = tryOpen(result, why); result == OpenResult::Ok) return keepLock(std::move(store));

    // Not a sound store. If the file is there but unreadable as ours, move it aside and
    // start fresh; if it is only busy, or the location cannot be written, stop.
    if (result == OpenResult::Unsound && fs::is_regular_file(file, ec)) {
        // Never overwrite an earlier file moved aside within the same second.
        const std::string stamped = path + ".corrupt-" + TimeStamp();
        std::string aside = stamped;
        for (int n = 2; fs::exists(aside, ec); ++n) aside = stamped + "-" + std::to_string(n);
        fs::rename(file, aside, ec);
        if (ec) {
            ::close(lock);
            error = "preference store " + path + " is unreadable (" + why + ") and cannot be moved aside: " + ec.message();
            return nullptr;
        }
        for (const char* suffix : {"-wal", "-shm"}) fs::rename(path + suffix, aside + suffix, ec);
        Log::Warning("preference store " + path + " was unreadable (" + why + "); moved it to " + aside +
                     " and started fresh");
        const int fresh = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fresh >= 0) ::close(fresh);
        std::string again;
        if (auto store = tryOpen(result, again); result == OpenResult::Ok) return keepLock(std::move(store));
        ::close(lock);
        error = "cannot create the preference store " + path + ": " + again;
        return nullptr;
    }
    ::close(lock);
    error = "cannot open the preference store " + path + ": " + why;
    return nullptr;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

bool PreferenceStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void PreferenceStore::SetInt(std::string_view key, int value) {
    _values.insert_or_assign(std::string(key), value);
    _pending.insert_or_assign(std::string(key), value);
    WritePending();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
    _pending.insert_or_assign(std::string(key), std::nullopt);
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
        if (!_warnedWrite) {
            _warnedWrite = true;
            Log::Warning("cannot write to the preference store " + _path + " now (" + why +
                         "); keeping changes in memory until it can be written");
        }
        return false;
    }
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
