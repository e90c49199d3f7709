/*
 * Holds the one process-wide PasswordWatchState and wipes its chosen password buffer.
 */
#include "passwordstate.h"

namespace qv {

void WipeChosenPassword(PasswordWatchState& state) {
    SecureWipe(state.chosenPassword, sizeof state.chosenPassword);
}

PasswordWatchState& WatchState() {
    static PasswordWatchState state;
    return state;
}

} // namespace qv
