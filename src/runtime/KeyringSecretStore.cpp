/*
 * Keeps text secrets in the desktop keyring through blocking libsecret calls, each bounded by a
 * watchdog thread. TryOpen probes the session bus, the service and its default collection, and
 * hands out a store only when all three are usable. Reading, writing and erasing then pass the
 * same schema and the same two attributes, so an entry written by one is found by the others. A
 * timeout comes back as an ordinary libsecret error, which is logged and turned into false or an
 * empty result.
 */
#include "runtime/KeyringSecretStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "runtime/Log.h"

namespace zq {

namespace {
const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("KeyringSecretStore");
    return *CHANNEL;
}

// Entries are found by the schema's name and the two attributes; `name` must outlive the call.
SecretSchema Schema(const std::string& name) {
    // Zeroing the struct leaves the attribute after data_dir with a null name, which is how
    // libsecret finds the end of the list.
    SecretSchema s{};
    s.name = name.c_str();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "key";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "data_dir";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
}

// Cancels a blocking libsecret call when it takes longer than the limit.
class Watchdog {
public:
    // The limit runs from construction. If the guarded call ends before the thread starts waiting,
    // the predicate finds done_ already true and nothing is cancelled.
    explicit Watchdog(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        // Join before the unref: the thread may still be inside g_cancellable_cancel.
        thread_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* Get() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Frees the error on whichever path leaves the function. `error` has to be null when a libsecret
// call starts.
struct ErrorGuard {
    GError* error = nullptr;
    ~ErrorGuard() {
        if (error) g_error_free(error);
    }
};

// An address in the environment is taken at its word; otherwise "bus" has to exist in the runtime
// directory. A failed check counts as no bus.
bool SessionBusExists() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
    }
    return false;
}
}  // namespace

std::unique_ptr<KeyringSecretStore> KeyringSecretStore::TryOpen(const std::filesystem::path& dataDir, const KeyringNames& names,
                                                                std::string* why) {
    auto fail = [why](std::string reason) -> std::unique_ptr<KeyringSecretStore> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (!SessionBusExists()) return fail("no session bus");
    // Both probes below share this one limit: if the service takes 700 ms to answer, the
    // collection lookup has 300 ms left.
    Watchdog watchdog(PROBE_TIMEOUT);
    ErrorGuard guard;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, watchdog.Get(), &guard.error);
    if (!service) return fail(std::string("no Secret Service: ") + (guard.error ? guard.error->message : "no answer"));
    // Storing into a missing or locked default collection would ask for a password in a prompt
    // the game cannot wait for: such a keyring counts as absent.
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                                    watchdog.Get(), &guard.error);
    g_object_unref(service);
    if (!collection) {
        return fail(guard.error ? std::string("no default keyring: ") + guard.error->message
                                : std::string("the Secret Service has no default keyring"));
    }
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked) return fail("the default keyring is locked");
    // Entries are keyed by the data directory too, so two profiles never share a token.
    std::error_code ec;
    // Resolving links and dots gives a folder the same attribute however it is spelled; when that
    // fails, the path is used as given.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(dataDir, ec);
    return std::unique_ptr<KeyringSecretStore>(new KeyringSecretStore(ec ? dataDir.string() : absolute.string(), names));
}

bool KeyringSecretStore::Erase(std::string_view key) {
    const std::string k(key);
    Watchdog watchdog(CALL_TIMEOUT);
    ErrorGuard guard;
    const SecretSchema schema = Schema(names_.schema);
    secret_password_clear_sync(&schema, watchdog.Get(), &guard.error, "key", k.c_str(), "data_dir", dataDir_.c_str(), nullptr);
    // The return value is ignored because libsecret also returns false when nothing matched; only
    // an error counts as failure.
    if (guard.error) {
        Log().Error("keyring removal of " + k + " failed: " + guard.error->message);
        return false;
    }
    return true;
}

std::optional<std::string> KeyringSecretStore::Get(std::string_view key) const {
    const std::string k(key);
    Watchdog watchdog(CALL_TIMEOUT);
    ErrorGuard guard;
    const SecretSchema schema = Schema(names_.schema);
    gchar* found = secret_password_lookup_sync(&schema, watchdog.Get(), &guard.error, "key", k.c_str(), "data_dir",
                                               dataDir_.c_str(), nullptr);
    // A failed lookup and a missing entry both give nullopt, but only the failure is logged.
    if (guard.error) {
        Log().Error("keyring lookup of " + k + " failed: " + guard.error->message);
        return std::nullopt;
    }
    if (!found) return std::nullopt;
    std::string value(found);
    secret_password_free(found);
    return value;
}

bool KeyringSecretStore::Set(std::string_view key, std::string_view value) {
    // libsecret takes C strings, and a string_view need not end in a null byte.
    const std::string k(key), v(value);
    const std::string label = names_.labelPrefix + " " + k;
    Watchdog watchdog(CALL_TIMEOUT);
    ErrorGuard guard;
    const SecretSchema schema = Schema(names_.schema);
    // An entry that already has these attributes is replaced, not duplicated.
    const gboolean ok = secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), watchdog.Get(),
                                                   &guard.error, "key", k.c_str(), "data_dir", dataDir_.c_str(), nullptr);
    if (!ok || guard.error) {
        Log().Error("keyring store of " + k + " failed: " + (guard.error ? guard.error->message : "unknown error"));
        return false;
    }
    return true;
}

}  // namespace zq
