// Quorvane.dll: module entry point.
#include "resourcemodule.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        qv::SetResourceModule(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
