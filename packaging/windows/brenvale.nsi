; The Windows installer of Brenvale: one 32-bit installer for 32-bit and
; 64-bit Windows alike, carrying both builds and installing the one that
; matches the system, for the current user only (no administrator rights)
; or for all the users of the computer (as administrator). Built by the
; windows preset:
;   makensis -DVERSION=1.0.0 -DCOPYRIGHT="..." -DICON=brenvale.ico \
;            -DPICTURE=brenvale-wizard.bmp \
;            -DGUIDE=LEGGIMI.txt -DLICENCE=LICENZA.txt -DSKETCH=dimmer.ino \
;            -DX64_DIR=<the x64 build> -DX86_DIR=<the x86 build> \
;            -DUNINSTALL_KEY=Brenvale -DMSI_UPGRADE_CODE={...} \
;            -DOUTFILE=setup.exe brenvale.nsi
; Each build folder holds brenvale.exe, brenvale-imposta-com4.exe, the
; sketch loader's exes, dimmer.hex and avrdude with its conf and texts.
; Silent install: setup.exe /S (for the current user) or setup.exe /S
; /ALLUSERS; silent removal: uninstall.exe /S. Exit codes: 2 while Brenvale
; runs from the folder, 3 when an MSI package of Brenvale is installed, 4
; when the administrator rights were refused; each changes nothing.
Unicode true
Target x86-unicode
SetCompressor /SOLID lzma
; Administrator rights only for an install for all users, asked for then.
RequestExecutionLevel user
ManifestDPIAware true
; No file times in the installer: they are the build's and the checkout's,
; and would make two builds of the same commit differ.
SetDateSave off

!define UNINSTALL_REG_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${UNINSTALL_KEY}"

Name "Brenvale ${VERSION}"
Caption "Installazione di Brenvale ${VERSION}"
UninstallCaption "Disinstallazione di Brenvale ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Brenvale ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; The last words of the progress page, shared by both: the Italian default
; says "Installazione completata" after an uninstall too.
CompletedText "Completato"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"

Var AllUsers     ; 1 for all the users of the computer, else 0
Var Elevated     ; 1 in the copy started again as administrator
Var GivenDir     ; the folder given with /D=, if any
Var Removed      ; 1 once the uninstaller has removed the files

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Beside the first and the last page: the program's icon at twice its size
; on its orange, 164 x 314 as the wizard wants it.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_ABORTWARNING
; The Italian default puts a space before the question mark.
!define MUI_ABORTWARNING_TEXT "Vuoi davvero interrompere l'installazione di Brenvale ${VERSION}?"
!define MUI_UNABORTWARNING
!define MUI_UNABORTWARNING_TEXT "Vuoi davvero interrompere la disinstallazione di Brenvale ${VERSION}?"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Avvia Brenvale"
!define MUI_FINISHPAGE_RUN_FUNCTION StartBrenvale
; Unticked: started before the board is plugged in, it could only report
; that COM4 is missing.
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEGGIMI.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Apri la guida"
; The Italian defaults quote buttons in single quotes and speak of system
; files and a restart, which do not concern this program.
!define MUI_WELCOMEPAGE_TEXT "Questo programma installerà Brenvale ${VERSION} su questo computer, solo per te o per tutti i suoi utenti.$\r$\n$\r$\nBrenvale invia il duty cycle PWM a una scheda Arduino Uno collegata alla porta COM4.$\r$\n$\r$\nPer proseguire, premi $\"Avanti$\"."
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_WELCOME
Page custom InstallModePage InstallModePageLeave
; The next page is the check for a running Brenvale, mostly skipped: this
; page's button starts the installation, and its words say so.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW NameTheInstallButton
!define MUI_DIRECTORYPAGE_TEXT_TOP "Brenvale ${VERSION} verrà installato in questa cartella. Per installarlo in una cartella diversa, premi $\"Sfoglia$\" e scegli un'altra cartella. Per proseguire, premi $\"Installa$\"."
!insertmacro MUI_PAGE_DIRECTORY
Page custom BrenvaleRunsPage BrenvaleRunsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Brenvale ${VERSION} è stato installato.$\r$\n$\r$\nPremi $\"Chiudi$\" per chiudere il programma di installazione."
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.NameTheInstallButton
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Brenvale ${VERSION} verrà disinstallato da questa cartella. Per proseguire, premi $\"Disinstalla$\"."
!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.BrenvaleRunsPage un.BrenvaleRunsPageLeave
; Debian's Italian strings misspell this one.
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "La disinstallazione non è stata completata."
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Brenvale ${VERSION} è stato disinstallato.$\r$\n$\r$\nPremi $\"Chiudi$\" per chiudere questa procedura."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "Italian"

; Signed when the build has a certificate (-DSIGN=the command that signs a
; file in place).
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"' = 0
  !finalize '${SIGN} "%1"' = 0
