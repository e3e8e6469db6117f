/*
 * Holds the catalogue data in use and swaps it as a whole. The constructor builds default data
 * from built-in atlases; RestoreCached can replace that with the catalogue kept on disk, and
 * Reload then starts a loader that is told the revision present. The loader's callbacks reach the
 * manager only while it lives and that loader is still currentLoader. A success goes through
 * Adopt, which keeps the registry text, prunes the cache, disposes of the old resources, swaps the
 * data and calls the listeners. Cache files are named by hashing the full texture URL, so pruning
 * can work out which names to keep.
 */
#include "assets/AssetsManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "runtime/gfx/Texture.h"
#include "shell/BuiltInResources.h"
#include "shell/Logger.h"
#include "shell/Scheduler.h"
#include "shell/Utils.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

const Logger& LOG = Logger::GetLogger("AssetsManager");

// From `dir` when given, else from the built-in resources.
std::unique_ptr<Texture> LoadPicture(const std::string& dir, const std::string& fileName) {
    const std::string path = dir.empty() ? "builtin/" + fileName : (fs::path(dir) / fileName).string();
    std::optional<std::string> data;
    if (dir.empty()) {
        data = BuiltInResources::Read(path);
    } else if (std::ifstream in(path, std::ios::binary); in) {
        data.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Reported only when no bytes were read; once there are bytes, Decode gets the string to put
    // its own reason in.
    std::string why = dir.empty() ? "not a built-in resource" : "cannot open file";
    if (data) {
        std::vector<std::uint8_t> bytes(data->begin(), data->end());
        if (auto t = Texture::Decode(bytes, &why)) {
            t->name = fs::path(fileName).stem().string();
            return t;
        }
    }
    LOG.Error("Unable to load built-in picture " + path + ": " + why);
    // A blank texture is returned instead of null because the constructor dereferences the result,
    // for example to size the guest avatar.
    auto t = std::make_unique<Texture>(256, 256);
    t->Fill(Color32{0, 0, 0, 0});
    t->name = fs::path(fileName).stem().string();
    return t;
}

// Accepts 1 to 16 ASCII letters or digits, so separators, dots and query characters cannot get
// into a file name.
bool PlainExtension(std::string_view ext) {
    if (ext.empty() || ext.size() > 16) return false;
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

// cacheDir is computed from the member dataDir, since the parameter has already been moved from;
// this relies on dataDir being declared before cacheDir. The EMPTY data only keeps
// currentAssetsData non-null until the default regions exist.
AssetsManager::AssetsManager(Scheduler& scheduler_, HttpClient client_, std::string resourcesHost_,
                             std::string dataDir_, std::string builtinDir)
    : scheduler(scheduler_),
      client(std::move(client_)),
      resourcesHost(std::move(resourcesHost_)),
      dataDir(std::move(dataDir_)),
      cacheDir((fs::path(dataDir) / PERSISTENT_ASSETS_DIR_NAME).string()),
      currentAssetsData(std::make_unique<AssetsData>(AssetsData::EMPTY())),
      lifetime(std::make_shared<AssetsManager*>(this)) {
    wearAbilityAtlas = LoadPicture(builtinDir, "wear_ability_atlas.png");
    defaultRegionsAtlas = LoadPicture(builtinDir, "default_regions_atlas.png");
    guestAvatarTexture = LoadPicture(builtinDir, "guest_avatar.png");

    // Regions are given plain pointers; the atlases stay owned by this manager, and holding a
    // RegionPtr does not prolong their life.
    const Texture* wa = wearAbilityAtlas.get();
    const Texture* da = defaultRegionsAtlas.get();
    magnetRegion = std::make_shared<Region>("magnet_ability", wa, 0, 0, 42, 116, 162.0f, 64.0f, 128, 128);
    velocityRegion = std::make_shared<Region>("velocity_ability", wa, 133, 0, 86, 76, 201.0f, 64.0f, 128, 128);
    flexARegion = std::make_shared<Region>("flex_a_ability", wa, 46, 0, 83, 23, 65.5f, -12.5f, 128, 128);
    flexBRegion = std::make_shared<Region>("flex_b_ability", wa, 46, 27, 83, 23, 65.5f, 140.5f, 128, 128);
    defEyes = std::make_shared<Region>("def_eyes", da, 0, 0, 42, 80, 75.0f, 64.0f, 128, 128);
    defMouth = std::make_shared<Region>("def_mouth", da, 46, 0, 20, 48, 109.0f, 63.0f, 128, 128);
    defSkinGlow = std::make_shared<Region>("def_skin_glow", da, 70, 0, 32, 32, 0.0f, 0.0f, 0, 0);
    defSkinBase = std::make_shared<Region>("def_skin_base", da, 46, 52, 64, 64, 0.0f, 0.0f, 0, 0);

    currentAssetsData = std::make_unique<AssetsData>(
        AssetsRegistry::Empty(), AssetsResources::NewDefault(defSkinBase, defSkinGlow, defEyes, defMouth));

    miniMapTexture = std::make_unique<Texture>(MINIMAP_SIZE, MINIMAP_SIZE);
    miniMapTexture->name = "minimap";
    miniMapTexture->Fill(Color32{0, 0, 0, 0});
    miniMapTexture->Apply();
    miniMapSprite.name = "minimap";
    miniMapSprite.texture = miniMapTexture.get();
    miniMapSprite.rect = Rect(0, 0, MINIMAP_SIZE, MINIMAP_SIZE);
    miniMapSprite.pivot = {0.5f, 0.5f};

    guestAvatar.name = "guest_avatar";
    guestAvatar.texture = guestAvatarTexture.get();
    guestAvatar.rect = Rect(0, 0, static_cast<float>(guestAvatarTexture->Width()),
                            static_cast<float>(guestAvatarTexture->Height()));
    guestAvatar.pivot = {0.5f, 0.5f};
}

AssetsManager::~AssetsManager() {
    // Dropped first, so from here on the loader callbacks find no manager. The loader itself may
    // live on, held by its posted tasks, because Interrupt only sets a flag that is read at the
    // pipeline's next check.
    lifetime.reset();
    if (currentLoader && !currentLoader->IsDone()) currentLoader->Interrupt();
    if (currentAssetsData) currentAssetsData->GetResources().Dispose();
}

void AssetsManager::Reload(OnSuccess onSuccess, OnError onError, OnProgress onProgress) {
    const float t = scheduler.Clock().TimeSec();
    LOG.Info("Reload requested");
    const std::int32_t present = currentAssetsData->GetRevision();
    // Time counts from the start of the last loader, whatever its outcome. With data loaded and a
    // start at 100 s, a request at 1299 s is answered at once and one at 1300 s goes on. The
    // initial start time of -10000000 lets the first reload after RestoreCached through.
    if (present > 0 && t - loaderStartedOnTimeSec < RELOAD_THROTTLE_SEC) {
        LOG.Info("Reload request ignored: current data is still actual");
        if (onSuccess) onSuccess();
        return;
    }
    if (currentLoader && !currentLoader->IsDone()) {
        // The new caller's callbacks are not attached to the running loader: onSuccess runs now,
        // and onError and onProgress are dropped. Without loaded data, a loader started at 100 s
        // is left alone at 399 s and replaced at 400 s.
        if (t - loaderStartedOnTimeSec < LOADER_TIMEOUT_SEC) {
            LOG.Info("Reload request ignored: already loading!");
            if (onSuccess) onSuccess();
            return;
        }
        LOG.Info("Current loader timed out, interrupting");
        currentLoader->Interrupt();
        currentLoader.reset();
    }

    auto loader = AssetsDataLoader::Create(scheduler, client, resourcesHost, dataDir, present);
    loader->SetResolveSlice(resolveSlice_);
    std::weak_ptr<AssetsManager*> alive = lifetime;
    // Weak, because the callbacks are stored inside the loader; a strong pointer there would make
    // the loader own itself and never be freed.
    std::weak_ptr<AssetsDataLoader> weakLoader = loader;
    // The manager: when it is alive and `weakLoader` is still its current loader.
    auto current = [alive, weakLoader]() -> AssetsManager* {
        auto a = alive.lock();
        auto l = weakLoader.lock();
        if (!a || !l || (*a)->currentLoader != l) return nullptr;
        return *a;
    };
    loader->SetProgressListener([current, onProgress](AssetsDataLoader::Step step, float value) {
        if (current() && onProgress) onProgress(step, value);
    });
    loader->SetOnErrorCallback([current, onError](const std::string& e) {
        if (!current()) return;
        LOG.Error("Error while loading assets: " + e);
        if (onError) onError(e);
    });
    loader->SetOnInterruptedCallback([current, onError] {
        if (!current()) return;
        LOG.Warn("Reload interrupted");
        if (onError) onError("Loader interrupted");
    });
    loader->SetOnSkippedCallback([current, onSuccess] {
        if (!current()) return;
        LOG.Info("Reload skipped");
        if (onSuccess) onSuccess();
    });
    loader->SetOnSuccessCallback([current, weakLoader, onSuccess](const AssetsData& data) {
        AssetsManager* m = current();
        auto l = weakLoader.lock();
        if (!m || !l) {
            // Superseded: nobody will use this data.
            try {
                data.GetResources().Dispose();
            } catch (...) {
            }
            return;
        }
        // The local strong pointer l keeps the loader, and with it the callback now running, alive
        // while Adopt clears currentLoader.
        m->Adopt(l, data, onSuccess);
    });
    // Must be set before Start, or a callback fired during Start would fail the current() test and
    // be ignored.
    currentLoader = loader;
    loaderStartedOnTimeSec = t;
    LOG.Info("Starting new loader");
    loader->Start();
}

// Leaves loaderStartedOnTimeSec untouched, so the following Reload is not throttled and passes the
// restored revision to its loader.
bool AssetsManager::RestoreCached() {
    if (IsLoaded()) return false;
    std::string why;
    auto cached = AssetsDataLoader::LoadCached(resourcesHost, dataDir, &why);
    if (!cached) {
        LOG.Info("No cached catalogue to start with: " + why);
        return false;
    }
    LOG.Info("Cached catalogue restored, revision: " + std::to_string(cached->GetRevision()));
    currentAssetsData->GetResources().Dispose();
    currentAssetsData = std::make_unique<AssetsData>(*cached);
    NotifyUpdate();
    return true;
}

void AssetsManager::KeepRegistry(const std::string& text) const {
    // An empty text must not overwrite a catalogue kept earlier. Failures below are only logged,
    // since the adopted data is usable without the file.
    if (text.empty() || dataDir.empty()) return;
    // Written aside and renamed, so a run killed meanwhile leaves the previous file whole.
    const fs::path file = fs::path(dataDir) / AssetsDataLoader::CACHED_REGISTRY_FILE_NAME;
    const fs::path partial = file.string() + ".partial";
    {
        // The enclosing block closes the stream, flushing its buffer, before the rename puts the
        // file in place.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
            LOG.Warn("Unable to keep the catalogue for the next start in " + file.string());
            return;
        }
    }
    std::error_code ec;
    fs::rename(partial, file, ec);
    if (ec) LOG.Warn("Unable to keep the catalogue for the next start: " + ec.message());
}

void AssetsManager::Adopt(const std::shared_ptr<AssetsDataLoader>& loader, const AssetsData& newData,
                          const OnSuccess& onSuccess) {
    LOG.Info("Reload finished successfully, revision: " + std::to_string(newData.GetRevision()));
    if (loader) KeepRegistry(loader->RegistryText());
    // Cleared only after RegistryText was read. Loaders that end in another way stay here, which
    // is why Reload also tests IsDone.
    currentLoader.reset();
    const auto& textures = newData.Registry().textureDict;
    // With no textures the allowed set would be empty and Cleanup would delete all files in the
    // cache, so pruning is skipped.
    if (textures && !textures->empty()) {
        std::unordered_set<std::string> allowed;
        // The host is part of the hashed text, so a different resourcesHost gives other names and
        // files cached under the former one are removed.
        for (const auto& [id, texture] : *textures) allowed.insert(AssetUrlToHashedFilename(resourcesHost + texture.relativePath));
        lastPrunedCount = Cleanup(cacheDir, allowed);
    }
    currentAssetsData->GetResources().Dispose();
    // References obtained earlier from GetAssetsData() dangle after this; listeners have to fetch
    // the data again. The swap precedes both onSuccess and the listeners, so they see the new
    // catalogue.
    currentAssetsData = std::make_unique<AssetsData>(newData);
    if (onSuccess) onSuccess();
    NotifyUpdate();
}

void AssetsManager::NotifyUpdate() {
    // Iterates over a copy, because a listener may call AddUpdateListener and reallocate the
    // vector; one added that way first runs at the next update.
    const auto snapshot = updateListenerArray;
    for (const auto& listener : snapshot)
        if (listener) listener();
}

int AssetsManager::Cleanup(const std::string& dir, const std::unordered_set<std::string>& allowedFileNames) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    // Names are collected first and deleted afterwards, so the directory does not change under the
    // iterator. Subdirectories are left alone, and a file that cannot be removed is just not
    // counted.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) continue;
        if (!allowedFileNames.count(it->path().filename().string())) doomed.push_back(it->path());
    }
    int removed = 0;
    for (const auto& path : doomed) {
        LOG.Info("Removing invalid asset: " + path.string());
        std::error_code rm;
        if (fs::remove(path, rm)) ++removed;
    }
    return removed;
}

// For a URL ending in "body.png" the name is 16 hex digits plus ".png"; ending in "body.png?v=2",
// the extension "png?v=2" is not plain and becomes "bin". The query is still hashed, so "?v=3"
// gives another file. Without a dot the whole URL is tested as the extension.
std::string AssetsManager::AssetUrlToHashedFilename(std::string_view url) {
    const auto dot = url.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? url : url.substr(dot + 1);
    const std::string safeExt = PlainExtension(ext) ? std::string(ext) : std::string("bin");
    return Utils::Sha256(url).substr(0, 16) + "." + safeExt;
}

// Pass dir without a trailing separator: for "cache/" the joined path has the parent "cache",
// which compares unequal, and the call throws. The cacheDir built by the constructor meets this.
std::string AssetsManager::LocalAssetPath(const std::string& dir, std::string_view url) {
    const fs::path name = AssetUrlToHashedFilename(url);
    const fs::path path = fs::path(dir) / name;
    if (name.has_parent_path() || path.parent_path() != fs::path(dir))
        throw std::runtime_error("asset path would leave the cache directory: " + path.string());
    return path.string();
}

}  // namespace zq
