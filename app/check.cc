#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "app/disk_advice.h"
#include "app/installer_steps.h"
#include "disks/disk_images.h"
#include "dos/dos_emulator.h"
#include "dos/dos_path.h"
#include "engine/archive_installation.h"
#include "engine/directories.h"
#include "engine/file_transfer.h"
#include "engine/program_launch.h"
#include "machine/machine_flags.h"
#include "machine/requirements.h"
#include "platform/code_page.h"
#include "platform/machine_probes.h"
#include "script/choices.h"
#include "script/fatal_error.h"
#include "script/markers.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/text.h"
#include "script/tokenizer.h"

namespace wf {

namespace {

// Whoever throws this code must add its own finding first, because recover adds none for it.
constexpr int kCheckEnded = 0;  // no fatal code: the check cannot go on

// Where a record was declared.
struct Origin {
    // Findings sort by this number and then by line; the file name serves for display only.
    int module = 0;
    std::string file;
    unsigned line = 0;
};

// The check's fatal-error handler throws this back to the check loop, which records the error
// and goes on with the next line.
struct CheckStop {
    FatalError error;
};

[[noreturn]] void stop_at_fatal_error(const FatalError& error) { throw CheckStop{error}; }

// Names that are the same without regard to case have the same key.
std::string name_key(std::string name) {
    for (char& c : name) c = upper_case_char(c);
    return name;
}

// The check's front end: a requirement the machine does not meet is passed without a box, so
// that requirement lines stop only at their own faults (what a machine lacks is no fault of the
// script). The checker's steps answer every other question themselves.
class Checker;
// note_token_cut is a plain function without an object argument and reaches the checker through
// this pointer. It is null outside a check.
Checker* active_checker = nullptr;

class Checker {
  public:
    explicit Checker(const std::vector<std::string>& program_arguments)
        : run_(front_end_), fatal_error_run_(run_) {
        run_.program_arguments = program_arguments;
        run_.script_base_name = script_base_name_from(program_arguments);
        active_checker = this;
        previous_handler_ = set_fatal_error_handler(&stop_at_fatal_error);
    }
    ~Checker() {
        set_token_cut_observer(previous_observer_);
        set_entry_append_observer(previous_append_observer_);
        set_fatal_error_handler(previous_handler_);
        active_checker = nullptr;
    }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    std::vector<CheckFinding> run() {
        context_.machine_flags = machine_flags();
        context_.script_module = open_module(1);
        if (!context_.script_module) {
            // The error names the disk directory: there is no module, and so no line, to name.
            const Origin disk{1, drive_host_directory(0), 0};
            add(FatalCode::ModuleOpenFailed,
                fatal_error_lines({.code = FatalCode::ModuleOpenFailed}, "").first, disk);
            const std::string advice = first_disk_advice(disk_directories(), run_.script_base_name);
            if (!advice.empty()) add(FindingKind::Note, 0, "this directory " + advice, disk);
        } else {
            if (LineReader language = open_language_file(program_path()))
                load_language_file(language);
            previous_observer_ = set_token_cut_observer(&note_token_cut);
            previous_append_observer_ = set_entry_append_observer(&note_new_record);
            const ScriptSteps steps = check_steps();
            while (!context_.finished) {
                try {
                    run_script(context_, run_, steps);
                } catch (const CheckStop& stop) {
                    if (!recover(stop.error)) break;
                }
            }
            // Lines that only the end of the installation reads.
            if (!context_.finished) check_set_lines();
        }
        std::stable_sort(findings_.begin(), findings_.end(), [](const auto& a, const auto& b) {
            return a.first.module != b.first.module ? a.first.module < b.first.module
                                                    : a.first.line < b.first.line;
        });
        std::vector<CheckFinding> result;
        for (auto& [origin, finding] : findings_) result.push_back(std::move(finding));
        return result;
    }

  private:
    // The length told is one less than the capacity: a capacity of 13 gives "field cut to 12
    // characters".
    static void note_token_cut(const std::string& kept, int capacity) {
        active_checker->add(
            false, 0,
            "field cut to " + std::to_string(capacity - 1) + " characters: \"" + kept + "\"",
            active_checker->here());
    }

    // The position of the last line that the reader handed out; the line is 0 until the module's
    // first line is read.
    Origin here() const { return {module_number_, module_file_, module_line_}; }

    void add(bool error, int code, std::string text, const Origin& origin) {
        add(error ? FindingKind::Error : FindingKind::Warning, code, std::move(text), origin);
    }
    void add(FindingKind kind, int code, std::string text, const Origin& origin) {
        findings_.push_back({origin, {origin.file, origin.line, kind, code, std::move(text)}});
    }
    void add(FatalCode code, std::string text, const Origin& origin) {
        add(true, status_of(code), std::move(text), origin);
    }

