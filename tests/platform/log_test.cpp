// The log's printed lines go to the sink the app sets, filtered as stderr's were, and back to
// stderr in the desktop's format when the sink is cleared; the file and captures see every line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "test_support.h"

namespace hueleaf {
namespace {

// Leaves the log printing everything to stderr, as the other tests expect it.
struct LogReset {
    ~LogReset() {
        Log::SetSink({});
        Log::SetQuiet(false);
        Log::SetPrintLevel(LogLevel::Info);
        Log::SetFile("");
    }
};

TEST(LogSink, TakesThePrintedLinesAndGivesThemBackToStderr) {
    const LogReset reset;
    test::ScratchFolder folder("log-sink");
    Log::SetFile(folder.File("run.log"));
    std::vector<std::pair<LogLevel, std::string>> sunk;
    Log::SetSink(
        [&sunk](LogLevel level, std::string_view text) { sunk.emplace_back(level, std::string(text)); });
    const Log::ScopedCapture capture;

    testing::internal::CaptureStderr();
    Log::Info("one 100%s");
    Log::SetPrintLevel(LogLevel::Warning);
    Log::Info("two");
    Log::Error("three");
    Log::SetQuiet(true);
    Log::Warning("four");
    Log::SetQuiet(false);
    Log::SetPrintLevel(LogLevel::Info);
    Log::SetSink({});
    Log::Warning("five");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warning] five\n");

    EXPECT_EQ(sunk, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::Info, "one 100%s"},
                                                                   {LogLevel::Error, "three"}}));
    EXPECT_EQ(capture.Lines().size(), 5u);
    const std::string file = test::ReadText(folder.File("run.log"));
    for (const char* line :
         {"[info] one 100%s", "[info] two", "[error] three", "[warning] four", "[warning] five"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
}

// A sink that writes to the log would wait on itself if it were called under the log's lock.
TEST(LogSink, IsCalledWithoutTheLogsLock) {
    const LogReset reset;
    const Log::ScopedCapture capture;
    Log::SetSink([](LogLevel, std::string_view text) {
        if (text == "outer") Log::SetQuiet(true);  // takes the lock
    });
    Log::Info("outer");
    EXPECT_EQ(capture.Count("outer"), 1);
}

}  // namespace
}  // namespace hueleaf
