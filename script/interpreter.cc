/*
 * Runs an installation script: it reads a module line by line, gathers what the lines declare, and
 * starts the installation steps when a line closes the disk. run_script repeats run_pass, which
 * takes one keyword token, looks it up and hands it to dispatch. Data keywords fill ScriptContext
 * through the handlers, prefixes keep the loop on the same line, and DISK, END or CHAIN lead to
 * process_disk. After DISK the next module is opened and reading goes on; END and CHAIN finish the
 * run. The name functions build the file names from the program's path and arguments.
 */
#include "script/interpreter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "script/fatal_error.h"
#include "script/handlers.h"
#include "script/run_state.h"
#include "script/text.h"
#include "script/tokenizer.h"

namespace wf {

namespace {

constexpr int kKeywordCapacity = 81;
constexpr size_t kSubjectLimit = 79;

// Names that are handled alike share a value: the IS names are Condition, told apart by their
// flag, and the machine demands from VER to CPU are Requirement, told apart by the token. Empty is
// a token without characters, Unknown a word the table does not have.
enum class Keyword {
    Banner,
    Colors,
    Hello,
    HelloBreak,
    User,
    Describe,
    Subdir,
    File,
    AttribSave,
    Space,
    Unzip,
    Run,
    Prerun,
    RunErrNotify,
    OnError,
    View,
    Goodbye,
    GoodbyeBreak,
    Option,
    Attach,
    Not,
    Condition,
    FirstDisk,
    Requirement,
    ConfigFiles,
    Path,
    Set,
    Disk,
    End,
    Chain,
    Empty,
    Unknown,
};

// For an unknown word, name is a view of the token that was looked up and is valid only while that
// token is unchanged. condition_bit is given only in the Condition rows.
struct KeywordName {
    std::string_view name;
    Keyword keyword;
    MachineFlags condition_bit = 0;
};

// Names must be in upper case, because same_keyword raises only the script's token. The size is
// written out, so a row added without raising 45 does not compile.
constexpr std::array<KeywordName, 45> kKeywords = {{
    {"BANNER", Keyword::Banner},
    {"COLORS", Keyword::Colors},
    {"HELLO", Keyword::Hello},
    {"HELLOBREAK", Keyword::HelloBreak},
    {"USER", Keyword::User},
    {"DESCRIBE", Keyword::Describe},
    {"SUBDIR", Keyword::Subdir},
    {"FILE", Keyword::File},
    {"ATTRIBSAVE", Keyword::AttribSave},
    {"SPACE", Keyword::Space},
    {"UNZIP", Keyword::Unzip},
    {"RUN", Keyword::Run},
    {"PRERUN", Keyword::Prerun},
    {"RUNERRNOTIFY", Keyword::RunErrNotify},
    {"ONERROR", Keyword::OnError},
    {"VIEW", Keyword::View},
    {"GOODBYE", Keyword::Goodbye},
    {"GOODBYEBREAK", Keyword::GoodbyeBreak},
    {"OPTION", Keyword::Option},
    {"ATTACH", Keyword::Attach},
    {"NOT", Keyword::Not},
    {"ISMONO", Keyword::Condition, kFlagMono},
    {"ISCGA", Keyword::Condition, kFlagCga},
    {"ISVGA", Keyword::Condition, kFlagVga},
    {"IS86", Keyword::Condition, kFlag86},
    {"IS286", Keyword::Condition, kFlag286},
    {"IS386", Keyword::Condition, kFlag386},
    {"IS486", Keyword::Condition, kFlag486},
    {"ISFPU", Keyword::Condition, kFlagFpu},
    {"FIRSTDISK", Keyword::FirstDisk},
    {"VER", Keyword::Requirement},
    {"FPU", Keyword::Requirement},
    {"RAM", Keyword::Requirement},
    {"EMS", Keyword::Requirement},
    {"XMS", Keyword::Requirement},
    {"VCPI", Keyword::Requirement},
    {"DPMI", Keyword::Requirement},
    {"CPU", Keyword::Requirement},
    {"CONFIGFILES", Keyword::ConfigFiles},
    {"PATH", Keyword::Path},
    {"SET", Keyword::Set},
    {"DISK", Keyword::Disk},
    {"END", Keyword::End},
    {"CHAIN", Keyword::Chain},
    {"", Keyword::Empty},
}};

bool same_keyword(std::string_view token, std::string_view name) {
    // Comparing the lengths first keeps HELLO from matching HELLOBREAK and keeps the index inside
    // both strings.
    if (token.size() != name.size()) return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (upper_case_ascii(token[i]) != name[i]) return false;
    return true;
}

KeywordName lookup(const std::string& token) {
    for (const KeywordName& k : kKeywords)
        if (same_keyword(token, k.name)) return k;
    return {token, Keyword::Unknown};
}

// Prefixes keep the loop on the line; every other keyword ends it.
bool is_prefix(Keyword keyword) {
    // OPTION and ATTACH hold the line through pending_option_mode, NOT and a condition that is met
    // through continue_line.
    return keyword == Keyword::Option || keyword == Keyword::Attach || keyword == Keyword::Not ||
           keyword == Keyword::Condition;
}

// With both fields cleared the next pass reads a new line; a mode left pending would make it go on
// with the rest of the old one.
void end_line(ScriptContext& context) {
    context.continue_line = false;
    context.pending_option_mode = OptionMode::Install;
}

// Reads the next line of the module into the context; the end of the file is fatal.
void read_line(ScriptContext& context, RunState& run) {
    context.position = 0;
    if (!context.script_module || !context.script_module(context.line))
        fatal_error(FatalCode::UnexpectedEndOfFile);
    // Counted only after a successful read, so the number stays that of the last line read.
    ++run.line_number;
    // A NOT that met no condition on its line must not reach the next line.
    context.negate_next = false;
}

// ask_next_module does not return when the answer is yes. The system files must therefore be
// updated and the reminder shown before it, while the goodbye, the change of directory and the
// clearing happen only if it comes back.
void finish_installation(ScriptContext& context, const ScriptSteps& steps, bool chain) {
    // The initial -1 skips this step, as does any other negative number.
    if (context.config_files >= 0)
        context.system_file_changes += steps.update_config_sys(context.config_files);
    if (!context.path_labels.empty())
        context.system_file_changes +=
            steps.update_autoexec_path(context.destinations, context.path_labels);
    if (!context.set_lines.empty())
        context.system_file_changes +=
            steps.update_autoexec_set(context.set_lines, context.destinations);
    if (context.system_file_changes != 0) steps.show_reboot_reminder();
    if (chain) steps.ask_next_module();
    steps.show_goodbye(context.goodbye_lines);
    // Without any USER line there is no destination to end in.
    if (!context.destinations.empty()) {
        std::string directory = context.destinations.records.front().path;
        if (!directory.empty() && directory.back() == '\\') directory.pop_back();
        steps.change_directory(directory);
    }
    steps.clear_screen();
    context.finished = true;
}

void go_to_next_disk(ScriptContext& context, const ScriptSteps& steps) {
    // process_disk has already counted the DISK line, so the first one gives 1 + 1 and leads to
    // module 2.
    const int number = context.disk_count + 1;
    // The module number has three digits: a DISK line in module 999 cannot lead anywhere.
    if (number > kLastModuleNumber) fatal_error(FatalCode::UnexpectedEndOfFile);
    // The label moves on only here, because the transfer before it still needed that of the disk
    // being left.
    context.current_disk_label = context.next_disk_label;
    steps.prompt_insert_disk(context.current_disk_label, number);
    // The assignment is also the test: an empty reader counts as false, and the prompt is repeated
    // until a module opens.
    while (!(context.script_module = steps.open_module(number))) {
        steps.show_wrong_disk();
        steps.prompt_insert_disk(context.current_disk_label, number);
    }
}

// Destinations are settled before space is checked, and directories are built before files are
// transferred into them. Nothing here empties the lists, so at a later disk the steps are passed
// the same lists with the new module's entries added.
void process_disk(ScriptContext& context, RunState& run, const ScriptSteps& steps,
                  Keyword keyword) {
    if (keyword == Keyword::Disk)
        context.next_disk_label =
            read_disk_label(context.line, context.position, context.disk_count + 2);
    ++context.disk_count;
    // The next module's lines are counted from 1 again.
    run.line_number = 0;
    // Welcome, options and destinations come up once, at the first DISK, END or CHAIN. A BANNER or
    // HELLO line in a later module is stored but no longer shown by this call.
    if (!context.first_disk_done) {
        steps.draw_installer_screen(true);
        steps.show_welcome(context.banner, context.hello_lines);
        steps.select_options(context.destinations);
        steps.edit_destinations(context.destinations);
        context.first_disk_done = true;
    }
    steps.check_disk_space(context.destinations);
    steps.build_directories(context.destinations);
    steps.run_programs(context.prerun_programs, context.destinations);
    steps.transfer_files(context.destinations, context.current_disk_label);
    // The module is closed before the view files and the RUN programs; go_to_next_disk opens the
    // next one, and after END or CHAIN none is needed.
    context.script_module = nullptr;
    steps.show_view_files(context.view_files, context.destinations);
    steps.run_programs(context.run_programs, context.destinations);
    if (keyword == Keyword::Disk)
        go_to_next_disk(context, steps);
    else
        finish_installation(context, steps, keyword == Keyword::Chain);
}

// A break leads to end_line and so to a new line, while a return leaves the line's state as the
// case has set it. The handlers get the position by value, so context.position stays just after
// the keyword.
void dispatch(ScriptContext& context, RunState& run, const ScriptSteps& steps,
              const KeywordName& found) {
    const std::string& line = context.line;
    const uint16_t position = context.position;
    // An OPTION or ATTACH prefix stands only before USER (conditions may come between).
    if (context.pending_option_mode != OptionMode::Install && found.keyword != Keyword::User &&
        found.keyword != Keyword::Unknown && !is_prefix(found.keyword)) {
        end_line(context);
        return;
    }
    switch (found.keyword) {
        case Keyword::Banner:
            handle_banner(line, position, context.banner);
            break;
        case Keyword::Colors:
            steps.parse_colors(line, position);
            break;
        case Keyword::Hello:
            handle_text_line(line, position, context.hello_lines);
            break;
        case Keyword::HelloBreak:
            handle_page_break(context.hello_lines);
            break;
        case Keyword::User:
            handle_user(line, position, context.pending_option_mode, context.destinations);
            break;
        case Keyword::Describe:
            handle_describe(line, position, context.destinations);
            break;
        case Keyword::Subdir:
            handle_subdir(line, position, context.destinations);
            break;
        case Keyword::File:
            handle_file(line, position, context.destinations);
            break;
        case Keyword::AttribSave:
            run.keep_attributes = true;
            break;
        case Keyword::Space:
            handle_space(line, position, context.destinations);
            break;
        case Keyword::Unzip:
            handle_unzip(line, position, context.destinations);
            break;
        case Keyword::Run:
            handle_program(line, position, context.run_programs);
            break;
        case Keyword::Prerun:
            handle_program(line, position, context.prerun_programs);
            break;
        case Keyword::RunErrNotify:
            run.report_run_errors = true;
            break;
        case Keyword::OnError:
            if (!handle_onerror(line, position)) fatal_error(FatalCode::TokenMissing);
            break;
        case Keyword::View:
            handle_view(line, position, context.view_files);
            break;
        case Keyword::Goodbye:
            handle_text_line(line, position, context.goodbye_lines);
            break;
        case Keyword::GoodbyeBreak:
            handle_page_break(context.goodbye_lines);
            break;
        case Keyword::Option:
            // The pending mode alone keeps run_pass on this line, so continue_line is left as it
            // is. If OPTION and ATTACH both stand before USER, the later one counts.
            context.pending_option_mode = OptionMode::Option;
            return;
        case Keyword::Attach:
            context.pending_option_mode = OptionMode::Attach;
            return;
        case Keyword::Not:
            // Switching the flag instead of setting it lets two NOTs cancel each other.
            context.negate_next = !context.negate_next;
            context.continue_line = true;
            return;
        case Keyword::Condition: {
            const bool bit_set = (context.machine_flags & found.condition_bit) != 0;
            // The line goes on when the bit and the NOT differ. With the VGA flag set, ISVGA gives
            // true != false and continues, while NOT ISVGA gives true != true and stops. A failed
            // condition must reach end_line, since a pending OPTION would otherwise hold the loop
            // on this line.
            context.continue_line = bit_set != context.negate_next;
            // One NOT covers one condition: after NOT ISCGA, a following ISVGA is tested plainly.
            context.negate_next = false;
            if (context.continue_line) return;
            break;
        }
        case Keyword::FirstDisk:
            context.current_disk_label = read_disk_label(line, position, 1);
            break;
        case Keyword::Requirement:
            // The token is passed along because the shared Requirement value does not tell which
            // demand was written.
            steps.check_requirement(context.token, line, position);
            break;
        case Keyword::ConfigFiles:
            context.config_files = read_config_files(line, position);
            break;
        case Keyword::Path:
            handle_path(line, position, context.destinations, context.path_labels);
            break;
        case Keyword::Set:
            handle_set(line, context.set_lines);
            break;
        case Keyword::Disk:
        case Keyword::End:
        case Keyword::Chain:
            // This clears the prefix state but leaves the line and its position, from which
            // process_disk still reads the label.
            end_line(context);
            process_disk(context, run, steps, found.keyword);
            return;
        case Keyword::Empty:
            break;
        case Keyword::Unknown:
            fatal_error(FatalCode::InvalidCommand, context.token.substr(0, kSubjectLimit));
    }
    end_line(context);
}

// One pass of the line loop.
void run_pass(ScriptContext& context, RunState& run, const ScriptSteps& steps) {
    // A pending mode or a continued line means that the next token comes from the line already
    // held.
    if (context.pending_option_mode == OptionMode::Install && !context.continue_line)
        read_line(context, run);
    // A prefix that was the last token, or a line that ends at once (a NUL byte first), has no
    // keyword: the line is done, and the keyword read before must not run again.
    if (next_token(context.token, kKeywordCapacity, context.line, context.position) != 0) {
        end_line(context);
        return;
    }
    // Cleared for each token; NOT or a condition that is met sets it again in dispatch.
    context.continue_line = false;
    // Comment lines return before the first drawing of the screen, so a COLORS line below them can
    // still be the first keyword.
    if (!context.token.empty() && (context.token[0] == ';' || context.token[0] == '\r')) return;

    const KeywordName found = lookup(context.token);
    if (!context.screen_drawn) {
        context.screen_drawn = true;
        // A COLORS line that comes first is parsed before the drawing, so that the screen can use
        // its colours; dispatch then parses the same fields again.
        if (found.keyword == Keyword::Colors) steps.parse_colors(context.line, context.position);
        steps.draw_installer_screen(found.keyword == Keyword::Colors);
    }
    dispatch(context, run, steps, found);
}

}  // namespace

std::string script_base_name_from(const std::vector<std::string>& arguments) {
    constexpr size_t kBaseNameLimit = 8;
    auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::string base_name = "INSTALL";
    // From the last argument down, so that the first on the command line wins.
    for (size_t i = arguments.size(); i-- > 1;) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/') ||
            (argument[1] != 'A' && argument[1] != 'a'))
            continue;
        // Everything between the A and the first letter is skipped: /A=1setupdisk gives setupdisk,
        // cut to setupdis. Only the first character has to be a letter, and the case is kept.
        const auto letter = std::find_if(argument.begin() + 2, argument.end(), is_letter);
        if (letter == argument.end()) continue;
        base_name = std::string(letter, argument.end()).substr(0, kBaseNameLimit);
    }
    return base_name;
}

