// The log's lines to SDL's log, which is the platform's own where SDL is linked: logcat on
// Android, the browser's console with emscripten, stderr elsewhere.
//
//     Log::SetSink(SdlLogSink());
#pragma once

#include "platform/log.h"

namespace hueleaf {

// A sink writing each line to SDL_LogMessage in the application category, info as
// SDL_LOG_PRIORITY_INFO, warning as WARN and error as ERROR.
LogSink SdlLogSink();

// The sink the game's log prints to on this platform: SdlLogSink() where SDL's log is the only
// one a player or developer sees (Android, the browser), else empty: the desktop keeps its stderr
// lines ("[warning] text"), which tools and tests read.
LogSink PlatformLogSink();

}  // namespace hueleaf
