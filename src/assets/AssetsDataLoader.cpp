/*
 * Brings the local copy of the textures and sprite regions up to a newer remote revision and hands
 * the result over as one AssetsData. Start fetches revision.json, then registry.json if the remote
 * revision is higher; DownloadAssets fills the cache directory, LoadAssets collects the decoded
 * textures and ResolveRegions cuts the regions and builds the resources. The steps hand over to
 * each other through request callbacks or the scheduler, holding a shared_ptr to the loader so
 * that it outlives the work. Success, skip, error and interruption share the done flag: the first
 * outcome reported wins. LoadCached is a separate, blocking route that builds the same kind of
 * result from files already on disk.
 */
#include "assets/AssetsDataLoader.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>

#include "assets/AssetsManager.h"
#include "assets/FSTexture.h"
#include "shell/HttpUtils.h"
#include "shell/Logger.h"
#include "shell/ProgressManager.h"
#include "shell/Scheduler.h"
#include "shell/Task.h"

namespace zq {

namespace fs = std::filesystem;

// Atomic, so loaders created on different threads still get distinct numbers. The constructor adds
// one to the value it fetched, which makes the first loader 100001.
std::atomic<std::int32_t> AssetsDataLoader::ID_COUNTER{100000};

namespace {

// A cached texture bigger than this is not a texture we would ever ship.
constexpr std::int64_t MAX_TEXTURE_FILE_BYTES = 256ll * 1024 * 1024;

// The step weights, built once per process.
const ProgressManager<AssetsDataLoader::Step>& PROGRESS_MANAGER() {
    static const ProgressManager<AssetsDataLoader::Step> manager =
        ProgressManager<AssetsDataLoader::Step>::Builder(
            [](const AssetsDataLoader::Step& s) { return std::string(AssetsDataLoader::StepName(s)); })
            .Add(AssetsDataLoader::Step::FETCH_REVISION, 1)
            .Add(AssetsDataLoader::Step::FETCH_REGISTRY, 10)
            .Add(AssetsDataLoader::Step::DOWNLOAD_ASSETS, 50)
            .Add(AssetsDataLoader::Step::LOAD_ASSETS, 5)
            .Add(AssetsDataLoader::Step::RESOLVE_REGIONS, 25)
            .Build();
    return manager;
}

// %g drops trailing zeros and keeps six significant digits, so 0.5 prints as "0.5" and not as
// "0.500000" the way std::to_string would.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string FailureText(const HttpClient::Request& r) {
    return std::string(HttpClient::ResultName(r.GetResult())) + ", http code " + std::to_string(r.StatusCode()) +
           ", progress " + Num(r.DownloadProgress()) + ", error " + r.Error();
}

std::string LoggerName(int number) { return "AssetsDataLoader@" + std::to_string(number); }

// The whole file decoded: nullopt when it cannot be read, nullptr with `why` when it is no image.
std::optional<std::unique_ptr<Texture>> ReadTexture(const std::string& path, std::string& why) {
    // The size is -1 for a missing or unreadable file, so it has to be tested before it is cast to
    // an unsigned length; the upper bound keeps a huge file from being read into memory.
    const std::int64_t size = AssetsDataLoader::ReadFileSize(path);
    if (size < 0 || size > MAX_TEXTURE_FILE_BYTES) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    // The null pointer of a failed decode is wrapped in an engaged optional. Callers must
    // therefore test twice: first the optional (was the file read?), then the pointer inside it
    // (was it an image?).
    return Texture::Decode(std::span<const std::uint8_t>(bytes), &why);
}

using DecodedTexture = std::optional<std::unique_ptr<Texture>>;
// What a worker hands back: the two-level result of ReadTexture together with the decoder's
// message, which has a use only when the pointer inside is null.
struct Decoded {
    DecodedTexture texture;
    std::string why;
};

// The file read and decoded on a worker: decoding is most of a load's time, and several
// textures decode side by side.
std::future<Decoded> DecodeAsync(const std::string& path) {
    // The path is copied into the lambda because the caller's string may be gone before the worker
    // runs. A future made by std::async with launch::async waits in its destructor, so dropping
    // one unread still blocks until that decode has ended.
    return std::async(std::launch::async, [path] {
        Decoded d;
        d.texture = ReadTexture(path, d.why);
        return d;
    });
}

}  // namespace

