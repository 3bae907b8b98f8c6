// The remote configuration document as the desktop service reads it, and every value read the
// ways the game reads values (as the service's flag, as a strict switch and as a 32-bit integer).
#include <map>

#include "ads/remote_config_loader.h"
#include "backends/remote_config/desktop_remote_config.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    const std::string text = fuzz::Text(data, size);
    std::map<std::string, std::string> values;
    std::string error;
    if (DesktopRemoteConfig::ParseDocument(text, values, error)) {
        for (const auto& [key, value] : values) {
            ConfigValue{value}.BooleanValue();
            RemoteConfigLoader::ParseFlag(value);
            RemoteConfigLoader::ParseInt32(value);
        }
    }
    // The values themselves come from anywhere: the whole input is one value too.
    ConfigValue{text}.BooleanValue();
    RemoteConfigLoader::ParseFlag(text);
    RemoteConfigLoader::ParseInt32(text);
    return 0;
}
