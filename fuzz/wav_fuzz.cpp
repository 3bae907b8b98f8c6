// A WAV file as the sound manager loads its clips.
#include "fuzz_target.h"
#include "platform/audio.h"
#include "services/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    const AudioClipRef clip = DecodeWav(fuzz::Bytes(data, size), "fuzz");
    fuzz::Expect(clip != nullptr);
    return 0;
}
