// State of the password protection shared, within one process, by the field watcher of every
// page and the site password dialog. Used only on browser user-interface threads, one
// dialog at a time, so it takes no lock.
#pragma once

#include "textbuf.h"

namespace qv {

// Stands for "no field": set where the next focus of a password field should prompt again.
constexpr const char kNoFieldMarker[] = "-----##-----";

struct PasswordWatchState {
    // The next keystroke into a password field shows the typing warning.
    bool warningArmed = true;
    // Focusing an empty password field may open the site password dialog by itself.
    bool autoOpenAllowed = true;
    // "name" of the last password field that received the focus.
    char lastSeenFieldName[kTextBufferSize] = {};
    // "name" of the last field the dialog opened for by itself, or kNoFieldMarker.
    char lastPromptedFieldName[kTextBufferSize] = {};
    // The page's site is not protected and the user typed into or double-clicked one of its
    // password fields: a submit shows the transmit notice.
    int transmitNoticePending = 0;
    // What the site password dialog hands back: the site password or the personal password.
    char chosenPassword[kTextBufferSize] = {};
};

// Clears chosenPassword once it has been put into a field (or was not wanted).
void WipeChosenPassword(PasswordWatchState& state);

// The one instance of the process.
PasswordWatchState& WatchState();

} // namespace qv
