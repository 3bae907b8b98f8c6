/*
 * Silences the log once, before libFuzzer feeds the first input.
 */
#include "fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hueleaf::Log::SetQuiet(true);
    return 0;
}
