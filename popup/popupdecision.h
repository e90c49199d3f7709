// The popup blocker's side of the browser helper object: the decision on each new window,
// the on/off and white-list tests, and the hiding of animations.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv {

class CPub;

// NewWindow2: may set the Cancel argument (argument 2) to VARIANT_TRUE.
void DecideNewWindow(CPub& pub, DISPPARAMS* params);

// True when blocking is on and not suspended by a held key.
bool IsBlockingActive(const CPub& pub);

// True when the page at `url` (ANSI; null: the browser's location) may open windows.
bool IsPageAllowed(CPub& pub, const char* url);

// Hides Flash (flags 1) and animated images (flags 2) in every frame of the current page.
void HideAnimations(CPub& pub, int flags);

} // namespace qv
