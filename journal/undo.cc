/*
 * Reverses the recorded changes of one installation run, and lists, forgets and thins out the runs
 * on record. An undo locks and reads the journal, locks the drives, then walks the changes from
 * last to first. For each one a helper chosen by its kind compares what the drive holds now with
 * what the run left, and either reverses the change or says why it stays. The result goes into the
 * same journal at once, which is how a later undo knows what to skip. The helpers share one
 * context holding the journal as read, the drives, the questions and the count of kept files.
 */
#include "journal/undo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "journal/journal_store.h"
#include "journal/run_files.h"
#include "journal/undo_drives.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr long kDefaultKeepDays = 30;

// TakenBack also covers a change with nothing left to reverse, such as a file that is already
// gone. The undo journals it as "undone" and Kept as "kept".
enum class Outcome { TakenBack, Kept };

// Borrows everything from the frame of undo_run, so it must not outlive that call. `journal` is
// what was read before this undo began: records appended during it do not show up there, and the
// restore step relies on that.
struct UndoContext {
    const RunJournal& journal;
    const UndoDrives& drives;
    const UndoQuestions& ask;
    JournalAppender& appender;
    std::FILE* out;
    // Counts what passes through keep(). A directory that stays because it is not empty is
    // reported without being counted.
    int kept_files = 0;
};

void say(UndoContext& context, const std::string& line) {
    std::fprintf(context.out, "%s\n", line.c_str());
}

// Returns the outcome so that a helper can report and leave in one statement.
Outcome keep(UndoContext& context, const std::string& path, const std::string& why) {
    say(context, "Kept " + path + ": " + why);
    ++context.kept_files;
    return Outcome::Kept;
}

Outcome unreachable(UndoContext& context, const std::string& path) {
    return keep(context, path, "the way to it no longer stays inside its drive");
}

// Whether the file is still the run's own: it holds what the run left in it (its "written"
// record). A file the run never finished (a kill came first) is not known to be.
bool still_the_runs(const RunJournal& journal, const std::string& path,
                    const FileFingerprint& now) {
    auto written = journal.written.find(path);
    // A missing record gives the same answer as a changed file, so the callers ask before touching
    // either.
    return written != journal.written.end() && written->second.matches(now);
}

Outcome take_back_created_file(UndoContext& context, const JournalChange& change,
                               const DrivePlace& place) {
    FileFingerprint now;
    const EntryType type = entry_type_with_content(place, now);
    // The file may have been deleted since, or an earlier undo removed it and was killed before
    // its record was written. Both count as done, which lets an undo be repeated.
    if (type == EntryType::Missing) return Outcome::TakenBack;
    if (type == EntryType::Unreachable) return unreachable(context, change.path);
    if (type != EntryType::File) return keep(context, change.path, "it is no longer a file");
    // The question comes only after the type checks, so nobody is asked about something that could
    // not be removed anyway, and only when the fingerprint differs. `true` tells the asker that
    // yes means deletion.
    if (!still_the_runs(context.journal, change.path, now) &&
        !context.ask.changed_file(change.path, true))
        return keep(context, change.path, "it changed since the installation");
    if (int error = remove_file(place)) return keep(context, change.path, error_text(error));
    say(context, "Removed " + change.path);
    return Outcome::TakenBack;
}

// A temporary name of the run: what is there was made by the run (O_EXCL), never a user's.
Outcome take_back_temporary(UndoContext& context, const JournalChange& change,
                            const DrivePlace& place) {
    // The type alone is needed: no content is read and no question asked, unlike for a created
    // file.
    const EntryType type = entry_type(place);
    if (type == EntryType::Missing) return Outcome::TakenBack;
    if (type == EntryType::Unreachable) return unreachable(context, change.path);
    if (type != EntryType::File) return keep(context, change.path, "it is no longer a file");
    if (int error = remove_file(place)) return keep(context, change.path, error_text(error));
    say(context, "Removed " + change.path);
    return Outcome::TakenBack;
}

