/*
 * Takes one archive member from its central directory entry to a finished file, or to a bare CRC
 * check when only testing. accept_member judges the central header; process_member reads the local
 * header, settles the name and the overwrite question, and hands on to extract_member, which runs
 * decompress_member and compares the CRC. ExtractionState is shared by these steps: sizes, flags
 * and expected CRC must be in it before a method runs, and disk_full tells the copying loop and
 * the callers that writing has failed. Trouble with a member goes into walk_result, while a true
 * return stops the archive.
 */
#include "unzip/member_extraction.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "dos/files.h"
#include "unzip/archive_input.h"
#include "unzip/explode.h"
#include "unzip/inflate.h"
#include "unzip/ordered_output.h"
#include "unzip/output_names.h"
#include "unzip/tool_members.h"
#include "unzip/unreduce.h"
#include "unzip/unshrink.h"
#include "unzip/zip_result.h"

namespace wf {

namespace {

constexpr uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
// With this flag set the sizes and CRC follow the member's data, too late to guide its extraction,
// so process_member takes those of the central directory.
constexpr uint16_t kDataDescriptorFlag = 0x0008;

constexpr int code(ZipResult result) { return static_cast<int>(result); }

// Lets the decompressors write to a File through the OutputSink interface. It holds a plain
// reference, so the File must outlive it.
class FileSink : public OutputSink {
  public:
    explicit FileSink(File& file) : file_(file) {}
    std::size_t write(const uint8_t* data, std::size_t count) override {
        // A negative answer must not reach the cast, where it would turn into a huge count; as 0
        // it reads as a short write.
        long written = file_.write(data, count);
        return written > 0 ? static_cast<std::size_t>(written) : 0;
    }

