#include "passwordstate.h"

namespace qv {

PasswordWatchState& WatchState() {
    static PasswordWatchState state;
    return state;
}

} // namespace qv
