// Fuzz target of the whole installer: the real program's start-up, screens, engine and system
// files on a module 1 of arbitrary bytes, run unattended (every question answered from the
// command line, no terminal) in a sandbox of two drives that must keep everything inside them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/check.h"
#include "app/command_line.h"
#include "app/installer_steps.h"
#include "app/unattended.h"
#include "dos/dos_path.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/sandbox.h"
#include "platform/process.h"
#include "script/catalogue.h"
#include "script/events.h"
#include "script/fatal_error.h"
#include "script/run_state.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf::fuzz {

namespace {

namespace fs = std::filesystem;

// Thrown where the program would otherwise end its process, so that the run unwinds to installer()
// and the fuzzer lives on for the next input. The status is carried but not looked at there: a run
// may end with any.
struct RunEnded {
    int status;
};
void throw_status(int status) { throw RunEnded{status}; }
void throw_fatal(const FatalError& error) { throw_status(status_of(error.code)); }

// A file that cannot be opened reads as an empty string, so check_confinement() takes a deleted
// KEEP.TXT for a changed one.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A minimal stored ZIP archive of one member, for FILE lines that name an archive.
std::string one_member_zip() {
    const std::string name = "IN.TXT", data = "inside\r\n";
    // Low byte first, as ZIP headers store numbers: le(10, 2) gives the bytes 0A 00.
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    const uint32_t crc = 0xC7B8C7DE;  // of "inside\r\n"
    // The 8s are the length of `data`, stored and unpacked alike because method 0 does not
    // compress, and the 6 is the length of `name`. They are written out by hand, so a change of
    // either string must be carried into both headers, and one of `data` into the CRC too.
    std::string local = "PK\x03\x04" + le(10, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(crc, 4) +
                        le(8, 4) + le(8, 4) + le(6, 2) + le(0, 2) + name + data;
    std::string central = "PK\x01\x02" + le(20, 2) + le(10, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                          le(crc, 4) + le(8, 4) + le(8, 4) + le(6, 2) + le(0, 2) + le(0, 2) +
                          le(0, 2) + le(0, 2) + le(0x20, 4) + le(0, 4) + name;
    // The central directory starts where the local part ends, so its offset is local.size(): 30
    // bytes of header, 6 of name and 8 of data make 44.
    std::string end = "PK\x05\x06" + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) +
                      le(static_cast<uint32_t>(central.size()), 4) +
                      le(static_cast<uint32_t>(local.size()), 4) + le(0, 2);
    return local + central + end;
}

// outer/disk is the distribution disk (A:), outer/drive_c the hard disk (C:) with its system
// files, outer/outside a neighbour that must stay as it is.
class InstallSandbox {
  public:
    // One directory serves the whole process, but each call rebuilds both drives, so no input sees
    // what an earlier one left there.
    static InstallSandbox& fresh() {
        static InstallSandbox sandbox;
        sandbox.reset();
        return sandbox;
    }
    ~InstallSandbox() { remove_tree(root_); }
    InstallSandbox(const InstallSandbox&) = delete;
    InstallSandbox& operator=(const InstallSandbox&) = delete;

    fs::path path(const std::string& relative) const { return root_ / relative; }

    void check_confinement() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(root_))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before the comparison.
        // It is exact: a missing directory traps as much as an extra one.
        std::sort(names.begin(), names.end());
        if (names != std::vector<std::string>{"disk", "drive_c", "outside"} ||
            read_all(root_ / "outside" / "KEEP.TXT") != "keep")
            __builtin_trap();
    }

  private:
    // Only the neighbour is made here; fresh() calls reset() for the drives before anyone uses
    // them.
    InstallSandbox() {
        root_ = make_sandbox_directory("wf-fuzz-install");
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "outside" / "KEEP.TXT") << "keep";
    }

    void reset() const {
        // remove_tree() does not follow links, so removing drive_c takes away LINK itself and
        // leaves KEEP.TXT alone.
        remove_tree(root_ / "disk");
        remove_tree(root_ / "drive_c");
        fs::create_directories(root_ / "disk");
        fs::create_directories(root_ / "drive_c");
        std::ofstream(root_ / "disk" / "README.TXT") << "read me\r\n";
        std::ofstream(root_ / "disk" / "APP.ZIP", std::ios::binary) << one_member_zip();
        std::ofstream(root_ / "drive_c" / "CONFIG.SYS") << "FILES=10\r\n";
        std::ofstream(root_ / "drive_c" / "AUTOEXEC.BAT") << "PATH C:\\DOS\r\n";
        // The target is relative to drive_c and so leads to the neighbour: a write through C:\LINK
        // would leave the drive.
        fs::create_directory_symlink("../outside", root_ / "drive_c" / "LINK");
    }

    fs::path root_;
};

}  // namespace

