// Resource ids of Sorvelin.exe.
#pragma once

#define IDD_SORVELIN 264
#define IDB_SORVELIN_HEADER 102
#define IDB_SORVELIN_FORUM 103
#define IDC_SHOW_AGAIN 285
#define IDC_FORUM_IMAGE 265
