// What one analytics event costs the frame that sends it.
//
// Peer: the analytics log writing its file only. Measured: the same log with a collector URL whose
// server holds every upload unanswered, so the uploader's queue fills and drops. The ratio shows
// that a stuck collector adds nothing noticeable to LogEvent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "backends/analytics/analytics_log.h"
#include "backends/curl/curl_http.h"
#include "http_test_server.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

std::string ScratchFolder(const std::string& name) {
    const auto path =
        std::filesystem::temp_directory_path() / ("hueleaf-bench-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

const AnalyticsParameters kLevelStart{
    {"Number", "42"}, {"State", "Start"}, {"Category", "Животные"}, {"HintBalance", int64_t{2}}};

void RunLogging(benchmark::State& state, const std::string& collectorUrl, const std::string& name) {
    const std::string folder = ScratchFolder(name);
    {
        AnalyticsLogSettings settings;
        settings.dataDir = folder;
        settings.collector.url = collectorUrl;
        settings.collector.maxQueuedEvents = 1000;
        auto http = std::make_shared<CurlHttpClient>(CurlHttpSettings{}, [](std::function<void()>) {});
        AnalyticsLog log(settings, http);
        for (auto _ : state) log.LogEvent("Level_Start", kLevelStart);
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(folder);
}

test::Gate gate;
std::unique_ptr<test::HttpTestServer> stalled;

void BM_LogEvent_FileOnly(benchmark::State& state) {
    RunLogging(state, "", "file");
}
void BM_LogEvent_StalledCollector(benchmark::State& state) {
    RunLogging(state, stalled->Url("/collect"), "stalled");
}

// Keeps each benchmark's median time per iteration for the closing ratio.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetQuiet(true);
    stalled = std::make_unique<test::HttpTestServer>([](const test::HttpTestServer::Request&) {
        gate.Wait();
        return test::HttpTestServer::Reply{200, "{}"};
    });
    benchmark::RegisterBenchmark("BM_LogEvent_FileOnly", BM_LogEvent_FileOnly)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_LogEvent_StalledCollector", BM_LogEvent_StalledCollector)
        ->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gate.Open();
    stalled.reset();

    const double peer = reporter.medians["BM_LogEvent_FileOnly"];
    const double measured = reporter.medians["BM_LogEvent_StalledCollector"];
    if (peer > 0 && measured > 0) {
        std::printf("LogEvent median: file only %.0f ns, stalled collector %.0f ns, ratio %.2f\n", peer,
                    measured, measured / peer);
    }
    benchmark::Shutdown();
    return 0;
}
