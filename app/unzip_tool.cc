/*
 * Decides which members of an archive are taken and formats the listing of them. UnzipExtension
 * tests names against the command line's patterns, remembers which patterns have matched, and
 * passes decoding and password requests on to the library decoders and the terminal. listing_text
 * is independent of that state and works on whatever members it is handed.
 */
#include "app/unzip_tool.h"

#include <fnmatch.h>

#include <cinttypes>

#include "app/unzip_methods.h"
#include "unzip/zip_output.h"

namespace wf {

UnzipExtension::UnzipExtension(const UnzipOptions& options, TerminalOutput& output)
    : options_(options), output_(output), matched_(options.members.size(), false) {
    // With both pattern lists empty selected() is true for any name, which selects_all states in
    // advance. matched_ has one flag for each entry of options.members, at the same index.
    list_only = options.action == UnzipAction::List;
    selects_all = options.members.empty() && options.excluded.empty();
    junk_paths = options.junk_paths;
}

bool UnzipExtension::selected(const std::string& name) {
    // Exclusion comes first, so a member pattern whose matches are all excluded stays unmatched.
    // With flags 0 a '*' also matches '/': "*.txt" takes docs/a.txt.
    for (const std::string& pattern : options_.excluded)
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return false;
    if (options_.members.empty()) return true;
    bool chosen = false;
    // No early exit: for a.txt both "*.txt" and "a.txt" must be marked, or unmatched() would
    // report the second.
    for (std::size_t i = 0; i < options_.members.size(); ++i) {
        if (fnmatch(options_.members[i].c_str(), name.c_str(), 0) == 0) {
            matched_[i] = true;
            chosen = true;
        }
    }
    return chosen;
}

void UnzipExtension::list(const ListedMember& member) {
    if (selected(member.name)) listed_.push_back(member);
}

bool UnzipExtension::decodes(uint16_t method) const { return library_decodes(method); }

void UnzipExtension::decode(ExtractionState& state) { library_decode(state); }

std::string UnzipExtension::password(const std::string& name) { return output_.password(name); }

std::vector<std::string> UnzipExtension::unmatched() const {
    // Meaningful only after the names have gone through selected(); before that it returns every
    // member pattern.
    std::vector<std::string> patterns;
    for (std::size_t i = 0; i < matched_.size(); ++i)
        if (!matched_[i]) patterns.push_back(options_.members[i]);
    return patterns;
}

namespace {

std::string date_text(uint16_t date, uint16_t time) {
    // Fields are unpacked without a range check. Date 0x5A21 and time 0x6BC0 give "2025-01-01
    // 13:30", and date 0 gives "1980-00-00". The low five bits of the time, the seconds, are
    // dropped.
    return format_text("%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9), (date >> 5) & 0x0F,
                       date & 0x1F, time >> 11, (time >> 5) & 0x3F);
}

// Flags for the verbose listing: e encrypted, d data descriptor, u UTF-8 name.
std::string flag_text(const ListedMember& member) {
    // Three characters whatever the flags, to keep the column's width: 0x0801 gives "e-u".
    std::string flags;
    flags += (member.flags & 1) != 0 ? 'e' : '-';
    flags += (member.flags & 8) != 0 ? 'd' : '-';
    flags += (member.flags & 0x0800) != 0 ? 'u' : '-';
    return flags;
}

std::string ratio_text(uint64_t size, uint64_t compressed) {
    // Avoids dividing by zero. Below, a member that grew is shown as 0%, while 1000 bytes packed
    // into 250 give " 75%".
    if (size == 0) return "  0%";
    const double saved =
        100.0 * (1.0 - static_cast<double>(compressed) / static_cast<double>(size));
    return format_text("%3.0f%%", saved < 0 ? 0.0 : saved);
}

}  // namespace

std::string listing_text(const std::string& title, const std::vector<ListedMember>& members,
                         bool verbose) {
    std::string text = "Archive: " + printable(title) + "\n";
    text += verbose
                ? "        Size   Compressed Ratio Method    Modified         CRC-32   Flags Name\n"
                  "------------ ------------ ----- --------- ---------------- -------- ----- ----\n"
                : "        Size   Compressed Method    Modified         CRC-32   Name\n"
                  "------------ ------------ --------- ---------------- -------- ----\n";
    uint64_t size = 0;
    uint64_t compressed = 0;
    for (const ListedMember& member : members) {
        size += member.uncompressed_size;
        compressed += member.compressed_size;
        text += format_text("%12" PRIu64 " %12" PRIu64 " ", member.uncompressed_size,
                            member.compressed_size);
        if (verbose) text += ratio_text(member.uncompressed_size, member.compressed_size) + "  ";
        // Nine columns fit the longest name from method_name, "deflate64".
        text += format_text("%-9s %s %08x ", method_name(member.method),
                            date_text(member.date, member.time).c_str(), member.crc);
        if (verbose) text += flag_text(member) + "   ";
        text += printable(member.name, true) + "\n";
    }
    text += verbose
                ? "------------ ------------ -----                                        ----\n"
                : "------------ ------------                                     ----\n";
    text += format_text("%12" PRIu64 " %12" PRIu64 " ", size, compressed);
    // The total ratio comes from the sums, not from averaging the rows. In the short form the 36
    // spaces span method, date and CRC with their gaps, 10 + 17 + 9, which puts the count under
    // the names.
    if (verbose)
        text += ratio_text(size, compressed) + std::string(40, ' ');
    else
        text += std::string(36, ' ');
    text += format_text("%zu member%s\n", members.size(), members.size() == 1 ? "" : "s");
    return text;
}

}  // namespace wf
