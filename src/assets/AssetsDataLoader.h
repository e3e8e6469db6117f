#pragma once
// One-shot job that brings the client from the catalogue revision it holds to the newest one on
// the resource server: revision.json, registry.json, the texture cache (download what is missing
// or has the wrong size), decoding, region resolution and the resources build. It ends in
// exactly one of success, skipped, error or interrupted, reporting weighted progress on the way.
// Create with Create(); every task it posts holds the loader alive until it ends.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/AssetsData.h"
#include "runtime/net/HttpClient.h"

namespace zq {

class Logger;
class Scheduler;

class AssetsDataLoader : public std::enable_shared_from_this<AssetsDataLoader> {
public:
    enum class Step : std::int32_t {
        FETCH_REVISION = 0,
        FETCH_REGISTRY = 1,
        DOWNLOAD_ASSETS = 2,
        LOAD_ASSETS = 3,
        RESOLVE_REGIONS = 4,
    };
    static const char* StepName(Step step);
    // The global 0..1 value of a step-local progress, from the step weights 1, 10, 50, 5, 25.
    static float ToGlobalProgress(Step step, float local);

    struct AssetDescriptor {
        std::string id;
        std::string localFilePath;
        std::string remoteUrl;
        std::int64_t fileSize = 0;
        std::string sha256;
        bool fromCache = false;  // reused from an earlier run, not downloaded by this load
    };

    // What the texture cache did during this load.
    struct CacheStats {
        int textures = 0;    // textures the registry names
        int reused = 0;      // valid files found in the cache
        int downloaded = 0;  // files fetched now
        std::int64_t downloadedBytes = 0;
        int invalidated = 0;  // cached files of the wrong size, deleted before fetching again
    };

    using OnSuccess = std::function<void(const AssetsData&)>;
    using OnSkipped = std::function<void()>;
    using OnError = std::function<void(const std::string&)>;
    using OnInterrupted = std::function<void()>;
    using ProgressListener = std::function<void(Step, float)>;

    // `resourcesHost` is the resource server base URL (no trailing slash); the cache lives in
    // dataDir/download_assets.
    static std::shared_ptr<AssetsDataLoader> Create(Scheduler& scheduler, HttpClient client, std::string resourcesHost,
                                                    std::string dataDir, std::int32_t presentRevision);
    ~AssetsDataLoader();

    void SetOnSuccessCallback(OnSuccess cb) { onSuccessCallback = std::move(cb); }
    void SetOnSkippedCallback(OnSkipped cb) { onSkippedCallback = std::move(cb); }
    void SetOnErrorCallback(OnError cb) { onErrorCallback = std::move(cb); }
    void SetOnInterruptedCallback(OnInterrupted cb) { onInterruptedCallback = std::move(cb); }
    void SetProgressListener(ProgressListener cb) { progressListener = std::move(cb); }

    // Begins the pipeline once; later calls do nothing.
    void Start();
    // The pipeline stops at its next check with the interrupted outcome.
    void Interrupt() { interruptionRequested = true; }
    bool IsDone() const { return done; }
    int Number() const { return number; }
    const CacheStats& GetCacheStats() const { return cacheStats; }
    const std::string& CacheDir() const { return cacheDir; }

    // registry.json of the last adopted catalogue, kept in the data directory (beside the cache,
    // whose pruning only keeps textures).
    static constexpr const char* CACHED_REGISTRY_FILE_NAME = "assets_registry.json";
    // Resolving regions waits for the next fixed tick once this much work ran since the last.
    static constexpr std::chrono::milliseconds RESOLVE_SLICE{8};
    // Another slice (zero waits at every tenth region, where progress is reported).
    void SetResolveSlice(std::chrono::nanoseconds slice) { resolveSlice_ = slice; }
    std::chrono::nanoseconds GetResolveSlice() const { return resolveSlice_; }
    // The kept catalogue built in one go from the cache, when every texture it names lies there
    // whole and decodes; otherwise nullopt with the reason in `why`.
    static std::optional<AssetsData> LoadCached(const std::string& resourcesHost, const std::string& dataDir, std::string* why);
    // The registry.json text this loader parsed (empty before).
    const std::string& RegistryText() const { return registryText_; }

    // The file's length in bytes, or -1 when it cannot be examined.
    static std::int64_t ReadFileSize(const std::string& path);
    // Creates the directory (and its parents) when missing; throws std::runtime_error on failure.
    static void CreateDirIfNotExists(const std::string& path);

private:
    std::chrono::nanoseconds resolveSlice_ = RESOLVE_SLICE;

    AssetsDataLoader(Scheduler& scheduler, HttpClient client, std::string resourcesHost, std::string dataDir,
                     std::int32_t presentRevision);

    // Gets a catalogue file; `onFetched` runs on success, a failure ends the load. `loader` tags the log lines.
    void Fetch(Step step, const std::string& loader, const std::string& file,
               void (AssetsDataLoader::*onFetched)(const HttpClient::Request&));
    void FetchRevision();
    // Both run only for a fetch that succeeded.
    void OnRevisionFetched(const HttpClient::Request& request);
    void FetchRegistry();
    void OnRegistryFetched(const HttpClient::Request& request);
    // Textures decoding on workers while the downloads go on, one per descriptor.
    struct Decoding;
    void LoadAssets(const AssetsRegistry& registry, const std::vector<AssetDescriptor>& descriptors,
                    const std::shared_ptr<Decoding>& decoding);

    void HandleSuccess(const AssetsData& data);
    void HandleSkipped();
    void HandleError(const std::string& error);
    void HandleInterrupted();
    void HandleProgress(Step step, float value);

    // The resumable parts of the pipeline; each holds the loader alive.
    friend struct AssetsDataLoaderTasks;

    static std::atomic<std::int32_t> ID_COUNTER;

    const int number;
    const Logger& tmpLog;
    Scheduler& scheduler;
    HttpClient client;
    const std::string resourcesHost;
    const std::string cacheDir;
    const std::int32_t presentRevision;
    OnSuccess onSuccessCallback;
    OnSkipped onSkippedCallback;
    OnError onErrorCallback;
    OnInterrupted onInterruptedCallback;
    ProgressListener progressListener;
    bool interruptionRequested = false;
    bool cacheRetried = false;  // a bad cached file has already sent the load back once
    bool started = false;
    bool done = false;
    std::string registryText_;
    CacheStats cacheStats;
};

}  // namespace zq