namespace {

// The program's start-up from its command line: the sandbox's drives, the disk and the options.
CommandLine start_on_sandbox(const InstallSandbox& sandbox, std::vector<std::string> options) {
    std::vector<std::string> words = {"wrenfold"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("--drive");
    words.push_back("C=" + sandbox.path("drive_c").string());
    words.push_back(sandbox.path("disk").string());
    // The pointers lead into the strings of `words`, which must not change from here on. The
    // closing null is not counted in argc: with --check alone there are 5 words and 6 pointers.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    CommandLine command_line;
    std::string error;
    // The command line is the target's own, not the input's. Going on after a failure here would
    // let every input pass untested, hence the trap.
    if (parse_command_line(static_cast<int>(words.size()), argv.data(), command_line, error) != 0 ||
        apply_command_line(command_line, error) != 0) {
        std::fprintf(stderr, "fuzz target start-up: %s\n", error.c_str());
        __builtin_trap();
    }
    return command_line;
}

// Modules 1, 2, ... of the input, separated by 0x1A, as INSTALL.001, INSTALL.002, ...
void write_modules(const InstallSandbox& sandbox, const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int number = 1;
    for (std::size_t start = 0; number <= 9; ++number) {
        // Without a further separator find() gives npos, which min() turns into the end of the
        // text. "a", 0x1A, "b" becomes two modules; a separator at the very end adds an empty one,
        // and empty input still writes an empty INSTALL.001. What follows a ninth separator is
        // dropped.
        const std::size_t end = std::min(text.find('\x1A', start), text.size());
        char name[32];
        std::snprintf(name, sizeof name, "disk/INSTALL.%03d", number);
        std::ofstream(sandbox.path(name), std::ios::binary) << text.substr(start, end - start);
        if (end == text.size()) break;
        start = end + 1;
    }
}

}  // namespace

int installer(const uint8_t* data, std::size_t size) {
    InstallSandbox& sandbox = InstallSandbox::fresh();
    // The input goes in whole: unlike in write_modules(), a byte 0x1A does not start another
    // module.
    std::ofstream(sandbox.path("disk/INSTALL.001"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const CommandLine command_line =
        start_on_sandbox(sandbox, {"--unattended", "--sysfiles=yes", "--on-requirement=continue",
                                   "--on-space=continue", "--no-run", "--overwrite=yes"});

    const FatalErrorHandler previous_fatal = set_fatal_error_handler(&throw_fatal);
    const TerminationHandler previous_end = set_termination_handler(&throw_status);
    // The message texts outlast a run and a script's language file can replace them. Resetting
    // them before and after keeps a result dependent on its own input alone.
    reset_message_catalogue();
    AnswerQuestions front_end(command_line.answers);
    IgnoredEvents quiet;  // the transfer's lines would flood the fuzzer's output
    RunState run(front_end, quiet);
    run.program_arguments = dos_program_arguments(command_line);
    run.script_base_name = script_base_name_from(run.program_arguments);
    try {
        // Declared inside the try block, so it is gone, while `run` still exists, before the
        // clean-up below begins.
        const FatalErrorRun fatal_error_run(run);
        front_end.start();
        choose_colors(false, false);
        interpret_script(command_line, run);
    } catch (const RunEnded&) {
    }
    // Reached after a normal return and after RunEnded alike, so the cleanups run and the previous
    // handlers come back either way.
    run_cleanups();
    set_termination_handler(previous_end);
    set_fatal_error_handler(previous_fatal);
    reset_message_catalogue();
    // Checked last, so that whatever the cleanups did to the files is covered too.
    sandbox.check_confinement();
    return 0;
}

int script_check(const uint8_t* data, std::size_t size) {
    InstallSandbox& sandbox = InstallSandbox::fresh();
    write_modules(sandbox, data, size);
    const CommandLine command_line = start_on_sandbox(sandbox, {"--check"});
    reset_message_catalogue();
    // Findings of any number and kind are accepted for a damaged script, but each must have a
    // text, and an error must have a code other than 0.
    for (const CheckFinding& finding : check_distribution(dos_program_arguments(command_line)))
        if (finding.text.empty() || (finding.kind == FindingKind::Error && finding.code == 0))
            __builtin_trap();
    reset_message_catalogue();
    sandbox.check_confinement();
    return 0;
}

}  // namespace wf::fuzz
