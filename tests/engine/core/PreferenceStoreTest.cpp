#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/World.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Runs one statement on a file of our own and returns the first column of every row.
std::vector<std::string> Query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                if (i) row += "|";
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs statements on a file of our own.
void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The file's bytes, to show a store was left as it was.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While one lives, every SQLite connection the process opens may grow its file to at most
// `pages` pages: SQLite's own "database or disk is full", as on a full disk.
class PageLimit {
public:
    explicit PageLimit(int pages) {
        gPages = pages;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Apply));
    }
    ~PageLimit() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Apply)); }

private:
    static int Apply(sqlite3* db, char**, const sqlite3_api_routines*) {
        const std::string sql = "PRAGMA max_page_count = " + std::to_string(gPages);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
    static inline int gPages = 0;
};

// While one lives, every file SQLite opens goes through the default VFS as before, counting
// the disk syncs it asks for and the rollback journals it opens.
class SyncCount {
public:
    SyncCount() {
        gReal = sqlite3_vfs_find(nullptr);
        _vfs = *gReal;
        _vfs.zName = "sync-count";
        _vfs.szOsFile = static_cast<int>(sizeof(Wrapped)) + gReal->szOsFile;
        _vfs.xOpen = &Open;
        gSyncs = gJournals = 0;
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~SyncCount() {
        sqlite3_vfs_register(gReal, 1);
        sqlite3_vfs_unregister(&_vfs);
    }
    int Syncs() const { return gSyncs; }
    int Journals() const { return gJournals; }

private:
    struct Wrapped {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<Wrapped*>(f)->real; }
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* wrapped = reinterpret_cast<Wrapped*>(file);
        wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
        wrapped->base.pMethods = nullptr;
        if (flags & SQLITE_OPEN_MAIN_JOURNAL) ++gJournals;
        const int rc = gReal->xOpen(gReal, name, wrapped->real, flags, outFlags);
        if (wrapped->real->pMethods) {
            gMethods = *wrapped->real->pMethods;
            gMethods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
            gMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
            gMethods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); };
            gMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); };
            gMethods.xSync = [](sqlite3_file* f, int flags) {
                ++gSyncs;
                return Real(f)->pMethods->xSync(Real(f), flags);
            };
            gMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); };
            gMethods.xLock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); };
            gMethods.xUnlock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); };
            gMethods.xCheckReservedLock = [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); };
            gMethods.xFileControl = [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); };
            gMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
            gMethods.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
            gMethods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) { return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out); };
            gMethods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); };
            gMethods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            gMethods.xShmUnmap = [](sqlite3_file* f, int drop) { return Real(f)->pMethods->xShmUnmap(Real(f), drop); };
            gMethods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), o, n, out); };
            gMethods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
            wrapped->base.pMethods = &gMethods;
        }
        return rc;
    }
    sqlite3_vfs _vfs{};
    static inline sqlite3_vfs* gReal = nullptr;
    static inline sqlite3_io_methods gMethods{};
    static inline int gSyncs = 0;
    static inline int gJournals = 0;
};

constexpr const char* kOurTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        char pattern[] = "/tmp/skirmora-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
        Log::SetStderr(true);
    }

    std::unique_ptr<PreferenceStore> Open() {
        std::string error;
        auto store = PreferenceStore::Open(path, error);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }

    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                out.push_back(e.path().string());
        }
        return out;
    }

    std::string folder;
    std::string path;
};

TEST_F(PreferenceStoreTest, GetGivesTheDefaultUntilSet) {
    auto store = Open();
    ASSERT_TRUE(store);
    for (int value : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        const std::string key = "Key" + std::to_string(value);
        EXPECT_FALSE(store->HasKey(key));
        EXPECT_EQ(store->GetInt(key, 7), 7);
        store->SetInt(key, value);
        EXPECT_TRUE(store->HasKey(key));
        EXPECT_EQ(store->GetInt(key, 7), value);
    }
    store->SetInt("Key42", 43);
    EXPECT_EQ(store->GetInt("Key42"), 43);
    store->DeleteKey("Key42");
    EXPECT_FALSE(store->HasKey("Key42"));
    EXPECT_EQ(store->GetInt("missing"), 0);
}

