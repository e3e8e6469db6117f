/*
 * Stores settings in an SQLite table through two prepared statements, one to read and one to
 * upsert, that all getters and setters share. Open checks the file, then keeps it, replaces it
 * when it is damaged, or falls back to an in-memory database. Each access binds, steps and resets
 * its statement under a Reset guard. Writes finish in Kept, which turns a successful write into
 * false when the fallback is in use.
 */
#include "runtime/PreferenceStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <system_error>

#include "runtime/Log.h"

namespace zq {

namespace {
const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("PreferenceStore");
    return *CHANNEL;
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// A failure with SQLite's primary result code, so that damage can be told from a passing fault.
struct DbError : std::runtime_error {
    // The low byte is the primary code: the extended code 267 becomes 11, SQLITE_CORRUPT, so
    // IsDamage need not know the extended ones.
    DbError(int c, const std::string& what) : std::runtime_error(what), code(c & 0xff) {}
    int code;
};

// Decides whether Open may move the file away. Adding a passing fault such as SQLITE_BUSY here
// would set a healthy file aside.
bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

std::string TimeStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}
}  // namespace

struct PreferenceStore::Db {
    sqlite3* db = nullptr;
    Stmt get, set;

    ~Db() {
        // Statements go first because sqlite3_close refuses to close a connection that still has
        // some; the members' own destructors would run too late.
        get.reset();
        set.reset();
        if (db) sqlite3_close(db);
    }

    void Check(int rc, const char* what) const {
        // ROW and DONE are normal results of a step, so both pass. `db` can be null when SQLite
        // could not allocate a connection, hence the second source of text.
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw DbError(rc, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
    void Exec(const char* sql) const {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string text = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            throw DbError(rc, std::string(sql) + ": " + text);
        }
    }

    // Opens and checks the file; throws on any sign of damage.
    void Open(const std::string& path) {
        Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                              nullptr),
              "open");
        // Set before the first statement, so a lock held by another process is waited for up to 2
        // seconds before it counts as a failure.
        sqlite3_busy_timeout(db, 2000);
        Exec("PRAGMA journal_mode=WAL");
        // In WAL mode this syncs the journal at each commit; a lower setting could lose the latest
        // commits on power loss.
        Exec("PRAGMA synchronous=FULL");
        {
            sqlite3_stmt* raw = nullptr;
            Check(sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr), "quick_check");
            Stmt check(raw);
            const int rc = sqlite3_step(check.get());
            // A failed step keeps its own code, so a lock is not taken for damage. Only an answer
            // other than "ok" is turned into SQLITE_CORRUPT below.
            Check(rc, "quick_check");
            const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(check.get(), 0) : nullptr;
            if (!text || std::string(reinterpret_cast<const char*>(text)) != "ok")
                throw DbError(SQLITE_CORRUPT,
                              std::string("quick_check: ") + (text ? reinterpret_cast<const char*>(text) : "no answer"));
        }
        // `value` has no declared type, so SQLite stores integers and texts unconverted. The
        // getters rely on this: the text "7" stays text and GetInt does not return it.
        Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
        sqlite3_stmt* raw = nullptr;
        Check(sqlite3_prepare_v3(db, "SELECT value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr),
              "prepare");
        get.reset(raw);
        Check(sqlite3_prepare_v3(db,
                                 "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                 -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr),
              "prepare");
        set.reset(raw);
    }
};

PreferenceStore::PreferenceStore() = default;
// Defined here, where Db is complete, because unique_ptr needs the full type to delete it.
PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    // Neither `persistent_` nor `fallback_` is set: memory was asked for, so a successful Set
    // returns true although IsPersistent is false.
    store->db_ = std::make_unique<Db>();
    store->db_->Open(":memory:");
    return store;
}

namespace {
// "<file>.corrupt-<time>", with a counter when that name is taken: an earlier damaged file is
// never overwritten.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    std::filesystem::path base = file;
    base += ".corrupt-" + TimeStamp();
    std::error_code ec;
    std::filesystem::path aside = base;
    // The "-wal" name is tested too because the journal moves along with the file. Taken names
    // lead to "-1", then "-2" and so on.
    for (int n = 1; std::filesystem::exists(aside, ec) || std::filesystem::exists(aside.string() + "-wal", ec); ++n)
        aside = base.string() + "-" + std::to_string(n);
    return aside;
}
}  // namespace

