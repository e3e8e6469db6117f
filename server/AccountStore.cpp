/*
 * Keeps accounts, owned items and sign-in sessions in one SQLite database, on disk or in memory.
 * The constructor opens it, creates and migrates the tables and repairs stored names before other
 * calls can run. Calls on accounts and sessions hold mutex_ from start to end, so threads take
 * turns on the one connection and sqlite3_changes refers to the caller's own statement. Work that
 * needs several statements to stand or fall together also runs in a Transaction, which undoes it
 * on an early return or a throw. A failed prepare or step surfaces as std::runtime_error.
 */
#include "server/AccountStore.h"

#include "server/ServerLog.h"
#include "server/TokenSigner.h"
#include "server/Utf8Text.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <vector>

namespace zq::server {

// One prepared statement with bound parameters, finalized on scope exit.
class AccountStore::Statement {
public:
    // The connection is borrowed, not owned. A failed prepare leaves stmt_ null, so throwing from
    // here leaks nothing although the destructor will not run.
    Statement(sqlite3* database, const char* sql) : db_(database) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db_));
    }
    // Finalizing also ends a read that was left early, as when a caller takes just the first row.
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, and one bound value serves each place where its number appears in
    // the SQL. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of
    // Utf8Text::Repair may be gone before Step runs.
    Statement& Bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // True while a row is there.
    bool Step() {
        // Anything but a row or the end throws, including a lock still held by another connection
        // after the busy timeout and a violated constraint.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
    }
    void Run() {
        while (Step()) {}
    }
    // Columns count from 0, unlike parameters. Valid only after Step returned true; SQL NULL reads
    // as 0.
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) const {
        // Ask for the text before its byte count, since fetching the text may convert the value
        // and change its length. The pointer lasts only until the next step, so the bytes are
        // copied; NULL becomes an empty string.
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

namespace {
// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* database) : db_(database) {
        // IMMEDIATE takes the write lock at the start, so what the transaction reads still holds
        // when it writes, and waiting for another writer happens here rather than halfway through.
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("BEGIN failed: ") + sqlite3_errmsg(db_));
    }
    ~Transaction() {
        // The result is ignored because a destructor must not throw. Statements declared after the
        // transaction are destroyed first, so they are finalized by the time this runs.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("COMMIT failed: ") + sqlite3_errmsg(db_));
        // Set only after COMMIT succeeded, so a failed commit is still rolled back.
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// Runs at every start and leaves existing tables untouched, so a change to a table that already
// exists belongs in Migrate, where sessions also gets prev_jti and rotated_at. The UNIQUE pair
// gives one account per provider identity, and the key of owned keeps an item from being owned
// twice.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY, provider TEXT NOT NULL, subject TEXT NOT NULL, username TEXT NOT NULL,
  nickname TEXT NOT NULL, avatar_url TEXT NOT NULL DEFAULT '', is_buyer INTEGER NOT NULL DEFAULT 0,
  consent INTEGER NOT NULL DEFAULT 0, coins INTEGER NOT NULL, experience INTEGER NOT NULL DEFAULT 0,
  skin INTEGER NOT NULL DEFAULT 0, eyes INTEGER NOT NULL DEFAULT 0, mouth INTEGER NOT NULL DEFAULT 0,
  hat INTEGER NOT NULL DEFAULT 0, glasses INTEGER NOT NULL DEFAULT 0,
  high_score INTEGER NOT NULL DEFAULT 0, best_survival INTEGER NOT NULL DEFAULT 0,
  kills INTEGER NOT NULL DEFAULT 0, head_shots INTEGER NOT NULL DEFAULT 0,
  sessions INTEGER NOT NULL DEFAULT 0, play_time INTEGER NOT NULL DEFAULT 0,
  reg_year INTEGER NOT NULL, reg_month INTEGER NOT NULL, reg_day INTEGER NOT NULL,
  UNIQUE (provider, subject));
CREATE TABLE IF NOT EXISTS owned (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, type TEXT NOT NULL,
  item_id INTEGER NOT NULL, PRIMARY KEY (account_id, type, item_id));
