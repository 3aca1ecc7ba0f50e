// wrenfold-unzip: the installer's ZIP engine on the command line, with what users of other
// extractors expect of one (listing, selection, standard output, overwrite choices), every
// method from 1989 on and ZIP64.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/unzip_options.h"
#include "app/unzip_terminal.h"
#include "app/unzip_tool.h"
#include "app/version.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "platform/host_directory.h"
#include "platform/system.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

constexpr int kUsageError = 64;   // apart from every ZipResult
constexpr int kArchiveDrive = 0;  // A: holds the archive's directory
// Drives are counted from 0 for A:, so these numbers must agree with the "A:\" and "C:\" written
// out in the paths below.
constexpr int kOutputDrive = 2;   // C: is the directory extracted into

int usage_error(const std::string& message) {
    std::fprintf(stderr,
                 "wrenfold-unzip: %s\n%sTry 'wrenfold-unzip --help' for more information.\n",
                 message.c_str(), unzip_usage_line().c_str());
    return kUsageError;
}

void complain(const std::string& message) {
    // Standard output is buffered separately. Flushing it first keeps this complaint after the
    // engine's lines when both streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "wrenfold-unzip: %s\n", printable(message).c_str());
}

// The name the engine will open on drive A: the name given, or with ".zip" added when that is
// missing or a directory (as the engine tries it); empty when neither is a file.
std::string archive_to_open(const std::string& name) {
    // The name as given comes first, so an existing file without an extension wins over its ".zip"
    // neighbour. For "games" that is a directory, the first candidate fails and "games.zip" is
    // tried.
    for (const std::string& candidate : {name, name + ".zip"}) {
        wf::FileStatus status;
        // A zero return only says that the query worked; whether the file exists is told in the
        // status.
        if (wf::file_status("A:\\" + candidate, status) == 0 && status.exists &&
            !status.is_directory)
            return candidate;
    }
    return {};
}

// Before the engine runs: a missing or unreadable archive is reported by its host path (the
// engine would name it by its DOS path, with ".zip" added). 0, or the exit status.
int refuse_unusable_archive(const std::string& archive, const std::string& name,
                            std::string& found) {
    // Also the result for the caller, which passes this name on to the engine.
    found = archive_to_open(name);
    if (found.empty()) {
        // The second name is mentioned only when the given one does not already end in ".zip". The
        // length test keeps the pointer inside the string and asks for at least one character
        // before the extension, so "a.zip", with 5, is named alone.
        complain(
            "cannot find " + archive +
            (archive.size() > 4 && strcasecmp(archive.c_str() + archive.size() - 4, ".zip") == 0
                 ? ""
                 : " or " + archive + ".zip"));
        return static_cast<int>(wf::ZipResult::archive_not_found);
    }
    wf::File file;
    // Opened only to learn whether it can be read; the engine is given the path and not this file.
    // The message adds ".zip" when that was the candidate found.
    if (int error = file.open("A:\\" + found, wf::FileMode::Read, wf::Translation::Binary)) {
        complain("cannot read " + archive + (found == name ? "" : ".zip") + ": " +
                 wf::error_text(error));
        return static_cast<int>(wf::ZipResult::archive_not_found);
    }
    return 0;
}

// After the engine: what a result other than ok or warning means, for the archive's host path.
void report_result(wf::ZipResult result, const std::string& archive, bool engine_spoke,
                   const std::string& directory) {
    // There is no default branch, so a new ZipResult value would end the program with its status
    // but without a word until it gets a case here.
    switch (result) {
        case wf::ZipResult::ok:
        case wf::ZipResult::warning:
            return;
        case wf::ZipResult::archive_error:
            // If the engine printed something, the details are already on the screen and this line
            // points to them; if it stayed silent, the file was not recognised as an archive at
            // all.
            complain(engine_spoke ? archive + ": errors in the archive (see above)"
                                  : archive + ": not a ZIP archive, or a truncated one");
            return;
        case wf::ZipResult::severe_error:
            complain(archive + ": damaged: its directory or a member is not where it should be");
            return;
        case wf::ZipResult::no_memory:
            complain(archive + ": not enough memory");
            return;
        case wf::ZipResult::archive_not_found:
            complain("cannot open " + archive);
            return;
        case wf::ZipResult::multi_disk:
            complain(archive + ": one part of a multi-disk archive, which cannot be extracted");
            return;
        case wf::ZipResult::output_error:
            complain(archive + ": cannot write what it holds into " + directory);
            return;
        case wf::ZipResult::unexpected_end:
            complain(archive + ": truncated: the archive ends early");
            return;
    }
}

// Text for standard output; 0, or 1 when it could not be written.
int print_text(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    complain("write error on standard output: " + error_text(last_error_number()));
    return 1;
}

OverwritePolicy policy_for(ExistingFiles existing) {
    switch (existing) {
        case ExistingFiles::Never:
            return OverwritePolicy::Keep;
        case ExistingFiles::Always:
            return OverwritePolicy::Replace;
        case ExistingFiles::Older:
        case ExistingFiles::AskIfNewer:
            return OverwritePolicy::AskIfNewer;
        case ExistingFiles::Ask:
            break;
    }
    return OverwritePolicy::Ask;
}