    // A fatal error of a line: recorded, then the loop goes on with the next line. A module
    // that ends without DISK, END or CHAIN is followed by the next one when the disks have it.
    bool recover(const FatalError& error) {
        if (status_of(error.code) == kCheckEnded) return false;
        const FatalCode code = error.code;
        add(code, fatal_error_lines(error, "").first, here());
        context_.continue_line = false;
        context_.negate_next = false;
        context_.pending_option_mode = OptionMode::Install;
        if (code != FatalCode::UnexpectedEndOfFile) return true;
        if (!module_ended_) return false;
        check_disk();
        if (module_number_ >= kLastModuleNumber) return false;
        context_.script_module = open_module(module_number_ + 1);
        if (!context_.script_module) return false;
        ++context_.disk_count;
        run_.line_number = 0;
        return true;
    }

    // What the installer does at the end of a disk, for a module that ended without DISK.
    void check_disk() {
        // These checks remember what they have already handled, so a record that an interpreter
        // step checked before gives no second finding.
        check_entry_count();
        check_transfer();
        for (const ViewItem& item : context_.view_files) check_markers(item.file, &item);
        check_programs(context_.prerun_programs);
        check_programs(context_.run_programs);
    }

    void check_set_lines() {
        // The string is both the text to scan and the key of its origin, as note_new_records
        // stamps SET lines by their address.
        for (const std::string& line : context_.set_lines) check_markers(line, &line);
    }

    LineReader open_module(int number) {
        LineReader reader = open_script_module(program_path(), run_.script_base_name, number);
        if (!reader) return reader;
        const std::string dos_name =
            script_module_name(program_path(), run_.script_base_name, number);
        if (resolve_dos_path(dos_name, module_file_) != 0) module_file_ = dos_name;
        module_number_ = number;
        module_line_ = 0;
        module_ended_ = false;
        return [this, reader](std::string& line) {
            if (!reader(line)) {
                module_ended_ = true;
                return false;
            }
            ++module_line_;
            return true;
        };
    }

    // Every record is noted with the line being read as it is appended.
    static void note_new_record(const void* record) {
        active_checker->origins_.try_emplace(record, active_checker->here());
    }

    const Origin& origin_of(const void* record) { return origins_[record]; }

    // Optional parts may never be installed: what would stop them is a warning only.
    static bool installed_for_certain(const DestinationEntry& entry) {
        return entry.option_mode == OptionMode::Install;
    }

    void check_entry_count() {
        if (entry_count_checked_) return;
        entry_count_checked_ = true;
        if (context_.destinations.records.size() <= static_cast<size_t>(kMaxDialogEntries)) return;
        const auto first_extra = std::next(context_.destinations.begin(), kMaxDialogEntries);
        add(FatalCode::TooManyEntries,
            fatal_error_lines({.code = FatalCode::TooManyEntries}, "").first,
            origin_of(&*first_extra));
    }

    // The files of every FILE line not yet handled must be on the disk in use; each UNZip archive
    // must be brought to its place by a FILE line handled before it.
    void check_transfer() {
        const std::string source_directory = program_directory(program_path());
        std::unordered_set<std::string> targets;  // by name_key
        for (DestinationEntry& entry : context_.destinations) {
            for (FileItem& item : entry.files) {
                const SplitName split = split_file_name(item.name);
                targets.insert(name_key(entry.path + split.target_name));
                if (item.done) continue;
                item.done = 1;
                const std::string source = file_name_of(split.source_name);
                if (!file_exists(source_directory + source))
                    add(installed_for_certain(entry),
                        installed_for_certain(entry) ? status_of(FatalCode::CopyFailed) : 0,
                        "FILE source " + source + " is not on the disk " +
                            disk_source_name(drive_host_directory(0)),
                        origin_of(&item));
            }
        }
        for (DestinationEntry& entry : context_.destinations) {
            for (ArchiveItem& item : entry.archives) {
                if (item.done) continue;
                item.done = 1;
                const std::string path = archive_path(entry, item);
                if (targets.count(name_key(path)) == 0)
                    add(installed_for_certain(entry),
                        installed_for_certain(entry) ? status_of(FatalCode::ZipCorrupted) : 0,
                        "UNZip archive " + path + " is brought by no FILE line", origin_of(&item));
            }
        }
    }

    // A "!" left after the markers were replaced names no destination.
    void check_markers(const std::string& text, const void* record) {
        if (!checked_.insert(&text).second) return;
        std::string substituted = text;
        substitute_path_markers(context_.destinations, substituted, program_path(),
                                std::string::npos);
        const std::size_t bang = substituted.find('!');
        if (bang == std::string::npos) return;
        const std::size_t end = substituted.find_first_of("\\ ,;\"'", bang + 1);
        add(false, 0, "marker " + substituted.substr(bang, end - bang) + " names no destination",
            origin_of(record));
    }