CREATE TABLE IF NOT EXISTS sessions (
  sid TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  jti TEXT NOT NULL, expires INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
)";

// The database and its journal files hold every account: readable by the server's user only.
// SQLite gives the journal files the database file's mode.
void CreatePrivately(const std::string& path) {
    // Creating the file before SQLite opens it means it has the narrow mode from the start.
    // Without O_TRUNC an existing database keeps its content.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    struct stat st {};
    // 077 covers the group and other bits: 0644 & 077 is 044, so the mode is narrowed, while 0600
    // gives 0 and is left alone.
    const bool wide = ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0;
    if (wide) ::fchmod(fd, 0600);
    ::close(fd);
    // Side files left by an earlier run may have kept a wider mode. If they do not exist chmod
    // fails, which is fine and ignored.
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
    if (wide) ServerLog::Get("AccountStore").warn("{} was readable by others; now 0600", path);
}
}  // namespace

AccountStore::AccountStore(const std::filesystem::path& dataDir) {
    // An empty directory selects an in-memory database that vanishes with this object.
    const std::string path = dataDir.empty() ? std::string(":memory:") : (dataDir / "accounts.sqlite").string();
    if (!dataDir.empty()) CreatePrivately(path);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite can return a handle even when opening fails. It has to be closed, and its message
        // copied first because the text belongs to the handle.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + why);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // The destructor does not run when the constructor throws, so the connection is closed here.
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        // SQLite keeps this setting per connection, so it is set at every open. With it on, a
        // session or owned item cannot refer to an account that does not exist.
        Exec("PRAGMA foreign_keys=ON");
        Exec(SCHEMA);
        // Runs after the schema because it alters the sessions table, which on a new database has
        // only just been created.
        Migrate();
        RepairStoredNames();
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

AccountStore::~AccountStore() { sqlite3_close(db_); }

void AccountStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied before being freed.
        std::string why = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + why);
    }
}

void AccountStore::Migrate() {
    {
        // The version is stored in the database and starts at 0, so a new database takes the same
        // upgrade path as an old one. The inner scope finalizes this read before the transaction
        // begins.
        Statement version(db_, "PRAGMA user_version");
        if (version.Step() && version.Int(0) >= 1) return;
    }
    // 1: the token a rotation replaced and when, for the grace of racing refreshes.
    Transaction tx(db_);
    Exec("ALTER TABLE sessions ADD COLUMN prev_jti TEXT NOT NULL DEFAULT ''");
    Exec("ALTER TABLE sessions ADD COLUMN rotated_at INTEGER NOT NULL DEFAULT 0");
    // Part of the same transaction as the new columns. If the two could be saved apart, a crash
    // between them would make the next start add columns that already exist, and fail.
    Exec("PRAGMA user_version = 1");
    tx.Commit();
}

void AccountStore::RepairStoredNames() {
    struct Row {
        std::string id, username, nickname;
    };
    // Bad rows are collected first and updated once the SELECT is finished, so the table does not
    // change while it is being read. The repair matters because one invalid name would make the
    // JSON serializer throw, for the leaders as well as for the account itself.
    std::vector<Row> bad;
    {
        Statement all(db_, "SELECT id, username, nickname FROM accounts");
        while (all.Step()) {
            Row r{all.Text(0), all.Text(1), all.Text(2)};
            if (!Utf8Text::IsValid(r.username) || !Utf8Text::IsValid(r.nickname)) bad.push_back(std::move(r));
        }
    }
    for (const Row& r : bad) {
        Statement fix(db_, "UPDATE accounts SET username = ?2, nickname = ?3 WHERE id = ?1");
        fix.Bind(1, r.id).Bind(2, Utf8Text::Repair(r.username)).Bind(3, Utf8Text::Repair(r.nickname));
        fix.Run();
        ServerLog::Get("AccountStore").warn("Account {}: stored name was not valid UTF-8, repaired", r.id);
    }
}

