#pragma once
// Accounts of the practice gateway in SQLite (WAL): identity, look, coins, experience, owned
// items, statistics and the refresh tokens handed out. Every statement binds its parameters.
// Thread-safe (one connection behind a mutex).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace zq::server {

class AccountStore {
public:
    enum class BuyResult { OK, NO_ACCOUNT, ALREADY_OWNED, NOT_ENOUGH_COINS };

    struct Look {
        std::int16_t skin = 0, eyes = 0, mouth = 0, hat = 0, glasses = 0;
    };
    struct RoundResult {
        std::int64_t score = 0;
        std::int32_t kills = 0;
        std::int32_t headShots = 0;
        std::int32_t survivalSec = 0;
    };
    struct Player {
        std::string nickname;
        Look look;
    };

    static constexpr std::int64_t START_COINS = 500;
    static constexpr std::int32_t EXP_PER_LEVEL_STEP = 50;  // level L needs 50 * L to reach L + 1

    // `dataDir` empty: an in-memory database for this run. Throws std::runtime_error.
    explicit AccountStore(const std::filesystem::path& dataDir);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // The account of a provider identity, created on first sign-in.
    std::string FindOrCreate(const std::string& provider, const std::string& subject, const std::string& username);
    bool Exists(const std::string& accountId);
    // The "user_data" object the client binds; nothing for an unknown account.
    std::optional<nlohmann::json> UserData(const std::string& accountId);
    std::optional<Player> GetPlayer(const std::string& accountId);
    void SetPlayer(const std::string& accountId, const std::string& nickname, const Look& look);
    void SetConsent(const std::string& accountId, bool given);
    // All or nothing: the coins go and the item arrives in one transaction.
    BuyResult Buy(const std::string& accountId, const std::string& type, std::int16_t itemId, std::int64_t price);
    // Removes the account, its items and its tokens.
    bool Delete(const std::string& accountId);
    // Adds a round to the statistics; returns the coins awarded.
    std::int64_t RecordRound(const std::string& accountId, const RoundResult& round);

    // What a refresh token was exchanged for: the session's live token id and when it was made.
    struct Rotation {
        std::string accountId;
        std::string jti;
        std::int64_t issuedAtSec = 0;
    };

    // A sign-in session: its refresh token rotates on every use (`jti` names the one live token).
    void AddSession(const std::string& sid, const std::string& accountId, const std::string& jti, std::int64_t expiresSec);
    // Rotation: when `jti` is the session's live token it is replaced by `nextJti`, issued now.
    // The token just replaced, shown again within `graceSec` (two requests raced), gets the same
    // rotation again. Any other spent token revokes the whole session (it was copied); unknown,
    // revoked or expired sessions give nothing.
    std::optional<Rotation> RotateRefreshToken(const std::string& sid, const std::string& jti, const std::string& nextJti,
                                               std::int64_t nowSec, std::int64_t graceSec);
    // The account of a live session.
    std::optional<std::string> SessionAccount(const std::string& sid, std::int64_t nowSec);
    void RevokeSession(const std::string& sid);

    nlohmann::json Leaders(int limit);
    std::int64_t CountAccounts();

    static void LevelOf(std::int64_t experience, std::int32_t& level, std::int32_t& expOnLevel, std::int32_t& expToNext);

private:
    class Statement;
    void Exec(const char* sql);
    void Migrate();
    // Names stored before they were checked strictly would fail every answer about the account.
    void RepairStoredNames();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace zq::server
