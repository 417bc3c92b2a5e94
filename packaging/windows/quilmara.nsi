; The Windows installer: installs, per user and without elevation, the folder of files that a
; Windows build assembles (the program and what windeployqt puts beside it).
;
; Built by make_installer.cmake, which passes:
;   VERSION     the release's version, e.g. 1.0.1
;   HOMEPAGE    the program's web site, shown in the list of installed programs
;   SIGN_NSH    (when signing) the command that signs the uninstaller
;   FILES_NSH   generated list of SetOutPath/File lines for the folder's files
;   UNFILES_NSH generated list of Delete/RMDir lines for the same files
;   INSTALLED_TXT the same files as a list, installed beside them for the next version
;   OUTFILE     where to write the installer
;
; Switches (ours without regard to case; unknown ones are ignored):
;   /S        no window at all
;   /P        passive: shows progress, asks nothing
;   /UPDATE   installs over the existing installation in place; asks a running Quilmara to quit
;             first, keeps the data folder and the start-at-login value, and does not bring back
;             a Start menu shortcut that the user removed
;   /R        starts the installed program after a successful install
;   /ARGS     everything after it is passed to the program started by /R, as written
;   /D=DIR    installation folder (NSIS; must come last)

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
!ifdef SIGN_NSH
  !include "${SIGN_NSH}"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include WinMessages.nsh

!define PRODUCT "Quilmara"
!define PUBLISHER "Norvendale"
!define EXE "quilmara.exe"
!define UNINSTALLER "Uninstall.exe"
; What this installer installed, one path a line (make_installer.cmake), for the next one.
!define INSTALLED_LIST "installed-files.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define DATA_FOLDER "$LOCALAPPDATA\com.norvendale.quilmara"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The running program's hidden window (windowshell/quit_request_window_windows.h): WM_CLOSE to
; it makes the program quit as its tray menu's "Quitter" does. It reaches every running instance,
; whatever its data folder; the single-instance pipe's name is a hash of that folder's path as the
; program spells it, which the installer could only guess.
!define QUIT_WINDOW_CLASS "Quilmara.QuitRequest"
; The program writes its storage out and ends within a second or two; this leaves room for a
; slow machine and still ends with a clear message rather than a wait without end.
!define QUIT_WAIT_MS 30000
!define SYNCHRONIZE 0x00100000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
; A file that cannot be replaced fails the install instead of leaving the old one silently.
AllowSkipFiles off

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© ${PUBLISHER}"

Var Silent
Var Passive
Var Update
Var Relaunch
Var ProgramArgs
Var PreviousInstall

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipInPassiveOrUpdate
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipInPassive
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the system's is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

LangString QuitTimeout ${LANG_ENGLISH} \
  "${PRODUCT} is still running and did not quit within 30 seconds.$\r$\nQuit it from its tray icon (Quitter), then run this again."
LangString QuitTimeout ${LANG_FRENCH} \
  "${PRODUCT} est toujours ouvert et ne s'est pas fermé en 30 secondes.$\r$\nQuittez-le depuis son icône de la zone de notification (Quitter), puis relancez cette opération."
LangString Quitting ${LANG_ENGLISH} "Asking ${PRODUCT} to quit..."
LangString Quitting ${LANG_FRENCH} "Fermeture de ${PRODUCT}..."
LangString RemoveData ${LANG_ENGLISH} \
  "Also delete your messages and settings?$\r$\n(${DATA_FOLDER})$\r$\nThey cannot be recovered."
LangString RemoveData ${LANG_FRENCH} \
  "Supprimer aussi vos messages et vos réglages ?$\r$\n(${DATA_FOLDER})$\r$\nIls ne pourront pas être récupérés."

; ---------------------------------------------------------------------------------------------
; Command line

; In: $0 the parameters. Out: $1 the part before a "/ARGS" word, $2 the part after it.
Function SplitAtArgs
  Push $3
  Push $4
  Push $5
  StrCpy $1 $0
  StrCpy $2 ""
  StrLen $3 $0
  StrCpy $4 0
  ${DoWhile} $4 < $3
    StrCpy $5 $0 5 $4
    ${If} $5 == "/ARGS"  ; == compares without case
      IntOp $5 $4 - 1
      ${If} $4 == 0
        StrCpy $5 " "
      ${Else}
        StrCpy $5 $0 1 $5
      ${EndIf}
      ${If} $5 == " "
        IntOp $5 $4 + 5
        StrCpy $5 $0 1 $5
        ${If} $5 == " "
        ${OrIf} $5 == ""
          StrCpy $1 $0 $4
          IntOp $5 $4 + 6
          StrCpy $2 $0 "" $5
          ${Break}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
  Pop $5
  Pop $4
  Pop $3
FunctionEnd

; Whether the text on the stack's top occurs in the text below it, without regard to case.
; Leaves 1 or 0 on the stack.
Function Contains
  Exch $0  ; part
  Exch
  Exch $1  ; text
  Push $2
  Push $3
  Push $4
  StrLen $2 $0
  StrCpy $3 0
  ${Do}
    StrCpy $4 $1 $2 $3
    ${If} $4 == ""
      StrCpy $4 0
      ${Break}
    ${ElseIf} $4 == $0
      StrCpy $4 1
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether a switch occurs in a text as a whole word separated by spaces, without regard to case.
!macro HAS_SWITCH text word var
  Push " ${text} "
  Push " ${word} "
  Call Contains
  Pop ${var}
!macroend

; ---------------------------------------------------------------------------------------------
; Asking a running Quilmara to quit

