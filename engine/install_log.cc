#include "engine/install_log.h"

#include "disks/disk_images.h"
#include "dos/dos_path.h"
#include "platform/log_file.h"
#include "ui/window.h"

namespace wf {

namespace {

std::string pending_text;  // the window line written so far
PrintObserver previous_observer = nullptr;

void write_pending() {
    // Blank lines in the window only space the log out; the log keeps the lines with text.
    if (pending_text.find_first_not_of(' ') != std::string::npos) write_log_line(pending_text);
    pending_text.clear();
}

void capture_window_text(const std::string& text) {
    for (char c : text) {
        if (c == '\n')
            write_pending();
        else if (c != '\r')
            pending_text.push_back(c);
    }
}

}  // namespace

int open_install_log(const std::string& host_path) { return open_log_file(host_path); }

void log_installation_start() {
    std::string text = "Installation started: wrenfold " WRENFOLD_VERSION ", disks";
    for (const std::string& disk : disk_directories()) text += " " + disk_source_name(disk);
    constexpr int kDriveC = 2;
    if (drive_exists(kDriveC)) text += ", drive C: " + drive_host_directory(kDriveC);
    write_log_line(text);
}

void log_decision(const std::string& text) { write_log_line(text); }

std::string disk_in_drive_text() {
    const std::string directory = drive_host_directory(0);
    const std::string name = disk_source_name(directory);
    if (name == directory) return {};
    const std::string label = disk_source_label(directory);
    return "Disk in drive A: " + name + (label.empty() ? "" : " (volume " + label + ")");
}

void log_disk_in_drive() {
    const std::string text = disk_in_drive_text();
    if (!text.empty()) write_log_line(text);
}

TransferLogCapture::TransferLogCapture() {
    previous_observer = set_print_observer(&capture_window_text);
}

TransferLogCapture::~TransferLogCapture() {
    write_pending();
    set_print_observer(previous_observer);
}

}  // namespace wf
