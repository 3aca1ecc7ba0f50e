/*
 * Writes the run's story to the log, as whole lines through write_log_line. Start, decision and
 * disk lines go out at once. Transfer events may arrive in pieces, so TransferLogEvents gathers
 * them in pending_ until a newline, the transfer's end or its own destruction.
 */
#include "engine/install_log.h"

#include "disks/disk_images.h"
#include "dos/dos_path.h"
#include "platform/log_file.h"

namespace wf {

int open_install_log(const std::string& host_path) { return open_log_file(host_path); }

void log_installation_start() {
    std::string text =
        "Installation started: wrenfold " WRENFOLD_VERSION ", disks " + disk_list_text();
    // Drives count from A as 0, so C is 2.
    constexpr int kDriveC = 2;
    if (drive_exists(kDriveC)) text += ", drive C: " + drive_host_directory(kDriveC);
    write_log_line(text);
}

void log_decision(const std::string& text) { write_log_line(text); }

std::string disk_in_drive_text() {
    const std::string directory = drive_host_directory(0);
    const std::string name = disk_source_name(directory);
    // A source name equal to the directory gives an empty text, for which log_disk_in_drive writes
    // no line.
    if (name == directory) return {};
    const std::string label = disk_source_label(directory);
    return "Disk in drive A: " + name + (label.empty() ? "" : " (volume " + label + ")");
}

void log_disk_in_drive() {
    const std::string text = disk_in_drive_text();
    if (!text.empty()) write_log_line(text);
}

std::string disk_list_text() {
    std::string text;
    for (const std::string& disk : disk_directories()) {
        if (!text.empty()) text += ' ';
        text += disk_source_name(disk);
    }
    return text;
}

TransferLogEvents::~TransferLogEvents() { write_pending(); }

void TransferLogEvents::transfer_ended(const std::string&) { write_pending(); }

void TransferLogEvents::file_transferred(TransferAction, const std::string&, const std::string&,
                                         const std::string& line) {
    capture(line + "\n");
}

void TransferLogEvents::copy_failed(int, const std::string&, const std::string&,
                                    const std::string& line) {
    capture(line + "\n");
}

void TransferLogEvents::archive_began(const std::string&, const std::string& line) {
    // The leading newline ends any unfinished engine text, so the archive's line stands alone.
    capture("\n" + line + "\n");
}

void TransferLogEvents::engine_text(const std::string& text, const std::string&) { capture(text); }

void TransferLogEvents::engine_answer(const std::string& answer) { capture(answer + "\n"); }

// Engine text "Replace? " stays pending; the answer "Y" with its newline then logs "Replace? Y" as
// one line. Carriage returns are dropped.
void TransferLogEvents::capture(const std::string& text) {
    for (char c : text) {
        if (c == '\n')
            write_pending();
        else if (c != '\r')
            pending_.push_back(c);
    }
}

void TransferLogEvents::write_pending() {
    // Empty or all-space text is discarded, so the destructor logs nothing more after
    // transfer_ended has emptied pending_.
    if (pending_.find_first_not_of(' ') != std::string::npos) write_log_line(pending_);
    pending_.clear();
}

}  // namespace wf
