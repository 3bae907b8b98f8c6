// Load at the scale of a deployment, on 127.0.0.1.
//
// Starts: 1,000 simulated players, each a fresh HTTP client (a new process's connections), start
// with a warm cache: the catalog and its validators kept, every picture's files on the device, so
// a start asks for the catalog alone, conditionally, and the CDN-like server (ETag, 304, gzip,
// keep-alive) answers 304. Beside it, the peer: the same starts asking for the catalog whole, as
// a client without validators does. Printed: the median start, requests and bytes per start.
//
// Events: 1,000 players' analytics logs (10 events each) post to the reference collector
// (hueleaf-collector, as a process), which is stopped and started again half-way; printed are the
// median events a second and, read back from its daily files, the duplicates and the losses
// (both must be 0). The peer is the same run in NDJSON bodies.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backends/analytics/analytics_log.h"
#include "backends/curl/curl_http.h"
#include "collector_process.h"
#include "collector_store.h"
#include "http_test_server.h"
#include "platform/log.h"

namespace {

using namespace hueleaf;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kPlayers = 1000;
constexpr int kDrivers = 8;  // players started at once
constexpr int kEventsPerPlayer = 10;
constexpr int kRounds = 3;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StartFigures {
    double medianMs = 0;
    double requestsPerStart = 0;
    double bytesPerStart = 0;
    int notModified = 0;
};

StartFigures Starts(bool conditional, const std::string& folder) {
    const std::string catalog =
        ReadFile(std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/info.json");
    const std::string etag = "\"catalog-1\"";
    test::HttpTestServer server(
        [&](const test::HttpTestServer::Request& request) {
            test::HttpTestServer::Reply reply{200, catalog};
            if (request.Header("If-None-Match") == etag) reply = {304, ""};
            reply.extraHeaders = "ETag: " + etag + "\r\nCache-Control: public, max-age=60\r\n";
            return reply;
        },
        true);
    server.SetKeepAlive(true);
    std::vector<double> times(kPlayers);
    std::atomic<int> next{0}, notModified{0};
    std::vector<std::thread> drivers;
    for (int d = 0; d < kDrivers; ++d) {
        drivers.emplace_back([&, d] {
            const std::string target = folder + "/info-" + std::to_string(d) + ".json";
            for (int player; (player = next++) < kPlayers;) {
                const auto start = Clock::now();
                CurlHttpSettings settings;
                settings.workerThreads = 1;
                CurlHttpClient http(settings, [](std::function<void()>) {});
                FileDownloadRules rules;
                rules.maxBytes = 8u << 20;
                if (conditional) rules.ifNoneMatch = etag;
                const FileDownloadResult result =
                    http.DownloadFile(server.Url("/bucket/colorings/info.json"), target, rules);
                if (result.notModified) ++notModified;
                times[player] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        });
    }
    for (std::thread& driver : drivers) driver.join();
    StartFigures figures;
    figures.medianMs = Median(times);
    figures.requestsPerStart = static_cast<double>(server.Requests().size()) / kPlayers;
    figures.bytesPerStart = static_cast<double>(server.BytesSent()) / kPlayers;
    figures.notModified = notModified;
    return figures;
}

struct EventFigures {
    double eventsPerSecond = 0;
    size_t duplicates = 0;
    size_t lost = 0;
};

EventFigures Events(bool ndjson, const std::string& folder) {
    const std::string out = folder + "/collected";
    fs::remove_all(out);
    test::CollectorProcess collector;
    collector.Start(HUELEAF_COLLECTOR, out, 0);
    const int port = collector.Port();
    CurlHttpSettings httpSettings;
    httpSettings.maxConnectionsPerHost = 16;
    httpSettings.workerThreads = 1;
    auto http = std::make_shared<CurlHttpClient>(httpSettings, [](std::function<void()>) {});
    std::vector<std::unique_ptr<AnalyticsLog>> players;
    const auto start = Clock::now();
    for (int p = 0; p < kPlayers; ++p) {
        AnalyticsLogSettings settings;
        settings.dataDir = folder + "/player" + std::to_string(p);
        fs::create_directories(settings.dataDir);
        fs::remove(settings.dataDir + "/analytics.jsonl");
        settings.collector.url = "http://127.0.0.1:" + std::to_string(port) + "/collect";
        settings.collector.ndjson = ndjson;
        settings.collector.firstRetryDelaySeconds = 0.05f;
        settings.collector.maxRetryDelaySeconds = 0.2f;
        settings.collector.installId = "player" + std::to_string(p);
        players.push_back(std::make_unique<AnalyticsLog>(settings, http));
    }
    const uint64_t total = static_cast<uint64_t>(kPlayers) * kEventsPerPlayer;
    for (int e = 0; e < kEventsPerPlayer; ++e) {
        for (auto& player : players) player->LogEvent("Level_Start", {{"Number", int64_t{e}}});
    }
    const auto delivered = [&] {
        uint64_t sum = 0;
        for (auto& player : players) sum += player->Uploader()->DeliveredCount();
        return sum;
    };
    bool restarted = false;
    while (delivered() < total && Clock::now() - start < std::chrono::seconds(120)) {
        if (!restarted && delivered() >= total / 2) {
            // Half-way: the collector goes down and comes back on the same port.
            collector.Stop();
            collector.Start(HUELEAF_COLLECTOR, out, port);
            restarted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    players.clear();
    collector.Stop();
    EventFigures figures;
    figures.eventsPerSecond = static_cast<double>(total) / seconds;
    std::set<std::string> ids;
    size_t lines = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line); ++lines) {
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.contains("id")) ids.insert(event["id"].get<std::string>());
        }
    }
    figures.duplicates = lines - ids.size();
    figures.lost = total - ids.size();
    return figures;
}

}  // namespace

int main() {
    // The collector's planned outage would fill the screen with the uploaders' warnings.
    Log::SetQuiet(true);
    const std::string folder =
        (fs::temp_directory_path() / ("hueleaf-cdn-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(folder);
    for (const bool conditional : {true, false}) {
        std::vector<double> medians, requests, bytes;
        int notModified = 0;
        for (int round = 0; round < kRounds; ++round) {
            const StartFigures f = Starts(conditional, folder);
            medians.push_back(f.medianMs);
            requests.push_back(f.requestsPerStart);
            bytes.push_back(f.bytesPerStart);
            notModified += f.notModified;
        }
        std::printf(
            "%-34s median %.3f ms/start, %.2f requests/start, %.0f bytes/start, %d of %d answered 304\n",
            conditional ? "starts/warm-cache-conditional" : "starts/peer-whole-catalog", Median(medians),
            Median(requests), Median(bytes), notModified, kPlayers * kRounds);
    }
    for (const bool ndjson : {false, true}) {
        std::vector<double> rates;
        size_t duplicates = 0, lost = 0;
        for (int round = 0; round < kRounds; ++round) {
            const EventFigures f = Events(ndjson, folder);
            rates.push_back(f.eventsPerSecond);
            duplicates += f.duplicates;
            lost += f.lost;
        }
        std::printf(
            "%-34s median %.0f events/s (%d players x %d events, collector restarted half-way), "
            "%zu duplicates, %zu lost\n",
            ndjson ? "collector/peer-ndjson" : "collector/json-batches", Median(rates), kPlayers,
            kEventsPerPlayer, duplicates, lost);
    }
    fs::remove_all(folder);
    return 0;
}
