#include "engine/archive_installation.h"

#include "dos/dos_path.h"
#include "dos/files.h"
#include "engine/install_log.h"
#include "engine/transfer_progress.h"
#include "script/catalogue.h"
#include "script/events.h"
#include "script/fatal_error.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "unzip/zip_archive.h"

namespace wf {

namespace {

constexpr std::size_t kPathCapacity = 80;
// The engine's lines go to the transfer log; the inflater's texts for the standard error
// stream go there too, where the user sees them without a broken screen.
class EventZipOutput : public ZipOutput {
  public:
    explicit EventZipOutput(const RunState& run) : run_(run) {}
    void print(const std::string& text) override { run_.events.engine_text(text, {}); }
    void print_error(const std::string& text) override { print(text); }
    // The policies ask as the transfer modes they stand for do.
    int ask_overwrite(OverwritePolicy policy, const std::string& path) override {
        return run_.questions.ask_overwrite(static_cast<int>(policy), path);
    }
    std::string read_answer(std::size_t capacity) override {
        std::string answer = run_.questions.answer_zip_write_error(capacity);
        run_.events.engine_answer(answer);
        return answer;
    }
    void data_progress(uint64_t done, uint64_t total) override {
        run_.events.transfer_busy();
        note_transfer_progress(run_.questions, done, total);
    }

  private:
    const RunState& run_;
};

// A transfer mode as the engine's policy for existing files: the same decision, and the same
// question kind (kOverwriteNewerFile for UPGRADE, kOverwriteFileExists for VERIFY).
OverwritePolicy overwrite_policy(TransferMode mode) {
    static_assert(static_cast<int>(OverwritePolicy::AskIfNewer) == kOverwriteNewerFile &&
                  static_cast<int>(OverwritePolicy::Ask) == kOverwriteFileExists);
    switch (mode) {
        case TransferMode::Upgrade:
            return OverwritePolicy::AskIfNewer;
        case TransferMode::Verify:
            return OverwritePolicy::Ask;
        case TransferMode::Protect:
            return OverwritePolicy::Keep;
        case TransferMode::None:
            break;
    }
    return OverwritePolicy::Replace;
}

// The directory part of a DOS path without its final backslash, unless it is the root.
std::string directory_to_enter(const std::string& path) {
    DosPathParts parts = split_dos_path(path);
    std::string directory = parts.directory;
    if (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/'))
        directory.pop_back();
    return parts.drive + directory;
}

int drive_index(const std::string& path) {
    char letter = path.size() >= 2 && path[1] == ':' ? path[0] : '\0';
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return current_drive();
}

bool enter(int drive, const std::string& directory) {
    return select_drive(drive) == 0 && change_directory(directory) == 0;
}

void remove_archive_copy(const std::string& path) {
    unsigned attributes = 0;
    if (get_file_attributes(path, attributes) == 0 && (attributes & kAttrReadOnly))
        set_file_attributes(path, attributes & ~kAttrReadOnly);
    delete_file(path);
}

}  // namespace

std::string archive_path(const DestinationEntry& entry, const ArchiveItem& item) {
    std::string path = entry.path + item.name;
    if (split_dos_path(item.name).extension.empty()) path += ".zip";
    if (path.size() >= kPathCapacity) path.resize(kPathCapacity - 1);
    return path;
}

void install_archives(EntryList<DestinationEntry>& destinations, const RunState& run) {
    int noted_drive = current_drive();
    std::string noted_directory = get_current_directory();
    if (noted_directory.empty()) fatal_error(FatalCode::NoCurrentDirectory);

    EventZipOutput output(run);
    for (DestinationEntry& entry : destinations) {
        if (!is_installed(entry)) continue;
        for (ArchiveItem& item : entry.archives) {
            if (item.done) continue;
            std::string path = archive_path(entry, item);
            run.events.archive_began(
                path, format_message(message_text(kMsgSearching), {split_dos_path(path).name}));
            if (!enter(drive_index(path), directory_to_enter(path)))
                fatal_error(FatalCode::ChangeDirectoryFailed);
            const ZipResult result = extract_archive(path, overwrite_policy(item.mode), output,
                                                     {.keep_attributes = run.keep_attributes});
            run.events.archive_ended(path, static_cast<int>(result));
            // A failed extraction keeps the copy: the fatal message sends the user to a manual
            // installation, which needs the archive at hand. The journal has it as an installed
            // file, so an undo takes it away with the rest.
            if (result != ZipResult::ok)
                fatal_error(result == ZipResult::output_error ? FatalCode::ZipWriteError
                                                              : FatalCode::ZipCorrupted,
                            path);
            remove_archive_copy(path);
            log_decision("Extracted " + path);
            item.done = 1;
        }
    }
    if (!enter(noted_drive, noted_directory)) fatal_error(FatalCode::ChangeDirectoryFailed);
}

}  // namespace wf
