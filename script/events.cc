/*
 * Passes each installation event on to a list of listeners, so that one call reaches them all.
 * Every method calls its namesake on the listeners one after the other, in list order and with
 * unchanged arguments. The calls are direct: an event returns only after the last listener has,
 * and an exception from one keeps the event from those behind it. With an empty list an event does
 * nothing.
 */
#include "script/events.h"

namespace wf {

void EventFanOut::transfer_began(const std::string& disk_label, const std::string& title) {
    // The pointers are used without a null test, so the list must hold only live listeners, and a
    // listener should not change the list while it is being called.
    for (InstallEvents* listener : listeners_) listener->transfer_began(disk_label, title);
}

void EventFanOut::transfer_ended(const std::string& disk_label) {
    for (InstallEvents* listener : listeners_) listener->transfer_ended(disk_label);
}

void EventFanOut::file_transferred(TransferAction action, const std::string& source,
                                   const std::string& target, const std::string& line) {
    for (InstallEvents* listener : listeners_)
        listener->file_transferred(action, source, target, line);
}

void EventFanOut::copy_failed(int code, const std::string& source, const std::string& target,
                              const std::string& line) {
    for (InstallEvents* listener : listeners_) listener->copy_failed(code, source, target, line);
}

void EventFanOut::archive_began(const std::string& archive, const std::string& line) {
    for (InstallEvents* listener : listeners_) listener->archive_began(archive, line);
}

void EventFanOut::archive_ended(const std::string& archive, int result) {
    for (InstallEvents* listener : listeners_) listener->archive_ended(archive, result);
}

void EventFanOut::engine_text(const std::string& text, const std::string& member) {
    for (InstallEvents* listener : listeners_) listener->engine_text(text, member);
}

void EventFanOut::engine_answer(const std::string& answer) {
    for (InstallEvents* listener : listeners_) listener->engine_answer(answer);
}

void EventFanOut::transfer_busy() {
    for (InstallEvents* listener : listeners_) listener->transfer_busy();
}

void EventFanOut::programs_began() {
    for (InstallEvents* listener : listeners_) listener->programs_began();
}

void EventFanOut::program_began(const std::string& command) {
    for (InstallEvents* listener : listeners_) listener->program_began(command);
}

// The listeners get references to the caller's objects; one that needs the command or the outcome
// after returning must keep its own copy.
void EventFanOut::program_ended(const std::string& command, const ProgramOutcome& outcome) {
    for (InstallEvents* listener : listeners_) listener->program_ended(command, outcome);
}

void EventFanOut::programs_ended() {
    for (InstallEvents* listener : listeners_) listener->programs_ended();
}

void EventFanOut::system_file_updated(const std::string& path, bool written) {
    for (InstallEvents* listener : listeners_) listener->system_file_updated(path, written);
}

}  // namespace wf
