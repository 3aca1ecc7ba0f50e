// What an archive's processing came to: the engine's result codes, which are also the exit
// statuses of wrenfold-unzip. Apart from the archive's interface so that every part of the
// engine can return them without including it.
#pragma once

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

}  // namespace wf
