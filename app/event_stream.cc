/*
 * Turns the run's events into JSON objects, one to a line, and writes each to the output file as
 * it happens. Most methods build one object and write it at once. The engine's output is
 * different: it arrives in pieces, which gather in engine_pending_ until a line is whole, and the
 * events that close a transfer or an archive first write out what is left there. The last object
 * comes from the process's exit path, which reaches the open stream through a file-level pointer.
 */
#include "app/event_stream.h"

#include <nlohmann/json.hpp>

#include "platform/code_page.h"
#include "platform/process.h"

namespace wf {

namespace {

using nlohmann::json;

// The stream the exit path ends: one per process, as the run is.
EventStream* open_stream = nullptr;

// The exit observer is a plain function that gets only the status, so the stream has to be found
// through open_stream.
void end_open_stream(int status) {
    if (open_stream != nullptr) open_stream->run_ended(status);
}

// The installer's texts are code page 437; JSON's are UTF-8.
std::string text(const std::string& dos_text) { return cp437_text_to_utf8(dos_text); }

const char* action_name(TransferAction action) {
    switch (action) {
        case TransferAction::Appended:
            return "appended";
        case TransferAction::Bypassed:
            return "bypassed";
        case TransferAction::Transferred:
            break;
    }
    // Transferred leaves the switch to end here, so the function returns a name on every path,
    // whatever the value.
    return "transferred";
}

}  // namespace

// The stream is registered for the exit path only once the file is open, so a failed open leaves
// no trace there. `product_disks` goes in without text() and must already be UTF-8, because dump
// throws on invalid bytes.
int EventStream::open(const std::string& host_path, const std::string& product_disks) {
    if (int error = file_.open(host_path)) return error;
    open_stream = this;
    set_exit_observer(end_open_stream);
    return file_.write(json{{"event", "run_started"}, {"disks", product_disks}}.dump() + "\n");
}

EventStream::~EventStream() {
    // The exit observer stays set after this, so the pointer is cleared to keep it from a
    // destroyed stream. The test leaves alone another stream opened since.
    if (open_stream == this) open_stream = nullptr;
}

void EventStream::transfer_began(const std::string& disk_label, const std::string& title) {
    file_.write(
        json{{"event", "transfer_began"}, {"disk", text(disk_label)}, {"title", text(title)}}
            .dump() +
        "\n");
}

void EventStream::transfer_ended(const std::string& disk_label) {
    // A last line without a line end is written first, so that it stands before the end of the
    // transfer it belongs to.
    if (!engine_pending_.empty()) engine_line(std::exchange(engine_pending_, {}));
    file_.write(json{{"event", "transfer_ended"}, {"disk", text(disk_label)}}.dump() + "\n");
}

void EventStream::file_transferred(TransferAction action, const std::string& source,
                                   const std::string& target, const std::string& line) {
    file_.write(json{{"event", "file"},
                     {"action", action_name(action)},
                     {"source", text(source)},
                     {"target", text(target)},
                     {"line", text(line)}}
                    .dump() +
                "\n");
}

void EventStream::copy_failed(int code, const std::string& source, const std::string& target,
                              const std::string& line) {
    file_.write(json{{"event", "copy_failed"},
                     {"code", code},
                     {"source", text(source)},
                     {"target", text(target)},
                     {"line", text(line)}}
                    .dump() +
                "\n");
}

void EventStream::archive_began(const std::string& archive, const std::string& line) {
    file_.write(
        json{{"event", "archive_began"}, {"archive", text(archive)}, {"line", text(line)}}.dump() +
        "\n");
}

void EventStream::archive_ended(const std::string& archive, int result) {
    if (!engine_pending_.empty()) engine_line(std::exchange(engine_pending_, {}));
    file_.write(
        json{{"event", "archive_ended"}, {"archive", text(archive)}, {"result", result}}.dump() +
        "\n");
}

// A piece may end in mid-line. "One\r\nTw" writes "One" and keeps "Tw"; a following "o\n" then
// writes "Two". Carriage returns are dropped wherever they stand.
void EventStream::engine_text(const std::string& piece, const std::string&) {
    for (char c : piece) {
        if (c == '\n')
            engine_line(std::exchange(engine_pending_, {}));
        else if (c != '\r')
            engine_pending_.push_back(c);
    }
}

void EventStream::engine_line(const std::string& line) {
    // Lines that are empty or hold only spaces give no event.
    if (line.find_first_not_of(' ') == std::string::npos) return;
    file_.write(json{{"event", "engine_line"}, {"line", text(line)}}.dump() + "\n");
}

void EventStream::engine_answer(const std::string& answer) {
    // The question stands without a line end until it is answered.
    if (!engine_pending_.empty()) engine_line(std::exchange(engine_pending_, {}));
    file_.write(json{{"event", "engine_answer"}, {"answer", text(answer)}}.dump() + "\n");
}

void EventStream::program_began(const std::string& command) {
    file_.write(json{{"event", "program_began"}, {"command", text(command)}}.dump() + "\n");
}

void EventStream::program_ended(const std::string& command, const ProgramOutcome& outcome) {
    json object{{"event", "program_ended"},
                {"command", text(command)},
                {"started", outcome.started},
                {"through_interpreter", outcome.through_interpreter}};
    // An object has either "status" or "error", never both: a program that did not start has no
    // exit status.
    if (outcome.started)
        object["status"] = outcome.status;
    else
        object["error"] = outcome.error_number;
    file_.write(object.dump() + "\n");
}

void EventStream::system_file_updated(const std::string& path, bool written) {
    file_.write(json{{"event", "system_file"}, {"path", text(path)}, {"written", written}}.dump() +
                "\n");
}

void EventStream::run_ended(int status) {
    if (!file_.is_open()) return;
    file_.write(json{{"event", "run_ended"}, {"status", status}}.dump() + "\n");
}

}  // namespace wf