// Level n takes n steps of experience to complete. With a step of S and 3.5 S earned, level 1 uses
// S, level 2 uses 2 S, and the account stands on level 3 with 0.5 S of the 3 S needed. Negative
// experience counts as 0.
void AccountStore::LevelOf(std::int64_t experience, std::int32_t& level, std::int32_t& expOnLevel, std::int32_t& expToNext) {
    level = 1;
    std::int64_t left = std::max<std::int64_t>(0, experience);
    while (left >= static_cast<std::int64_t>(EXP_PER_LEVEL_STEP) * level && level < 999) {
        left -= static_cast<std::int64_t>(EXP_PER_LEVEL_STEP) * level;
        ++level;
    }
    // At level 999 the loop stops with any amount left over; the cap then shows a full level and
    // keeps the value within 32 bits.
    expOnLevel = static_cast<std::int32_t>(std::min<std::int64_t>(left, EXP_PER_LEVEL_STEP * level));
    expToNext = EXP_PER_LEVEL_STEP * level;
}

std::string AccountStore::FindOrCreate(const std::string& provider, const std::string& subject, const std::string& username) {
    // Held across the lookup and the insert, so two threads signing in the same new identity
    // cannot both find nothing and insert.
    std::lock_guard lock(mutex_);
    {
        Statement find(db_, "SELECT id FROM accounts WHERE provider = ?1 AND subject = ?2");
        find.Bind(1, provider).Bind(2, subject);
        // An existing account keeps its stored name; the username passed in is used only for a new
        // one.
        if (find.Step()) return find.Text(0);
    }
    const std::string id = TokenSigner::RandomId(12);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The registration day is taken in the server's local time zone.
    localtime_r(&now, &local);
    // ?4 appears twice: the nickname starts out equal to the username.
    Statement insert(db_,
                     "INSERT INTO accounts (id, provider, subject, username, nickname, coins, reg_year, reg_month, "
                     "reg_day) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7, ?8)");
    insert.Bind(1, id).Bind(2, provider).Bind(3, subject).Bind(4, username).Bind(5, START_COINS);
    // tm_year counts from 1900 and tm_mon from 0, so January, 0 in tm_mon, is stored as month 1.
    insert.Bind(6, std::int64_t{local.tm_year + 1900})
        .Bind(7, std::int64_t{local.tm_mon + 1})
        .Bind(8, std::int64_t{local.tm_mday});
    insert.Run();
    return id;
}

bool AccountStore::Exists(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 1 FROM accounts WHERE id = ?1");
    s.Bind(1, accountId);
    return s.Step();
}

std::optional<nlohmann::json> AccountStore::UserData(const std::string& accountId) {
    // One lock covers both queries, so the item list belongs to the same moment as the balance.
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT username, nickname, avatar_url, is_buyer, consent, coins, experience, skin, eyes, mouth, hat, "
                "glasses, high_score, best_survival, kills, head_shots, sessions, play_time, reg_year, reg_month, "
                "reg_day FROM accounts WHERE id = ?1");
    s.Bind(1, accountId);
    if (!s.Step()) return std::nullopt;
    std::int32_t level = 1, expOnLevel = 0, expToNext = 0;
    // The level is not stored; it is worked out from experience on each read.
    LevelOf(s.Int(6), level, expOnLevel, expToNext);
    // The indexes follow the column order of the SELECT, so a column added in the middle shifts
    // all that come after it.
    nlohmann::json u{{"userId", accountId},
                     {"username", s.Text(0)},
                     {"nickname", s.Text(1)},
                     {"avatarUrl", s.Text(2)},
                     {"isBuyer", s.Int(3) != 0},
                     {"isConsentGiven", s.Int(4) != 0},
                     {"coins", s.Int(5)},
                     {"level", level},
                     {"expOnLevel", expOnLevel},
                     {"expToNext", expToNext},
                     {"skinId", s.Int(7)},
                     {"eyesId", s.Int(8)},
                     {"mouthId", s.Int(9)},
                     {"hatId", s.Int(10)},
                     {"glassesId", s.Int(11)},
                     {"highScore", s.Int(12)},
                     {"bestSurvivalTimeSec", s.Int(13)},
                     {"kills", s.Int(14)},
                     {"headShots", s.Int(15)},
                     {"sessionsPlayed", s.Int(16)},
                     {"totalPlayTimeSec", s.Int(17)},
                     {"regDate", {{"year", s.Int(18)}, {"month", s.Int(19)}, {"day", s.Int(20)}}}};
    nlohmann::json list = nlohmann::json::array();
    Statement items(db_, "SELECT item_id, type FROM owned WHERE account_id = ?1 ORDER BY type, item_id");
    items.Bind(1, accountId);
    while (items.Step()) list.push_back({{"id", std::to_string(items.Int(0))}, {"type", items.Text(1)}});
    u["propertyList"] = std::move(list);
    return u;
}

