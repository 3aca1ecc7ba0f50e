/*
 * Sums up the programs that went wrong once a run's programs are over. summarise_programs asks for
 * two sections, programs that did not run and then programs that ended with a non-zero status,
 * joins them, writes them to the log line by line and leaves the same text as the closing note.
 * Both sections read the same list of troubles, so the call belongs after the last program has
 * been recorded.
 */
#include "app/program_summary.h"

#include <string>

#include "app/unattended.h"
#include "engine/program_launch.h"
#include "platform/log_file.h"
#include "platform/process.h"

namespace wf {
namespace {

std::string described(const ProgramTrouble& trouble) {
    std::string text = "  " + trouble.command_line;
    if (!trouble.directory.empty()) text += " (in " + trouble.directory + ")";
    return text + ": " + trouble.problem;
}

// The lines of the troubles of one kind, under their heading; "" when there are none.
std::string section(bool not_run) {
    std::string lines;
    int count = 0;
    for (const ProgramTrouble& trouble : program_troubles()) {
        if (trouble.not_run != not_run) continue;
        lines += described(trouble) + "\n";
        ++count;
    }
    if (count == 0) return {};
    const bool one = count == 1;
    if (not_run)
        return std::string("wrenfold: ") +
               (one ? "a program" : std::to_string(count) + " programs") +
               " of the installation did not run:\n" + lines + "To run " + (one ? "it" : "them") +
               " later, start DOSBox with the installation's drives mounted, change to the "
               "directory shown and type the line.\n";
    return std::string("wrenfold: ") + (one ? "a program" : std::to_string(count) + " programs") +
           " ended with a non-zero exit status (its own meaning):\n" + lines;
}

void log_lines(const std::string& text) {
    std::size_t start = 0;
    // "a\nb\n" gives the lines "a" and "b": the final line end moves start to the text's size, so
    // no empty line is logged after it.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        write_log_line(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

int summarise_programs(bool unattended) {
    const std::string not_run = section(true);
    const std::string text = not_run + section(false);
    if (text.empty()) return 0;
    log_lines(text);
    add_closing_note(text);
    // A non-zero status alone leaves the result at 0.
    return unattended && !not_run.empty() ? kStatusProgramNotRun : 0;
}

}  // namespace wf