Outcome take_back_replaced_file(UndoContext& context, const JournalChange& change,
                                const DrivePlace& place) {
    // The backup is found by the sequence number of the change, so two replacements of one path in
    // a run have separate backups.
    const std::string backup = run_backup_path(context.journal.id, change.sequence);
    FileFingerprint now;
    const EntryType type = entry_type_with_content(place, now);
    if (type == EntryType::Unreachable) return unreachable(context, change.path);
    // Put back by an undo that was cut short, or never replaced (a kill came first): the
    // record of the earlier undo says which it may be, the bytes say whether it is.
    if (type == EntryType::File && holds_backup_bytes(place, backup) &&
        (context.journal.restoring.count(change.sequence) != 0 ||
         !still_the_runs(context.journal, change.path, now)))
        return Outcome::TakenBack;
    // lstat keeps a symbolic link under the backup's name from passing for the backup. Backups of
    // a finished run expire, so a late uninstall can end here and leave the replaced file as the
    // run wrote it.
    struct stat saved;
    if (lstat(backup.c_str(), &saved) != 0 || !S_ISREG(saved.st_mode))
        return keep(context, change.path, "its backup was removed");
    // Missing is accepted: the old file can be put back even when the run's file has been deleted
    // meanwhile.
    if (type != EntryType::File && type != EntryType::Missing)
        return keep(context, change.path, "it is no longer a file");
    // `false` tells the asker that yes means overwriting the present file with the old one. A
    // missing file needs no question, since nothing would be lost.
    if (type == EntryType::File && !still_the_runs(context.journal, change.path, now) &&
        !context.ask.changed_file(change.path, false))
        return keep(context, change.path, "it changed since the installation");
    // The record first: a kill from here on leaves the temporary name to the next undo.
    if (int error =
            context.appender.append(journal_line("restoring", {std::to_string(change.sequence)})))
        return keep(context, change.path, error_text(error));
    // `journal` predates the record appended just above, so a hit here means an earlier undo
    // started this restore and may have left its temporary file. Without such a record the name
    // could belong to someone else and is left alone. The result can be ignored: if the file is
    // still there, the exclusive create in restore_backup fails with EEXIST.
    if (context.journal.restoring.count(change.sequence) != 0)
        remove_file_beside(place, restore_temporary_name(place));
    // EEXIST concerns the temporary name, not the file being restored, so the message names that
    // instead of giving the plain error text.
    if (int error = restore_backup(backup, place, change.mode, change.mtime_ns))
        return keep(
            context, change.path,
            error == EEXIST ? restore_temporary_name(place) + " is in the way" : error_text(error));
    say(context, "Restored " + change.path);
    return Outcome::TakenBack;
}

Outcome take_back_directory(UndoContext& context, const JournalChange& change,
                            const DrivePlace& place) {
    const EntryType type = entry_type(place);
    if (type == EntryType::Unreachable) return unreachable(context, change.path);
    // A directory that is gone, or whose name now belongs to something else, needs no removal and
    // counts as taken back.
    if (type != EntryType::Directory) return Outcome::TakenBack;
    // Relies on the backward walk: files the run put inside were handled before their directory,
    // so what is still in it was kept or came from elsewhere.
    if (int error = remove_empty_directory(place)) {
        // These errors are reported as a path that leads out of the drive, in the same words as
        // when the type check finds it.
        if (error == EACCES || error == ELOOP || error == EXDEV)
            return unreachable(context, change.path);
        // Printed directly instead of through keep(), so a directory left because it still has
        // contents does not enter the count of kept files.
        say(context, "Kept directory " + change.path + ": " +
                         (error == ENOTEMPTY ? std::string("it is not empty") : error_text(error)));
        return Outcome::Kept;
    }
    say(context, "Removed directory " + change.path);
    return Outcome::TakenBack;
}

