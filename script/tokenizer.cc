#include "script/tokenizer.h"

namespace wf {

namespace {

enum class CharClass { Separator, Quote, Blank, Escape, Ordinary };

CharClass classify(unsigned char ch) {
    switch (ch) {
        case ',':
        case '\r':
        case '\n':
            return CharClass::Separator;
        case '"':
        case '\'':
            return CharClass::Quote;
        case ' ':
        case '\t':
            return CharClass::Blank;
        case 0xFF:
            return CharClass::Escape;
        default:
            return CharClass::Ordinary;
    }
}

// Scanning state within one call. BeforeToken -> InWord | InQuotes; InWord -> AfterToken at a
// blank; InQuotes -> AfterToken at the closing quote; every state ends at a separator.
enum class ScanState {
    BeforeToken,  // skipping blanks before the token
    InWord,       // inside an unquoted word
    InQuotes,     // inside a quoted token
    AfterToken,   // the token has ended; waiting for a separator or the next token
};

TokenCutObserver token_cut_observer = nullptr;

}  // namespace

TokenCutObserver set_token_cut_observer(TokenCutObserver observer) {
    TokenCutObserver previous = token_cut_observer;
    token_cut_observer = observer;
    return previous;
}

int next_token(std::string& token, int capacity, std::string_view line, uint16_t& position) {
    // The position is 16-bit: a longer view ends where the position can no longer follow.
    line = line.substr(0, UINT16_MAX);
    auto at_end = [&](size_t index) { return index >= line.size() || line[index] == '\0'; };
    if (at_end(position)) return 1;

    const size_t room = capacity > 1 ? static_cast<size_t>(capacity - 1) : 0;
    token.clear();
    bool cut = false;
    auto store = [&](char ch) {
        if (token.size() < room)
            token.push_back(ch);
        else
            cut = true;
    };

    ScanState state = ScanState::BeforeToken;
    char opening_quote = '\0';
    size_t index = position;
    while (!at_end(index)) {
        const char ch = line[index];
        const CharClass cls = classify(static_cast<unsigned char>(ch));
        if (cls == CharClass::Escape) {
            if (at_end(index + 1)) {
                store(ch);
                ++index;
                break;
            }
            if (state == ScanState::AfterToken) break;
            if (state == ScanState::BeforeToken) state = ScanState::InWord;
            store(line[index + 1]);
            index += 2;
            continue;
        }
        if (state == ScanState::InQuotes) {
            if (ch == opening_quote)
                state = ScanState::AfterToken;
            else
                store(ch);
            ++index;
            continue;
        }
        if (cls == CharClass::Separator) {
            ++index;
            break;
        }
        if (cls == CharClass::Blank) {
            if (state == ScanState::InWord) state = ScanState::AfterToken;
            ++index;
            continue;
        }
        // A quote or an ordinary character: either starts a token, only an ordinary one goes on
        // a word, and anything after an ended token is left for the next call.
        if (state == ScanState::AfterToken) break;
        if (cls == CharClass::Quote) {
            if (state == ScanState::InWord) break;
            opening_quote = ch;
            state = ScanState::InQuotes;
        } else {
            state = ScanState::InWord;
            store(ch);
        }
        ++index;
    }
    position = static_cast<uint16_t>(index);
    if (cut && token_cut_observer) token_cut_observer(token, capacity);
    return 0;
}

}  // namespace wf
