// Installed files and rewritten system files, written whole before they take their name: the new
// file is made under a temporary name in the target's directory, filled, given its time stamp and
// attributes, and renamed over the target. A failure or a kill leaves the old file (or nothing)
// under the target's name, never a partial one.
//
// Temporary names are "~WF" and five hexadecimal digits with the extension ".TMP". One left by a
// killed run is removed by the next run that writes into its directory while it holds the drive
// locks (no other installation can be writing there then).
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/drive_access.h"
#include "platform/files.h"
#include "platform/host_directory.h"

namespace wf {

class FileReplacement {
  public:
    FileReplacement() = default;
    // An unfinished replacement takes its temporary file with it.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts the new file for the DOS path `target`. A link in its last component is followed
    // when `follow_link` (the file it names is replaced) and replaced itself otherwise. The new
    // file starts with the permission bits of the file it replaces (owner-writable). Returns 0
    // or an error number.
    int begin(const std::string& target, bool follow_link, Translation translation,
              DriveChangeKind kind = DriveChangeKind::ReplaceFile);
    // Starts a new file for the DOS name `name` (under its host spelling) in a directory this
    // run made, where nothing of that name can be yet (no look-up, no stale temporary files to
    // remove).
    int begin_new(const ResolvedDirectory& directory, const std::string& name,
                  Translation translation);

    File& file() { return file_; }
    bool started() const { return !temporary_.empty(); }

    // Closes the file and renames it over the target. Returns 0 or an error number; on an error
    // the temporary file is removed and the target is as it was.
    int commit();
    // Removes the temporary file; the target is as it was.
    void abandon();

  private:
    int start(Translation translation, const struct stat* replaced);

    DriveEntry entry_;
    std::string temporary_;
    File file_;
    DriveChangeKind kind_ = DriveChangeKind::ReplaceFile;
    bool known_new_ = false;
    PendingEntry pending_;
};

// Whether `name` is one of the temporary names above.
bool is_replacement_temporary_name(const std::string& name);

}  // namespace wf
