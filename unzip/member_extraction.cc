#include "unzip/member_extraction.h"

#include "unzip/explode.h"
#include "unzip/inflate.h"
#include "unzip/unreduce.h"
#include "unzip/unshrink.h"

namespace wf {

namespace {

// Method 0: the compressed bytes are the data.
void copy_stored(ExtractionState& state) {
    uint8_t byte;
    while (state.disk_full == DiskFullState::none && next_compressed_byte(state, byte)) {
        state.output_buffer[state.output_count++] = byte;
        if (state.output_count == kOutputBlockSize) flush_output(state);
    }
}

}  // namespace

int decompress_member(ExtractionState& state) {
    const char* path = state.name.c_str();
    switch (state.local.method) {
        case 0:
            state.output->print(format_text(" Extracting: %-22s ", path));
            copy_stored(state);
            return 0;
        case 1:
            state.output->print(format_text("UnShrinking: %-22s ", path));
            unshrink_member(state);
            return 0;
        case 2:
        case 3:
        case 4:
        case 5:
            state.output->print(format_text("  Expanding: %-22s ", path));
            expand_member(state);
            return 0;
        case 6:
            state.output->print(format_text("  Exploding: %-22s ", path));
            explode_member(state);
            return 0;
        case 8:
            state.output->print(format_text("  Inflating: %-22s ", path));
            inflate_member(state);
            return 0;
        default:
            state.output->print(format_text("%s:  Unknown compression method\n", path));
            return 1;
    }
}

}  // namespace wf