TEST_F(PreferenceStoreTest, ValuesSurviveReopening) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        store->SetInt("BestScore", 1200);
        store->SetInt("WalletCoins", 20);
        store->SetInt("WalletCoins", 35);
    }
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("BestScore"), 1200);
    EXPECT_EQ(store->GetInt("WalletCoins"), 35);
    EXPECT_EQ(store->Path(), path);
    EXPECT_TRUE(AsideFiles().empty());
}

// A fresh store has nothing to lose: it is made without a rollback journal, with one sync
// of its first page and one of its journal's header. A store left as it was syncs nothing;
// a store written syncs its journal and itself as it closes, so the values are on disk.
TEST_F(PreferenceStoreTest, DiskSyncsAreTheOnesProgressNeeds) {
    {
        SyncCount count;
        auto store = Open();
        ASSERT_TRUE(store);
        EXPECT_EQ(count.Journals(), 0);
        EXPECT_LE(count.Syncs(), 2);
        const int atOpen = count.Syncs();
        store->SetInt("WalletCoins", 20);
        store->SetInt("WalletCoins", 35);
        EXPECT_EQ(count.Syncs(), atOpen) << "a commit waited for the disk";
        store.reset();
        EXPECT_GE(count.Syncs(), atOpen + 2) << "the close wrote the values without syncing them";
    }
    EXPECT_EQ(Query(path, "PRAGMA journal_mode"), (std::vector<std::string>{"wal"}));
    {
        SyncCount count;
        auto store = Open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("WalletCoins"), 35);
        store.reset();
        EXPECT_EQ(count.Syncs(), 0);
        EXPECT_EQ(count.Journals(), 0);
    }
    EXPECT_EQ(Query(path, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

TEST_F(PreferenceStoreTest, EverySetIsCommittedAtOnce) {
    auto store = Open();
    ASSERT_TRUE(store);
    store->SetInt("Seen", 5);
    // Another connection sees it while the store is still open.
    EXPECT_EQ(Query(path, "SELECT value FROM prefs WHERE key = 'Seen'"), (std::vector<std::string>{"5"}));
}

TEST_F(PreferenceStoreTest, FileUsesWalAndTheOneTable) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        store->SetInt("A", 1);
    }
    EXPECT_EQ(Query(path, "PRAGMA journal_mode"), (std::vector<std::string>{"wal"}));
    EXPECT_EQ(Query(path, "SELECT name FROM sqlite_master WHERE type = 'table'"), (std::vector<std::string>{"prefs"}));
    // name|type|notnull|pk of each column (a table without row ids makes its key NOT NULL too).
    EXPECT_EQ(Query(path, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')"),
              (std::vector<std::string>{"key|TEXT|1|1", "value|INTEGER|1|0"}));
    const auto sql = Query(path, "SELECT sql FROM sqlite_master WHERE name = 'prefs'");
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_NE(sql[0].find("prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"), std::string::npos) << sql[0];
    EXPECT_EQ(Query(path, "SELECT typeof(value) FROM prefs"), (std::vector<std::string>{"integer"}));
}

TEST_F(PreferenceStoreTest, ManyNewKeysShortAndLongReadAndWriteAsGiven) {
    // More new keys than the store has nodes made up front, some longer than their room,
    // set, changed, deleted and set again: reads, Values() and the file agree with a plain map.
    std::map<std::string, int, std::less<>> expected;
    {
        auto store = Open();
        ASSERT_TRUE(store);
        for (int i = 0; i < 100; ++i) {
            const std::string key = (i % 3 == 0 ? std::string(60 + i, 'k') : "Key") + std::to_string(i);
            store->SetInt(key, i);
            expected[key] = i;
            if (i % 4 == 0) {
                store->SetInt(key, -i);
                expected[key] = -i;
            }
            if (i % 5 == 0) {
                store->DeleteKey(key);
                expected.erase(key);
            }
            if (i % 10 == 0) {
                store->SetInt(key, 1000 + i);
                expected[key] = 1000 + i;
            }
            EXPECT_EQ(store->PendingChanges(), 0u);
        }
        EXPECT_EQ(store->Values(), expected);
        for (const auto& [key, value] : expected) EXPECT_EQ(store->GetInt(key, -7), value) << key;
    }
    std::vector<std::string> rows;
    for (const auto& [key, value] : expected) rows.push_back(key + "|" + std::to_string(value));
    EXPECT_EQ(Query(path, "SELECT key, value FROM prefs ORDER BY key"), rows);
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Values(), expected);
}

