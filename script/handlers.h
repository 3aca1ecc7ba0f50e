// The data keywords: each reads its fields from the line, starting at the position after the
// keyword (a copy; the interpreter's position stays), and declares or changes a record.
// Missing fields, unknown labels and bad numbers end the run through fatal_error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/entries.h"

namespace wf {

void handle_user(std::string_view line, uint16_t position, OptionMode mode,
                 EntryList<DestinationEntry>& destinations);
void handle_describe(std::string_view line, uint16_t position,
                     EntryList<DestinationEntry>& destinations);
void handle_subdir(std::string_view line, uint16_t position,
                   EntryList<DestinationEntry>& destinations);
void handle_file(std::string_view line, uint16_t position,
                 EntryList<DestinationEntry>& destinations);
void handle_space(std::string_view line, uint16_t position,
                  EntryList<DestinationEntry>& destinations);
void handle_unzip(std::string_view line, uint16_t position,
                  EntryList<DestinationEntry>& destinations);

// RUN and PRERUN.
void handle_program(std::string_view line, uint16_t position, EntryList<ProgramItem>& programs);
void handle_view(std::string_view line, uint16_t position, EntryList<ViewItem>& views);

// HELLO and GOODBYE; HELLOBREAK and GOODBYEBREAK read no field.
void handle_text_line(std::string_view line, uint16_t position, EntryList<TextLine>& lines);
void handle_page_break(EntryList<TextLine>& lines);

void handle_banner(std::string_view line, uint16_t position, std::string& banner);

// FIRSTDISK and DISK: the label field when present (even empty), else "Disk <number>".
std::string read_disk_label(std::string_view line, uint16_t position, int number);

// PATH keeps the label text; the entry must exist.
void handle_path(std::string_view line, uint16_t position,
                 EntryList<DestinationEntry>& destinations, EntryList<std::string>& path_labels);

// SET keeps the whole line without its line feed, prefixes included.
void handle_set(std::string_view line, EntryList<std::string>& set_lines);

// CONFIGFILES: the number's low 16 bits as a signed value.
int16_t read_config_files(std::string_view line, uint16_t position);

// A signed decimal as the DOS C library's atol reads it: leading blanks, an optional sign,
// digits up to the first other character; held to the signed 32-bit range.
int32_t parse_decimal(std::string_view text);

}  // namespace wf