// The archive's directory becomes drive A: and the output directory drive C:, so that the
// engine reaches both through the DOS layer with its confinement. 0, or the exit status.
int map_drives(const UnzipOptions& options, const std::string& archive_directory) {
    if (map_drive(kArchiveDrive, archive_directory) != 0) {
        complain("cannot read the directory '" + archive_directory +
                 "': " + error_text(last_error_number()));
        return static_cast<int>(ZipResult::archive_not_found);
    }
    const bool writes = options.action == UnzipAction::Extract;
    if (writes) {
        map_drive_created_on_use(kOutputDrive, options.directory);
    } else if (map_drive(kOutputDrive, options.directory) != 0) {
        map_drive(kOutputDrive, ".");
    }
    if (select_drive(kOutputDrive) != 0 || change_directory("C:\\") != 0) {
        // The reason is the directory's own: the drive's failure says only that it is not one.
        std::vector<std::string> names;
        int error = list_host_directory(options.directory, names);
        if (error == 0) error = last_error_number();
        complain("cannot use the directory '" + options.directory + "': " + error_text(error));
        return static_cast<int>(ZipResult::output_error);
    }
    return 0;
}

// What follows the engine's result: the patterns that matched nothing, the files kept without
// a question, the listing. The exit status.
int finish(const UnzipOptions& options, const UnzipExtension& extension,
           const TerminalOutput& output, const std::string& shown_name, int status) {
    for (const std::string& pattern : extension.unmatched()) {
        std::string message = shown_name;
        message += ": no member matches '" + pattern + "'";
        complain(message);
        if (status == 0) status = static_cast<int>(ZipResult::warning);
    }
    if (output.kept_unasked() > 0) {
        const unsigned kept = output.kept_unasked();
        complain(shown_name + ": " + std::to_string(kept) + " existing file" +
                 (kept == 1 ? " was" : "s were") +
                 " kept: no terminal to ask (--overwrite=always replaces, --never keeps)");
        if (status == 0) status = static_cast<int>(ZipResult::warning);
    }
    if (options.action == UnzipAction::List && status < 2)
        std::fputs(listing_text(shown_name, extension.listed(), options.verbose).c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        complain("write error on standard output: " + error_text(last_error_number()));
        const int code = options.action == UnzipAction::ToStandardOutput
                             ? static_cast<int>(ZipResult::output_error)
                             : static_cast<int>(ZipResult::warning);
        if (status < code) status = code;
    }
    return status;
}

int run(UnzipOptions& options) {
    if (options.verbose && options.action == UnzipAction::Extract)
        options.action = UnzipAction::List;  // -v alone: a verbose listing
    std::string archive = options.archive;
    while (archive.size() > 1 && archive.back() == '/') archive.pop_back();
    const std::size_t slash = archive.rfind('/');
    const std::string archive_directory = slash == std::string::npos ? "."
                                          : slash == 0               ? "/"
                                                                     : archive.substr(0, slash);
    const std::string archive_name =
        slash == std::string::npos ? archive : archive.substr(slash + 1);
    if (archive_name.empty() || archive_name.find('\\') != std::string::npos)
        return usage_error("cannot use the archive name '" + archive + "'");
    if (const int status = map_drives(options, archive_directory)) return status;
    std::string found;
    if (const int status = refuse_unusable_archive(archive, archive_name, found)) return status;
    const std::string shown_name = found == archive_name ? archive : archive + ".zip";

    // The members' data alone goes to standard output with -p; the lines go to standard error.
    TerminalOutput output(options,
                          options.action == UnzipAction::ToStandardOutput ? stderr : stdout);
    UnzipExtension extension(options, output);
    StandardOutputSink sink;
    if (options.action == UnzipAction::ToStandardOutput) extension.data_sink = &sink;
    ExtractionFlags flags;
    flags.test_only = options.action != UnzipAction::Extract;
    flags.tool = &extension;
    const ZipResult result =
        extract_archive("A:\\" + found, policy_for(options.existing), output, flags);
    if (extension.overlapping_members)
        complain(shown_name + ": members overlap (the bytes of one lie inside another's); " +
                 "nothing was extracted");
    else
        report_result(result, shown_name, output.printed(), options.directory);
    return finish(options, extension, output, shown_name, static_cast<int>(result));
}

}  // namespace
}  // namespace wf

int main(int argc, char** argv) {
    wf::UnzipOptions options;
    std::string error;
    if (wf::parse_unzip_options(argc, argv, options, error) != 0) return wf::usage_error(error);
    if (options.action == wf::UnzipAction::Help)
        return wf::print_text(wf::unzip_usage_line() + wf::unzip_help_text());
    if (options.action == wf::UnzipAction::Version)
        return wf::print_text(wf::version_text("wrenfold-unzip"));
    return wf::run(options);
}
