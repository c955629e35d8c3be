#include "engine/core/PreferenceStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <unistd.h>

#include "engine/core/Log.h"

namespace Engine {

namespace {

PreferenceStore* gCurrent = nullptr;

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

// True when the file holds our table with the right columns, or no table at all yet.
bool SchemaIsOurs(sqlite3* db, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    bool hasPrefs = false;
    bool others = false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (name && std::strcmp(name, "prefs") == 0) hasPrefs = true;
        else others = true;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (others) {
        error = "it holds tables other than prefs";
        return false;
    }
    if (!hasPrefs) return true;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs LIMIT 1", -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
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
    sqlite3_finalize(_get);
    sqlite3_finalize(_set);
    sqlite3_finalize(_delete);
    if (_db) sqlite3_close(_db);
}

bool PreferenceStore::Prepare(std::string& error) {
    if (!Exec(_db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID",
              error))
        return false;
    const char* get = "SELECT value FROM prefs WHERE key = ?1";
    const char* set = "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    const char* del = "DELETE FROM prefs WHERE key = ?1";
    if (sqlite3_prepare_v2(_db, get, -1, &_get, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(_db, set, -1, &_set, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(_db, del, -1, &_delete, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(_db);
        return false;
    }
    return true;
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
    const fs::path file(path);
    if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            error = "cannot create the folder of the preference store " + path + ": " + ec.message();
            return nullptr;
        }
    }

    // A store we may not write is not "unreadable": never move it aside, stop instead.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK) != 0 || (fs::exists(file, ec) && ::access(path.c_str(), W_OK) != 0)) {
        error = "cannot write the preference store " + path + ": " + std::strerror(errno);
        return nullptr;
    }

    auto tryOpen = [&](std::string& why) -> std::unique_ptr<PreferenceStore> {
        std::unique_ptr<PreferenceStore> store(new PreferenceStore());
        store->_path = path;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(path.c_str(), &store->_db, flags, nullptr) != SQLITE_OK) {
            why = store->_db ? sqlite3_errmsg(store->_db) : "out of memory";
            return nullptr;
        }
        sqlite3_busy_timeout(store->_db, 2000);
        if (!SchemaIsOurs(store->_db, why)) return nullptr;
        if (!Exec(store->_db, "PRAGMA journal_mode=WAL", why) || !Exec(store->_db, "PRAGMA synchronous=NORMAL", why))
            return nullptr;
        if (!store->Prepare(why)) return nullptr;
        return store;
    };

    std::string why;
    if (auto store = tryOpen(why)) return store;

    // Not a usable store. If the file is there but unreadable as ours, move it aside and
    // start fresh; if the location itself cannot be written, stop.
    if (fs::exists(file, ec) && fs::is_regular_file(file, ec)) {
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
        std::string again;
        if (auto store = tryOpen(again)) return store;
        error = "cannot create the preference store " + path + ": " + again;
        return nullptr;
    }
    error = "cannot open the preference store " + path + ": " + why;
    return nullptr;
}

std::optional<long long> PreferenceStore::Read(std::string_view key) const {
    sqlite3_reset(_get);
    sqlite3_bind_text(_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<long long> result;
    if (sqlite3_step(_get) == SQLITE_ROW) result = sqlite3_column_int64(_get, 0);
    sqlite3_reset(_get);
    return result;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const auto v = Read(key);
    return v ? static_cast<int>(*v) : defaultValue;
}

bool PreferenceStore::HasKey(std::string_view key) const { return Read(key).has_value(); }

void PreferenceStore::SetInt(std::string_view key, int value) {
    sqlite3_reset(_set);
    sqlite3_bind_text(_set, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(_set, 2, value);
    const int rc = sqlite3_step(_set);
    sqlite3_reset(_set);
    if (rc != SQLITE_DONE && !_warnedWrite) {
        _warnedWrite = true;
        Log::Warning("cannot write to the preference store " + _path + ": " + sqlite3_errmsg(_db));
    }
}

void PreferenceStore::DeleteKey(std::string_view key) {
    sqlite3_reset(_delete);
    sqlite3_bind_text(_delete, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(_delete);
    sqlite3_reset(_delete);
}

bool PreferenceStore::Flush() {
    if (_path == ":memory:") return true;
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Log::Warning("cannot flush the preference store " + _path + ": " + sqlite3_errmsg(_db));
        return false;
    }
    return true;
}

void PreferenceStore::ReleaseMemory() { sqlite3_db_release_memory(_db); }

}  // namespace Engine
