// The install journal's file format: one record per line, a keyword and its fields separated by
// single spaces, each field with its spaces, control bytes and '%' written as %XX. A file ends
// after its last line end; a line cut short by a kill (no line end) or bytes that no record
// starts with are ignored, so that what was written before stays readable. A line longer than
// 64 KiB is a damaged record (counted and skipped).
//
//   wrenfold-journal 1                      format version
//   run ID START PID                        START in seconds since 1970 UTC
//   disk DIR / drive LETTER DIR             the disk directories and the drive map
//   module START                            a chained module continues the run
//   banner TEXT                             the product's banner
//   dir-time SEQ PATH MTIME                 an existing directory's time before the first change
//   mkdir SEQ PATH                          a directory the run creates
//   create SEQ PATH                         a file the run creates
//   replace SEQ PATH SIZE MTIME MODE        a file the run replaces, changes or removes; the old
//                                           one is the backup file SEQ beside the journal
//   program SEQ COMMAND                     a program the run ran
//   written PATH SIZE MTIME [PRINT]         what the run left in a file (the last one holds);
//                                           PRINT is the hex content print of its bytes
//   temporary SEQ PATH                      a temporary name the run creates (never a user's)
//   end STATE CODE                          finished, failed, cancelled or interrupted
//   undo KIND TIME / undo-end KIND TIME     an undo (or uninstall) began / finished
//   restoring SEQ                           the undo is about to put change SEQ's backup back
//   undone SEQ / kept SEQ                   one change taken back / left as it is by the undo
//   backups-removed TIME                    the backups were deleted (expired or forgotten)
//
// MTIME is nanoseconds since 1970 UTC; MODE is the permission bits in octal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

inline constexpr const char* kJournalMagic = "wrenfold-journal 1";

// A field with its special bytes escaped, and back.
std::string encode_journal_field(std::string_view text);
std::string decode_journal_field(std::string_view field);
// The line of a record (ends in '\n'), its fields encoded.
std::string journal_line(std::string_view keyword, const std::vector<std::string>& fields);

enum class ChangeKind {
    DirectoryTime,  // an existing directory's time stamp, restored last
    MadeDirectory,
    CreatedFile,
    ReplacedFile,
    RanProgram,
    Temporary,  // a temporary name: removed when it is still there
};

struct JournalChange {
    ChangeKind kind = ChangeKind::CreatedFile;
    long sequence = 0;
    std::string path;  // host path (the command of a program)
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    unsigned mode = 0;
};

// What a file held: its size, its time stamp and a print of its bytes (content_print,
// journal_store.h; 0 where it is not known, in journals of older versions).
struct FileFingerprint {
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    uint64_t content = 0;
    // Whether a file of fingerprint `now` still holds what this one recorded.
    bool matches(const FileFingerprint& now) const {
        return size == now.size && mtime_ns == now.mtime_ns &&
               (content == 0 || now.content == 0 || content == now.content);
    }
    bool operator==(const FileFingerprint&) const = default;
};

enum class RunEnding { None, Finished, Failed, Cancelled, Interrupted };
enum class UndoKind { Undo, Uninstall };

// Everything one journal says about its run.
struct RunJournal {
    std::string id;
    int64_t start_time = 0;
    long pid = 0;
    std::string banner;
    std::vector<std::string> disks;
    std::map<char, std::string> drives;  // 'C' -> host directory
    std::vector<JournalChange> changes;  // in the order they were made
    std::map<std::string, FileFingerprint> written;
    RunEnding ending = RunEnding::None;
    int code = 0;  // the exit status (failed) or the signal (interrupted)
    bool chained = false;
    bool undo_started = false;
    bool undo_finished = false;
    UndoKind undo_kind = UndoKind::Undo;
    std::set<long> settled;    // changes the undo took back or kept
    std::set<long> restoring;  // replacements the undo began to put back
    bool backups_removed = false;
    long last_sequence = 0;
    long damaged_records = 0;  // lines longer than kMaxJournalLine, skipped
};

// The longest line a journal's reader takes (a host path escaped thrice over is under 13 KiB); a
// longer one is a damaged record, skipped and counted, so that reading a journal needs bounded
// memory whatever its file holds.
inline constexpr std::size_t kMaxJournalLine = std::size_t{64} * 1024;

// Reads a journal a line at a time. With a change visitor, each change goes to it instead of
// into the journal, and what only an undo needs (disks, fingerprints, the changes an undo took
// back) is not kept: the summary that lists the runs, in memory bounded by kMaxJournalLine.
class JournalParser {
  public:
    using ChangeVisitor = std::function<void(const JournalChange&)>;
    explicit JournalParser(RunJournal& journal, ChangeVisitor visitor = nullptr);
    // One line without its end; NULs (reserved bytes a killed run did not fill) and what came
    // before them are dropped.
    void take_line(std::string_view line);
    // A line longer than kMaxJournalLine.
    void take_damaged_line();
    // Whether the first line was the format line (false before any line).
    bool is_journal() const { return state_ == State::Journal; }

  private:
    enum class State { First, Journal, NotJournal };
    RunJournal& journal_;
    ChangeVisitor visitor_;
    State state_ = State::First;
};

// Reads the text of a journal. Returns false when it is not one (no format line).
bool parse_run_journal(std::string_view text, RunJournal& journal);

}  // namespace wf