std::optional<AccountStore::Player> AccountStore::GetPlayer(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT nickname, skin, eyes, mouth, hat, glasses FROM accounts WHERE id = ?1");
    s.Bind(1, accountId);
    if (!s.Step()) return std::nullopt;
    Player p;
    p.nickname = s.Text(0);
    // Filled by position: the SELECT's column order has to match the field order of Look. The
    // narrowing loses nothing for values written by SetPlayer, which takes 16-bit ids.
    p.look = {static_cast<std::int16_t>(s.Int(1)), static_cast<std::int16_t>(s.Int(2)), static_cast<std::int16_t>(s.Int(3)),
              static_cast<std::int16_t>(s.Int(4)), static_cast<std::int16_t>(s.Int(5))};
    return p;
}

void AccountStore::SetPlayer(const std::string& accountId, const std::string& nickname, const Look& look) {
    std::lock_guard lock(mutex_);
    // Ownership is not checked here; the startGame action does that before calling. An unknown
    // account updates no row and raises no error.
    Statement s(db_,
                "UPDATE accounts SET nickname = ?2, skin = ?3, eyes = ?4, mouth = ?5, hat = ?6, glasses = ?7 "
                "WHERE id = ?1");
    s.Bind(1, accountId).Bind(2, nickname).Bind(3, std::int64_t{look.skin}).Bind(4, std::int64_t{look.eyes});
    s.Bind(5, std::int64_t{look.mouth}).Bind(6, std::int64_t{look.hat}).Bind(7, std::int64_t{look.glasses});
    s.Run();
}

void AccountStore::SetConsent(const std::string& accountId, bool given) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE accounts SET consent = ?2 WHERE id = ?1");
    s.Bind(1, accountId).Bind(2, std::int64_t{given ? 1 : 0});
    s.Run();
}

AccountStore::BuyResult AccountStore::Buy(const std::string& accountId, const std::string& type, std::int16_t itemId,
                                          std::int64_t price) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    {
        Statement exists(db_, "SELECT 1 FROM accounts WHERE id = ?1");
        exists.Bind(1, accountId);
        // Checked on its own so that the payment below can read "no row changed" as a lack of
        // coins.
        if (!exists.Step()) return BuyResult::NO_ACCOUNT;
    }
    {
        Statement owned(db_, "SELECT 1 FROM owned WHERE account_id = ?1 AND type = ?2 AND item_id = ?3");
        owned.Bind(1, accountId).Bind(2, type).Bind(3, std::int64_t{itemId});
        // Comes before the payment so that owning the item costs nothing; otherwise the insert
        // would hit the primary key and throw.
        if (owned.Step()) return BuyResult::ALREADY_OWNED;
    }
    {
        // The balance check and the debit are one statement: no read-then-write gap.
        Statement pay(db_, "UPDATE accounts SET coins = coins - ?2, is_buyer = 1 WHERE id = ?1 AND coins >= ?2");
        pay.Bind(1, accountId).Bind(2, price);
        pay.Run();
        // With 100 coins a price of 100 passes and leaves 0; with 99 the condition matches no row
        // and the purchase ends here.
        if (sqlite3_changes(db_) != 1) return BuyResult::NOT_ENOUGH_COINS;
    }
    Statement add(db_, "INSERT INTO owned (account_id, type, item_id) VALUES (?1, ?2, ?3)");
    add.Bind(1, accountId).Bind(2, type).Bind(3, std::int64_t{itemId});
    // If this throws, the transaction's destructor gives the coins back.
    add.Run();
    tx.Commit();
    return BuyResult::OK;
}