// Carries the running decodes from DownloadAssets to LoadAssets. Slot i belongs to descriptor i,
// so both sides must keep the descriptors in the same order.
struct AssetsDataLoader::Decoding {
    std::vector<std::future<Decoded>> byDescriptor;
    // The texture of descriptor i, decoded on a worker when one was started for it.
    Decoded Take(std::size_t i, const std::string& path) {
        // get() empties the future, so a result can be taken from a slot once; a further call for
        // the same i would read the file again on the calling thread. An exception thrown in the
        // worker comes out here.
        if (i < byDescriptor.size() && byDescriptor[i].valid()) return byDescriptor[i].get();
        Decoded d;
        d.texture = ReadTexture(path, d.why);
        return d;
    }
};

const char* AssetsDataLoader::StepName(Step step) {
    switch (step) {
        case Step::FETCH_REVISION: return "FETCH_REVISION";
        case Step::FETCH_REGISTRY: return "FETCH_REGISTRY";
        case Step::DOWNLOAD_ASSETS: return "DOWNLOAD_ASSETS";
        case Step::LOAD_ASSETS: return "LOAD_ASSETS";
        case Step::RESOLVE_REGIONS: return "RESOLVE_REGIONS";
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer.
    return "?";
}

float AssetsDataLoader::ToGlobalProgress(Step step, float local) {
    return PROGRESS_MANAGER().Get(step).ToGlobalProgress(local);
}

// Members are initialised in the order the class declares them, so number has to be declared
// before tmpLog, whose name is built from it.
AssetsDataLoader::AssetsDataLoader(Scheduler& scheduler_, HttpClient client_, std::string resourcesHost_,
                                   std::string dataDir, std::int32_t presentRevision_)
    : number(ID_COUNTER.fetch_add(1) + 1),
      tmpLog(Logger::GetLogger(LoggerName(number))),
      scheduler(scheduler_),
      client(std::move(client_)),
      resourcesHost(std::move(resourcesHost_)),
      cacheDir((fs::path(dataDir) / AssetsManager::PERSISTENT_ASSETS_DIR_NAME).string()),
      presentRevision(presentRevision_) {}

AssetsDataLoader::~AssetsDataLoader() = default;

// The steps call shared_from_this, which needs the loader to be owned by a shared_ptr already;
// making it here guarantees that before Start can run.
std::shared_ptr<AssetsDataLoader> AssetsDataLoader::Create(Scheduler& scheduler, HttpClient client,
                                                           std::string resourcesHost, std::string dataDir,
                                                           std::int32_t presentRevision) {
    return std::shared_ptr<AssetsDataLoader>(new AssetsDataLoader(scheduler, std::move(client), std::move(resourcesHost),
                                                                  std::move(dataDir), presentRevision));
}

// Uses the error_code overloads so that a missing file gives -1 instead of an exception. As -1
// never equals a positive expected size, callers can treat "missing" and "wrong size" with one
// comparison.
std::int64_t AssetsDataLoader::ReadFileSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return -1;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

void AssetsDataLoader::CreateDirIfNotExists(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    fs::create_directories(path, ec);
    // Checks the result as well as the error code, so a path that is still no directory afterwards
    // is reported too. Whatever is thrown derives from std::exception, which is what
    // DownloadAssets catches.
    if (ec || !fs::is_directory(path)) throw std::runtime_error("Unable to create directory " + path + ": " + ec.message());
}

// ---------------------------------------------------------------------------------------------

struct AssetsDataLoaderTasks {
    using Self = std::shared_ptr<AssetsDataLoader>;
    using Step = AssetsDataLoader::Step;

    // Both coroutines take their arguments by value on purpose: the copies live in the coroutine
    // frame and stay valid across each co_await, while a reference could dangle after the first
    // suspension. Holding self this way also keeps the loader alive between ticks.
    static Task DownloadAssets(Self self, AssetsRegistry registry);
    static Task ResolveRegions(Self self, AssetsRegistry registry,
                               std::shared_ptr<std::unordered_map<std::string, FSTexture>> textures,
                               std::vector<std::string> textureOrder);
};

// Works once per loader; later calls return at once. An interruption requested before the start
// still ends in the interrupted callback, without a request being sent.
void AssetsDataLoader::Start() {
    if (started) return;
    started = true;
    tmpLog.Info("Started");
    if (interruptionRequested) {
        HandleInterrupted();
        return;
    }
    FetchRevision();
}

// Shared by both JSON requests. The two closures hold self, so the loader survives until the
// request has finished even if its creator lets go of it. A failed request ends the load here, so
// onFetched sees successful responses only.
void AssetsDataLoader::Fetch(Step step, const std::string& loader, const std::string& file,
                             void (AssetsDataLoader::*onFetched)(const HttpClient::Request&)) {
    if (interruptionRequested) {
        HandleInterrupted();
        return;
    }
    tmpLog.Info(loader + ": r");
    auto self = shared_from_this();
    scheduler.Post(HttpUtils::HttpGet(
        client, resourcesHost + "/dynamic/assets/" + file,
        [self, loader, file, onFetched](const HttpClient::Request& r) {
            if (!r.IsSuccess()) {
                self->tmpLog.Info(loader + ": f");
                self->HandleError("Error while fetching " + file + " , result: " + FailureText(r));
                return;
            }
            (self.get()->*onFetched)(r);
        },
        [self, step](float p) { self->HandleProgress(step, ToGlobalProgress(step, p)); }));
}

void AssetsDataLoader::FetchRevision() {
    Fetch(Step::FETCH_REVISION, "ASSETS REVISION LOADER", "revision.json", &AssetsDataLoader::OnRevisionFetched);
}

// The small revision file decides whether the larger catalogue is worth fetching. With a present
// revision of 5, a remote 5 or 4 is skipped and a remote 6 goes on to FetchRegistry.
void AssetsDataLoader::OnRevisionFetched(const HttpClient::Request& r) {
    std::int32_t remote = 0;
    try {
        remote = AssetsRegistry::ParseRevision(r.Text());
    } catch (const std::exception& e) {
        tmpLog.Error("Unable to parse revision.json", e);
        HandleError(std::string("Unable to parse revision.json: ") + e.what());
        return;
    }
    tmpLog.Info("ASSETS REVISION LOADER: rev: " + std::to_string(remote));
    if (presentRevision < remote) {
        FetchRegistry();
    } else {
        tmpLog.Info("Skipped: remote revision (" + std::to_string(remote) + ") is lower or same as present (" +
                    std::to_string(presentRevision) + ")");
        HandleSkipped();
    }
}

void AssetsDataLoader::FetchRegistry() {
    Fetch(Step::FETCH_REGISTRY, "ASSETS REGISTRY LOADER", "registry.json", &AssetsDataLoader::OnRegistryFetched);
}

void AssetsDataLoader::OnRegistryFetched(const HttpClient::Request& r) {
    AssetsRegistry registry;
    try {
        registryText_ = r.Text();
        registry = AssetsRegistry::Parse(registryText_);
    } catch (const std::exception& e) {
        tmpLog.Error("Unable to parse registry.json", e);
        HandleError(std::string("Unable to parse registry.json: ") + e.what());
        return;
    }
    tmpLog.Info("ASSETS REGISTRY LOADER: rev: " + std::to_string(registry.revision));
    // Compared again because registry.json carries its own revision, which need not agree with the
    // one just read from revision.json. Without this, an older catalogue could replace the present
    // one.
    if (presentRevision >= registry.revision) {
        tmpLog.Info("Skipped: remote registry.revision (" + std::to_string(registry.revision) +
                    ") is lower or same as present (" + std::to_string(presentRevision) + ")");
        HandleSkipped();
        return;
    }
    scheduler.Post(AssetsDataLoaderTasks::DownloadAssets(shared_from_this(), std::move(registry)));
}

// Sorts the catalogue's textures into usable cached files and files to fetch, then downloads the
// latter one after another, polling once per fixed tick. It runs a second time if LoadAssets
// deletes a cached file that does not decode.
Task AssetsDataLoaderTasks::DownloadAssets(Self self, AssetsRegistry registry) {
    auto& L = *self;
    if (L.interruptionRequested) {
        L.HandleInterrupted();
        co_return;
    }
    try {
        AssetsDataLoader::CreateDirIfNotExists(L.cacheDir);
    } catch (const std::exception& e) {
        L.tmpLog.Error("Unable to create assets dir", e);
        L.HandleError(e.what());
        co_return;
    }
    L.tmpLog.Info("Using assets dir, path: " + L.cacheDir);

    std::vector<AssetsDataLoader::AssetDescriptor> all;
    // Holds indices into all rather than pointers, since all may reallocate while it grows. The
    // same indices later pick the decoding slot.
    std::vector<std::size_t> toDownload;
    std::int64_t toDownloadTotal = 0;
    if (registry.textureDict) {
        for (const auto& [id, texture] : *registry.textureDict) {
            L.tmpLog.Info("Processing asset id: " + id + ", relPath: " + texture.relativePath);
            AssetsDataLoader::AssetDescriptor d;
            d.id = id;
            d.fileSize = texture.fileSize;
            d.sha256 = texture.sha256;
            try {
                // The path is appended to the base URL: anything but an absolute path could
                // change the host the request goes to.
                if (texture.relativePath.empty() || texture.relativePath[0] != '/')
                    throw std::runtime_error("relativePath must begin with \"/\": \"" + texture.relativePath + "\"");
                d.remoteUrl = L.resourcesHost + texture.relativePath;
                // The local path is derived from the full URL, host included. LoadCached repeats
                // the same derivation, so it finds these files only when given the same host and
                // data directory.
                d.localFilePath = AssetsManager::LocalAssetPath(L.cacheDir, d.remoteUrl);
            } catch (const std::exception& e) {
                L.tmpLog.Error("Unable to construct local file path", e);
                L.HandleError(std::string("Unable to construct local file path for asset ") + id + ": " + e.what());
                co_return;
            }
            all.push_back(d);
            ++L.cacheStats.textures;
            bool download = true;
            std::error_code ec;
            if (fs::exists(d.localFilePath, ec)) {
                L.tmpLog.Info("Validating existing asset: " + d.localFilePath);
                // A catalogue size below 1 means there is nothing to compare with, so an existing
                // file is then accepted as it is and its decode becomes the test.
                if (d.fileSize >= 1 && AssetsDataLoader::ReadFileSize(d.localFilePath) != d.fileSize) {
                    L.tmpLog.Info("Asset is NOT valid, it will be re-downloaded");
                    fs::remove(d.localFilePath, ec);
                    ++L.cacheStats.invalidated;
                } else {
                    L.tmpLog.Info("Asset is valid, no need to download it again");
                    download = false;
                    // Set on the element in the vector, because d was copied into it above and is
                    // no longer connected to it. LoadAssets reads this flag to decide whether a
                    // bad file may be downloaded again.
                    all.back().fromCache = true;
                    ++L.cacheStats.reused;
                }
            }
            if (download) {
                toDownload.push_back(all.size() - 1);
                // Counts known sizes only, so the total stays 0 when no file to fetch has one; the
                // progress code below relies on that to switch to counting files.
                if (d.fileSize > 0) toDownloadTotal += d.fileSize;
            }
        }
    }

    // Valid cached files decode now, each downloaded one as soon as it is in.
    auto decoding = std::make_shared<AssetsDataLoader::Decoding>();
    // Gives each descriptor a slot up front. An untouched slot holds a default future whose
    // valid() is false, which Take reads as "no worker was started".
    decoding->byDescriptor.resize(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].fromCache) decoding->byDescriptor[i] = DecodeAsync(all[i].localFilePath);

    std::int64_t downloadedTotal = 0;
    for (std::size_t n = 0; n < toDownload.size(); ++n) {
        // This reference lives across co_await; that holds only because all is not added to or
        // moved until the loop is over.
        const auto& d = all[toDownload[n]];
        L.tmpLog.Info("Downloading asset id: " + d.id + ", remoteUrl: " + d.remoteUrl);
        L.tmpLog.Info("Downloading: " + d.remoteUrl + " to " + d.localFilePath);
        HttpClient::RequestOptions o;
        o.url = d.remoteUrl;
        o.sink = HttpClient::Sink::FILE;
        o.filePath = d.localFilePath;
        // Ended as soon as it passes the size the registry gives, or the cap when it gives none.
        o.maxBodyBytes = static_cast<std::uint64_t>(d.fileSize > 0 ? d.fileSize : MAX_TEXTURE_FILE_BYTES);
        const HttpUtils::AbortOnExit guard{L.client.Send(std::move(o))};
        const auto& request = guard.request;
        for (;;) {
            L.client.Poll();
            // Tested before the interruption, so a file that has just finished still goes through
            // the checks below; the interruption is then met at a later file or in LoadAssets.
            if (request->IsDone()) break;
            // Every value the download produces is checked for interruption first.
            if (L.interruptionRequested) {
                L.HandleInterrupted();
                co_return;
            }
            const float p = request->DownloadProgress();
            float local;
            if (toDownloadTotal > 0) {
                // Share of the bytes: with 100 bytes finished, a 200-byte file at 0.5 and a total
                // of 300, local is (100 + 100) / 300, about 0.67. A file without a size adds
                // nothing here.
                const auto part = static_cast<std::int64_t>(p * static_cast<float>(d.fileSize > 0 ? d.fileSize : 0));
                local = static_cast<float>(downloadedTotal + part) / static_cast<float>(toDownloadTotal);
            } else {
                // No sizes given: count files instead of dividing by zero.
                local = (static_cast<float>(n) + p) / static_cast<float>(toDownload.size());
            }
            L.HandleProgress(Step::DOWNLOAD_ASSETS, AssetsDataLoader::ToGlobalProgress(Step::DOWNLOAD_ASSETS, local));
            if (L.interruptionRequested) {
                L.HandleInterrupted();
                co_return;
            }
            // Hands control back until the next fixed tick; without it the loop would spin and
            // hold up whatever else the scheduler runs.
            co_await WaitFixedTick{};
        }
        std::string error;
        if (!request->IsSuccess()) {
            L.tmpLog.Error("Error while downloading file");
            error = "Error while downloading asset " + d.remoteUrl + ", result: " + FailureText(*request);
        } else if (d.fileSize > 0) {
            // Read from disk and not from the request's counters, so that what is compared is the
            // file the decoder will open.
            const std::int64_t actual = AssetsDataLoader::ReadFileSize(d.localFilePath);
            if (actual != d.fileSize) {
                L.tmpLog.Error("File sizes does not match");
                error = "File size does not match, url: " + d.remoteUrl + ", expected: " + std::to_string(d.fileSize) +
                        ", but actual is " + std::to_string(actual);
            }
        }
        if (!error.empty()) {
            L.tmpLog.Error("Unable to download asset " + d.remoteUrl + ": " + error);
            L.HandleError(error);
            co_return;
        }
        ++L.cacheStats.downloaded;
        L.cacheStats.downloadedBytes += static_cast<std::int64_t>(request->DownloadedBytes());
        if (d.fileSize > 0) downloadedTotal += d.fileSize;
        // Started only after the checks above, when the file is complete, and it runs while the
        // next file downloads. The slot is the descriptor's index, not n, which counts downloads
        // only.
        decoding->byDescriptor[toDownload[n]] = DecodeAsync(d.localFilePath);
    }
    L.scheduler.Post(
        [self, registry = std::move(registry), all = std::move(all), decoding] { self->LoadAssets(registry, all, decoding); });
}

