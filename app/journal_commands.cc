/*
 * Carries out the commands that work on the journal of past runs, and starts the journal of a new
 * one. run_journal_command picks the run, hands the work to the undo and launcher functions with
 * callbacks for their questions, and returns the status to exit with. start_run_journal belongs
 * before the installation's first change, so that a journal that cannot be written stops the run
 * while nothing has been touched.
 */
#include "app/journal_commands.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/front_end.h"
#include "app/launcher.h"
#include "dos/programs.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "platform/system.h"

namespace wf {
int run_journal_command(const CommandLine& command_line) {
    const std::unique_ptr<Questions> front_end = front_end_for(command_line);
    UndoQuestions ask;
    ask.changed_file = [&](const std::string& host_path, bool created) {
        return front_end->take_back_changed_file(host_path, created);
    };
    // Without a terminal, or with --unattended, the answer is no and the question is not shown.
    ask.go_on = [&](const std::string& question) {
        return !command_line.unattended && standard_input_is_terminal() && ask_yes_or_no(question);
    };
    switch (command_line.journal_command) {
        case JournalCommand::Installs:
            expire_backups(std::time(nullptr), backup_keep_days());
            return list_installs(stdout);
        case JournalCommand::Undo: {
            // A run named by the user is used as it is. Otherwise default_undo_run chooses, and
            // only when it finds none is a live run looked for, to be refused by name instead of
            // reported as nothing to do.
            const std::string run =
                command_line.run.empty() ? default_undo_run() : command_line.run;
            // Nothing ended early, but a run is still going on: it is surely the one meant.
            if (const std::string live = run.empty() ? latest_live_run() : ""; !live.empty())
                return refuse_live_run(live, "take it back", stderr);
            if (run.empty()) {
                std::printf(
                    "No run to take back: every run in the journal finished or was "
                    "undone.\n");
                return 0;
            }
            return undo_run(run, UndoKind::Undo, ask, stdout, stderr);
        }
        case JournalCommand::Uninstall: {
            const int status = undo_run(command_line.run, UndoKind::Uninstall, ask, stdout, stderr);
            // The launcher goes only after a successful uninstall; after a failure it stays with
            // what is still installed.
            if (status == 0) remove_run_launcher(command_line.run, stdout);
            return status;
        }
        case JournalCommand::Forget: {
            const int status = forget_run(command_line.run, stdout, stderr);
            // A forgotten run loses its launcher too, but only once forget_run has succeeded.
            if (status == 0) remove_run_launcher(command_line.run, stdout);
            return status;
        }
        case JournalCommand::Launch:
            return launch_run(command_line, command_line.run);
        case JournalCommand::DesktopEntry:
            return write_run_desktop_entry(command_line.run);
        case JournalCommand::None:
            break;
    }
    return 0;
}

int start_run_journal(const CommandLine& command_line) {
    if (command_line.no_journal) {
        // Said by the first module only: a chained one is the same run.
        if (chain_round() == 0)
            std::fprintf(stderr,
                         "wrenfold: installing without a journal (--no-journal): this "
                         "installation cannot be undone\n");
        return 0;
    }
    std::string error;
    if (start_journal(error) != 0) {
        std::fprintf(stderr,
                     "wrenfold: the install journal cannot be written: %s\n"
                     "(nothing was changed; --no-journal installs without one, and without "
                     "undo)\n",
                     error.c_str());
        return kStatusJournalFailed;
    }
    // The undo hint goes to standard error in an unattended run and to standard output otherwise.
    set_undo_hint_descriptor(command_line.unattended ? STDERR_FILENO : STDOUT_FILENO);
    // Old backups expire only once the new journal has started, so a run refused above removes
    // none.
    expire_backups(std::time(nullptr), backup_keep_days());
    return 0;
}

}  // namespace wf