TEST_F(PreferenceStoreTest, KeysAreStoredAsGiven) {
    auto store = Open();
    ASSERT_TRUE(store);
    const std::vector<std::string> keys = {"it's", "a\"b", "x'); DROP TABLE prefs; --", "semi;colon", "",
                                           "Current_PlayerSkin"};
    for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 1);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 1) << keys[i];
    EXPECT_EQ(Query(path, "SELECT count(*) FROM prefs"), (std::vector<std::string>{"6"}));
    EXPECT_EQ(Query(path, "SELECT value FROM prefs WHERE key = 'x''); DROP TABLE prefs; --'"),
              (std::vector<std::string>{"3"}));
}

TEST_F(PreferenceStoreTest, UnreadableFileIsMovedAsideAndAFreshStoreOpens) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"garbage",
         [](const std::string& p) {
             std::ofstream out(p, std::ios::binary);
             for (int i = 0; i < 200; ++i) out << "this is not a database file; ";
         }},
        {"foreign table", [](const std::string& p) { Query(p, "CREATE TABLE scores(name TEXT, points REAL)"); }},
        {"prefs with other columns", [](const std::string& p) { Query(p, "CREATE TABLE prefs(a, b)"); }},
        {"prefs without a key", [](const std::string& p) { Query(p, "CREATE TABLE prefs(key, value)"); }},
        // Schema stored in a file would run with the game's writes.
        {"a trigger",
         [](const std::string& p) {
             Exec(p, std::string(kOurTable) +
                         "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
         }},
        {"a view", [](const std::string& p) { Exec(p, std::string(kOurTable) + "CREATE VIEW v AS SELECT 1;"); }},
        {"an index", [](const std::string& p) { Exec(p, std::string(kOurTable) + "CREATE INDEX i ON prefs(value);"); }},
        {"damaged pages",
         [](const std::string& p) {
             std::string rows;
             for (int i = 0; i < 400; ++i)
                 rows += "INSERT INTO prefs VALUES('key number " + std::to_string(i) + std::string(40, 'x') + "', " +
                         std::to_string(i) + ");";
             Exec(p, "BEGIN;" + std::string(kOurTable) + rows + "COMMIT;");
             // Scribble over the middle of the second page, a b-tree page of the table.
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(4096 + 8);
             for (int i = 0; i < 64; ++i) f.put(static_cast<char>(0xA5 ^ i));
         }},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        c.make(path);
        const auto before = fs::file_size(path);
        LogCapture log;
        auto store = Open();
        ASSERT_TRUE(store) << c.what;
        EXPECT_FALSE(store->HasKey("BestScore"));
        store->SetInt("BestScore", 9);
        EXPECT_EQ(store->GetInt("BestScore"), 9);

        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(fs::file_size(aside[0]), before) << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what;
        const std::string& line = log.Lines()[0];
        EXPECT_EQ(line.rfind("warning: ", 0), 0u) << line;
        EXPECT_NE(line.find(path + " "), std::string::npos) << line;
        EXPECT_NE(line.find(aside[0]), std::string::npos) << line;
    }
}