// Collects the decoded textures in descriptor order and waits for a worker that has not finished
// yet, so it can block the calling thread. It also decides what happens to a file that was read
// but is no image.
void AssetsDataLoader::LoadAssets(const AssetsRegistry& registry, const std::vector<AssetDescriptor>& descriptors,
                                  const std::shared_ptr<Decoding>& decoding) {
    if (interruptionRequested) {
        HandleInterrupted();
        return;
    }
    auto textures = std::make_shared<std::unordered_map<std::string, FSTexture>>();
    // Remembers the descriptor order, which the unordered map does not keep; ResolveRegions uses
    // it to line the textures up again.
    std::vector<std::string> order;
    order.reserve(descriptors.size());
    const std::size_t n = descriptors.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& d = descriptors[i];
        tmpLog.Info("Loading texture id " + d.id + " from path " + d.localFilePath);
        try {
            // Inside the try because an exception from the worker is rethrown here and must end in
            // HandleError like other load failures.
            Decoded decoded = decoding->Take(i, d.localFilePath);
            const std::string& why = decoded.why;
            auto& read = decoded.texture;
            // The outer level is empty when the file could not be read at all. That is an error at
            // once, with neither a deletion nor a second attempt.
            if (!read) throw std::runtime_error("Unable to load texture from path " + d.localFilePath);
            std::unique_ptr<Texture> texture = std::move(*read);
            if (!texture && d.fromCache && !cacheRetried) {
                // A cached file that does not decode is never trusted again: it is deleted and
                // the load starts over once, downloading what is now missing.
                tmpLog.Error("Cached texture " + d.localFilePath + " does not decode (" + why + "); downloading it again");
                std::error_code ec;
                fs::remove(d.localFilePath, ec);
                ++cacheStats.invalidated;
                --cacheStats.reused;
                // A member rather than a local, because it has to survive the second pass through
                // DownloadAssets. If a cached file fails to decode on that pass too, the load ends
                // with an error instead of looping.
                cacheRetried = true;
                textures->clear();
                // The whole step is repeated: the deleted file no longer exists, so it is put on
                // the download list, while the other cached files are validated again and reused.
                // The registry is copied because this function holds only a reference to it.
                scheduler.Post(AssetsDataLoaderTasks::DownloadAssets(shared_from_this(), registry));
                return;
            }
            if (!texture) {
                // Not left for the next load to trust.
                std::error_code ec;
                fs::remove(d.localFilePath, ec);
                throw std::runtime_error("Unable to load texture from path " + d.localFilePath + ": " + why);
            }
            texture->name = d.id;
            texture->SetBilinear(true);
            // Reports the share before this texture, so four textures give 0, 0.25, 0.5 and 0.75.
            // n cannot be 0 inside the loop.
            HandleProgress(Step::LOAD_ASSETS,
                           ToGlobalProgress(Step::LOAD_ASSETS, static_cast<float>(i) / static_cast<float>(n)));
            (*textures)[d.id] = FSTexture{d.localFilePath, std::move(texture)};
            order.push_back(d.id);
        } catch (const std::exception& e) {
            tmpLog.Error("Unable to load texture id " + d.id + " from path " + d.localFilePath, e);
            textures->clear();  // destroys every texture decoded so far
            HandleError(e.what());
            return;
        }
    }
    scheduler.Post(AssetsDataLoaderTasks::ResolveRegions(shared_from_this(), registry, textures, std::move(order)));
}

