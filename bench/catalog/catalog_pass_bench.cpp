// A first start's download pass: a 500-picture catalog served from 127.0.0.1 with every drawing
// and white image missing (1,000 files plus the catalog), from the menu scene's first frame until
// the last completion has refreshed the menu. Reported: wall time, medians of 5, and the most
// requests the server answered at once (the store's cap is 4 per host), each beside peers
// measured in the same run:
//   sequential - one plain libcurl loop fetching the same 1,001 files one after another;
//   store      - the desktop store alone, all 1,001 downloads asked for at once (no manager, no
//                schedule), what the pass costs beyond the transfers.
// Two servers: plain loopback, and one that waits 5 ms before each answer (a distant host), where
// the per-host cap decides the time. The bodies are the bundled bucket's drawings and white
// images, taken in turn. Frames run every millisecond, each draining the main-thread queue.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/cloud_store/curl_cloud_store.h"
#include "bench_report.h"
#include "catalog/catalog_menu.h"
#include "catalog/catalog_storage.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "http_test_server.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

// Each benchmark runs one way of fetching the bucket against a local server and reports its time
// and the largest number of requests handled together. The servers and the bucket are built once
// and shared by all runs, so each run clears the server's peak before it starts. Downloaded files
// go to a scratch folder that is emptied before every iteration, with the clock stopped. Store
// completions travel through the main-thread queue, so a benchmark that uses the store must keep
// stepping or draining until its own counter shows the work is done. After the runs, main compares
// the medians.
constexpr int kPictures = 500;
constexpr int kMenuScene = 0;

// The bucket: ids p0..p499, bodies from the bundled bucket in turn.
struct Bucket {
    // The two lists run in parallel: entry n of each comes from the same drawing, and a drawing is
    // added only when both of its files could be read.
    std::vector<std::string> svgs, pngs;
    std::string catalog;
    std::vector<std::string> paths;  // every file's path in the bucket, the catalog first

    Bucket() {
        const std::string root = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/";
        for (const auto& entry : std::filesystem::directory_iterator(root + "svg")) {
            const std::string name = entry.path().stem().string();
            const auto svg = Files::ReadText(entry.path().string());
            const auto png = Files::ReadText(root + "png_white/" + name + ".png");
            if (svg && png) {
                svgs.push_back(*svg);
                pngs.push_back(*png);
            }
        }
        catalog = R"({"colorings":[)";
        paths.push_back("/b/colorings/info.json");
        for (int i = 0; i < kPictures; ++i) {
            const std::string id = "p" + std::to_string(i);
            // The comma goes before every entry but the first, so the array has no trailing comma:
            // {"id":"p0",...},{"id":"p1",...}. One operand must be a std::string, as two literals
            // cannot be joined with +.
            catalog += (i ? "," : "") + std::string(R"({"id":")") + id + R"(","category":"Bench"})";
            paths.push_back("/b/colorings/svg/" + id + ".svg");
            paths.push_back("/b/colorings/png_white/" + id + ".png");
        }
        catalog += "]}";
    }

    std::string Body(const std::string& path) const {
        if (path.ends_with("info.json")) return catalog;
        // ".../p<index>.svg" or ".../p<index>.png"
        const int index = std::atoi(path.c_str() + path.rfind('/') + 2);
        // With no drawings loaded, the remainder below would divide by zero.
        if (svgs.empty()) return "missing";
        return path.find("/svg/") != std::string::npos ? svgs[index % svgs.size()]
                                                       : pngs[index % pngs.size()];
    }
};

const Bucket& TheBucket() {
    // Handlers may ask for the bucket from several threads. The language makes concurrent first
    // calls wait for one construction, and afterwards the const object is only read, so no lock is
    // needed.
    static const Bucket bucket;
    return bucket;
}

// A concurrent server that counts the requests it is answering at once.
struct Server {
    std::atomic<int> answering{0}, mostAnswering{0};
    int latencyMs = 0;
    // Declared last so that it is destroyed first: its handler uses the counters above through the
    // captured this.
    std::unique_ptr<test::HttpTestServer> http;

