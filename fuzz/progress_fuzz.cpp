// A progress file as the save manager reads it; a record that reads is written again and must
// read back the same.
#include "catalog/save_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    const std::optional<SaveData> record = SaveDataCodec::Decode(fuzz::Bytes(data, size), "fuzz");
    if (!record) return 0;
    const std::vector<uint8_t> again = SaveDataCodec::Encode(*record);
    const std::optional<SaveData> reread = SaveDataCodec::Decode(again, "fuzz again");
    fuzz::Expect(reread && *reread == *record);
    return 0;
}