!endif
; The build's first pass keeps only the uninstaller (signed), which
; uninstall.nsi wraps; the second installs that as uninstall.exe.
!ifdef UNINSTALLER_ONLY
  !uninstfinalize 'cp "%1" "${UNINSTALLER_ONLY}"' = 0
!else
  !pragma warning disable 6020  ; the uninstaller comes in uninstall.exe
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductName" "Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileDescription" "Installazione di Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "CompanyName" "Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "LegalCopyright" "${COPYRIGHT}"

!include "running.nsh"
!include "elevation.nsh"
!insertmacro BrenvaleChecks ""
!insertmacro BrenvaleChecks "un."
!insertmacro Elevation ""
!insertmacro Elevation "un."

; The uninstaller runs from a copy of itself in %TEMP%\~nsuN.tmp, which
; Windows would remove only at the next restart. A hidden cmd.exe waits
; for it to end, then deletes the copy and the then empty folder, and
; nothing else. (One plain line: Wine's cmd.exe runs no blocks in loops.)
Function un.RemoveOwnCopyLater
  ${GetParent} "$EXEDIR" $1
  ${GetFileName} "$EXEDIR" $2
  StrCpy $3 $2 4
  ${If} $1 == $TEMP
  ${AndIf} $3 == "~nsu"
    ; Once the files are gone, uninstall.exe, which waits for this copy,
    ; and the folder too. A second try a few seconds on, should the first
    ; come too early. Neither takes the uninstall.exe of an install made in
    ; the meantime, which has brenvale.exe beside it again.
    StrCpy $5 ""
    ${If} $Removed == 1
      StrCpy $5 '(if not exist "$INSTDIR\brenvale.exe" del /f /q "$INSTDIR\uninstall.exe") & rmdir "$INSTDIR" & '
    ${EndIf}
    StrCpy $4 'ping -n 2 127.0.0.1 >nul & $5del /f /q "$EXEPATH" & rmdir "$EXEDIR"'
    StrCpy $4 '"$SYSDIR\cmd.exe" /d /c $4 & ping -n 4 127.0.0.1 >nul & $5del /f /q "$EXEPATH" & rmdir "$EXEDIR"'
    ; STARTUPINFOW and PROCESS_INFORMATION; CREATE_NO_WINDOW.
    !if ${NSIS_PTR_SIZE} > 4
      System::Call '*(i 104, &v100) p .r5'
      System::Call '*(&v24) p .r6'
    !else
      System::Call '*(i 68, &v64) p .r5'
      System::Call '*(&v16) p .r6'
    !endif
    System::Call 'kernel32::CreateProcessW(p 0, w r4, p 0, p 0, i 0, i 0x08000000, p 0, w "$TEMP", p r5, p r6) i .r7'
    ${If} $7 <> 0
      System::Call '*$6(p .r8, p .r9)'
      System::Call 'kernel32::CloseHandle(p r8)'
      System::Call 'kernel32::CloseHandle(p r9)'
    ${EndIf}
    System::Free $5
    System::Free $6
  ${EndIf}
FunctionEnd

; The x64 build on 64-bit Windows, whose registry the 64-bit programs
; read; the x86 build on 32-bit Windows.
!macro NativeView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; An MSI package of Brenvale (one UpgradeCode for the x64 and the x86 one),
; usually deployed by the school's IT, would stand beside this install as a
; second copy; removing it here would be undone by the next Group Policy
; refresh. So the installer leaves it alone and says what to do.
Function RefuseBesideTheMsi
  System::Call 'msi::MsiEnumRelatedProductsW(w "${MSI_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONSTOP "Brenvale è già installato per tutti gli utenti di questo computer con un pacchetto MSI, di solito dal tecnico della scuola: questo programma non lo sostituisce.$\r$\n$\r$\nChiedi all'insegnante (o al tecnico della scuola) di aggiornarlo con il pacchetto MSI della nuova versione, oppure di disinstallarlo da $\"App installate$\" (Windows 11), $\"App e funzionalità$\" (Windows 10) o $\"Programmi e funzionalità$\" (Windows 7, 8 e 8.1); poi avvia di nuovo questo programma.$\r$\n$\r$\nPacchetto installato: $1" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
FunctionEnd

; The folder of an earlier install in the chosen mode, else the default:
; %LOCALAPPDATA%\Programs\Brenvale for one user, the native Program Files
; for all.
Function ApplyInstallMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\Brenvale"
  ${Else}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Brenvale"
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINSTALL_REG_KEY}" "InstallLocation"
  ${IfThen} $0 != "" ${|} StrCpy $INSTDIR $0 ${|}
  ${IfThen} $GivenDir != "" ${|} StrCpy $INSTDIR $GivenDir ${|}
FunctionEnd