  private:
    File& file_;
};

// Expects the 26 bytes that follow the signature, so offsets here are 4 less than those counted
// from the start of the header. The last field ends at 24 + 2 = 26, the size of the caller's
// buffer.
LocalHeader parse_local_header(const uint8_t* bytes) {
    LocalHeader local;
    local.version_needed = bytes[0];
    local.version_host = bytes[1];
    local.flags = get_le16(bytes + 2);
    local.method = get_le16(bytes + 4);
    local.time = get_le16(bytes + 6);
    local.date = get_le16(bytes + 8);
    local.crc = get_le32(bytes + 10);
    local.compressed_size = get_le32(bytes + 14);
    local.uncompressed_size = get_le32(bytes + 18);
    local.name_length = get_le16(bytes + 22);
    local.extra_length = get_le16(bytes + 24);
    return local;
}

// Method 0: the compressed bytes are the data, passed on straight from the input buffer.
void copy_stored(ExtractionState& state) {
    // The count may be negative, as process_member makes 0xFFFFFFFF into -1; testing for more than
    // zero ends the loop before the cast below could make that a huge size.
    while (state.disk_full == DiskFullState::none && state.remaining_compressed > 0) {
        if (state.input_unread == 0 && !refill_input(state)) break;
        // With 2048 bytes unread and 500 left of the member, the piece is 500, and the other 1548
        // stay in the buffer for whatever is read next.
        std::size_t piece =
            std::min(state.input_unread, static_cast<std::size_t>(state.remaining_compressed));
        pass_to_output(state, state.input.data() + state.input_position, piece);
        state.input_position += piece;
        state.input_unread -= piece;
        state.remaining_compressed -= static_cast<int64_t>(piece);
    }
}

void print_bypassing(ExtractionState& state) {
    state.output->print(format_text("  Bypassing: %-22s \n", state.name.c_str()));
}

// Whether the member may be written over what is at the output path (a link that leads
// nowhere counts as an older file). A path where nothing can be yet is started at once as a new
// file, without looking it up.
bool may_write(ExtractionState& state, FileReplacement& output) {
    if (const ResolvedDirectory* directory = untouched_path_directory(state, state.name)) {
        // From here on the path counts as made, so a later member of the same name goes through
        // the comparison below instead of starting a second new file.
        note_path_made(state, state.name);
        // For "NEW/A.TXT" the last part is "A.TXT". Without a slash rfind gives npos, and adding 1
        // wraps it to 0, which keeps the whole name.
        output.begin_new(state.output_directory, *directory,
                         state.name.substr(state.name.rfind('/') + 1), Translation::Binary,
                         state.ordered != nullptr ? &state.ordered->finisher() : nullptr);
        return true;
    }
    // Files still with the finisher may not have their names yet, so they must be settled before
    // the path is looked up or a question is printed.
    settle_handed_over(state);
    // Below zero means nothing was found at the path, zero an older file, above zero one that is
    // as new or newer.
    int age = compare_with_existing(state.name, state.local.date, state.local.time);
    if (age < 0 && !is_symbolic_link(state.name)) return true;
    // With both replace_all and ask_when_not_older set, an older file is replaced silently, while
    // one of the same age brings a question.
    bool ask = age <= 0 ? !state.replace_all : state.ask_when_not_older || !state.replace_all;
    // replace_none is tested first, so that policy bypasses without asking. An answer other than 1
    // counts as a refusal.
    if (!state.replace_none && (!ask || state.output->ask_overwrite(state.policy, state.name) == 1))
        return true;
    print_bypassing(state);
    return false;
}

// Sets the member's time stamp and attributes and gives it its name; false when it cannot take
// the name after all.
bool finish_output(ExtractionState& state, const MemberInfo& info, FileReplacement& output) {
    // Time and attributes are set before commit, so the file already has them when it appears
    // under its name. Attributes that cannot be set cost a warning; a failed commit costs the
    // member.
    File& file = output.file();
    file.set_dos_time(state.local.date, state.local.time);
    bool attributes_set = !state.keep_attributes || file.set_attributes(info.dos_attributes) == 0;
    if (output.commit() != 0) {
        state.output->print(cannot_create_line(state.name));
        return false;
    }
    if (!attributes_set) state.output->print(kAttributesWarning);
    return true;
}

// Hands a new file over to be finished on the finisher's thread, its closing lines and result
// with it; false when it must be finished here.
bool hand_over(ExtractionState& state, const MemberInfo& info, FileReplacement& output,
               const std::vector<std::string>& closing, int result) {
    if (state.ordered == nullptr || !output.unnamed()) return false;
    // -1 lies outside the attribute values and tells the finisher to leave them alone, as
    // finish_output does when keep_attributes is off.
    const int attributes = state.keep_attributes ? info.dos_attributes : -1;
    return state.ordered->hand_over(output, state.name, state.local.date, state.local.time,
                                    attributes, closing, result);
}

}  // namespace

// The info is filled in before the first check, so it holds the header's values for rejected
// members too. With a tool set, accept_tool_member decides and the limits below do not apply.
int accept_member(ExtractionState& state, const CentralHeader& header, MemberInfo& info) {
    info.crc = header.crc;
    info.compressed_size = header.compressed_size;
    info.uncompressed_size = header.uncompressed_size;
    info.local_header_offset = header.local_header_offset;
    info.encrypted = (header.flags & 1) != 0;
    info.host_system = header.host_system;
    if (state.tool != nullptr) return accept_tool_member(state, header, info);
    const char* name = state.name.c_str();
    // Rejected without a line, unlike the cases below.
    if (header.version_host == 2) return 1;
    if (header.version_needed > 20) {
        state.output->print(format_text(" Skipping: %-22s  (Unsupported version)\n", name));
        return 1;
    }
    // This is the central header's method. decompress_member goes by the local one, so a member
    // with 0 here and 7 there passes and ends as an unknown method.
    if (header.method > 6 && header.method != 8) {
        state.output->print(format_text(" Skipping: %-22s  (Unsupported method)\n", name));
        return 1;
    }
    if (info.encrypted) {
        state.output->print(format_text(" Skipping: %-22s  (Encryption not supported)\n", name));
        return 1;
    }
    set_dos_attributes(header, info);
    return 0;
}

bool process_member(ExtractionState& state, const MemberInfo& info, int& walk_result) {
    if (seek_archive(state, static_cast<int64_t>(info.local_header_offset)) != SeekResult::ok) {
        walk_result = code(ZipResult::severe_error);
        return false;
    }
    uint8_t signature[4] = {};
    if (read_archive_bytes(state, signature, 4) == 0 ||
        std::memcmp(signature, kLocalSignature, 4) != 0) {
        walk_result = code(ZipResult::severe_error);
        return false;
    }
    uint8_t fixed[26] = {};
    if (read_archive_bytes(state, fixed, sizeof fixed) == 0) {
        walk_result = code(ZipResult::unexpected_end);
        return false;
    }
    state.local = parse_local_header(fixed);
    state.compressed_size = state.local.compressed_size;
    state.expected_crc = state.local.crc;
    if (state.local.flags & kDataDescriptorFlag) {
        state.compressed_size = info.compressed_size;
        state.expected_crc = info.crc;
    }
    // A 32-bit size above 2 GiB counts as nothing left, as a signed 32-bit count would.
    state.remaining_compressed =
        state.tool != nullptr ? static_cast<int64_t>(state.compressed_size)
                              : static_cast<int32_t>(static_cast<uint32_t>(state.compressed_size));
    state.remaining_uncompressed = state.local.uncompressed_size;
    // With the descriptor flag the local field need not hold the real size, so the central one is
    // taken.
    state.stated_size = (state.local.flags & kDataDescriptorFlag) ? info.uncompressed_size
                                                                  : state.local.uncompressed_size;
    state.general_flags = state.local.flags;
    if (state.tool != nullptr) take_central_sizes(state, info);

    // The name and the extra field are read in the order they have in the archive; behind them the
    // member's data begins.
    int answer = read_header_field(state, state.local.name_length, FieldUse::name);
    if (answer == 0)
        answer = read_header_field(state, state.local.extra_length, FieldUse::extra_field);
    if (answer == 0) answer = settle_member_name(state, state.local.flags, info.lower_case);
    raise_result(walk_result, answer);
    // An answer of 1 is a warning and the member goes on, as with a name that had to be cut; a
    // higher one gives the member up.
    if (answer > 1) return false;
    // Made before the member is prepared, so its destructor runs on whichever return below ends
    // the member.
    const DecryptionEnd decryption_end{state};
    if (state.tool != nullptr) {
        const int prepared = prepare_tool_member(state, info);
        // A negative answer skips the member without touching the result; a positive one is also
        // recorded.
        if (prepared > 0) raise_result(walk_result, prepared);
        if (prepared != 0) return false;
    }

    int mapped = mapname(state);
    if (mapped == 2) return false;
    if (mapped == 3) {
        raise_result(walk_result, code(ZipResult::archive_error));
        return false;
    }
    // Leaving this function without a commit drops the temporary file, which is how a member cut
    // short leaves nothing behind.
    FileReplacement output;
    if (!state.test_only && !may_write(state, output)) return false;

    // Must be reset for each member: a go_on left from the one before would keep copy_stored from
    // copying anything.
    state.disk_full = DiskFullState::none;
    raise_result(walk_result, extract_member(state, info, output));
    return state.disk_full == DiskFullState::stop;
}

int extract_member(ExtractionState& state, const MemberInfo& info, FileReplacement& output) {
    start_member_output(state);
    FileSink sink(output.file());
    // The sink is a local object, so the state must not point to it after the return; the exits
    // below clear the pointer first.
    state.output_file = nullptr;
    if (!state.test_only) {
        // may_write has already started a file for a path known to be free. Otherwise earlier
        // files must have their names before this one is begun at its path.
        if (!output.started()) settle_handed_over(state);
        if (!output.started() && output.begin(state.name, false, Translation::Binary) != 0) {
            state.output->print(cannot_create_line(state.name));
            return code(ZipResult::output_error);
        }
        state.output_file = &sink;
    } else if (state.tool != nullptr && state.tool->data_sink != nullptr) {
        state.output_file = state.tool->data_sink;
    }
    int unknown = decompress_member(state);
    if (unknown != 0) {
        // The file made for a member of an unknown method is left there, empty.
        state.output_file = nullptr;
        if (!state.test_only) output.commit();
        return unknown;
    }

    int result = 0;
    if (state.disk_full == DiskFullState::stop) {
        state.output_file = nullptr;
        return code(ZipResult::output_error);
    }
    if (state.disk_full == DiskFullState::go_on) {
        result = code(ZipResult::warning);
    } else if (flush_output(state) != 0) {
        // The last buffered block may be the first one to fail, so the wish to stop has to be
        // checked again after the flush.
        if (state.disk_full == DiskFullState::stop) {
            state.output_file = nullptr;
            return code(ZipResult::output_error);
        }
        state.output->print(format_text("%s:  probably corrupt\n", state.name.c_str()));
        result = code(ZipResult::warning);
    }
    state.output_file = nullptr;
    state.output->data_progress(state.bytes_passed_on, state.local.uncompressed_size);

    // The member's last lines: the CRC check's, or the line's end.
    std::vector<std::string>& closing = state.closing_lines;
    // The vector is reused from member to member. Its lines are collected, not printed, so that
    // they can go to the finisher with the file and come out in order.
    closing.clear();
    // The running value is kept inverted: a member without output still has 0xFFFFFFFF here, which
    // gives 00000000.
    uint32_t crc = ~state.running_crc;
    if (crc != state.expected_crc) {
        closing.push_back(format_text("%-22s: ", state.name.c_str()));
        closing.push_back(format_text(" Bad CRC %08lx  (should be %08lx)\n",
                                      static_cast<unsigned long>(crc),
                                      static_cast<unsigned long>(state.expected_crc)));
        result = code(ZipResult::warning);
    } else if (result == 0) {
        closing.emplace_back("\n");
    }
    // A member the disk could not take whole stays out; its partial bytes go with the
    // temporary file.
    if (!state.test_only && state.disk_full == DiskFullState::none) {
        if (hand_over(state, info, output, closing, result)) return 0;  // reported when finished
        if (!finish_output(state, info, output)) return code(ZipResult::output_error);
    }
    for (const std::string& line : closing) state.output->print(line);
    return result;
}

namespace {

// A member's line as "%-22s " after its verb gives it, without a format to read: once a member,
// into `line`, whose buffer is kept from member to member.
const std::string& member_line(std::string& line, const char* verb, const char* name) {
    const std::size_t length = std::strlen(name);
    line.assign(verb);
    line.append(name, length);
    // "ok.txt" has 6 characters and gets 16 spaces, then the one below. The test also keeps 22 -
    // length from wrapping around for longer names.
    if (length < 22) line.append(22 - length, ' ');
    line += ' ';
    return line;
}

}  // namespace

// The label is printed before the method runs and has no line end; the closing lines of
// extract_member complete it.
int decompress_member(ExtractionState& state) {
    const char* path = state.name.c_str();
    switch (state.local.method) {
        case 0:
            state.output->print(member_line(state.line, " Extracting: ", path));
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
            state.output->print(member_line(state.line, "  Inflating: ", path));
            inflate_member(state);
            return 0;
        default:
            // The label function is passed along so that the tool's methods can print their lines
            // in the same layout.
            if (state.tool != nullptr && decompress_tool_member(state, member_line)) return 0;
            state.output->print(format_text("%s:  Unknown compression method\n", path));
            return 1;
    }
}

}  // namespace wf