std::string program_directory(const std::string& program_path) {
    const size_t end = program_path.find_last_of(":\\");
    return end == std::string::npos ? std::string() : program_path.substr(0, end + 1);
}

std::string script_module_file(const std::string& base_name, int number) {
    std::string digits = std::to_string(number);
    // Module 7 becomes 007; a number of three or more digits is left whole.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return base_name + "." + digits;
}

std::string script_module_name(const std::string& program_path, const std::string& base_name,
                               int number) {
    return program_directory(program_path) + script_module_file(base_name, number);
}

std::string language_file_name(const std::string& program_path) {
    return program_directory(program_path) + "external.lng";
}

// finish_installation sets finished, so a script that ends without END or CHAIN leaves the loop
// through the fatal error in read_line.
void run_script(ScriptContext& context, RunState& run, const ScriptSteps& steps) {
    while (!context.finished) run_pass(context, run, steps);
}

// The flags are stored before any condition can be tested, and module 1 must be open because
// read_line treats an empty reader as the end of the file. The language file is loaded before the
// first script line is read.
void interpret_script(RunState& run, const ScriptSteps& steps) {
    ScriptContext context;
    context.machine_flags = steps.machine_flags();
    context.script_module = steps.open_module(1);
    if (!context.script_module) fatal_error(FatalCode::ModuleOpenFailed);
    if (LineReader language_file = steps.open_language_file()) load_language_file(language_file);
    run_script(context, run, steps);
}

}  // namespace wf
