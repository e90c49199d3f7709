// The command table's matching: which row a line selects and why a line is refused.
#include "commandtable.h"
#include "scenario.h"

#include <gtest/gtest.h>

using namespace qvhost;

namespace {

// Every row shares this action; the tests only check which row matches, so it is never called
// here.
bool Run(Host&, const Words&) {
    return true;
}

// Two-word names such as "expect dialog" and names carrying a placeholder such as "on-dialog
// CAPTION answer" exercise matching past the first word; the flags are not examined by these
// tests.
const CommandRow kRows[] = {
    {"open-windows", "N [ADDRESS]", kAnytime, Run},
    {"close-window", "[without-onquit]", kNeedsWindow, Run},
    {"set-registry", "KEY NAME dword|text VALUE", kAnytime, Run},
    {"expect dialog", "CAPTION [TEXT]", kAnytime, Run},
    {"expect dialogs", "N", kAnytime, Run},
    {"expect no-navigate", "", kAnytime, Run},
    {"on-dialog CAPTION answer", "yes|no|ok|cancel", kDialogStep | kEndsDialogTurn, Run},
    {"on-dialog CAPTION select", "ID INDEX", kDialogStep, Run},
};

} // namespace

TEST(HostCommandTable, SelectsTheRowOrSaysWhyNot) {
    // The cases show that names match case-sensitively ("Expect" is refused) while listed choices
    // do not ("TEXT", "OK" are accepted), that N and INDEX take hex such as "0x10", that an
    // unknown verb or sub-word gives "no such command", and that a known command with wrong
    // arguments gives its usage line.
    struct Case {
        const char* line;
        const char* row; // the name of the row it selects, or nullptr
        const char* why; // the reason when it selects none
    } cases[] = {
        {"open-windows 3", "open-windows", ""},
        {"open-windows 0x10 http://a/", "open-windows", ""},
        {"open-windows", nullptr, "usage: open-windows N [ADDRESS]"},
        {"open-windows 3 a b", nullptr, "usage: open-windows N [ADDRESS]"},
        {"open-windows three", nullptr, "N is not a number: three"},
        {"open-windows 3x", nullptr, "N is not a number: 3x"},
        {"close-window", "close-window", ""},
        {"close-window without-onquit", "close-window", ""},
        {"close-window now", nullptr, "usage: close-window [without-onquit]"},
        {"set-registry HKCU\\X v dword 1", "set-registry", ""},
        {"set-registry HKCU\\X v TEXT 1", "set-registry", ""},
        {"set-registry HKCU\\X v binary 1", nullptr,
         "usage: set-registry KEY NAME dword|text VALUE"},
        {"expect dialog Warning", "expect dialog", ""},
        {"expect dialog Warning \"some text\"", "expect dialog", ""},
        {"expect dialogs 2", "expect dialogs", ""},
        {"expect no-navigate", "expect no-navigate", ""},
        {"expect no-navigate now", nullptr, "usage: expect no-navigate"},
        {"expect", nullptr, "no such command"},
        {"expect nothing-like-this", nullptr, "no such command"},
        {"on-dialog \"Site password\" answer OK", "on-dialog CAPTION answer", ""},
        {"on-dialog Warning answer maybe", nullptr,
         "usage: on-dialog CAPTION answer yes|no|ok|cancel"},
        {"on-dialog Warning select 7 x", nullptr, "INDEX is not a number: x"},
        {"on-dialog Warning", nullptr, "no such command"},
        {"Expect dialogs 1", nullptr, "no such command"},
        {"frobnicate", nullptr, "no such command"},
    };
    // A single table holds all the rows, so FindCommand has to choose among them by the words
    // alone.
    std::vector<CommandTable> tables = {TableOf(kRows)};
    for (const Case& c : cases) {
        Words words;
        std::string error, why;
        // Lines go through the scenario splitter, so "\"Site password\"" reaches the matcher as
        // one word filling the CAPTION slot.
        ASSERT_TRUE(SplitWords(c.line, words, error)) << c.line;
        const CommandRow* row = FindCommand(tables, words, why);
        if (c.row) {
            // On a miss the matcher's reason is printed next to the line to show why no row was
            // chosen.
            ASSERT_NE(row, nullptr) << c.line << ": " << why;
            EXPECT_STREQ(row->name, c.row) << c.line;
        } else {
            EXPECT_EQ(row, nullptr) << c.line;
            // When no row is chosen, the reason must equal the expected text exactly, usage line
            // included.
            EXPECT_EQ(why, c.why) << c.line;
        }
    }
}

TEST(HostCommandTable, UsageIsTheNameAndTheArguments) {
    // Usage is the name, a space and the argument text; kRows[5] shows no trailing space when
    // there are no arguments, and kRows[7] shows a placeholder in the name kept as written.
    EXPECT_EQ(UsageOf(kRows[0]), "open-windows N [ADDRESS]");
    EXPECT_EQ(UsageOf(kRows[5]), "expect no-navigate");
    EXPECT_EQ(UsageOf(kRows[7]), "on-dialog CAPTION select ID INDEX");
}
