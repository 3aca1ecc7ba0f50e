// libFuzzer's entry for one target; WF_FUZZ_ENTRY names its function in fuzz_targets.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return wf::fuzz::WF_FUZZ_ENTRY(data, size);
}