TEST_F(PreferenceStoreTest, EveryUnreadableFileIsKept) {
    for (int i = 0; i < 3; ++i) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "garbage number " << i << std::string(4096, '#');
        auto store = Open();
        ASSERT_TRUE(store);
    }
    EXPECT_EQ(AsideFiles().size(), 3u);
}

TEST_F(PreferenceStoreTest, UnwritableLocationFailsWithOneLine) {
    // A regular file where a folder should be stops root as well as anyone else.
    const std::string file = folder + "/file";
    std::ofstream(file) << "x";
    std::vector<std::string> paths = {file + "/prefs.db", file + "/deeper/prefs.db"};
    if (geteuid() != 0) {
        const std::string locked = folder + "/locked";
        fs::create_directory(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        paths.push_back(locked + "/prefs.db");
    }
    for (const std::string& p : paths) {
        std::string error;
        LogCapture log;
        EXPECT_EQ(PreferenceStore::Open(p, error), nullptr) << p;
        EXPECT_NE(error.find(p), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(log.Lines().empty()) << "nothing is moved aside: " << log.Lines()[0];
        EXPECT_TRUE(fs::is_regular_file(file));
    }
    if (geteuid() != 0) fs::permissions(folder + "/locked", fs::perms::owner_all);
}

TEST_F(PreferenceStoreTest, StoreAndNewFoldersAreTheUsersAlone) {
    path = folder + "/new/deeper/prefs.db";
    auto store = Open();
    ASSERT_TRUE(store);
    store->SetInt("A", 1);
    const auto mode = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(path), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(path + "-wal"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(folder + "/new"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder + "/new/deeper"), fs::perms::owner_all);
    // A store an earlier version left readable by others is made the user's again.
    store.reset();
    for (const std::string& p : {path, path + "-wal"}) {
        std::ofstream(p, std::ios::app).flush();
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(mode(path), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(path + "-wal"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(store->GetInt("A"), 1);
}

TEST_F(PreferenceStoreTest, SecondGameOnAStoreInUseIsRefused) {
    auto first = Open();
    ASSERT_TRUE(first);
    first->SetInt("Coins", 10);
    std::string error;
    EXPECT_EQ(PreferenceStore::Open(path, error), nullptr);
    EXPECT_EQ(error, "preference store " + path + " is in use by another game");
    first.reset();
    auto again = Open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("Coins"), 10);
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_EQ(PreferenceStore::Open("", error), nullptr);
    EXPECT_EQ(error, "the preference store needs a file name");
}

TEST_F(PreferenceStoreTest, LockedFileNeitherStallsNorLosesWrites) {
    auto store = Open();
    ASSERT_TRUE(store);
    store->SetInt("Coins", 1);
    // Another program takes the write lock and holds it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    LogCapture log;
    for (int i = 2; i <= 50; ++i) store->SetInt("Coins", i);
    store->SetInt("Level", 3);
    store->DeleteKey("Gone");
    EXPECT_EQ(store->GetInt("Coins"), 50);
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_EQ(store->PendingChanges(), 3u);
    EXPECT_FALSE(store->WritePending());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("warning: cannot write to the preference store " + path, 0), 0u) << log.Lines()[0];

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store->WritePending());
    EXPECT_EQ(store->PendingChanges(), 0u);
    EXPECT_EQ(Query(path, "SELECT key, value FROM prefs ORDER BY key"),
              (std::vector<std::string>{"Coins|50", "Level|3"}));

    // Changes still waiting when the store closes are written then.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetInt("Coins", 51);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    store.reset();
    EXPECT_EQ(Query(path, "SELECT value FROM prefs WHERE key = 'Coins'"), (std::vector<std::string>{"51"}));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(PreferenceStoreTest, StoredValueThatIsNotAWholeNumberReadsAsItsDefault) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        store->SetInt("Good", 4);
    }
    Exec(path, "INSERT INTO prefs VALUES('Text', 'many'); INSERT INTO prefs VALUES('Fraction', 1.5);"
               "INSERT INTO prefs VALUES('Huge', 99999999999); INSERT INTO prefs VALUES('Blob', x'00ff');");
    LogCapture log;
    auto store = Open();
    ASSERT_TRUE(store);
    for (const char* key : {"Text", "Fraction", "Huge", "Blob"}) {
        EXPECT_EQ(store->GetInt(key, 7), 7) << key;
        EXPECT_FALSE(store->HasKey(key)) << key;
    }
    EXPECT_EQ(store->GetInt("Good"), 4);
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(log.Lines()[0].rfind("warning: preference store " + path + ": the value of '", 0), 0u) << log.Lines()[0];
    store->SetInt("Text", 2);
    EXPECT_EQ(store->GetInt("Text"), 2);
    EXPECT_TRUE(AsideFiles().empty());
}

// A child process writes in a loop and reports each value once it is committed; it is killed
// at a random report (a fixed seed), often in the middle of a write. The store then opens
// without being moved aside, passes its integrity check and holds every reported value.
TEST_F(PreferenceStoreTest, KilledWriterLosesNothingItCommitted) {
    constexpr int kKeys = 8;
    constexpr int kRounds = 30;
    std::mt19937 random(12);
    std::map<int, int> reported;  // key number -> last value reported as committed
    for (int round = 0; round < kRounds; ++round) {
        const int killAfter = std::uniform_int_distribution<int>(1, 300)(random);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            std::string error;
            auto store = PreferenceStore::Open(path, error);
            if (!store) _exit(3);
            for (int i = round * 1000000;; ++i) {
                store->SetInt("K" + std::to_string(i % kKeys), i);
                if (!store->WritePending()) continue;
                char line[32];
                const int n = std::snprintf(line, sizeof line, "%d\n", i);
                if (::write(fds[1], line, static_cast<size_t>(n)) != n) _exit(4);
            }
        }
        ::close(fds[1]);
        std::FILE* in = fdopen(fds[0], "r");
        int value = 0;
        for (int n = 0; n < killAfter && std::fscanf(in, "%d", &value) == 1; ++n) reported[value % kKeys] = value;
        ::kill(child, SIGKILL);
        // Lines already in the pipe were committed too.
        while (std::fscanf(in, "%d", &value) == 1) reported[value % kKeys] = value;
        std::fclose(in);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);

        LogCapture log;
        auto store = Open();
        ASSERT_TRUE(store) << "round " << round;
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
        EXPECT_EQ(Query(path, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
        for (const auto& [key, last] : reported) {
            const int stored = store->GetInt("K" + std::to_string(key), -1);
            EXPECT_GE(stored, last) << "round " << round << " key " << key;
            EXPECT_EQ(stored % kKeys, key);
        }
    }
    EXPECT_EQ(reported.size(), static_cast<size_t>(kKeys));
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PreferenceStoreTest, SecondGameThroughAnotherNameIsRefused) {
    auto first = Open();
    ASSERT_TRUE(first);
    first->SetInt("WalletCoins", 300);
    fs::create_directory(folder + "/sub");
    fs::create_symlink(path, folder + "/link.db");
    fs::create_hard_link(path, folder + "/hard.db");
    fs::create_directory_symlink(folder, folder + "/same");
    for (const std::string& other : {folder + "/link.db", folder + "/hard.db", folder + "/sub/../prefs.db",
                                     folder + "/same/prefs.db", folder + "/same/hard.db"}) {
        std::string error;
        EXPECT_EQ(PreferenceStore::Open(other, error), nullptr) << other;
        EXPECT_EQ(error, "preference store " + other + " is in use by another game");
    }
    // A game that sees another folder for the lock files still meets the lock on the file.
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = run ? run : "";
    fs::create_directory(folder + "/run");
    fs::permissions(folder + "/run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    std::string error;
    EXPECT_EQ(PreferenceStore::Open(path, error), nullptr);
    EXPECT_EQ(error, "preference store " + path + " is in use by another game");
    if (run) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    first.reset();
    // Free again, any name opens it, and it holds what the first game wrote.
    auto again = PreferenceStore::Open(folder + "/hard.db", error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->GetInt("WalletCoins"), 300);
}

TEST_F(PreferenceStoreTest, LockFileThatIsALinkIsRefused) {
    { ASSERT_TRUE(Open()); }
    std::string error;
    const std::string lock = StoreLock::LockPath(path, error);
    ASSERT_FALSE(lock.empty()) << error;
    EXPECT_FALSE(fs::exists(lock)) << "a store that closed leaves no lock file behind";
    const std::string target = folder + "/target";
    fs::create_symlink(target, lock);
    const std::string before = Bytes(path);
    EXPECT_EQ(PreferenceStore::Open(path, error), nullptr);
    EXPECT_EQ(error, "cannot lock the preference store " + path + ": " + lock + " is a symbolic link");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Bytes(path) == before) << "the store was changed";
    fs::remove(lock);
    // A link where older versions kept the lock is nothing to this one: left alone.
    fs::create_symlink(target, path + ".lock");
    EXPECT_TRUE(Open());
    EXPECT_FALSE(fs::exists(target));
}

// A disk that cannot take more stops the open with one line and leaves the store as it is;
// only a file SQLite reads as damaged or as no database is moved aside.
TEST_F(PreferenceStoreTest, FullDiskAtOpenLeavesTheStoreAsItIs) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        store->SetInt("WalletCoins", 777);
        ASSERT_TRUE(store->Checkpoint());
    }
    const std::string before = Bytes(path);
    // The file may not grow past 16 KiB (no signal, the write fails), too little for the
    // shared-memory file next to it: SQLite says "disk I/O error" as on a full tmpfs.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Log::SetStderr(false);
        std::string error;
        auto store = PreferenceStore::Open(path, error);
        if (::write(fds[1], error.data(), error.size()) < 0) _exit(4);
        _exit(store ? 1 : 0);
    }
    ::close(fds[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the open did not fail";
    EXPECT_EQ(error, "cannot open the preference store " + path + ": disk I/O error");
    EXPECT_TRUE(Bytes(path) == before) << "the store was changed";
    EXPECT_TRUE(AsideFiles().empty());

    // SQLite's own full database: a file holding only its header cannot take the table.
    fs::remove(path);
    Exec(path, "PRAGMA journal_mode = WAL; PRAGMA user_version = 7");
    const std::string header = Bytes(path);
    {
        PageLimit full(1);
        LogCapture log;
        EXPECT_EQ(PreferenceStore::Open(path, error), nullptr);
        EXPECT_EQ(error, "cannot open the preference store " + path + ": database or disk is full");
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    }
    EXPECT_TRUE(Bytes(path) == header) << "the file was changed";
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_EQ(Query(path, "PRAGMA user_version"), (std::vector<std::string>{"7"}));
}

// Changes the file could not take by the end are reported in one line naming them; the store
// keeps what it held.
TEST_F(PreferenceStoreTest, ChangesThatCannotBeWrittenByTheEndAreReported) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        store->SetInt("WalletCoins", 777);
    }
    {
        // A disk that is full for the whole run.
        PageLimit full(2);
        auto store = Open();
        ASSERT_TRUE(store);
        LogCapture log;
        for (int i = 0; i < 300; ++i) store->SetInt("Key" + std::to_string(i) + std::string(40, 'x'), i);
        EXPECT_GT(store->PendingChanges(), 0u);
        const std::string lost = store->Close();
        EXPECT_EQ(lost.rfind("preference store " + path + ": ", 0), 0u) << lost;
        EXPECT_NE(lost.find(" could not be written and are lost (Key"), std::string::npos) << lost;
        EXPECT_NE(lost.find(", ...): database or disk is full"), std::string::npos) << lost;
        EXPECT_EQ(lost.find('\n'), std::string::npos);
        EXPECT_EQ(store->Close(), "");
        store.reset();
        EXPECT_EQ(log.Lines().size(), 1u) << "one warning while it ran, no second report when it closes";
    }
    EXPECT_EQ(Query(path, "PRAGMA quick_check"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(Query(path, "SELECT value FROM prefs WHERE key = 'WalletCoins'"), (std::vector<std::string>{"777"}));

    // Another program holds the write lock to the end.
    auto store = Open();
    ASSERT_TRUE(store);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetInt("WalletCoins", 1077);
    EXPECT_EQ(store->Close(), "preference store " + path +
                                  ": 1 change could not be written and is lost (WalletCoins = 1077): database is locked");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(PreferenceStoreTest, InMemoryStoreForgetsOnClose) {
    auto store = PreferenceStore::InMemory();
    ASSERT_TRUE(store);
    store->SetInt("A", 3);
    EXPECT_EQ(store->GetInt("A"), 3);
    store.reset();
    EXPECT_FALSE(fs::exists(":memory:"));
}

// The store is a service of its world: two worlds side by side each read and write their
// own through the helpers, and a world without one gets a store kept in memory, never
// another world's.
TEST_F(PreferenceStoreTest, EachWorldReadsAndWritesItsOwnStore) {
    auto first = PreferenceStore::InMemory();
    auto second = PreferenceStore::InMemory();
    World a;
    a.AddService(*first);
    World b;
    b.AddService(*second);
    EXPECT_EQ(&Prefs::Store(a), first.get());
    EXPECT_EQ(&Prefs::Store(b), second.get());

    Prefs::SetInt(a, "Key", 3);
    Prefs::SetInt(b, "Key", 4);
    Prefs::SetInt(a, "OnlyA", 1);
    EXPECT_EQ(Prefs::GetInt(a, "Key"), 3) << "the older world keeps its own";
    EXPECT_EQ(Prefs::GetInt(b, "Key"), 4);
    EXPECT_TRUE(Prefs::HasKey(a, "OnlyA"));
    EXPECT_FALSE(Prefs::HasKey(b, "OnlyA"));
    EXPECT_EQ(first->GetInt("Key"), 3);
    EXPECT_EQ(second->GetInt("Key"), 4);

    b.RemoveService(*second);
    PreferenceStore& inMemory = Prefs::Store(b);
    EXPECT_NE(&inMemory, first.get());
    EXPECT_NE(&inMemory, second.get());
    EXPECT_EQ(&Prefs::Store(nullptr), &inMemory);
}

// A store that goes before its world leaves it: the world no longer finds it (before, it
// kept a pointer to the freed store). A world that goes first is forgotten by its store, and
// a store replaced by a newer one no longer answers for the world.
TEST_F(PreferenceStoreTest, AStoreAndItsWorldMayGoInEitherOrder) {
    World world;
    auto store = PreferenceStore::InMemory();
    world.AddService(*store);
    Prefs::SetInt(world, "Kept", 5);
    store.reset();
    EXPECT_EQ(world.Service<PreferenceStore>(), nullptr);
    EXPECT_NE(&Prefs::Store(world), nullptr);
    Prefs::SetInt(world, "AfterwardsInMemory", 1);  // on the in-memory stand-in, no freed memory
    Prefs::Store(nullptr).DeleteKey("AfterwardsInMemory");

    // The world goes first: the store, freed later, touches it no more.
    auto outliving = PreferenceStore::InMemory();
    {
        World brief;
        brief.AddService(*outliving);
        World other;
        other.AddService(*outliving);  // one store may serve two worlds
        EXPECT_EQ(other.Service<PreferenceStore>(), outliving.get());
    }
    outliving.reset();

    // Replaced: the older store's end leaves the newer one in place.
    auto older = PreferenceStore::InMemory();
    auto newer = PreferenceStore::InMemory();
    world.AddService(*older);
    world.AddService(*newer);
    older.reset();
    EXPECT_EQ(world.Service<PreferenceStore>(), newer.get());
    newer.reset();
    EXPECT_EQ(world.Service<PreferenceStore>(), nullptr);
}

}  // namespace
