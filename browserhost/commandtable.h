// The scenario language's command table: one row per command with its name, the words it
// takes and its handler. Dispatch, the "cannot run" reasons, the usage text and the list of
// commands that docs/scenarios.md is checked against all come from the rows.
// Portable: no Windows headers; the handlers live in the host's rooms (host*.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qvhost {

class Host;
using Words = std::vector<std::string>;

// When and how a row runs.
enum CommandFlags : unsigned {
    kAnytime = 0,
    kNeedsWindow = 1,    // fails with "... needs an open window" when no window is current
    kDialogStep = 2,     // queued; runs when a dialog with the caption (words[1]) appears
    kEndsDialogTurn = 4, // a dialog step after which the dialog is left to close
};

struct CommandRow {
    // The words that select the row: lower-case words are written as they are, an upper-case
    // word (CAPTION) stands for any one word. "navigate", "expect status",
    // "on-dialog CAPTION press".
    const char* name;
    // The words after the name, as the documentation shows them: WORD is any word, a number
    // for N, MS, ID, INDEX, CODE, BUTTON, X, Y, W and H; a|b one of these words (any case);
    // [WORD] an optional trailing word.
    const char* args;
    unsigned flags;
    // Runs the command; `words` is the whole line, words[0] the first word of the name.
    // False means the words cannot be carried out ("cannot run").
    bool (*run)(Host& host, const Words& words);
};

struct CommandTable {
    const CommandRow* rows;
    std::size_t count;
};

template <std::size_t N> CommandTable TableOf(const CommandRow (&rows)[N]) {
    return {rows, N};
}

// The row for `words`, with its arguments checked; nullptr with the reason otherwise
// ("no such command", "usage: navigate ADDRESS", "N is not a number: x").
const CommandRow* FindCommand(const std::vector<CommandTable>& tables, const Words& words,
                              std::string& why);

// "navigate ADDRESS": the row as a scenario writes it.
std::string UsageOf(const CommandRow& row);

// A decimal or 0x.. number that is the whole text.
bool ParseLong(const std::string& text, long& out);

} // namespace qvhost
