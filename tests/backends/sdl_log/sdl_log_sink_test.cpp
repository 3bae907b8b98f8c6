// The log's lines through SDL's log: each level at its priority, in the application category,
// the text as it is (never read as a format).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "backends/sdl_log/sdl_log_sink.h"

namespace hueleaf {
namespace {

using Message = std::tuple<int, SDL_LogPriority, std::string>;

void Keep(void* userdata, int category, SDL_LogPriority priority, const char* message) {
    static_cast<std::vector<Message>*>(userdata)->emplace_back(category, priority, message);
}

TEST(SdlLogSink, LevelsBecomePrioritiesAndTextStaysText) {
    SDL_LogOutputFunction before = nullptr;
    void* beforeData = nullptr;
    SDL_LogGetOutputFunction(&before, &beforeData);
    std::vector<Message> messages;
    SDL_LogSetOutputFunction(Keep, &messages);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO);

    Log::SetSink(SdlLogSink());
    Log::Info("catalog: 12 pictures");
    Log::Warning("progress %s%n of leaf");
    Log::Error("no window");
    Log::SetSink({});
    SDL_LogSetOutputFunction(before, beforeData);

    const int app = SDL_LOG_CATEGORY_APPLICATION;
    EXPECT_EQ(messages, (std::vector<Message>{{app, SDL_LOG_PRIORITY_INFO, "catalog: 12 pictures"},
                                              {app, SDL_LOG_PRIORITY_WARN, "progress %s%n of leaf"},
                                              {app, SDL_LOG_PRIORITY_ERROR, "no window"}}));
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    EXPECT_FALSE(PlatformLogSink());  // the desktop keeps stderr
#endif
}

}  // namespace
}  // namespace hueleaf
