#include "watcherstate.h"

namespace qv {

namespace {
// One per process, shared by its browser windows; they all run on user-interface threads
// that the browser serialises for this state.
long g_transmitNoticePending = 0;
} // namespace

void SetTransmitNoticePending(bool pending) {
    g_transmitNoticePending = pending ? 1 : 0;
}

bool TransmitNoticePending() {
    return g_transmitNoticePending != 0;
}

} // namespace qv
