// Fuzz targets of the script side: the tokenizer, the language file and the whole interpreter.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program_launch.h"
#include "fuzz/targets/fuzz_targets.h"
#include "script/catalogue.h"
#include "script/fatal_error.h"
#include "script/interpreter.h"
#include "script/markers.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/tokenizer.h"
#include "ui/screens.h"

namespace wf::fuzz {

namespace {

constexpr std::size_t kLinePiece = 255;  // what the text reader hands over at most per call

struct FatalErrorRaised {
    int code;
};
// The stand-in user gives up: a disk that never comes is answered by ending the run.
struct RunAbandoned {};

void throw_fatal(const FatalError& error) { throw FatalErrorRaised{status_of(error.code)}; }

class FatalErrorsThrow {
  public:
    FatalErrorsThrow() : previous_(set_fatal_error_handler(&throw_fatal)) {}
    ~FatalErrorsThrow() { set_fatal_error_handler(previous_); }
    FatalErrorsThrow(const FatalErrorsThrow&) = delete;
    FatalErrorsThrow& operator=(const FatalErrorsThrow&) = delete;

  private:
    FatalErrorHandler previous_;
};

// Lines of text as the text-mode reader delivers them: up to the line end (kept), in pieces of
// at most 255 characters.
LineReader lines_of(std::string_view text) {
    auto rest = std::make_shared<std::string>(text);
    auto offset = std::make_shared<std::size_t>(0);
    return [rest, offset](std::string& line) {
        if (*offset >= rest->size()) return false;
        std::size_t end = rest->find('\n', *offset);
        end = end == std::string::npos ? rest->size() : end + 1;
        end = std::min(end, *offset + kLinePiece);
        line = rest->substr(*offset, end - *offset);
        *offset = end;
        return true;
    };
}

std::string_view text_of(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Touches every field of every record, so that the sanitizers see a damaged one.
std::size_t walk(EntryList<DestinationEntry>& destinations) {
    std::size_t characters = 0;
    for (const DestinationEntry& d : destinations) {
        characters += d.label.size() + d.caption.size() + d.path.size() + d.description.size();
        for (const FileItem& f : d.files) characters += f.name.size();
        for (const SubdirItem& s : d.subdirectories) characters += s.name.size();
        for (const ArchiveItem& a : d.archives) characters += a.name.size();
    }
    return characters;
}

// A user who takes every option and keeps every directory, and steps that run no program and
// touch no file: what the screens and the engine would be handed, checked for soundness.
ScriptSteps answering_steps(const std::vector<std::string_view>& modules) {
    ScriptSteps steps;
    steps.machine_flags = [] { return MachineFlags{0x0F}; };
    steps.open_module = [modules](int number) -> LineReader {
        if (number < 1 || static_cast<std::size_t>(number) > modules.size()) return {};
        return lines_of(modules[static_cast<std::size_t>(number) - 1]);
    };
    steps.parse_colors = [](const std::string& line, uint16_t position) {
        parse_colors(line, position);
    };
    steps.select_options = [](EntryList<DestinationEntry>& destinations) {
        for (DestinationEntry& d : destinations) {
            if (d.option_mode == OptionMode::Option) d.option_mode = OptionMode::Install;
            if (d.option_mode == OptionMode::Attach) d.option_mode = OptionMode::AttachInstall;
        }
    };
    steps.edit_destinations = [](EntryList<DestinationEntry>& d) { walk(d); };
    steps.check_disk_space = [](EntryList<DestinationEntry>& d) { walk(d); };
    steps.build_directories = [](EntryList<DestinationEntry>& d) { walk(d); };
    steps.transfer_files = [](EntryList<DestinationEntry>& d, const std::string&) { walk(d); };
    steps.run_programs = [](EntryList<ProgramItem>& programs, EntryList<DestinationEntry>& d) {
        for (ProgramItem& program : programs) {
            std::string command = program.command_line;
            substitute_path_markers(d, command, "A:\\WRENFOLD.EXE");
            std::string directory = program.working_directory;
            substitute_path_markers(d, directory, "A:\\WRENFOLD.EXE", 79);
        }
    };
    steps.show_view_files = [](EntryList<ViewItem>& views, EntryList<DestinationEntry>& d) {
        for (ViewItem& view : views) {
            std::string file = view.file;
            substitute_path_markers(d, file, "A:\\WRENFOLD.EXE", 79);
        }
    };
    steps.show_wrong_disk = [] { throw RunAbandoned{}; };
    return steps;
}

}  // namespace

int tokenizer(const uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int capacity = data[0] + 1;
    const std::string_view line = text_of(data + 1, size - 1);
    std::string token;
    uint16_t position = 0;
    // Every token read moves the position on: a tokenizer that stands still hangs the reader.
    for (std::size_t tokens = 0; next_token(token, capacity, line, position) == 0; ++tokens) {
        if (token.size() >= static_cast<std::size_t>(capacity) || tokens > line.size())
            __builtin_trap();
    }
    return 0;
}

int language_file(const uint8_t* data, std::size_t size) {
    FatalErrorsThrow guard;
    reset_message_catalogue();
    try {
        load_language_file(lines_of(text_of(data, size)));
    } catch (const FatalErrorRaised&) {
    }
    // The replaced texts are formats of their own messages: fill each with values of both kinds.
    for (int i = 0; i < kMessageCount; ++i) {
        if (message_text(i).size() > 255) __builtin_trap();
        format_message(message_text(i), {std::string("C:\\APP"), 42L, std::string("x")});
    }
    reset_message_catalogue();
    return 0;
}

int interpreter(const uint8_t* data, std::size_t size) {
    // Modules 1, 2, ... are separated by a byte 0x1A, which ends a text file anyway.
    std::vector<std::string_view> modules;
    const std::string_view text = text_of(data, size);
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\x1A', start);
        modules.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    FatalErrorsThrow guard;
    reset_message_catalogue();
    SilentQuestions front_end;
    RunState run(front_end);
    const FatalErrorRun fatal_error_run(run);
    try {
        interpret_script(run, answering_steps(modules));
    } catch (const FatalErrorRaised&) {
    } catch (const RunAbandoned&) {
    }
    reset_message_catalogue();
    return 0;
}

}  // namespace wf::fuzz