Function .onInit
  !insertmacro NativeView
  StrCpy $GivenDir $INSTDIR
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
    StrCpy $AllUsers 1
  ${EndIf}
  Call RefuseBesideTheMsi
  ${If} ${Silent}
  ${OrIf} $Elevated == 1
    ${If} $AllUsers == 1
      Call BecomeAdministrator
    ${EndIf}
  ${ElseIf} $AllUsers != 1
    ; An upgrade keeps the mode of the one install there is.
    SetShellVarContext all
    ReadRegStr $0 SHCTX "${UNINSTALL_REG_KEY}" "InstallLocation"
    SetShellVarContext current
    ReadRegStr $1 SHCTX "${UNINSTALL_REG_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $1 == ""
      StrCpy $AllUsers 1
    ${EndIf}
  ${EndIf}
  ${IfThen} $AllUsers != 1 ${|} StrCpy $AllUsers 0 ${|}
  Call ApplyInstallMode
FunctionEnd

; The copy started again as administrator opens at the folder page.
Function SkipWhenElevated
  ${IfThen} $Elevated == 1 ${|} Abort ${|}
FunctionEnd

Var ModeForMe
Var ModeForAll

Function InstallModePage
  ${IfThen} $Elevated == 1 ${|} Abort ${|}
  !insertmacro MUI_HEADER_TEXT "Per chi installare Brenvale" "Scegli chi userà Brenvale su questo computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 0 100% 12u "Solo per me"
  Pop $ModeForMe
  ${NSD_CreateLabel} 12u 14u -12u 24u "Nella tua cartella dei programmi, senza diritti di amministratore. Brenvale compare solo nel tuo menu Start; se la scheda non è su COM4, per assegnarle COM4 servirà un amministratore."
  Pop $0
  ${NSD_CreateRadioButton} 0 44u 100% 12u "Per tutti gli utenti di questo computer"
  Pop $ModeForAll
  ${NSD_CreateLabel} 12u 58u -12u 32u "In $\"Programmi$\", dove solo gli amministratori possono scrivere, e nel menu Start di ogni account; Brenvale può assegnare COM4 alla scheda. Servono i diritti di amministratore: Windows chiederà il consenso o la password di un amministratore."
  Pop $0
  ${NSD_OnClick} $ModeForMe ShowTheShield
  ${NSD_OnClick} $ModeForAll ShowTheShield
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeForAll
  ${Else}
    ${NSD_Check} $ModeForMe
  ${EndIf}
  Call ShowTheShield
  nsDialogs::Show
FunctionEnd

; Windows' shield on "Avanti" when the choice will ask for the rights.
Function ShowTheShield
  Pop $0
  ${NSD_GetState} $ModeForAll $1
  Call IsAdministrator
  GetDlgItem $2 $HWNDPARENT 1
  ${If} $1 == ${BST_CHECKED}
  ${AndIf} $0 == 0
    SendMessage $2 0x160C 0 1  ; BCM_SETSHIELD
  ${Else}
    SendMessage $2 0x160C 0 0
  ${EndIf}
FunctionEnd

Function InstallModePageLeave
  GetDlgItem $2 $HWNDPARENT 1
  SendMessage $2 0x160C 0 0
  ${NSD_GetState} $ModeForAll $1
  ${If} $1 == ${BST_CHECKED}
    StrCpy $AllUsers 1
    Call IsAdministrator
    ${If} $0 == 0
      Call RunAsAdministrator
      MessageBox MB_OK|MB_ICONEXCLAMATION "Brenvale non è stato installato per tutti gli utenti: servono i diritti di amministratore.$\r$\n$\r$\nPremi di nuovo $\"Avanti$\" e chiedi all'insegnante (o al tecnico della scuola) di rispondere alla richiesta di Windows.$\r$\n$\r$\nOppure scegli $\"Solo per me$\"."
      Abort
    ${EndIf}
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyInstallMode
FunctionEnd

; From an installer run as administrator, Brenvale starts as the user
; through Explorer, which runs as the user.
Function StartBrenvale
  ${If} $Elevated == 1
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\brenvale.exe"'
  ${Else}
    Exec '"$INSTDIR\brenvale.exe"'
  ${EndIf}
FunctionEnd

; The programs of one build: the x64 one on 64-bit Windows (the COM4
; helper must be native there: SetupAPI refuses a 32-bit process), the x86
; one on 32-bit Windows.
!macro BuildFiles DIR
  File "${DIR}/brenvale.exe"
  File "${DIR}/avrdude.exe"
  File "${DIR}/brenvale-carica-sketch.exe"
  File "${DIR}/brenvale-carica-sketch-finestra.exe"
!macroend

