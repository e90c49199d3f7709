// Sorvelin.exe: the address-bar search help, started by the browser add-on. It reads no
// arguments; its exit code tells whether the help is to be shown again (1) or not (0).
#include "sorvelindialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return qv::RunSorvelin(instance);
}
