#include "unzip/zip_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "dos/files.h"
#include "platform/system.h"
#include "unzip/archive_input.h"
#include "unzip/extraction_state.h"
#include "unzip/member_extraction.h"
#include "unzip/member_names.h"
#include "unzip/member_spans.h"
#include "unzip/ordered_output.h"
#include "unzip/zip64.h"

namespace wf {

namespace {

constexpr uint8_t kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
// The last fixed field is the two-byte comment length at offset 20, hence 22 bytes; the comment
// itself follows.
constexpr std::size_t kEndRecordSize = 22;
constexpr uint32_t kEndSearchBound = 65535 + kEndRecordSize;  // the longest comment and the record

constexpr int code(ZipResult result) { return static_cast<int>(result); }

// Reads `count` bytes at a file position into the start of the input buffer; false when fewer
// came.
bool read_search_block(ExtractionState& state, uint64_t position, std::size_t count) {
    state.input_file_position = position;
    state.input_held =
        state.archive->seek(position) ? state.archive->read(state.input.data(), count) : 0;
    return state.input_held == count;
}

// Scans the buffer from `from` down to 0 for the end record's signature (the carry area behind
// the block lets it straddle into the later block). On a match the input is positioned there.
bool scan_for_signature(ExtractionState& state, std::size_t from) {
    const uint8_t* data = state.input.data();
    // The test sees i before the decrement, so index 0 is still examined although the type is
    // unsigned. Going down, the match nearest the end of the file wins.
    for (std::size_t i = from + 1; i-- > 0;) {
        if (data[i] == 0x50 && std::memcmp(data + i, kEndSignature, 4) == 0) {
            state.input_position = i;
            state.input_unread = state.input_held > i ? state.input_held - i : 0;
            return true;
        }
    }
    // The block's first bytes may begin a signature that the earlier block ends.
    std::memmove(state.input.data() + kArchiveBlockSize, data, 3);
    return false;
}

// Searches backwards from the end of the file, in whole blocks, at most over the last
// kEndSearchBound bytes rounded up to blocks.
bool find_end_record(ExtractionState& state) {
    const uint64_t length = state.archive_length;
    if (length <= kArchiveBlockSize) {
        const auto short_length = static_cast<std::size_t>(length);
        if (!read_search_block(state, 0, short_length) || length < kEndRecordSize) return false;
        return scan_for_signature(state, short_length - kEndRecordSize);
    }
    const auto tail = static_cast<std::size_t>(length % kArchiveBlockSize);
    state.input_file_position = length - tail;
    if (tail > 18) {
        if (!read_search_block(state, length - tail, tail)) return false;
        if (tail >= kEndRecordSize && scan_for_signature(state, tail - kEndRecordSize)) return true;
        if (tail < kEndRecordSize)
            std::memmove(state.input.data() + kArchiveBlockSize, state.input.data(), 3);
    }
    const uint64_t span = std::min<uint64_t>(length, kEndSearchBound) - tail;
    const uint64_t blocks = (span + kArchiveBlockSize - 1) / kArchiveBlockSize;
    for (uint64_t block = 0; block < blocks; ++block) {
        const uint64_t position = state.input_file_position - kArchiveBlockSize;
        if (!read_search_block(state, position, kArchiveBlockSize)) return false;
        if (scan_for_signature(state, kArchiveBlockSize - 1)) return true;
    }
    return false;
}

void read_end_record(const uint8_t* bytes, EndRecord& end) {
    // Offsets count from the signature, which fills bytes 0 to 3; the caller must supply all 22
    // bytes.
    end.this_disk = get_le16(bytes + 4);
    end.central_disk = get_le16(bytes + 6);
    end.entries_this_disk = get_le16(bytes + 8);
    end.total_entries = get_le16(bytes + 10);
    end.central_size = get_le32(bytes + 12);
    end.central_offset = get_le32(bytes + 16);
    end.comment_length = get_le16(bytes + 20);
}

// Seeks to the central directory: 0, or the result of a seek that failed.
int seek_central_directory(ExtractionState& state) {
    switch (seek_archive(state, static_cast<int64_t>(state.end.central_offset))) {
        case SeekResult::negative_position:
            return code(ZipResult::severe_error);
        case SeekResult::failed_read:
            return code(ZipResult::unexpected_end);
        case SeekResult::ok:
            break;
    }
    return 0;
}

// Seeks to the central directory and reads its first signature: 0 when it is there, 1 when
// the bytes there are something else, or a result.
int probe_central_directory(ExtractionState& state) {
    // A failed seek yields 3 or 51, so the answer 1 stays free to mean "no signature here".
    if (const int failed = seek_central_directory(state)) return failed;
    uint8_t signature[4] = {};
    if (read_archive_bytes(state, signature, 4) == 0) return 1;
    return std::memcmp(signature, kCentralSignature, 4) == 0 ? 0 : 1;
}

// Reads up to 64 accepted members into `block`; false when no further entries are to be read.
bool read_member_block(ExtractionState& state, std::vector<MemberInfo>& block, uint64_t& remaining,
                       unsigned& rejected, int& walk_result) {
    block.clear();
    while (remaining > 0 && block.size() < kMembersPerBlock) {
        --remaining;
        uint8_t signature[4] = {};
        if (read_archive_bytes(state, signature, 4) == 0) {
            walk_result = code(ZipResult::unexpected_end);
            return false;
        }
        if (std::memcmp(signature, kCentralSignature, 4) != 0) {
            walk_result = code(ZipResult::severe_error);
            return false;
        }
        uint8_t fixed[42] = {};
        if (read_archive_bytes(state, fixed, sizeof fixed) == 0) {
            walk_result = code(ZipResult::unexpected_end);
            return false;
        }
        CentralHeader header = parse_central_header(fixed);
        MemberInfo info;
        info.lower_case =
            header.host_system == 0 || header.host_system == 4 || header.host_system == 9;
        const std::pair<uint16_t, FieldUse> fields[] = {
            {header.name_length, FieldUse::name},
            {header.extra_length, FieldUse::extra_field},
            {header.comment_length, FieldUse::skip}};
        for (const auto& [length, use] : fields) {
            int answer = read_header_field(state, length, use);
            if (use == FieldUse::extra_field && answer == 0)
                answer = settle_member_name(state, header.flags, info.lower_case);
            raise_result(walk_result, answer);
            if (answer > 1) return false;
        }
        if (state.tool != nullptr) {
            if (state.tool->list_only) {
                state.tool->list(listed_member(state, header));
                continue;
            }
            if (!state.tool->selects_all && !state.tool->selected(member_name_utf8(
                                                state.header_name, header.flags, state.extra)))
                continue;
        }
        if (accept_member(state, header, info) == 0) {
            block.push_back(info);
        } else {
            ++rejected;
        }
    }
    return true;
}

int walk_central_directory(ExtractionState& state) {
    uint64_t remaining = state.end.total_entries;
    unsigned rejected = 0;
    int walk_result = 0;
    std::vector<MemberInfo> block;
    block.reserve(kMembersPerBlock);
    bool more = true;
    while (more && remaining > 0) {
        more = read_member_block(state, block, remaining, rejected, walk_result);
        // The members move the input; the walk goes on from where it was.
        const uint64_t buffer_position = state.input_file_position;
        std::size_t read_position = state.input_position;
        std::size_t unread = state.input_unread;
        for (const MemberInfo& info : block) {
            if (process_member(state, info, walk_result)) return walk_result;
        }
        if (!block.empty()) {
            read_search_block(state, buffer_position, state.input.size() - 4);
            state.input_position = std::min(read_position, state.input_held);
            state.input_unread = std::min(unread, state.input_held - state.input_position);
        }
    }
    uint8_t signature[4] = {};
    read_archive_bytes(state, signature, 4);
    // In a ZIP64 archive the ZIP64 end record follows the central directory.
    const bool end_follows = std::memcmp(signature, kEndSignature, 4) == 0 ||
                             (state.tool != nullptr && is_zip64_end_signature(signature));
    if (!end_follows && walk_result == 0) walk_result = code(ZipResult::warning);
    if (rejected > 0 && walk_result == 0) walk_result = code(ZipResult::warning);
    return walk_result;
}

// Everything after the archive is open: the end record, its checks, the central directory.
// Finishing new files on a thread of their own wins only while another processor runs it beside
// the decoding, and once there are members enough to pay for starting it: on one processor the
// thread costs a switch per batch and about half again the processor time.
constexpr unsigned kMembersForTheFinishingThread = 32;
int finishing_thread_setting = -1;  // -1: decided by the machine; 0 never; 1 always

bool finishing_thread_pays(uint64_t members) {
    if (finishing_thread_setting >= 0) return finishing_thread_setting == 1;
    static const bool second_processor = processors_available() >= 2;
    return second_processor && members >= kMembersForTheFinishingThread;
}

int process_archive(ExtractionState& state) {
    if (!find_end_record(state)) return code(ZipResult::archive_error);
    auto end_position = static_cast<int64_t>(state.input_file_position + state.input_position);
    uint8_t record[kEndRecordSize] = {};
    if (read_archive_bytes(state, record, kEndRecordSize) == 0)
        return code(ZipResult::unexpected_end);
    read_end_record(record, state.end);
    EndRecord& end = state.end;
    if (const int refused = read_zip64_end(state, end_position)) return refused;
    int result = 0;
    if (state.ordered != nullptr && !finishing_thread_pays(end.total_entries))
        state.ordered = nullptr;  // the same work, in line

    if (end.this_disk == 1 && end.central_disk == 1) {
        state.output->print(
            "\n     Warning:  zipfile claims to be disk 2 of a two-part archive;\n"
            "     attempting to process anyway.  If no further errors occur, this\n"
            "     archive was probably created by PAK v2.51 or earlier.  This bug\n");
        state.output->print(
            "     was reported to NoGate in March 1991 and was supposed to have been\n"
            "     fixed by mid-1991; as of mid-1992 it still hadn't been.\n\n");
        raise_result(result, code(ZipResult::warning));
    } else if (end.this_disk != 0) {
        state.output->print(
            "\nerror:  zipfile is part of multi-disk archive (sorry, not supported).\n");
        return code(ZipResult::multi_disk);
    }

    const int64_t shift =
        end_position - static_cast<int64_t>(end.central_offset + end.central_size);
    state.offset_shift = shift;
    if (shift < 0) {
        state.output->print(
            format_text("\nerror:  missing %ld bytes in zipfile (attempting to process anyway)\n\n",
                        static_cast<long>(-shift)));
        raise_result(result, code(ZipResult::archive_error));
    } else if (shift > 0 && end.central_offset == 0 && end.central_size != 0) {
        state.output->print(
            "\nerror:  NULL central directory offset (attempting to process anyway)\n\n");
        end.central_offset = static_cast<uint64_t>(shift);
        state.offset_shift = 0;
        raise_result(result, code(ZipResult::archive_error));
    } else if (shift > 0) {
        state.output->print(
            format_text("\nwarning:  extra %ld bytes at beginning or within zipfile\n"
                        "          (attempting to process anyway)\n\n",
                        static_cast<long>(shift)));
        raise_result(result, code(ZipResult::warning));
    }

    if (end.central_offset == 0 && end.central_size == 0) {
        state.output->print("warning:  zipfile is empty\n");
        raise_result(result, code(ZipResult::warning));
        return result;
    }

    int probe = probe_central_directory(state);
    if (probe > 1) return probe;
    if (probe == 1) {
        int64_t kept = state.offset_shift;
        state.offset_shift = 0;
        probe = probe_central_directory(state);
        if (probe > 1) return probe;
        if (probe == 1) return code(ZipResult::severe_error);
        state.output->print(
            format_text("error:  reported length of central directory is %d bytes too\n"
                        "        long (Atari STZIP zipfile?  K.P. Ostby ZIPSPLIT zipfile?).\n"
                        "        Compensating...\n\n",
                        static_cast<int>(-kept)));
        raise_result(result, code(ZipResult::archive_error));
    }
    if (const int failed = seek_central_directory(state)) return failed;
    // A listing decodes nothing; everything else first makes sure no bytes serve two members.
    if (state.tool == nullptr || !state.tool->list_only) {
        const auto directory_start =
            static_cast<int64_t>(state.input_file_position + state.input_position);
        const int64_t directory_end =
            directory_start +
            static_cast<int64_t>(std::min<uint64_t>(end.central_size, state.archive_length));
        if (members_overlap(state, std::min(directory_end, end_position))) {
            if (state.tool != nullptr) state.tool->overlapping_members = true;
            raise_result(result, code(ZipResult::archive_error));
            return result;
        }
        if (const int failed = seek_central_directory(state)) return failed;
    }
    raise_result(result, walk_central_directory(state));
    return result;
}

}  // namespace

void use_finishing_thread_for_tests(int setting) { finishing_thread_setting = setting; }

ZipResult extract_archive(const std::string& archive_path, OverwritePolicy policy,
                          ZipOutput& output, ExtractionFlags flags) {
    ExtractionState state;
    state.output = &output;
    state.policy = policy;
    state.test_only = flags.test_only;
    state.keep_attributes = flags.keep_attributes;
    state.tool = flags.tool;
    // Member data to a sink: nothing is written below the directory.
    if (state.tool != nullptr && state.tool->data_sink != nullptr) state.test_only = true;
    state.replace_all = policy == OverwritePolicy::Replace || policy == OverwritePolicy::AskIfNewer;
    state.ask_when_not_older = policy == OverwritePolicy::AskIfNewer;
    state.replace_none = policy == OverwritePolicy::Keep;

    // A path that must grow by ".zip" beyond 79 characters is not looked for.
    std::string path = archive_path;
    FileStatus status;
    if (file_status(path, status) != 0 || status.is_directory) path += ".zip";
    if (path.size() >= kNameCapacity || file_status(path, status) != 0) {
        output.print(format_text("error:  can't find zipfile [ %s ]\n", path.c_str()));
        return ZipResult::archive_not_found;
    }
    state.archive_path = path;

    if (!allocate_buffers(state)) {
        output.print("error:  can't allocate unzip buffers\n");
        return ZipResult::no_memory;
    }
    if (status.size > UINT32_MAX && state.tool == nullptr) {
        output.print(kZip64Refusal);
        return ZipResult::archive_error;
    }
    std::unique_ptr<ArchiveStream> archive = open_archive_file(path);
    if (!archive) {
        output.print(format_text("error:  can't open zipfile [ %s ]\n", path.c_str()));
        return ZipResult::archive_not_found;
    }
    state.archive = archive.get();
    state.archive_length = status.size;
    if (state.test_only) return static_cast<ZipResult>(process_archive(state));
    // New files finish on another thread while the next members are decoded.
    OrderedOutput ordered(output);
    state.output = &ordered;
    state.ordered = &ordered;
    int result = process_archive(state);
    raise_result(result, ordered.settle(true));
    state.output = &output;
    state.ordered = nullptr;
    return static_cast<ZipResult>(result);
}

}  // namespace wf
