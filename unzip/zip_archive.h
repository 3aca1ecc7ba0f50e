// The ZIP engine's entry: extracts every member of an archive into the current directory.
#pragma once

#include <string>

#include "unzip/zip_output.h"

namespace wf {

enum class ZipResult : int {
    ok = 0,                 // every member extracted, or bypassed by the overwrite decision
    warning = 1,            // something was wrong but handled
    archive_error = 2,      // an error in the archive; processing went on where it could
    severe_error = 3,       // central directory or a member header not found where expected
    no_memory = 4,          // the engine's buffers could not be allocated
    archive_not_found = 9,  // missing or cannot be opened
    multi_disk = 11,        // one part of a multi-disk archive
    output_error = 50,      // an output file could not be created or written
    unexpected_end = 51,    // a read delivered nothing where data was expected
};

struct ExtractionFlags {
    // Every member is decoded and checked, but nothing is written and no directory is made.
    bool test_only = false;
    // Each file gets the DOS attributes its member records (the script's ATTRIBSAVE).
    bool keep_attributes = false;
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