bool AccountStore::Delete(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // The account row goes last: the rows that refer to it are gone by then, and sqlite3_changes
    // below reports on the last statement only.
    for (const char* sql : {"DELETE FROM owned WHERE account_id = ?1", "DELETE FROM sessions WHERE account_id = ?1",
                            "DELETE FROM accounts WHERE id = ?1"}) {
        Statement s(db_, sql);
        s.Bind(1, accountId);
        s.Run();
    }
    const bool removed = sqlite3_changes(db_) == 1;
    tx.Commit();
    return removed;
}

std::int64_t AccountStore::RecordRound(const std::string& accountId, const RoundResult& r) {
    std::lock_guard lock(mutex_);
    const std::int64_t score = std::max<std::int64_t>(0, r.score);
    // Integer division drops the remainder, and negative inputs count as 0. A score of 1250 with 2
    // kills and 1 head shot earns 12 + 10 + 10 + 5 = 37 coins; with 95 seconds survived the
    // experience is 62 + 20 + 9 + 5 = 96.
    const std::int64_t coins = score / 100 + 5 * std::max(0, r.kills) + 10 * std::max(0, r.headShots) + 5;
    const std::int64_t experience = score / 20 + 10 * std::max(0, r.kills) + std::max(0, r.survivalSec) / 10 + 5;
    // The totals are added inside one UPDATE, so rounds recorded close together add up. ?5 serves
    // twice, as a candidate for the best survival and as added play time.
    Statement s(db_,
                "UPDATE accounts SET coins = coins + ?2, experience = experience + ?3, "
                "high_score = MAX(high_score, ?4), best_survival = MAX(best_survival, ?5), kills = kills + ?6, "
                "head_shots = head_shots + ?7, sessions = sessions + 1, play_time = play_time + ?5 WHERE id = ?1");
    s.Bind(1, accountId).Bind(2, coins).Bind(3, experience).Bind(4, score).Bind(5, std::int64_t{std::max(0, r.survivalSec)});
    s.Bind(6, std::int64_t{std::max(0, r.kills)}).Bind(7, std::int64_t{std::max(0, r.headShots)});
    s.Run();
    // An account deleted during the round matches no row and earns 0.
    return sqlite3_changes(db_) == 1 ? coins : 0;
}

