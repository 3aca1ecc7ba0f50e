/*
 * Turns catalogue texts into one-line prompts and reads the answers back as item tags.
 * plain_choose builds its prompt once, then asks until plain_choice_of yields a tag other than 0.
 * Since 0 stands for no match there, items and defaults need nonzero tags. Escape leads through
 * plain_confirm_escape to plain_abort_installation, which does not return.
 */
#include "plain/choices.h"

#include "plain/plain_texts.h"
#include "platform/process.h"
#include "script/catalogue.h"
#include "script/text.h"
#include "ui/prompts.h"

namespace wf {

namespace {

constexpr int kStatusAborted = 6;

char lower_case_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The letter after the item text's leading blank, as the screen's menus take it.
char quick_character(int message) {
    const std::string& text = message_text(message);
    return text.size() > 1 ? upper_case_ascii(text[1]) : '\0';
}

// Compares message numbers, not words, so a translated yes/no menu is still recognised.
bool is_yes_no(const std::vector<PlainChoiceItem>& items) {
    return items.size() == 2 && ((items[0].message == kMsgYes && items[1].message == kMsgNo) ||
                                 (items[0].message == kMsgNo && items[1].message == kMsgYes));
}

// Yes before No whatever order the screen's menu has, as plain questions usually read.
std::vector<PlainChoiceItem> in_reading_order(const std::vector<PlainChoiceItem>& items) {
    if (is_yes_no(items) && items[0].message == kMsgNo) return {items[1], items[0]};
    return items;
}

}  // namespace

std::string plain_line_of(const std::string& text) {
    std::string line = text;
    // Line breaks become blanks first, so that those at either end are removed by the trimming
    // below.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    size_t begin = 0;
    while (begin < line.size() && line[begin] == ' ') ++begin;
    line.erase(0, begin);
    trim_trailing_blanks(line);
    return line;
}

bool plain_confirm_escape(PlainConsole& console) {
    console.blank_line();
    console.say(plain_line_of(message_text(kMsgEscapePressed)));
    // Once the input has ended, this question gets Escape at once. The answer is then true, which
    // keeps plain_choose from looping for ever.
    const PlainReply reply = console.ask(plain_line_of(message_text(kMsgPressKey)));
    console.blank_line();
    return reply.escape;
}

void plain_abort_installation() {
    note_installation_cancelled();
    terminate_program(kStatusAborted);
}

bool plain_wait_or_abort(PlainConsole& console, const std::string& prompt) {
    if (!console.ask(plain_line_of(prompt)).escape) return true;
    // A confirmed Escape never comes back from here, so false tells the caller only that it was
    // declined and the wait is still unanswered.
    if (plain_confirm_escape(console)) plain_abort_installation();
    return false;
}

void plain_wait(PlainConsole& console, const std::string& prompt) {
    console.ask(plain_line_of(prompt));
}

std::string plain_choice_prompt(const std::string& question,
                                const std::vector<PlainChoiceItem>& items, int default_tag) {
    const std::vector<PlainChoiceItem> ordered = in_reading_order(items);
    std::string prompt = plain_line_of(question);
    // Yes and No are clear from their letters; other menus list their words, as in "(Continue,
    // Abort) [C/a]".
    if (!is_yes_no(items)) {
        std::string words;
        for (const PlainChoiceItem& item : ordered)
            words += (words.empty() ? "" : ", ") + plain_line_of(message_text(item.message));
        prompt += (prompt.empty() ? "(" : " (") + words + ")";
    }
    std::string letters;
    for (const PlainChoiceItem& item : ordered) {
        const char letter = quick_character(item.message);
        letters += letters.empty() ? "" : "/";
        // quick_character gives capitals, so only the default's letter is left as it is: No as
        // default gives "y/N".
        letters += item.tag == default_tag ? letter : lower_case_ascii(letter);
    }
    return prompt + (prompt.empty() ? "[" : " [") + letters + "]";
}

int plain_choice_of(const std::string& answer, const std::vector<PlainChoiceItem>& items,
                    int default_tag) {
    if (answer.empty()) return default_tag;
    // Whole words are compared before single letters; the item text " Yes " is stripped to "Yes"
    // first.
    for (const PlainChoiceItem& item : items)
        if (equals_nocase(answer, plain_line_of(message_text(item.message)))) return item.tag;
    // Without this check "yup" would count as "y".
    if (answer.size() != 1) return 0;
    for (const PlainChoiceItem& item : items)
        if (upper_case_ascii(answer[0]) == quick_character(item.message)) return item.tag;
    return 0;
}

int plain_choose(PlainConsole& console, const std::string& question,
                 const std::vector<PlainChoiceItem>& items, int default_tag, PlainEscape escape) {
    const std::string prompt = plain_choice_prompt(question, items, default_tag);
    for (;;) {
        const PlainReply reply = console.ask(prompt);
        if (reply.escape) {
            if (escape == PlainEscape::Answer) return 0;
            // Nothing more can come: asking again would ask for ever.
            if (escape == PlainEscape::Confirm || console.input_ended())
                if (plain_confirm_escape(console)) plain_abort_installation();
            continue;
        }
        if (const int tag = plain_choice_of(reply.text, items, default_tag)) return tag;
        console.say(plain_text(PlainText::ChooseAnItem));
    }
}

}  // namespace wf