Outcome take_back(UndoContext& context, const JournalChange& change) {
    // Handled before the path is looked up, because a program need not lie below a drive of the
    // run. Nothing can be reversed, so the user is told and the change is journaled as "undone".
    if (change.kind == ChangeKind::RanProgram) {
        say(context, "Cannot take back what the program did: " + change.path);
        return Outcome::TakenBack;
    }
    DrivePlace place;
    // Also the way out for drives that UndoDrives::open passed over, such as one whose root
    // directory no longer exists.
    if (!context.drives.locate(change.path, place))
        return keep(context, change.path, "it is not below a drive of the run");
    switch (change.kind) {
        // Removing or restoring files alters the time of their directory, so a time recorded
        // before those changes has to be put back after them, as the backward walk does. A failure
        // is ignored: a wrong time stamp does not hold up the undo.
        case ChangeKind::DirectoryTime:
            if (entry_type(place) == EntryType::Directory)
                set_directory_time(place, change.mtime_ns);
            return Outcome::TakenBack;
        case ChangeKind::MadeDirectory:
            return take_back_directory(context, change, place);
        case ChangeKind::CreatedFile:
            return take_back_created_file(context, change, place);
        case ChangeKind::Temporary:
            return take_back_temporary(context, change, place);
        case ChangeKind::ReplacedFile:
            return take_back_replaced_file(context, change, place);
        // Dealt with above; listed so that the switch names each kind.
        case ChangeKind::RanProgram:
            break;
    }
    return Outcome::TakenBack;
}

// The note on the lines of a journal too long to be records.
std::string damaged_text(long damaged) {
    return std::to_string(damaged) + " damaged record" + (damaged == 1 ? "" : "s") +
           " skipped (longer than " + std::to_string(kMaxJournalLine / 1024) + " KiB)";
}

// These words are written into the "undo" and "undo-end" records, so changing them changes the
// journal format.
const char* kind_word(UndoKind kind) { return kind == UndoKind::Uninstall ? "uninstall" : "undo"; }

// Returns the exit status 1, so that callers can print and leave in one statement.
int refuse(std::FILE* err, const std::string& message) {
    std::fprintf(err, "wrenfold: %s\n", message.c_str());
    return 1;
}

// The undo's own record does not fit (a full state directory): the undo stops before the
// change it was to record, and goes on from there when it is run again.
int refuse_unrecorded(std::FILE* err, const std::string& run_id, int error) {
    return refuse(err, "the install journal cannot be written: " + run_journal_path(run_id) + ": " +
                           error_text(error) +
                           "\n(the undo stopped before its next change; run it again once the "
                           "state directory has room)");
}

int read_named_run(const std::string& run_id, RunJournal& journal, std::FILE* err) {
    const int error = read_run(run_id, journal);
    // Damaged records are only a warning: the undo goes on with the changes that could be read.
    if (error == 0 && journal.damaged_records > 0)
        std::fprintf(err, "wrenfold: %s: %s\n", run_journal_path(run_id).c_str(),
                     damaged_text(journal.damaged_records).c_str());
    if (error == 0) return 0;
    // A malformed name and an unknown one get the same answer, with a pointer to the list of runs.
    if (error == ENOENT || error == EINVAL)
        return refuse(err, "no installation run " + run_id + " in " + journal_state_directory() +
                               " (see wrenfold --installs)");
    return refuse(err, run_journal_path(run_id) + ": " + error_text(error));
}

