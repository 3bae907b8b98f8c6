// A settings file as start-up reads it: applied over the defaults, the touch codes checked, the
// settings in use described for the log.
#include "app/game_settings.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    GameSettings settings;
    settings.ApplyJson(fuzz::Text(data, size), "fuzz");
    settings.CheckTouchCodes();
    fuzz::Expect(!settings.Describe().empty());
    return 0;
}