; The COM4 helper runs elevated, so it goes only where only administrators
; can write: into an install for all users. An install for one user, in the
; user's own folder, has none; one made there by an earlier release, which
; carried it, goes.
!ifndef UNINSTALLER_ONLY
Function InstallTheHelper
  ${If} $AllUsers == 1
    ${If} ${RunningX64}
      File "${X64_DIR}/brenvale-imposta-com4.exe"
    ${Else}
      File "${X86_DIR}/brenvale-imposta-com4.exe"
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\brenvale-imposta-com4.exe"
  ${EndIf}
FunctionEnd
!endif

Section "Brenvale"
  Call StopWhileBrenvaleRuns
  SetOutPath "$INSTDIR"
!ifndef UNINSTALLER_ONLY
  ${If} ${RunningX64}
    !insertmacro BuildFiles "${X64_DIR}"
  ${Else}
    !insertmacro BuildFiles "${X86_DIR}"
  ${EndIf}
  Call InstallTheHelper
  File "/oname=LEGGIMI.txt" "${GUIDE}"
  File "/oname=LICENZA.txt" "${LICENCE}"
  ; avrdude's conf, notice and licences, and the sketch ready for the
  ; board: the same in both builds.
  File "${X64_DIR}/avrdude.conf"
  File "${X64_DIR}/AVRDUDE-LEGGIMI.txt"
  File "${X64_DIR}/AVRDUDE-GPL-2.txt"
  File "${X64_DIR}/AVRDUDE-GPL-3.txt"
  File "${X64_DIR}/dimmer.hex"
  SetOutPath "$INSTDIR\esempio\dimmer"
  File "/oname=dimmer.ino" "${SKETCH}"
  SetOutPath "$INSTDIR"
  File "/oname=uninstall.exe" "${LAUNCHER}"
!else
  WriteUninstaller "$INSTDIR\uninstall.exe"
!endif
  CreateShortcut "$SMPROGRAMS\Brenvale.lnk" "$INSTDIR\brenvale.exe" "" "$INSTDIR\brenvale.exe" 0 \
    SW_SHOWNORMAL "" "Invia il duty cycle PWM a un Arduino Uno"
  CreateShortcut "$SMPROGRAMS\Carica lo sketch su Arduino.lnk" \
    "$INSTDIR\brenvale-carica-sketch-finestra.exe" "" "$INSTDIR\brenvale-carica-sketch-finestra.exe" 0 \
    SW_SHOWNORMAL "" "Carica sulla scheda Arduino Uno lo sketch dimmer, che esegue i comandi di Brenvale"

  ; HKCU for one user, HKLM for all (SetShellVarContext chose).
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "DisplayName" "Brenvale"
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "Publisher" "Brenvale"
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "DisplayIcon" "$INSTDIR\brenvale.exe"
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_REG_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_REG_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_REG_KEY}" "NoRepair" 1
  ; In KB, as Settings shows it: what the folder now holds.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_REG_KEY}" "EstimatedSize" $0
SectionEnd

; The uninstaller serves both modes: the one whose entry names its folder.
Function un.onInit
  !insertmacro NativeView
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  SetShellVarContext all
  ReadRegStr $0 SHCTX "${UNINSTALL_REG_KEY}" "InstallLocation"
  SetShellVarContext current
  ${If} $0 != ""
  ${AndIf} $0 == $INSTDIR
    StrCpy $AllUsers 1
    SetShellVarContext all
    Call un.BecomeAdministrator
  ${EndIf}
FunctionEnd

Function un.onGUIEnd
  Call un.RemoveOwnCopyLater
FunctionEnd

Function un.onUninstSuccess
  ${If} ${Silent}
    Call un.RemoveOwnCopyLater
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.StopWhileBrenvaleRuns
  Delete "$SMPROGRAMS\Brenvale.lnk"
  Delete "$SMPROGRAMS\Carica lo sketch su Arduino.lnk"
  Delete "$INSTDIR\brenvale.exe"
  Delete "$INSTDIR\brenvale-imposta-com4.exe"
  Delete "$INSTDIR\LEGGIMI.txt"
  Delete "$INSTDIR\LICENZA.txt"
  Delete "$INSTDIR\avrdude.exe"
  Delete "$INSTDIR\avrdude.conf"
  Delete "$INSTDIR\AVRDUDE-LEGGIMI.txt"
  Delete "$INSTDIR\AVRDUDE-GPL-2.txt"
  Delete "$INSTDIR\AVRDUDE-GPL-3.txt"
  Delete "$INSTDIR\brenvale-carica-sketch.exe"
  Delete "$INSTDIR\brenvale-carica-sketch-finestra.exe"
  Delete "$INSTDIR\dimmer.hex"
  Delete "$INSTDIR\esempio\dimmer\dimmer.ino"
  RMDir "$INSTDIR\esempio\dimmer"
  RMDir "$INSTDIR\esempio"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_REG_KEY}"
  StrCpy $Removed 1
SectionEnd
