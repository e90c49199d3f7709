// Placeholder until the popup blocker lands: nothing is blocked and nothing is hidden.
#include "popupdecision.h"

namespace qv {

void DecideNewWindow(CPub&, DISPPARAMS*) {}

bool IsBlockingActive(const CPub&) {
    return false;
}

bool IsPageAllowed(CPub&, const char*) {
    return true;
}

void HideAnimations(CPub&, int) {}

} // namespace qv