// Turns the catalogue's region records into Region objects, then moves the textures out of the map
// and builds the resources from both. The work is spread over ticks, so a large catalogue does not
// hold the thread in one go.
Task AssetsDataLoaderTasks::ResolveRegions(Self self, AssetsRegistry registry,
                                           std::shared_ptr<std::unordered_map<std::string, FSTexture>> textures,
                                           std::vector<std::string> textureOrder) {
    auto& L = *self;
    std::unordered_map<std::string, RegionPtr> regionDict;
    std::vector<RegionPtr> allRegions;
    const std::size_t total = registry.regionDict ? registry.regionDict->size() : 0;
    if (registry.regionDict) {
        regionDict.reserve(total);
        allRegions.reserve(total);
        std::size_t k = 0;
        // Frames keep flowing by time, not by count: a slice of work per fixed tick, as ten
        // regions took on the phone; on a desktop ten take a millisecond or two.
        auto sliceStart = std::chrono::steady_clock::now();
        for (const auto& [regionId, record] : *registry.regionDict) {
            // find and not operator[], which would quietly add an empty entry for an unknown
            // texture and give the region a null pointer.
            auto it = textures->find(record.texture);
            if (it == textures->end()) {
                const std::string error = "Region " + regionId + " lies on unknown texture \"" + record.texture + "\"";
                L.tmpLog.Error(error);
                textures->clear();
                L.HandleError(error);
                co_return;
            }
            // The region's own name is prefixed, so region "b" on texture "a" is called "a:b",
            // while regionDict is keyed by the bare "b". The region receives a raw pointer to the
            // texture.
            auto region = Region::NewFromDescriptor(record.texture + ":" + regionId, it->second.texture.get(), record);
            regionDict.emplace(regionId, region);
            allRegions.push_back(std::move(region));
            // Progress and the clock are looked at every tenth region: 25 regions report 0.4 and
            // 0.8. A slice can therefore run over by the time ten regions take.
            if (++k % 10 == 0) {
                L.HandleProgress(Step::RESOLVE_REGIONS,
                                 AssetsDataLoader::ToGlobalProgress(
                                     Step::RESOLVE_REGIONS, static_cast<float>(k) / static_cast<float>(total)));
                if (std::chrono::steady_clock::now() - sliceStart >= L.GetResolveSlice()) {
                    co_await WaitFixedTick{};
                    // Restarted after the wait; otherwise the time spent suspended would count as
                    // work and nearly every later batch would give up its turn.
                    sliceStart = std::chrono::steady_clock::now();
                }
            }
        }
    }
    std::vector<std::unique_ptr<Texture>> allTextures;
    allTextures.reserve(textureOrder.size());
    // Moving a unique_ptr changes the owner but not the address of the texture, so the raw
    // pointers already given to the regions stay valid.
    for (const auto& id : textureOrder) allTextures.push_back(std::move((*textures)[id].texture));
    textures->clear();
    std::shared_ptr<AssetsResources> resources;
    try {
        resources = AssetsResources::NewFromRegistry(registry, regionDict, std::move(allTextures), std::move(allRegions));
    } catch (const std::exception& e) {
        L.tmpLog.Error("Unable to build resources", e);
        L.HandleError(std::string("Unable to build resources: ") + e.what());
        co_return;
    }
    // The registry is moved only now, since NewFromRegistry still had to read it. From here on,
    // copies of data share one set of resources through the shared_ptr.
    AssetsData data(std::move(registry), std::move(resources));
    L.scheduler.Post([self, data] { self->HandleSuccess(data); });
}