// Local time, 16 characters for a four-digit year, which matches the width of the STARTED column
// in list_installs.
std::string date_text(int64_t unix_time) {
    const std::time_t t = static_cast<std::time_t>(unix_time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string size_text(uint64_t bytes) {
    constexpr uint64_t kKilobyte = 1024;
    constexpr uint64_t kMegabyte = 1024 * kKilobyte;
    // Rounds up below one megabyte, so a single byte shows as 1 KB and only an empty backup as 0
    // KB. From there on it rounds to the nearest: 1,572,864 bytes (1.5 MB) show as 2 MB.
    if (bytes < kMegabyte) return std::to_string((bytes + kKilobyte - 1) / kKilobyte) + " KB";
    return std::to_string((bytes + kMegabyte / 2) / kMegabyte) + " MB";
}

// Settled runs are passed over when --undo picks a run by itself, and they are the ones whose
// backups may expire. An undo that was started but not finished does not settle a run that ended
// early.
bool is_settled(const RunJournal& journal) {
    return journal.undo_finished || journal.ending == RunEnding::Finished;
}

// Opens a run's journal for the records of a change to it (locked: a run holds its own
// journal's lock from its start to its end) and reads it. Returns 0 or the exit status after
// the message; `what` ends the message for a run that is still going on.
int open_run_for_change(const std::string& run_id, JournalAppender& appender, RunJournal& journal,
                        const std::string& what, std::FILE* err) {
    // The form of the id is checked before it is used to open anything. The lock comes before the
    // reading, so the journal cannot gain records from its run in between, and it lasts as long as
    // the caller's appender.
    const int error = is_run_id(run_id) ? appender.open(run_id) : EINVAL;
    if (error == EWOULDBLOCK) return refuse_live_run(run_id, what, err);
    // ENOENT and EINVAL go on to read_named_run, which has the message for a run that is not
    // there.
    if (error != 0 && error != ENOENT && error != EINVAL)
        return refuse(err, run_journal_path(run_id) + ": " + error_text(error));
    return read_named_run(run_id, journal, err);
}

// The files and directories a run wrote.
std::unordered_set<std::string> paths_written(const RunJournal& journal) {
    std::unordered_set<std::string> paths;
    // Directories and temporary names are left out, so two runs that merely share a directory do
    // not count as touching the same files.
    for (const JournalChange& change : journal.changes)
        if (change.kind == ChangeKind::CreatedFile || change.kind == ChangeKind::ReplacedFile)
            paths.insert(change.path);
    return paths;
}

// A run after `journal`'s (and not taken back) that changed a file it wrote; empty when none.
std::string later_run_touching(const RunJournal& journal) {
    const std::unordered_set<std::string> mine = paths_written(journal);
    if (mine.empty()) return {};
    for (const std::string& run : list_runs()) {
        // Ids are compared as strings, which works because their order is the order of the runs;
        // this also skips the run itself.
        if (run <= journal.id) continue;
        RunJournal later;
        bool touches = false;
        const auto visit = [&](const JournalChange& change) {
            // The path of a started program is not a file that the later run changed, so it does
            // not count.
            touches =
                touches || (change.kind != ChangeKind::RanProgram && mine.count(change.path) != 0);
        };
        // The reading must stay first in this condition: it calls `visit` and fills `later`, and
        // the other two tests depend on both. A run whose journal cannot be read is passed over.
        if (read_run_summary(run, later, visit) == 0 && !later.undo_finished && touches) return run;
    }
    return {};
}

}  // namespace

// Reads the journal without taking its lock, which the live run holds, to get the process number
// for the message.
int refuse_live_run(const std::string& run_id, const std::string& what, std::FILE* err) {
    RunJournal live;
    read_run_summary(run_id, live);
    return refuse(err, "run " + run_id + " is still going on (process " + std::to_string(live.pid) +
                           "); " + what + " when it has ended");
}

// The refusals come before the first "undo" record, so a refused undo has changed nothing on the
// drives. The journal lock and the drive locks belong to local objects and are held until the
// return.
int undo_run(const std::string& run_id, UndoKind kind, const UndoQuestions& ask, std::FILE* out,
             std::FILE* err) {
    JournalAppender appender;
    RunJournal journal;
    if (int status = open_run_for_change(run_id, appender, journal, "take it back", err))
        return status;
    if (journal.undo_finished) {
        std::fprintf(out, "Run %s was taken back already: nothing to do.\n", run_id.c_str());
        return 0;
    }
    // The rule works one way: --uninstall refuses a run that did not finish, while --undo accepts
    // a finished one too.
    if (kind == UndoKind::Uninstall && journal.ending != RunEnding::Finished)
        return refuse(
            err, "run " + run_id + " did not finish; take it back with wrenfold --undo " + run_id);
    // If run 2 replaced a file that run 1 created, taking back run 1 first would remove the file
    // run 2 still needs. Hence the question, and the advice to take back the later run first.
    const std::string later = later_run_touching(journal);
    if (!later.empty() &&
        !ask.go_on("Run " + later + ", which came after run " + run_id +
                   ", changed the same files. Take run " + run_id + " back anyway?"))
        return refuse(err, "run " + run_id + " not taken back: run " + later +
                               ", which came after it, changed the same files (take " + later +
                               " back first, or answer at a terminal)");
    UndoDrives drives;
    std::string busy;
    if (int error = drives.open(journal.drives, busy)) {
        if (error != EWOULDBLOCK) return refuse(err, busy + ": " + error_text(error));
        return refuse(err, busy + " is in use by another installation; take run " + run_id +
                               " back when it has ended");
    }
    const std::string now = std::to_string(std::time(nullptr));
    // Written before the first change, so that an undo killed midway is listed as "undo
    // interrupted".
    if (int error = appender.append(journal_line("undo", {kind_word(kind), now})))
        return refuse_unrecorded(err, run_id, error);
    UndoContext context{journal, drives, ask, appender, out};
    // Backward, because later changes build on earlier ones: a file goes before the directory made
    // for it, and of two replacements of one file the older backup is restored last.
    for (auto change = journal.changes.rbegin(); change != journal.changes.rend(); ++change) {
        if (journal.settled.count(change->sequence) != 0) continue;
        const Outcome outcome = take_back(context, *change);
        const char* record = outcome == Outcome::Kept ? "kept" : "undone";
        // The record follows the change. A kill between the two makes the next undo meet the
        // change again, which the helpers allow for: a removed file is Missing and a restored one
        // already holds its backup's bytes.
        if (int error = appender.append(journal_line(record, {std::to_string(change->sequence)})))
            return refuse_unrecorded(err, run_id, error);
    }
    // The result is not needed: without this record the run merely counts as not fully taken back,
    // and the next undo skips the settled changes and writes it again.
    appender.append(
        journal_line("undo-end", {kind_word(kind), std::to_string(std::time(nullptr))}));
    std::fprintf(out, "%s %s.\n", kind == UndoKind::Uninstall ? "Uninstalled" : "Took back run",
                 run_id.c_str());
    // Reads "1 file kept as it is." or "2 files kept as they are."; the exit status stays 0 in
    // both cases.
    if (context.kept_files > 0)
        std::fprintf(out, "%d file%s kept as %s.\n", context.kept_files,
                     context.kept_files == 1 ? "" : "s",
                     context.kept_files == 1 ? "it is" : "they are");
    return 0;
}

std::string default_undo_run() {
    const std::vector<std::string> runs = list_runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        RunJournal journal;
        // A run whose --undo was cut short is still eligible. A finished run is not, even if its
        // uninstall was interrupted: that one has to be named.
        if (read_run_summary(*run, journal) == 0 && !is_settled(journal) && !run_is_live(*run))
            return *run;
    }
    return {};
}