    void check_programs(EntryList<ProgramItem>& programs) {
        // The list is recognised by its address, so callers must pass one of the context's own two
        // lists and not a copy.
        const char* keyword = &programs == &context_.prerun_programs ? "PRERUN" : "RUN";
        for (const ProgramItem& item : programs) {
            check_markers(item.command_line, &item);
            check_markers(item.working_directory, &item);
            if (noted_.insert(&item).second) note_program(keyword, item);
        }
    }

    // What the line will start, with the script's own directories in place of its markers.
    void note_program(const char* keyword, const ProgramItem& item) {
        std::string command = item.command_line;
        std::string directory = item.working_directory;
        const int optional = substitute_path_markers(context_.destinations, command, program_path(),
                                                     std::string::npos) |
                             substitute_path_markers(context_.destinations, directory,
                                                     program_path(), std::string::npos);
        std::string program;
        uint16_t position = 0;
        next_token(program, kProgramNameLimit + 1, command, position);
        // Every line runs in DOSBox unless the user asked for the host.
        const char* where = dos_emulator_settings().host_programs ? " will start on this host "
                                                                  : " runs in DOSBox: ";
        std::string text =
            std::string(keyword) + where +
            (starts_directly(program) ? "the program: " : "the command interpreter with: ") +
            command;
        if (!directory.empty()) text += " (in " + directory + ")";
        if (optional == 1) text += " (only when its optional part is chosen)";
        add(FindingKind::Note, 0, text, origin_of(&item));
    }

    ScriptSteps check_steps() {
        ScriptSteps steps;
        steps.open_module = [this](int number) { return open_module(number); };
        steps.check_requirement = [this](const std::string& keyword, const std::string& line,
                                         uint16_t position) {
            check_requirement(keyword, line, position, front_end_);
        };
        steps.select_options = [this](EntryList<DestinationEntry>&) { check_entry_count(); };
        steps.transfer_files = [this](EntryList<DestinationEntry>&, const std::string&) {
            check_transfer();
        };
        steps.show_view_files = [this](EntryList<ViewItem>& views, EntryList<DestinationEntry>&) {
            for (const ViewItem& item : views) check_markers(item.file, &item);
        };
        steps.run_programs = [this](EntryList<ProgramItem>& programs,
                                    EntryList<DestinationEntry>&) { check_programs(programs); };
        steps.update_autoexec_set = [this](EntryList<std::string>&, EntryList<DestinationEntry>&) {
            check_set_lines();
            return 0;
        };
        // The installer would ask for the disk again and again: the check ends here.
        steps.show_wrong_disk = [this] {
            add(FatalCode::ModuleOpenFailed,
                script_module_file(run_.script_base_name, context_.disk_count + 1) +
                    " is on none of the disks",
                here());
            throw CheckStop{{.code = static_cast<FatalCode>(kCheckEnded)}};
        };
        return steps;
    }

    const std::string& program_path() const { return run_.program_path(); }

    SilentQuestions front_end_;
    RunState run_;
    const FatalErrorRun fatal_error_run_;
    ScriptContext context_;
    FatalErrorHandler previous_handler_ = nullptr;
    TokenCutObserver previous_observer_ = nullptr;
    EntryAppendObserver previous_append_observer_ = nullptr;
    int module_number_ = 0;
    std::string module_file_;
    unsigned module_line_ = 0;
    bool module_ended_ = false;
    bool entry_count_checked_ = false;
    std::unordered_map<const void*, Origin> origins_;
    std::set<const void*> checked_;
    std::set<const ProgramItem*> noted_;
    // The origin stays beside the finding because CheckFinding has no module number to sort by.
    std::vector<std::pair<Origin, CheckFinding>> findings_;
};

}  // namespace

std::vector<CheckFinding> check_distribution(const std::vector<std::string>& program_arguments) {
    Checker checker(program_arguments);
    return checker.run();
}

std::string format_finding(const CheckFinding& finding) {
    static constexpr const char* kKinds[] = {": error: ", ": warning: ", ": note: "};
    const std::string line = finding.line == 0 ? "" : ":" + std::to_string(finding.line);
    return disk_source_name(finding.file) + line + kKinds[static_cast<int>(finding.kind)] +
           finding.text;
}

int run_script_check(const std::vector<std::string>& program_arguments) {
    int status = 0;
    for (const CheckFinding& finding : check_distribution(program_arguments)) {
        std::printf("%s\n", show_control_characters(format_finding(finding)).c_str());
        if (finding.kind == FindingKind::Error && status == 0) status = finding.code;
    }
    std::fflush(stdout);
    return status;
}

}  // namespace wf
