// wrenfold-unzip's part of a member's extraction: what it accepts (every method it decodes,
// ZIP64 sizes, traditional encryption; AES and strong encryption named), the sizes of ZIP64
// members and of members with a data descriptor, names that would leave the directory, paths
// left out, the password's check and the decryption. The installer never comes here.
#pragma once

#include <string>

#include "unzip/central_header.h"
#include "unzip/extraction_state.h"

namespace wf {

// accept_member's judgement for the tool; fills `info` with the member's 64-bit sizes.
int accept_tool_member(ExtractionState& state, const CentralHeader& header, MemberInfo& info);

// The central directory's sizes where the local header's are saturated or left to a data
// descriptor.
void take_central_sizes(ExtractionState& state, const MemberInfo& info);

// Before the name is mapped: paths left out, a name that would leave the directory refused in
// plain words, an encrypted member's password checked and its decryption begun. 0 to go on, -1
// for nothing to do (a directory entry when paths are left out), or the result of a skipped
// member.
int prepare_tool_member(ExtractionState& state, const MemberInfo& info);

// Ends a member's decryption: the input buffer's decrypted bytes must not be read as the
// archive's again.
struct DecryptionEnd {
    ExtractionState& state;
    explicit DecryptionEnd(ExtractionState& extraction) : state(extraction) {}
    DecryptionEnd(const DecryptionEnd&) = delete;
    DecryptionEnd& operator=(const DecryptionEnd&) = delete;
    ~DecryptionEnd();
};

// The methods beyond the installer's: prints the member's line (made by `line` from a verb and
// the path into the state's line) and decodes it; false for a method the tool does not know either.
using MemberLine = const std::string& (*)(std::string& line, const char* verb, const char* name);
bool decompress_tool_member(ExtractionState& state, MemberLine line);

}  // namespace wf