// Builds the data from disk alone, without scheduler or network, and returns only when it is done.
// Whatever is missing or broken gives nullopt with a reason in why, which may be null if the
// caller does not want it.
std::optional<AssetsData> AssetsDataLoader::LoadCached(const std::string& resourcesHost, const std::string& dataDir,
                                                       std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<AssetsData> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const fs::path file = fs::path(dataDir) / CACHED_REGISTRY_FILE_NAME;
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("no kept catalogue");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        AssetsRegistry registry = AssetsRegistry::Parse(text);
        // A revision of 0 or less, or a catalogue without a texture section, is turned down, so a
        // result from here has a positive revision.
        if (registry.revision <= 0 || !registry.textureDict) return fail("the kept catalogue is empty");
        const std::string cacheDir = (fs::path(dataDir) / AssetsManager::PERSISTENT_ASSETS_DIR_NAME).string();
        std::unordered_map<std::string, Texture*> byId;
        std::vector<std::unique_ptr<Texture>> textures;
        // Every texture decodes at once, side by side, once all of them are known to be there.
        std::vector<std::future<Decoded>> decoding;
        for (const auto& [id, texture] : *registry.textureDict) {
            const std::string path = AssetsManager::LocalAssetPath(cacheDir, resourcesHost + texture.relativePath);
            // Sizes are checked in a pass of their own, so one missing file is noticed before any
            // decoding is started. An entry with no size passes here, and a missing file then
            // shows up as a failed read.
            if (texture.fileSize >= 1 && ReadFileSize(path) != texture.fileSize) return fail("texture " + id + " is not cached");
        }
        for (const auto& [id, texture] : *registry.textureDict)
            decoding.push_back(DecodeAsync(AssetsManager::LocalAssetPath(cacheDir, resourcesHost + texture.relativePath)));
        std::size_t next = 0;
        for (const auto& [id, texture] : *registry.textureDict) {
            // The futures are matched by position alone. That works because the same unchanged
            // dictionary is walked in each loop and so yields its entries in the same order.
            Decoded decoded = decoding[next++].get();
            const std::string& decodeError = decoded.why;
            auto& read = decoded.texture;
            // Covers both failures, unreadable and undecodable. Returning early still waits for
            // the remaining workers, as their futures are destroyed on the way out.
            if (!read || !*read) return fail("texture " + id + " does not load " + decodeError);
            (*read)->name = id;
            (*read)->SetBilinear(true);
            // A plain pointer for the region lookup below; it stays good after the next line
            // because only ownership moves into textures.
            byId[id] = read->get();
            textures.push_back(std::move(*read));
        }
        std::unordered_map<std::string, RegionPtr> regionDict;
        std::vector<RegionPtr> allRegions;
        if (registry.regionDict) {
            for (const auto& [regionId, record] : *registry.regionDict) {
                auto it = byId.find(record.texture);
                if (it == byId.end()) return fail("region " + regionId + " lies on an unknown texture");
                auto region = Region::NewFromDescriptor(record.texture + ":" + regionId, it->second, record);
                regionDict.emplace(regionId, region);
                allRegions.push_back(std::move(region));
            }
        }
        auto resources = AssetsResources::NewFromRegistry(registry, regionDict, std::move(textures), std::move(allRegions));
        return AssetsData(std::move(registry), std::move(resources));
    } catch (const std::exception& e) {
        // Parse errors, exceptions from a worker and failures while building the resources all
        // arrive here and become an ordinary "no cached data" answer.
        return fail(e.what());
    }
}