// Makes up to two attempts on the file, the second only after damage, and ends in memory when
// neither works.
std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::filesystem::path& file) {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    store->file_ = file;
    auto openFile = [&] {
        auto db = std::make_unique<Db>();
        db->Open(file.string());
        // Stored only after Db::Open succeeds. On a throw the local `db` closes its connection, so
        // the file is no longer open here when it is renamed.
        store->db_ = std::move(db);
        store->persistent_ = true;
    };
    auto inMemory = [&] {
        store->db_ = std::make_unique<Db>();
        store->db_->Open(":memory:");
        store->fallback_ = true;
        // Leaves the outer `store` null, so each use of this lambda must be the function's last
        // step.
        return std::move(store);
    };
    bool damaged = false;
    try {
        openFile();
        return store;
    } catch (const DbError& e) {
        damaged = IsDamage(e.code);
        if (!damaged) {
            // Locked, full disk, I/O error: the file may well be healthy, so it stays as it is.
            Log().Error("preferences file " + file.string() +
                            " cannot be opened now; it is kept as it is and settings last for this run only",
                        e);
            return inMemory();
        }
        Log().Error("preferences file " + file.string() + " is damaged, starting from defaults", e);
    }
    // Keep the damaged file for inspection and start from a fresh one.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        const std::filesystem::path aside = AsideName(file);
        // The new name is in the same folder, so the rename stays within one file system and
        // copies no data.
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            Log().Error("cannot move " + file.string() + " aside: " + ec.message() + "; settings last for this run only");
            return inMemory();
        }
        store->movedAside_ = aside;
        Log().Warn("moved the damaged preferences file to " + aside.string());
        // The WAL may hold commits that are not in the main file yet, so it belongs with the
        // damaged copy, and it must not lie beside the fresh database under the name SQLite looks
        // for.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path side = file;
            side += suffix;
            std::filesystem::path sideAside = aside;
            sideAside += suffix;
            if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, sideAside, ec);
        }
    }
    try {
        openFile();
        // `movedAside_` stays set, so the caller can learn that old settings were put away.
        return store;
    } catch (const std::exception& e) {
        Log().Error("cannot create preferences file " + file.string() + "; settings last for this run only", e);
    }
    return inMemory();
}

// Called only after a write succeeded; it decides what the setter reports, not whether the value
// is stored.
bool PreferenceStore::Kept(std::string_view key) const {
    if (!fallback_) return true;
    // The value lasts for this run, but the caller must not believe it is on disk.
    Log().Warn("preference " + std::string(key) + " kept for this run only: the preferences file is not open");
    return false;
}

namespace {
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    // An empty view may have no data pointer; bind it as empty text, not as NULL.
    sqlite3_bind_text(s, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Declared before the first bind so that every return path resets the shared statement. Without
// the reset, a SELECT that returned a row would keep its read transaction open and the next bind
// would fail.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};
}  // namespace

std::optional<std::int64_t> PreferenceStore::GetInt(std::string_view key) const {
    sqlite3_stmt* s = db_->get.get();
    Reset guard{s};
    BindText(s, 1, key);
    // The stored type is tested before reading because SQLite would otherwise convert, giving 0
    // for a text such as "abc".
    if (sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(s, 0);
}

std::optional<std::string> PreferenceStore::GetString(std::string_view key) const {
    sqlite3_stmt* s = db_->get.get();
    Reset guard{s};
    BindText(s, 1, key);
    if (sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    // The string is copied before the guard's reset invalidates `text`. The byte count keeps
    // embedded zero characters, and a stored empty text comes back as an empty string, not as
    // nullopt.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
}

bool PreferenceStore::Has(std::string_view key) const {
    sqlite3_stmt* s = db_->get.get();
    Reset guard{s};
    BindText(s, 1, key);
    // The type is not examined, so a key can exist here while one of the typed getters gives
    // nullopt.
    return sqlite3_step(s) == SQLITE_ROW;
}

// Replaces whatever the key held, even a text; afterwards GetString gives nullopt for it.
bool PreferenceStore::SetInt(std::string_view key, std::int64_t value) {
    sqlite3_stmt* s = db_->set.get();
    Reset guard{s};
    BindText(s, 1, key);
    sqlite3_bind_int64(s, 2, value);
    if (sqlite3_step(s) == SQLITE_DONE) return Kept(key);
    // The message is read before the guard resets the statement, while it still describes this
    // failure.
    Log().Error("cannot store preference " + std::string(key) + ": " + sqlite3_errmsg(db_->db));
    return false;
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    sqlite3_stmt* s = db_->set.get();
    Reset guard{s};
    BindText(s, 1, key);
    BindText(s, 2, value);
    // The upsert returns no rows, so DONE is its one successful result; a busy or full disk error
    // goes to the log and returns false.
    if (sqlite3_step(s) == SQLITE_DONE) return Kept(key);
    Log().Error("cannot store preference " + std::string(key) + ": " + sqlite3_errmsg(db_->db));
    return false;
}

}  // namespace zq
