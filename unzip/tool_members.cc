#include "unzip/tool_members.h"

#include <algorithm>

#include "unzip/archive_input.h"
#include "unzip/inflate64.h"
#include "unzip/traditional_encryption.h"
#include "unzip/zip64.h"
#include "unzip/zip_result.h"

namespace wf {

namespace {

constexpr uint16_t kDataDescriptorFlag = 0x0008;
constexpr uint16_t kStrongEncryptionFlag = 0x0040;
constexpr uint16_t kAesMethod = 99;
constexpr uint16_t kDeflate64Method = 9;
constexpr uint32_t kSaturated = 0xFFFFFFFF;  // a ZIP64 size or offset is in the extra field

constexpr int code(ZipResult result) { return static_cast<int>(result); }

void print_skipping(ExtractionState& state, const char* why) {
    state.output->print(format_text(" Skipping: %-22s  (%s)\n", state.name.c_str(), why));
}

// Decrypts the 12-byte header before the member's data with the tool's password; false, after
// the member's line, when there is none or it does not fit.
bool start_decryption(ExtractionState& state) {
    const std::string password = state.tool->password(state.name);
    if (password.empty()) {
        print_skipping(state, "encrypted, and no password given");
        return false;
    }
    state.keys = keys_from_password(password);
    state.decrypting = true;
    state.encrypted_left = state.compressed_size;
    decrypt_input(state, state.input_position);  // later bytes as the buffer is refilled
    uint8_t header[kEncryptionHeaderSize] = {};
    const bool whole = state.compressed_size >= sizeof header &&
                       read_archive_bytes(state, header, sizeof header) == sizeof header;
    state.remaining_compressed -= static_cast<int64_t>(kEncryptionHeaderSize);
    const bool descriptor = (state.local.flags & kDataDescriptorFlag) != 0;
    const uint16_t check =
        descriptor ? state.local.time : static_cast<uint16_t>(state.expected_crc >> 16);
    if (!whole || !encryption_header_fits(header, check)) {
        print_skipping(state, "incorrect password");
        return false;
    }
    return true;
}

bool tool_decodes(const ExtractionState& state, uint16_t method) {
    return method <= 6 || method == 8 || method == kDeflate64Method || state.tool->decodes(method);
}

// Why a name must not be used, in plain words; null when it may.
const char* dangerous_name(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return "an absolute name would write outside the directory";
    if (name.size() >= 2 && name[1] == ':')
        return "a name with a drive would write outside the directory";
    if (name.find("..") == std::string::npos) return nullptr;
    // Each component between separators, in one pass over the name.
    std::size_t start = 0;
    for (std::size_t at = 0; at <= name.size(); ++at) {
        if (at < name.size() && name[at] != '/' && name[at] != '\\') continue;
        if (at - start == 2 && name[start] == '.' && name[start + 1] == '.')
            return "\"..\" in the name would climb out of the directory";
        start = at + 1;
    }
    return nullptr;
}

}  // namespace

// wrenfold-unzip's judgement: every method it decodes, ZIP64 sizes, traditional encryption;
// AES and strong encryption are named.
int accept_tool_member(ExtractionState& state, const CentralHeader& header, MemberInfo& info) {
    const MemberSizes sizes = member_sizes(state, header);
    info.compressed_size = sizes.compressed;
    info.uncompressed_size = sizes.uncompressed;
    info.local_header_offset = sizes.local_header_offset;
    if (header.method == kAesMethod) {
        print_skipping(state, "AES encryption not supported");
        return 1;
    }
    if (info.encrypted && (header.flags & kStrongEncryptionFlag) != 0) {
        print_skipping(state, "strong encryption not supported");
        return 1;
    }
    if (!tool_decodes(state, header.method)) {
        print_skipping(state,
                       format_text("method %u not supported", unsigned{header.method}).c_str());
        return 1;
    }
    set_dos_attributes(header, info);
    return 0;
}

// ZIP64 and data descriptors in wrenfold-unzip: the central directory's sizes stand where the
// local header's are saturated or left to the descriptor.
void take_central_sizes(ExtractionState& state, const MemberInfo& info) {
    const bool descriptor = (state.local.flags & kDataDescriptorFlag) != 0;
    if (descriptor || state.local.compressed_size == kSaturated)
        state.compressed_size = info.compressed_size;
    if (descriptor || state.local.uncompressed_size == kSaturated)
        state.stated_size = info.uncompressed_size;
    state.remaining_compressed = static_cast<int64_t>(state.compressed_size);
    state.remaining_uncompressed =
        static_cast<uint32_t>(std::min<uint64_t>(state.stated_size, kSaturated));
}

DecryptionEnd::~DecryptionEnd() {
    if (!state.decrypting) return;
    state.decrypting = false;
    state.input_held = state.input_unread = state.input_position = 0;
}

int prepare_tool_member(ExtractionState& state, const MemberInfo& info) {
    std::string& name = state.name;
    if (state.tool->junk_paths) {
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return -1;
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
    }
    if (const char* why = dangerous_name(name)) {
        state.output->print(format_text("%s:  skipped: %s\n", name.c_str(), why));
        return code(ZipResult::archive_error);
    }
    if (info.encrypted && !start_decryption(state)) return code(ZipResult::warning);
    return 0;
}

bool decompress_tool_member(ExtractionState& state, MemberLine line) {
    const char* path = state.name.c_str();
    if (state.local.method == kDeflate64Method) {
        state.output->print(line(state.line, "  Inflating: ", path));
        inflate64_member(state);
        return true;
    }
    if (!state.tool->decodes(state.local.method)) return false;
    state.output->print(line(state.line, "  Unpacking: ", path));
    state.tool->decode(state);
    return true;
}

}  // namespace wf