std::string latest_live_run() {
    const std::vector<std::string> runs = list_runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (run_is_live(*run)) return *run;
    return {};
}

namespace {

// Whether the change left anything that is there: a program it ran, a file it replaced, a
// directory or file it created that exists. Each change is noted before it is made, so a run
// stopped by its first change (a destination it may not write) notes one that never happened.
bool change_left(const JournalChange& change) {
    struct stat st;
    switch (change.kind) {
        // A recorded time stamp alone does not count as something the run left behind.
        case ChangeKind::DirectoryTime:
            return false;
        case ChangeKind::MadeDirectory:
        case ChangeKind::CreatedFile:
        case ChangeKind::Temporary:
            // lstat also finds a symbolic link whose target is gone. It takes the recorded host
            // path directly, since no drive is opened or locked for a listing.
            return lstat(change.path.c_str(), &st) == 0;
        case ChangeKind::ReplacedFile:
        case ChangeKind::RanProgram:
            return true;
    }
    return false;
}

// The run's state; `left_changes` tells whether anything it changed is there.
std::string state_text(const RunJournal& journal, bool left_changes) {
    // The order of the tests decides: an undo outranks the way the run ended, and "nothing
    // changed" replaces only a failure or a signal, so a cancelled run stays "cancelled".
    if (journal.undo_finished)
        return journal.undo_kind == UndoKind::Uninstall ? "uninstalled" : "undone";
    if (journal.undo_started) return "undo interrupted";
    if (journal.ending == RunEnding::None && run_is_live(journal.id)) return "running";
    if ((journal.ending == RunEnding::Failed || journal.ending == RunEnding::Interrupted) &&
        !left_changes)
        return "nothing changed";
    switch (journal.ending) {
        case RunEnding::Finished:
            return "finished";
        case RunEnding::Failed:
            return "failed (code " + std::to_string(journal.code) + ")";
        case RunEnding::Cancelled:
            return "cancelled";
        case RunEnding::Interrupted:
            return "interrupted (signal " + std::to_string(journal.code) + ")";
        // No ending was recorded and the run is not live, so it died without noting why; the text
        // below therefore has no signal number.
        case RunEnding::None:
            break;
    }
    return "interrupted";
}

}  // namespace