void AccountStore::AddSession(const std::string& sid, const std::string& accountId, const std::string& jti,
                              std::int64_t expiresSec) {
    std::lock_guard lock(mutex_);
    // An unknown account or a repeated sid violates a constraint and throws.
    Statement s(db_, "INSERT INTO sessions (sid, account_id, jti, expires) VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, sid).Bind(2, accountId).Bind(3, jti).Bind(4, expiresSec);
    s.Run();
}

std::optional<AccountStore::Rotation> AccountStore::RotateRefreshToken(const std::string& sid, const std::string& jti,
                                                                       const std::string& nextJti, std::int64_t nowSec,
                                                                       std::int64_t graceSec) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    std::string account, live, previous;
    std::int64_t rotatedAt = 0;
    {
        // An unknown, revoked or ended session gives the same answer and changes nothing. A
        // session whose expiry equals nowSec has already ended.
        Statement s(db_,
                    "SELECT account_id, jti, prev_jti, rotated_at FROM sessions WHERE sid = ?1 AND revoked = 0 AND "
                    "expires > ?2");
        s.Bind(1, sid).Bind(2, nowSec);
        if (!s.Step()) return std::nullopt;
        account = s.Text(0);
        live = s.Text(1);
        previous = s.Text(2);
        rotatedAt = s.Int(3);
    }
    if (live != jti) {
        // With a grace of 5 and A replaced by B at 100, A sent at 105 still gets B and the time
        // 100, while A sent at 106 revokes the session. The lower bound refuses the grace if the
        // clock has moved back, and a token without a jti does not count as the previous one.
        if (graceSec > 0 && !jti.empty() && jti == previous && nowSec >= rotatedAt && nowSec - rotatedAt <= graceSec)
            return Rotation{account, live, rotatedAt};
        Statement revoke(db_, "UPDATE sessions SET revoked = 1 WHERE sid = ?1");
        revoke.Bind(1, sid);
        revoke.Run();
        // Needed although the caller gets nothing: without the commit the revocation would be
        // rolled back on return.
        tx.Commit();
        return std::nullopt;
    }
    // Moves the spent jti to prev_jti for the grace check. The expiry stays as AddSession set it,
    // so refreshing does not prolong the session.
    Statement rotate(db_,
                     "UPDATE sessions SET jti = ?3, prev_jti = ?2, rotated_at = ?4 WHERE sid = ?1 AND jti = ?2 AND "
                     "revoked = 0");
    rotate.Bind(1, sid).Bind(2, jti).Bind(3, nextJti).Bind(4, nowSec);
    rotate.Run();
    if (sqlite3_changes(db_) != 1) return std::nullopt;
    // Sessions that ended a day ago are dropped.
    Statement prune(db_, "DELETE FROM sessions WHERE expires < ?1");
    // Ended sessions are refused by their expiry anyway; this only keeps the table from growing,
    // at the cost of one delete per rotation.
    prune.Bind(1, nowSec - 86400);
    prune.Run();
    tx.Commit();
    return Rotation{account, nextJti, nowSec};
}

std::optional<std::string> AccountStore::SessionAccount(const std::string& sid, std::int64_t nowSec) {
    std::lock_guard lock(mutex_);
    // Depends on the sid alone, so an access token issued before a rotation keeps working while
    // the session lives.
    Statement s(db_, "SELECT account_id FROM sessions WHERE sid = ?1 AND revoked = 0 AND expires > ?2");
    s.Bind(1, sid).Bind(2, nowSec);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void AccountStore::RevokeSession(const std::string& sid) {
    std::lock_guard lock(mutex_);
    // The row stays, marked as revoked, until it is pruned or its account is deleted. An unknown
    // sid changes nothing.
    Statement s(db_, "UPDATE sessions SET revoked = 1 WHERE sid = ?1");
    s.Bind(1, sid);
    s.Run();
}

std::int64_t AccountStore::CountAccounts() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM accounts");
    return s.Step() ? s.Int(0) : 0;
}

nlohmann::json AccountStore::Leaders(int limit) {
    std::lock_guard lock(mutex_);
    // A sort expression cannot be a bound parameter, so it is joined into the SQL; pass only fixed
    // text such as the literals below.
    auto table = [&](const char* order) {
        const std::string sql = std::string(
                                    "SELECT id, avatar_url, username, experience, high_score, head_shots, kills "
                                    "FROM accounts ORDER BY ") +
                                order + " LIMIT ?1";
        Statement s(db_, sql.c_str());
        s.Bind(1, std::int64_t{limit});
        nlohmann::json rows = nlohmann::json::array();
        while (s.Step()) {
            std::int32_t level = 1, on = 0, next = 0;
            LevelOf(s.Int(3), level, on, next);
            rows.push_back({{"id", s.Text(0)},
                            {"avatarUrl", s.Text(1)},
                            {"username", s.Text(2)},
                            {"level", level},
                            {"highScore", s.Int(4)},
                            {"headShots", s.Int(5)},
                            {"kills", s.Int(6)}});
        }
        return rows;
    };
    // Sorting by experience gives the level order, since the level grows with it, and also ranks
    // accounts within a level. The id breaks ties, so equal rows keep the same order from one call
    // to the next.
    return {{"byLevel", table("experience DESC, id")},
            {"byHighScore", table("high_score DESC, id")},
            {"byKillsAndHeadShots", table("kills + head_shots DESC, id")}};
}

}  // namespace zq::server
