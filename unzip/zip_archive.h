// The ZIP engine's entry: extracts every member of an archive into the current directory.
#pragma once

#include <string>

#include "unzip/tool_extension.h"
#include "unzip/zip_output.h"
#include "unzip/zip_result.h"

namespace wf {

struct ExtractionFlags {
    // Every member is decoded and checked, but nothing is written and no directory is made.
    bool test_only = false;
    // Each file gets the DOS attributes its member records (the script's ATTRIBSAVE).
    bool keep_attributes = false;
    // wrenfold-unzip's additions (ZIP64, more methods, encryption, selection, listing); the
    // installer sets none, and ZIP64 archives end with an archive error for it.
    ToolExtension* tool = nullptr;
};

// Extracts the archive at a DOS path (".zip" is tried when the path is missing or a
// directory; at most 79 characters with it) into the current directory. The policy decides
// about existing files.
[[nodiscard]] ZipResult extract_archive(const std::string& archive_path, OverwritePolicy policy,
                                        ZipOutput& output, ExtractionFlags flags = {});

// New files are finished on a second thread while the next members are decoded, where another
// processor is free to run it and the archive has a few dozen members; else in line, with the
// same lines. Tests force either way (1 always, 0 never, -1 the machine decides).
void use_finishing_thread_for_tests(int setting);

}  // namespace wf
