#pragma once
// The single owner of the current catalogue data. Starts with a built-in default look, decides
// when a reload is worth starting (at most one loader at a time, a 1200 s throttle once loaded,
// a 300 s time-out for a stuck loader), adopts new data whole, tells listeners, prunes the
// texture cache, and owns the built-in regions, the guest avatar and the minimap texture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "assets/AssetSprite.h"
#include "assets/AssetsData.h"
#include "assets/AssetsDataLoader.h"
#include "assets/Region.h"
#include "runtime/net/HttpClient.h"

namespace zq {

class Scheduler;
class Texture;

class AssetsManager {
public:
    static constexpr const char* PERSISTENT_ASSETS_DIR_NAME = "download_assets";
    static constexpr float RELOAD_THROTTLE_SEC = 1200.0f;
    static constexpr float LOADER_TIMEOUT_SEC = 300.0f;
    static constexpr int MINIMAP_SIZE = 80;

    using OnSuccess = std::function<void()>;
    using OnError = std::function<void(const std::string&)>;
    using OnProgress = std::function<void(AssetsDataLoader::Step, float)>;

    // The built-in pictures (wear_ability_atlas.png, default_regions_atlas.png,
    // guest_avatar.png) come from `builtinDir` when given, else from the program's built-in
    // resources ("builtin/<name>", embedded at build time); a picture that cannot be read is
    // replaced by a transparent one and logged as an error.
    AssetsManager(Scheduler& scheduler, HttpClient client, std::string resourcesHost, std::string dataDir,
                  std::string builtinDir = {});
    ~AssetsManager();
    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;

    // Each callback may be empty. onSuccess: the data is usable (adopted, unchanged, or a reload
    // is already under way); onError: the reload failed or was interrupted.
    void Reload(OnSuccess onSuccess = {}, OnError onError = {}, OnProgress onProgress = {});
    // Before the first reload: takes the catalogue the last run adopted when all its textures
    // are still cached, so the reload only has to ask whether it is still current. False (and
    // nothing changed) when there is none or it is incomplete.
    bool RestoreCached();

    bool IsLoaded() const { return currentAssetsData->GetRevision() > 0; }
    AssetsRegistry GetAssetsRegistry() const { return currentAssetsData->GetRegistry(); }
    AssetsResources& GetResources() const { return currentAssetsData->GetResources(); }
    const AssetsData& GetAssetsData() const { return *currentAssetsData; }
    void AddUpdateListener(std::function<void()> listener) { updateListenerArray.push_back(std::move(listener)); }

    Texture& GetMiniMapTexture() { return *miniMapTexture; }
    const AssetSprite& GetMiniMapSprite() const { return miniMapSprite; }

    // The loader whose outcome will be adopted, if any (done loaders stay until replaced).
    const std::shared_ptr<AssetsDataLoader>& CurrentLoader() const { return currentLoader; }
    // The work slice of the loaders started from now on (see AssetsDataLoader::SetResolveSlice).
    void SetResolveSlice(std::chrono::nanoseconds slice) { resolveSlice_ = slice; }
    const std::string& CacheDir() const { return cacheDir; }
    // Files removed by the last pruning.
    int LastPrunedCount() const { return lastPrunedCount; }

    // Deletes every file directly in `cacheDir` whose name is not allowed; returns how many went.
    static int Cleanup(const std::string& cacheDir, const std::unordered_set<std::string>& allowedFileNames);
    // First 16 hex digits of the URL's SHA-256, ".", and the text after the URL's last ".".
    // An extension that is not plain letters and digits (a path, a query) becomes "bin", so no
    // URL can name a file outside the cache directory.
    static std::string AssetUrlToHashedFilename(std::string_view url);
    // cacheDir joined with the hashed file name; throws std::runtime_error if it would not lie
    // directly inside cacheDir.
    static std::string LocalAssetPath(const std::string& cacheDir, std::string_view url);
    static const RegionPtr& ZERO_REGION() { return Region::Zero(); }

    // Built-in ability effect regions (worm mesh builder) and the guest avatar.
    RegionPtr magnetRegion, velocityRegion, flexARegion, flexBRegion;
    AssetSprite guestAvatar;

private:
    std::chrono::nanoseconds resolveSlice_ = AssetsDataLoader::RESOLVE_SLICE;
    void Adopt(const std::shared_ptr<AssetsDataLoader>& loader, const AssetsData& newData, const OnSuccess& onSuccess);
    void NotifyUpdate();
    // Keeps registry.json of an adopted catalogue for RestoreCached.
    void KeepRegistry(const std::string& text) const;

    Scheduler& scheduler;
    HttpClient client;
    std::string resourcesHost;
    std::string dataDir;
    std::string cacheDir;
    std::unique_ptr<Texture> wearAbilityAtlas;
    std::unique_ptr<Texture> defaultRegionsAtlas;
    std::unique_ptr<Texture> guestAvatarTexture;
    RegionPtr defEyes, defMouth, defSkinGlow, defSkinBase;
    std::unique_ptr<Texture> miniMapTexture;
    AssetSprite miniMapSprite;
    std::shared_ptr<AssetsDataLoader> currentLoader;
    std::vector<std::function<void()>> updateListenerArray;
    std::unique_ptr<AssetsData> currentAssetsData;
    float loaderStartedOnTimeSec = -10000000.0f;
    // Loader callbacks hold a weak copy: a manager that is gone is never called back.
    std::shared_ptr<AssetsManager*> lifetime;
    int lastPrunedCount = 0;
};

}  // namespace zq