; Asks every running instance to quit, one after the other, and waits for each process to end,
; within QUIT_WAIT_MS in all. Leaves "ok" or "timeout" on the stack. Never ends a process itself:
; that would lose what the user typed last.
!macro QUIT_RUNNING_PROGRAM un
Function ${un}QuitRunningProgram
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::GetTickCount() i .r4'
  IntOp $4 $4 + ${QUIT_WAIT_MS}
  StrCpy $0 "ok"
  ${Do}
    FindWindow $1 "${QUIT_WINDOW_CLASS}"
    ${If} $1 == 0
      ${Break}
    ${EndIf}
    DetailPrint "$(Quitting)"
    System::Call 'user32::GetWindowThreadProcessId(p r1, *i .r2) i'
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r2) p .r2'
    System::Call 'user32::PostMessageW(p r1, i ${WM_CLOSE}, p 0, p 0)'
    System::Call 'kernel32::GetTickCount() i .r3'
    IntOp $3 $4 - $3
    ${If} $3 <= 0
      StrCpy $0 "timeout"
      ${Break}
    ${EndIf}
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i r3) i .r3'
      System::Call 'kernel32::CloseHandle(p r2)'
      ${If} $3 != 0
        StrCpy $0 "timeout"
        ${Break}
      ${EndIf}
    ${Else}
      ; The process could not be opened: wait for its window to go instead.
      Sleep 100
    ${EndIf}
  ${Loop}
  ; A program that has closed its window may still be ending; Windows keeps a running program's
  ; file from being opened for writing, so wait until it can be.
  ${If} $0 == "ok"
  ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
    ${Do}
      ClearErrors
      FileOpen $1 "$INSTDIR\${EXE}" a
      ${IfNot} ${Errors}
        FileClose $1
        ${Break}
      ${EndIf}
      System::Call 'kernel32::GetTickCount() i .r3'
      IntOp $3 $4 - $3
      ${If} $3 <= 0
        StrCpy $0 "timeout"
        ${Break}
      ${EndIf}
      Sleep 100
    ${Loop}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro QUIT_RUNNING_PROGRAM ""
!insertmacro QUIT_RUNNING_PROGRAM "un."

!macro REQUIRE_PROGRAM_QUIT un
  Call ${un}QuitRunningProgram
  Pop $0
  ${If} $0 != "ok"
    DetailPrint "$(QuitTimeout)"
    MessageBox MB_OK|MB_ICONSTOP "$(QuitTimeout)" /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
!macroend

; ---------------------------------------------------------------------------------------------
; Installer

; Removes the files that the installation in place installed, as its list names them, and then
; its folders that are left empty: a file that this version no longer has must not stay behind.
; Nothing outside the installation folder is touched, whatever the list says, and files that
; the installer did not put there (the user's) stay.
Function RemovePreviousFiles
  Push $0
  Push $1
  Push $2
  Push $3
  ClearErrors
  FileOpen $0 "$INSTDIR\${INSTALLED_LIST}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${TrimNewLines} $1 $1
      Push $1
      Push ".."
      Call Contains
      Pop $2
      ${If} $2 == 0
        Push $1
        Push ":"
        Call Contains
        Pop $2
      ${EndIf}
      StrCpy $3 $1 1
      ${If} $1 == ""
      ${OrIf} $2 == 1
      ${OrIf} $3 == "\"
      ${OrIf} $3 == "/"
        ${Continue}
      ${EndIf}
      StrCpy $3 $1 1 -1
      ${If} $3 == "\"
        RMDir "$INSTDIR\$1"
      ${Else}
        Delete "$INSTDIR\$1"
      ${EndIf}
    ${Loop}
    FileClose $0
    Delete "$INSTDIR\${INSTALLED_LIST}"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  ${GetParameters} $0
  Call SplitAtArgs
  StrCpy $ProgramArgs $2
  ; NSIS takes "/S" anywhere on the command line, also among the program's arguments after
  ; "/ARGS": only the switches before it count.
  !insertmacro HAS_SWITCH $1 "/S" $Silent
  ${If} $Silent == 1
    SetSilent silent
  ${Else}
    SetSilent normal
  ${EndIf}
  !insertmacro HAS_SWITCH $1 "/P" $Passive
  !insertmacro HAS_SWITCH $1 "/UPDATE" $Update
  !insertmacro HAS_SWITCH $1 "/R" $Relaunch
  ReadRegStr $PreviousInstall HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipInPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

Function SkipInPassiveOrUpdate
  Call SkipInPassive
  ${If} $Update == 1
  ${AndIf} $PreviousInstall != ""
    Abort
  ${EndIf}
FunctionEnd

Section "Install"
  SetShellVarContext current
  !insertmacro REQUIRE_PROGRAM_QUIT ""

  Call RemovePreviousFiles
  SetOverwrite on
  !include "${FILES_NSH}"
  File "/oname=$INSTDIR\${INSTALLED_LIST}" "${INSTALLED_TXT}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; An update keeps the user's choice: a removed shortcut stays removed.
  ${If} $Update != 1
  ${OrIf} $PreviousInstall == ""
  ${OrIf} ${FileExists} "${SHORTCUT}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    Exec '"$INSTDIR\${EXE}" $ProgramArgs'
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Uninstaller: removes what the installer wrote and the start-at-login value, and the user's
; data folder only when the user says so in its own question.

Section "Uninstall"
  SetShellVarContext current
  !insertmacro REQUIRE_PROGRAM_QUIT "un."

  !include "${UNFILES_NSH}"
  Delete "$INSTDIR\${INSTALLED_LIST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_RUN_KEY}" "${PRODUCT}"

  ${If} ${FileExists} "${DATA_FOLDER}\*.*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveData)" /SD IDNO IDNO keepData
    RMDir /r "${DATA_FOLDER}"
    keepData:
  ${EndIf}
SectionEnd