    explicit Server(int latency) : latencyMs(latency) {
        http = std::make_unique<test::HttpTestServer>(
            [this](const test::HttpTestServer::Request& request) {
                const int now = ++answering;
                // Raises the peak without a lock. A failed exchange reloads most, so the test is
                // made again: with now at 3 and most read as 1, if another thread stores 4
                // meanwhile, most becomes 4 and the loop ends without lowering the peak.
                for (int most = mostAnswering.load();
                     now > most && !mostAnswering.compare_exchange_weak(most, now);) {
                }
                // The wait falls while the request is counted, so requests delayed side by side
                // show up in the peak.
                if (latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
                test::HttpTestServer::Reply reply{200, TheBucket().Body(request.path),
                                                  "application/octet-stream"};
                --answering;
                return reply;
            },
            /*concurrent=*/true);
    }
};

Server& ServerWith(int latencyMs) {
    // Both servers are created on the first call and live until the program exits. Any positive
    // latency selects the 5 ms server, whatever its value.
    static Server plain(0), distant(5);
    return latencyMs > 0 ? distant : plain;
}

std::string FreshFolder() {
    const auto path =
        std::filesystem::temp_directory_path() / ("hueleaf-bench-pass-" + std::to_string(getpid()));
    // The name depends on the process id alone, so every call reuses one path and wipes it. Only
    // one folder can be in use at a time.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

std::shared_ptr<CurlCloudStore> StoreOn(Server& server) {
    CurlCloudStoreSettings settings;
    settings.bucketUrl = server.http->Url("/b");
    // Tasks the store hands over are queued for the main thread instead of running on the store's
    // own. That is why callers can count completions in plain ints, and why the counts stand still
    // unless the queue is drained.
    return std::make_shared<CurlCloudStore>(
        settings, [](std::function<void()> task) { MainThread::Post(std::move(task)); });
}

// Counts the refreshes the manager asks for.
class CountingMenu : public Component, public CatalogMenu {
  public:
    // Points at a local of Pass and must be set before the first UpdateButtons. Awake does not
    // read it, so setting it after AddComponent is early enough.
    int* updates = nullptr;
    void Awake() override { Session().singletons.SetMenu(this, this); }
    void ClearErrors() override {}
    void StartConnection() override {}
    void EndConnection() override {}
    void ConnectionError() override {}
    void JsonError() override {}
    void InitButtonsInCurrentCategory() override {}
    void UpdateButtons() override { ++*updates; }
};

void Report(benchmark::State& state, Server& server, int files) {
    state.counters["peak_connections"] = server.mostAnswering.load();
    state.counters["files"] = files;
}

void Pass(benchmark::State& state, int latencyMs) {
    Server& server = ServerWith(latencyMs);
    HeadlessApplication app;
    Application::Set(&app);
    // The server outlives the run, so an earlier benchmark's peak would otherwise carry over.
    server.mostAnswering = 0;
    bool complete = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        const auto storage = std::make_shared<CatalogStorage>();
        storage->SetDataFolder(folder);
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        CloudStoreService::Install(StoreOn(server));
        // Declared outside the inner block so that it outlives the engine and the menu that holds
        // its address.
        int updates = 0;
        {
            Engine engine;
            const auto session = ProvideFreshSession();
            ProvideService(storage);
            SceneManager::Register(kMenuScene, [&updates] {
                GameObject::Create("ColoringsManager")->AddComponent<ColoringsManager>();
                GameObject::Create("CloudStorageManager")->AddComponent<CloudStorageManager>();
                GameObject::Create("Menu")->AddComponent<CountingMenu>()->updates = &updates;
            });
            state.ResumeTiming();
            SceneManager::LoadScene(kMenuScene);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            // One refresh is expected for each drawing and each white image, 2 x 500 = 1,000; the
            // catalog itself is not counted here. The deadline keeps a lost download from hanging
            // the run.
            while (updates < 2 * kPictures && std::chrono::steady_clock::now() < deadline) {
                engine.Step(0.001f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            state.PauseTiming();
            // Once false, complete stays false for the rest of the run. The refresh count alone
            // does not prove that the files arrived, so each picture's pair is then looked up in
            // storage.
            complete = complete && updates == 2 * kPictures;
            for (int i = 0; i < kPictures && complete; ++i) {
                const std::string id = "p" + std::to_string(i);
                complete =
                    FileManager::IsPngAvailable(*storage, id) && FileManager::IsSvgAvailable(*storage, id);
            }
        }
        CloudStoreService::Install(nullptr);
        // Runs what is still queued while updates and the folder exist, so nothing spills into the
        // next iteration.
        MainThread::Drain();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    if (!complete) state.SkipWithError("the pass did not fetch every file");
    Report(state, server, 2 * kPictures + 1);
    // app is a local, so the global pointer to it is cleared before it goes out of scope.
    Application::Set(nullptr);
}

void StoreAlone(benchmark::State& state, int latencyMs) {
    Server& server = ServerWith(latencyMs);
    server.mostAnswering = 0;
    bool complete = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        auto store = StoreOn(server);
        const std::vector<std::string>& paths = TheBucket().paths;
        state.ResumeTiming();
        int ended = 0, succeeded = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            store->DownloadUrl(server.http->Url(paths[i]), folder + "/f" + std::to_string(i),
                               [&](const DownloadOutcome& outcome) {
                                   ++ended;
                                   succeeded += outcome.Succeeded();
                               });
        }
        while (ended < static_cast<int>(paths.size())) {
            MainThread::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        complete = complete && succeeded == ended;
        // The store goes before the last drain, so that anything it queued up to its end still
        // runs in this iteration.
        store.reset();
        MainThread::Drain();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    if (!complete) state.SkipWithError("a download failed");
    Report(state, server, static_cast<int>(TheBucket().paths.size()));
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    // libcurl takes any result other than the byte count it passed as a write error. It passes a
    // size of 1, so fwrite's item count equals the bytes written and a short write fails the
    // transfer.
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

void Sequential(benchmark::State& state, int latencyMs) {
    Server& server = ServerWith(latencyMs);
    server.mostAnswering = 0;
    bool complete = true;
    // One handle serves all files, which lets libcurl keep its connection open between requests
    // where the server allows it.
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        const std::vector<std::string>& paths = TheBucket().paths;
        state.ResumeTiming();
        for (size_t i = 0; i < paths.size(); ++i) {
            FILE* file = std::fopen((folder + "/f" + std::to_string(i)).c_str(), "wb");
            const std::string url = server.http->Url(paths[i]);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
            // Without this, an HTTP status of 400 or above would still return CURLE_OK and its
            // error body would pass for the file.
            curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
            // After a first failure the && skips the remaining transfers; the run is then reported
            // as an error, not as a time.
            complete = complete && curl_easy_perform(curl) == CURLE_OK;
            std::fclose(file);
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    if (!complete) state.SkipWithError("a download failed");
    Report(state, server, static_cast<int>(TheBucket().paths.size()));
}

void Register(const std::string& name, void (*run)(benchmark::State&, int), int latencyMs) {
    // Each repetition is a single full pass, and the median is taken over the five. Wall time is
    // used because CPU time would leave out the waits for the server and the sleeps between
    // frames. The lambda captures by value since it runs long after this function returns.
    benchmark::RegisterBenchmark(name.c_str(),
                                 [run, latencyMs](benchmark::State& state) { run(state, latencyMs); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetQuiet(true);
    // Done before any store, server or curl handle exists, and undone only after the last run.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    for (const int latency : {0, 5}) {
        const std::string suffix = latency ? "_5ms" : "_loopback";
        Register("pass500" + suffix + "/hueleaf", Pass, latency);
        Register("pass500" + suffix + "/store", StoreAlone, latency);
        Register("pass500" + suffix + "/sequential", Sequential, latency);
    }
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* suffix : {"_loopback", "_5ms"}) {
        const std::string base = std::string("pass500") + suffix;
        const auto ours = reporter.Median(base + "/hueleaf");
        const auto store = reporter.Median(base + "/store");
        const auto sequential = reporter.Median(base + "/sequential");
        // A median can be absent, for instance when a command-line filter left a benchmark out,
        // and a ratio needs all three. Ratios above 1 mean the full pass was slower: 600 ms
        // against 400 ms prints 1.50.
        if (!ours || !store || !sequential) continue;
        std::printf(
            "%s: hueleaf %.0f ms, store alone %.0f ms (ratio %.2f), sequential libcurl %.0f ms (ratio "
            "%.2f)\n",
            base.c_str(), *ours, *store, *ours / *store, *sequential, *ours / *sequential);
    }
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
