// Installed files and rewritten system files, written whole before they take their name: the new
// file is made under a temporary name in the target's directory, filled, given its time stamp and
// attributes, and renamed over the target. A failure or a kill leaves the old file (or nothing)
// under the target's name, never a partial one.
//
// Temporary names are "~WF" and five hexadecimal digits with the extension ".TMP". The journal
// names each before it is made, so that one left by a killed run is removed by the run's undo;
// a name that no journal gives is never taken for one (a user's file may be called so). A file
// where nothing was (begin_new, or begin from a look-up that found nothing) is made without a
// name (O_TMPFILE) and linked to its name whole, where the file system allows: a kill leaves
// nothing at all then, and the directory is searched once instead of three times.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dos/drive_access.h"
#include "dos/files.h"
#include "platform/host_directory.h"

namespace wf {

// The directory new files go into, kept open from one file to the next: an extraction writes
// many files into one directory, and opening it beneath the drive's root for each repeats the
// same walk. What is held is the directory itself, not its path: a link put in the path's place
// later is never followed, the files go on into the directory that was opened. One directory at
// a time; an owner keeps it for one task (one archive) and clears it when the task ends.
class DirectoryCache {
  public:
    // The descriptor of `directory` (O_PATH), opened beneath its drive's root unless it is the
    // one held. Null with errno set on a failure.
    std::shared_ptr<const UniqueFd> open(const ResolvedDirectory& directory);
    void clear();

  private:
    int drive_ = -1;
    std::string relative_;
    std::shared_ptr<const UniqueFd> fd_;
};

class FileFinisher;

class FileReplacement {
  public:
    FileReplacement() = default;
    // An unfinished replacement takes its temporary file with it.
    ~FileReplacement();
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts the new file for the DOS path `target`. A link in its last component is followed
    // when `follow_link` (the file it names is replaced) and replaced itself otherwise. The new
    // file starts with the permission bits of the file it replaces (owner-writable). Returns 0
    // or an error number.
    int begin(const std::string& target, bool follow_link, Translation translation,
              DriveChangeKind kind = DriveChangeKind::ReplaceFile);
    // The same for a target looked up already (never a link), from what the look-up found.
    int begin(const FileEntry& target, Translation translation);
    // Starts a new file for the DOS name `name` (under its host spelling) in a directory this
    // run made, where nothing of that name can be yet (no look-up, no stale temporary files to
    // remove).
    int begin_new(const ResolvedDirectory& directory, const std::string& name,
                  Translation translation);
    // The same through `cache`, which keeps the directory open for the next file, and with an
    // unnamed file `finisher` opened ahead there, when it has one.
    int begin_new(DirectoryCache& cache, const ResolvedDirectory& directory,
                  const std::string& name, Translation translation,
                  FileFinisher* finisher = nullptr);

    File& file() { return file_; }
    bool started() const { return unnamed_ || !temporary_.empty(); }
    // Whether the new file has no name yet (begin_new where the file system allows it).
    bool unnamed() const { return unnamed_; }
    // The device of the target's directory, when begin found it (else 0).
    dev_t device() const { return device_; }
    // The new file's length and time stamp as the writer left it, both set: its journal
    // record at commit needs no look at it then.
    void note_written(uint64_t size, int64_t mtime_ns) {
        written_size_ = static_cast<int64_t>(size);
        written_mtime_ns_ = mtime_ns;
    }

    // Closes the file and renames it over the target. Returns 0 or an error number; on an error
    // the temporary file is removed and the target is as it was.
    int commit();
    // Removes the temporary file; the target is as it was.
    void abandon();

  private:
    friend class FileFinisher;

    int start(Translation translation, const struct stat* replaced);
    // The finisher's part, on its thread: stamp, attributes (unless negative), link, close.
    // 0, or an error number; EEXIST leaves the file open for commit_over_existing.
    int finish_unnamed(int64_t unix_time, int attributes, bool& attributes_set);
    int start_unnamed(Translation translation);
    int link_unnamed(const std::string& name);
    int commit_unnamed();
    int commit_over_existing();
    int directory() const {
        return shared_directory_ ? shared_directory_->get() : entry_.directory.get();
    }

    DriveEntry entry_;
    std::shared_ptr<const UniqueFd> shared_directory_;  // from a DirectoryCache, else null
    std::string temporary_;
    bool unnamed_ = false;  // made with O_TMPFILE: no temporary name, linked at commit
    File file_;
    DriveChangeKind kind_ = DriveChangeKind::ReplaceFile;
    bool known_new_ = false;
    dev_t device_ = 0;
    PendingEntry pending_;
    int64_t written_size_ = -1;  // note_written's, else unknown
    int64_t written_mtime_ns_ = -1;
};

// Finishes unnamed new files (FileReplacement::begin_new) on a thread of its own, in the order
// they are handed over: the time stamp, the attributes, the link to the name and the close cost
// about as much as making and writing the file (the directory searched, the inode written
// again), and an extraction decodes and writes the next member meanwhile. A file's journal
// record is written when it is handed over, before any of its change; what took its name
// meanwhile is replaced on the caller's thread when the file is taken back (the journal is the
// caller's thread's only).
class FileFinisher {
  public:
    struct Finished {
        uint64_t tag = 0;
        int error = 0;  // the file did not take its name (nothing is left of it)
        bool attributes_set = true;
    };

    FileFinisher();
    // Waits for the files handed over; those not taken back are finished all the same.
    ~FileFinisher();
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // Takes over `output`, an unnamed new file written whole, to be stamped with the DOS date
    // and time, given the DOS attributes `attributes` (unless negative) and committed. False
    // when it cannot go this way (no unnamed file, the journal refused, no thread): `output` is
    // as it was then, the caller's to finish.
    bool hand_over(FileReplacement& output, uint16_t dos_date, uint16_t dos_time, int attributes,
                   uint64_t tag);
    // The oldest file handed over and not yet taken back, when it is finished (waiting for it
    // when `wait`); false when there is none or it is not finished.
    bool take_finished(Finished& finished, bool wait);
    // An unnamed file the thread opened ahead in `directory` (which it is told the next files
    // go into), or -1: opening one costs as much as linking it later. A few are kept open
    // when files come one directory after another, none for a directory taking its first.
    int take_spare(const std::shared_ptr<const UniqueFd>& directory);

  private:
    struct Job;
    void run();
    // On the thread, the lock held (and let go meanwhile): closes the spares of directories
    // left and opens what spare_directory_ wants.
    void open_spares(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    std::deque<std::unique_ptr<Job>> jobs_;  // in hand-over order, until taken back
    std::size_t started_ = 0;                // jobs_ the thread has begun
    bool stopping_ = false;
    // The spare unnamed files, all in spare_directory_, and those of a directory left.
    std::shared_ptr<const UniqueFd> spare_directory_;
    std::vector<int> spares_;
    std::vector<int> discarded_;
    std::size_t files_in_directory_ = 0;  // taken for spare_directory_ so far
    bool spares_failed_ = false;          // no unnamed file could be opened there
    bool worker_waiting_ = false;         // the thread waits for work
    bool taker_waiting_ = false;          // take_finished waits for the thread
    std::thread worker_;
};

// Makes new files take their names through /proc/self/fd rather than by their descriptor
// (AT_EMPTY_PATH, which needs a capability), as for a process without it (tests of that way).
void link_new_files_through_proc_for_tests(bool through_proc);
// Makes new files go through a temporary name, as on a file system without unnamed files.
void refuse_unnamed_files_for_tests(bool refuse);

// Whether `name` is one of the temporary names above.
bool is_replacement_temporary_name(const std::string& name);

}  // namespace wf