std::string run_state_text(const RunJournal& journal) {
    return state_text(journal, std::any_of(journal.changes.begin(), journal.changes.end(),
                                           [](const JournalChange& c) { return change_left(c); }));
}

int list_installs(std::FILE* out) {
    std::fprintf(out, "%-17s %-22s %-16s  %s\n", "RUN", "STATE", "STARTED",
                 "PRODUCT  C: DRIVE  backups SPACE");
    for (const std::string& run : list_runs()) {
        // Each journal is read as a stream and only its summary kept.
        RunJournal journal;
        bool left = false;
        const auto visit = [&left](const JournalChange& change) {
            // Once one change is found, the rest of the journal costs no further file lookups.
            left = left || change_left(change);
        };
        // A run whose journal cannot be read is left out without failing the whole list.
        if (read_run_summary(run, journal, visit) != 0) continue;
        auto drive_c = journal.drives.find('C');
        std::fprintf(out, "%-17s %-22s %s  %s  C: %s  backups %s\n", run.c_str(),
                     state_text(journal, left).c_str(), date_text(journal.start_time).c_str(),
                     journal.banner.empty() ? "(no banner)" : journal.banner.c_str(),
                     drive_c == journal.drives.end() ? "-" : drive_c->second.c_str(),
                     size_text(run_backup_bytes(run)).c_str());
        const std::string launcher = run_launcher_path(run);
        struct stat launcher_status;
        // The launcher line appears only when the file is there; a run without one is listed just
        // the same.
        if (lstat(launcher.c_str(), &launcher_status) == 0 && S_ISREG(launcher_status.st_mode))
            std::fprintf(out, "%-17s launcher %s (wrenfold --launch %s)\n", "", launcher.c_str(),
                         run.c_str());
        if (journal.damaged_records > 0)
            std::fprintf(out, "%-17s journal: %s\n", "",
                         damaged_text(journal.damaged_records).c_str());
    }
    return 0;
}

// Does not ask whether the run was taken back. Once its journal and backups are gone, no undo of
// it is possible. The open appender keeps the journal locked during the removal.
int forget_run(const std::string& run_id, std::FILE* out, std::FILE* err) {
    JournalAppender appender;
    RunJournal journal;
    if (int status = open_run_for_change(run_id, appender, journal, "forget it", err))
        return status;
    if (int error = remove_run(run_id))
        return refuse(err, run_directory(run_id) + ": " + error_text(error));
    std::fprintf(out, "Forgot run %s: its journal and backups are removed.\n", run_id.c_str());
    return 0;
}

void expire_backups(int64_t now, long keep_days) {
    for (const std::string& run : list_runs()) {
        JournalAppender appender;
        RunJournal journal;
        // Locks before reading, so a run in progress or being undone is passed over. The appender
        // ends with each turn of the loop and the lock with it.
        if (appender.open(run) != 0 || read_run_summary(run, journal) != 0 ||
            journal.backups_removed || !is_settled(journal))
            continue;
        // The age counts from the start of the run. With 30 days the limit is 2,592,000 seconds,
        // and a run of exactly that age loses its backups; with 0 days each settled run does. The
        // cast keeps the product from overflowing where long has 32 bits.
        if (now - journal.start_time < static_cast<int64_t>(keep_days) * 86400) continue;
        // Recorded only after the removal worked, so a failed one is tried again by the next call.
        if (remove_run_backups(run) != 0) continue;
        appender.append(journal_line("backups-removed", {std::to_string(now)}));
    }
}

long backup_keep_days() {
    const auto text = environment_variable("WRENFOLD_BACKUP_DAYS");
    // Digits only, so "-5", "1.5" and " 7" all give the default, while "0" is accepted. Six digits
    // at most (999999) keep std::stol from throwing on a number out of range.
    if (!text || text->empty() || text->size() > 6 ||
        text->find_first_not_of("0123456789") != std::string::npos)
        return kDefaultKeepDays;
    return std::stol(*text);
}

}  // namespace wf
