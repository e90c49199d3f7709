; Setup program of Quorvane Pro: installs the add-on's libraries and the search help into
; the installation folder, registers both libraries as regsvr32 does, and adds the
; uninstaller to Add/Remove Programs.
;
; Built by CMake (installer/CMakeLists.txt), which defines:
;   QV_VERSION         the version of the libraries' version resources (1.2.3.0)
;   QV_INSTALL_FOLDER  the installation folder the address-bar search also uses
;   QV_RELEASE_DIR     the stripped release binaries
;   QV_LIST_FILE       the empty white list shipped beside the libraries
;   QV_OUTPUT          the setup program to write
;
; Command line of the uninstaller: /S runs it silently; /REMOVEUSERDATA also removes the
; user's own data (what the "Your settings, site passwords and white list" box removes).

Unicode true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Quorvane Pro"
!define PUBLISHER "Velmondi"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane Pro"
; The user's own data: the settings, per-site password choices and counters, and the white
; list copied into the documents folder by the add-on.
!define USER_KEY "Software\Velmondi\Quorvane"
!define VENDOR_KEY "Software\Velmondi"
!define LIST_FILE "Tolbrane.qtx"

Name "${PRODUCT}"
OutFile "${QV_OUTPUT}"
; The folder is fixed: the add-on starts the search help from it.
InstallDir "${QV_INSTALL_FOLDER}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${QV_VERSION}"

VIProductVersion "${QV_VERSION}"
VIFileVersion "${QV_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${QV_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QV_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${QV_VERSION} into $INSTDIR.$\r$\n$\r$\nQuorvane Pro adds site-specific passwords, popup blocking and address-bar search to Internet Explorer. Browser windows opened after setup has finished use it.$\r$\n$\r$\nClick Install to install it."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been installed. Open a new Internet Explorer window to use it.$\r$\n$\r$\nBrowser windows that were open during setup keep the previous version until they are closed."
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "${PRODUCT} will be removed. Your own data stays unless you tick the box below."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var librariesInUse

; Puts one file of the release into the installation folder. A library that a running
; browser has loaded (or a running search help) cannot be overwritten, but Windows lets it
; be renamed: the old file is moved aside and deleted at the next restart, and the running
; browser keeps using it while new browser windows load the new one.
!macro InstallFile NAME SOURCE
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        ClearErrors
        FileOpen $0 "$INSTDIR\${NAME}" a
        ${If} ${Errors}
            StrCpy $librariesInUse 1
            Delete "$INSTDIR\${NAME}.old"
            Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
            Delete /REBOOTOK "$INSTDIR\${NAME}.old"
        ${Else}
            FileClose $0
        ${EndIf}
    ${EndIf}
    ClearErrors
    File "/oname=${NAME}" "${SOURCE}"
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "$INSTDIR\${NAME} is in use and cannot be replaced. Close all Internet Explorer windows and run setup again." /SD IDOK
        Abort
    ${EndIf}
!macroend

; Registers a library by calling its DllRegisterServer, as regsvr32 does.
!macro RegisterLibrary NAME
    ClearErrors
    RegDLL "$INSTDIR\${NAME}"
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "$INSTDIR\${NAME} could not be registered." /SD IDOK
        SetErrorLevel 3
        Abort
    ${EndIf}
!macroend

Section "${PRODUCT}" SecProgram
    SectionIn RO
    StrCpy $librariesInUse 0
    SetOutPath "$INSTDIR"
    SetOverwrite on
    !insertmacro InstallFile "Quorvane.dll" "${QV_RELEASE_DIR}/Quorvane.dll"
    !insertmacro InstallFile "Tolbrane.dll" "${QV_RELEASE_DIR}/Tolbrane.dll"
    !insertmacro InstallFile "Sorvelin.exe" "${QV_RELEASE_DIR}/Sorvelin.exe"
    !insertmacro InstallFile "${LIST_FILE}" "${QV_LIST_FILE}"
    ; The white list server first: the add-on binds to it by the list file's name.
    !insertmacro RegisterLibrary "Tolbrane.dll"
    !insertmacro RegisterLibrary "Quorvane.dll"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${QV_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; Files moved aside wait for a restart to be deleted; nothing else needs one.
    SetRebootFlag false
    ${If} $librariesInUse = 1
        DetailPrint "Quorvane Pro was in use: open browser windows keep the previous version until they are closed."
    ${EndIf}
SectionEnd

; Removes one installed file. One still in use by a running browser is moved aside and
; deleted at the next restart; the pending delete names the moved file, so a later install
; before the restart is not touched by it.
!macro RemoveFile NAME
    Delete "$INSTDIR\${NAME}.old"
    ClearErrors
    Delete "$INSTDIR\${NAME}"
    ${If} ${Errors}
        Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
        Delete /REBOOTOK "$INSTDIR\${NAME}.old"
    ${EndIf}
!macroend

Section "un.${PRODUCT}" SecUnProgram
    SectionIn RO
    ; Unregistering the add-on also opens the maker's uninstall page with the user's
    ; blocked-popup total, as regsvr32 /u does.
    UnRegDLL "$INSTDIR\Quorvane.dll"
    UnRegDLL "$INSTDIR\Tolbrane.dll"
    !insertmacro RemoveFile "Quorvane.dll"
    !insertmacro RemoveFile "Tolbrane.dll"
    !insertmacro RemoveFile "Sorvelin.exe"
    Delete "$INSTDIR\${LIST_FILE}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    SetRebootFlag false
SectionEnd

Section /o "un.Your settings, site passwords and white list" SecUnUserData
    ; Settings, counters and every site's password choices live under the product key.
    DeleteRegKey HKCU "${USER_KEY}"
    DeleteRegKey /ifempty HKCU "${VENDOR_KEY}"
    Delete "$DOCUMENTS\${LIST_FILE}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecUnProgram} "The add-on, its search help and its entry in Add/Remove Programs."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecUnUserData} "Also remove your settings, the encryption type and site name chosen for each site, the blocked-popup counters and your white list (Tolbrane.qtx in My Documents)."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVEUSERDATA" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecUnUserData}
    ${EndIf}
FunctionEnd
