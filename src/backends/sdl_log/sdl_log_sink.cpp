#include "backends/sdl_log/sdl_log_sink.h"

#include <SDL.h>

#include <string>

namespace hueleaf {

LogSink SdlLogSink() {
    return [](LogLevel level, std::string_view text) {
        SDL_LogPriority priority = SDL_LOG_PRIORITY_INFO;
        if (level == LogLevel::Warning) priority = SDL_LOG_PRIORITY_WARN;
        if (level == LogLevel::Error) priority = SDL_LOG_PRIORITY_ERROR;
        // SDL takes a format: the text goes as an argument, never as the format itself.
        const std::string line(text);
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priority, "%s", line.c_str());
    };
}

LogSink PlatformLogSink() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    return SdlLogSink();
#else
    return {};
#endif
}

}  // namespace hueleaf
