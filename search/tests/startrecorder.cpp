// Stands in for the reminder program in browser scenarios: each start adds one to
// HKCU\Software\QuorvaneTests\StartRecorder "Starts", so a scenario can count the starts
// without a dialog appearing.
#include "regvalue.h"

#include <windows.h>

namespace {
constexpr char kRecorderKey[] = "Software\\QuorvaneTests\\StartRecorder";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    DWORD starts = 0;
    qv::ReadRegDwordOr(HKEY_CURRENT_USER, kRecorderKey, "Starts", &starts, 0);
    qv::WriteRegDword(HKEY_CURRENT_USER, kRecorderKey, "Starts", starts + 1);
    return 0;
}