// ---------------------------------------------------------------------------------------------

void AssetsDataLoader::HandleSuccess(const AssetsData& data) {
    // Another outcome was reported first, so nobody will receive this data; its resources are
    // disposed of here instead of being handed on.
    if (done) {
        data.GetResources().Dispose();
        return;
    }
    done = true;
    tmpLog.Info("On success");
    // The callback is copied when the outcome is decided, so it has to be set before then. The
    // posted closure needs only the copy and the data, not the loader.
    auto cb = onSuccessCallback;
    scheduler.Post([cb, data] {
        if (cb) cb(data);
    });
}

void AssetsDataLoader::HandleSkipped() {
    if (done) return;
    done = true;
    tmpLog.Info("On skipped");
    auto cb = onSkippedCallback;
    scheduler.Post([cb] {
        if (cb) cb();
    });
}

void AssetsDataLoader::HandleError(const std::string& error) {
    if (done) return;
    done = true;
    tmpLog.Info("On error: " + error);
    auto cb = onErrorCallback;
    scheduler.Post([cb, error] {
        if (cb) cb(error);
    });
}

// The steps call this when they notice interruptionRequested, so the callback comes at the next
// check and not at the moment of the request.
void AssetsDataLoader::HandleInterrupted() {
    if (done) return;
    done = true;
    tmpLog.Info("On Interrupted");
    auto cb = onInterruptedCallback;
    scheduler.Post([cb] {
        if (cb) cb();
    });
}

void AssetsDataLoader::HandleProgress(Step step, float value) {
    // Progress stops as soon as an interruption is requested, even before a step has noticed it
    // and reported the outcome.
    if (done || interruptionRequested) return;
    auto cb = progressListener;
    scheduler.Post([cb, step, value] {
        if (cb) cb(step, value);
    });
}

}  // namespace zq
