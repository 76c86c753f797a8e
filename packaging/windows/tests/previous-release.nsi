; The installer of the previous release (x64 only, for the current user),
; kept as it shipped for the test of the upgrade from it.
; The Windows installer of Brenvale: for the current user only, without
; administrator rights. Built by the windows preset:
;   makensis -DVERSION=1.0.0 -DCOPYRIGHT="..." -DEXE=brenvale.exe -DICON=brenvale.ico \
;            -DHELPER=brenvale-imposta-com4.exe \
;            -DPICTURE=brenvale-wizard.bmp \
;            -DGUIDE=LEGGIMI.txt -DLICENCE=LICENZA.txt -DSKETCH=dimmer.ino \
;            -DAVRDUDE_DIR=<the folder of avrdude.exe, its conf and texts> \
;            -DLOADER_DIR=<the folder of the sketch loader's exes and dimmer.hex> \
;            -DOUTFILE=setup.exe brenvale.nsi
; Silent install: setup.exe /S; silent removal: uninstall.exe /S. Either
; ends with code 2, changing nothing, while Brenvale runs from the folder.
; The program is x64, and so is the installer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; No file times in the installer: they are the build's and the checkout's,
; and would make two builds of the same commit differ.
SetDateSave off

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenvale"

Name "Brenvale ${VERSION}"
Caption "Installazione di Brenvale ${VERSION}"
UninstallCaption "Disinstallazione di Brenvale ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brenvale"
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
!define MUI_FINISHPAGE_RUN "$INSTDIR\brenvale.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Esegui Brenvale"
; Unticked: started before the board is plugged in, it could only report
; that COM4 is missing.
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEGGIMI.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Mostra LEGGIMI"
; The default words speak of system files and a restart, which do not
; concern a program installed for one user.
!define MUI_WELCOMEPAGE_TEXT "Questo programma installerà Brenvale ${VERSION} per il tuo account, senza diritti di amministratore.$\r$\n$\r$\nBrenvale invia il duty cycle PWM a una scheda Arduino Uno collegata alla porta COM4.$\r$\n$\r$\nPer proseguire, seleziona 'Avanti'."
!insertmacro MUI_PAGE_WELCOME
; The next page is the check for a running Brenvale, mostly skipped: this
; page's button starts the installation, and its words say so.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW NameTheInstallButton
!define MUI_DIRECTORYPAGE_TEXT_TOP "Brenvale ${VERSION} verrà installato in questa cartella. Per installarlo in una cartella diversa, seleziona 'Sfoglia' e scegli un'altra cartella. Per proseguire, seleziona 'Installa'."
!insertmacro MUI_PAGE_DIRECTORY
Page custom BrenvaleRunsPage BrenvaleRunsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.NameTheInstallButton
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Brenvale ${VERSION} verrà disinstallato da questa cartella. Per proseguire, seleziona 'Disinstalla'."
!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.BrenvaleRunsPage un.BrenvaleRunsPageLeave
; Debian's Italian strings misspell this one.
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "La disinstallazione non è stata completata."
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "Italian"

; Signed when the build has a certificate (-DSIGN=the command that signs a
; file in place).
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"' = 0
  !finalize '${SIGN} "%1"' = 0
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductName" "Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileDescription" "Installazione di Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "CompanyName" "Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "LegalCopyright" "${COPYRIGHT}"

; A running Brenvale holds its exe, which Windows then refuses to replace or
; delete halfway through. The installer and the uninstaller each get these.
!macro BrenvaleChecks un
  ; $0 = 1 when a brenvale.exe runs from $INSTDIR (or from where it cannot
  ; be told), else 0.
  Function ${un}BrenvaleRuns
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $0 0
    ; TH32CS_SNAPPROCESS; PROCESSENTRY32W is 568 bytes on x64: the process
    ; id at 8, the exe's name at 44.
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
    ${If} $1 P= -1
      FindWindow $2 "BrenvaleForm1"
      ${IfThen} $2 P<> 0 ${|} StrCpy $0 1 ${|}
      FindWindow $2 "BrenvaleCaricaSketch"
      ${IfThen} $2 P<> 0 ${|} StrCpy $0 1 ${|}
    ${Else}
      System::Alloc 568
      Pop $2
      System::Call '*$2(i 568)'
      System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
      ${DoWhile} $3 <> 0
        System::Call '*$2(&v8, i .r4, &v32, &w260 .r5)'
        ; The sketch loader holds its exes too.
        ${If} $5 == "brenvale.exe"
        ${OrIf} $5 == "brenvale-carica-sketch-finestra.exe"
        ${OrIf} $5 == "brenvale-carica-sketch.exe"
          ; PROCESS_QUERY_LIMITED_INFORMATION
          System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r6'
          StrCpy $7 ""
          ${If} $6 P<> 0
            System::Call 'kernel32::QueryFullProcessImageNameW(p r6, i 0, w .r7, *i ${NSIS_MAX_STRLEN})'
            System::Call 'kernel32::CloseHandle(p r6)'
          ${EndIf}
          ${If} $7 == ""
          ${OrIf} $7 == "$INSTDIR\$5"
            StrCpy $0 1
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
      ${Loop}
      System::Free $2
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
  FunctionEnd

  ; Shown only while Brenvale runs: the wizard's buttons become Riprova
  ; (look again) and Annulla.
  Function ${un}BrenvaleRunsPage
    Call ${un}BrenvaleRuns
    ${IfThen} $0 == 0 ${|} Abort ${|}
    !insertmacro MUI_HEADER_TEXT "Brenvale è aperto" "Chiudi Brenvale per continuare."
    nsDialogs::Create 1018
    Pop $1
    ${NSD_CreateLabel} 0 0 100% 60u "Brenvale, o la sua finestra 'Carica lo sketch su Arduino', è aperto: finché resta aperto, i suoi file non possono essere sostituiti né rimossi.$\r$\n$\r$\nChiudi Brenvale (pulsante Esci) e la finestra del caricamento (pulsante Chiudi), poi scegli Riprova. Scegli Annulla per lasciare tutto come è ora."
    Pop $1
    GetDlgItem $1 $HWNDPARENT 1
    SendMessage $1 ${WM_SETTEXT} 0 "STR:Riprova"
    nsDialogs::Show
  FunctionEnd

  Function ${un}BrenvaleRunsPageLeave
    Call ${un}BrenvaleRuns
    ${IfThen} $0 == 1 ${|} Abort ${|}
  FunctionEnd

  ; Before any file is touched; in silent mode the only check. Fails with
  ; code 2 and leaves everything as it was.
  Function ${un}StopWhileBrenvaleRuns
    ${Do}
      Call ${un}BrenvaleRuns
      ${IfThen} $0 == 0 ${|} Return ${|}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Brenvale, o il caricamento dello sketch, è ancora in esecuzione: chiudilo per continuare." /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      !if "${un}" == "un."
        Call un.RemoveOwnCopyLater
      !endif
      Quit
      retry:
    ${Loop}
  FunctionEnd

  ; The page before the one with the progress bar starts the work.
  Function ${un}NameTheInstallButton
    GetDlgItem $1 $HWNDPARENT 1
    !if "${un}" == "un."
      SendMessage $1 ${WM_SETTEXT} 0 "STR:$(^UninstallBtn)"
    !else
      SendMessage $1 ${WM_SETTEXT} 0 "STR:$(^InstallBtn)"
    !endif
  FunctionEnd
!macroend
!insertmacro BrenvaleChecks ""
!insertmacro BrenvaleChecks "un."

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
    ; A second try a few seconds on, should the first come too early.
    StrCpy $4 'ping -n 2 127.0.0.1 >nul & del /f /q "$EXEPATH" & rmdir "$EXEDIR"'
    StrCpy $4 '"$SYSDIR\cmd.exe" /d /c $4 & ping -n 4 127.0.0.1 >nul & del /f /q "$EXEPATH" & rmdir "$EXEDIR"'
    ; STARTUPINFOW (104 bytes) and PROCESS_INFORMATION (24); CREATE_NO_WINDOW.
    System::Call '*(i 104, &v100) p .r5'
    System::Call '*(&v24) p .r6'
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

Function un.onGUIEnd
  Call un.RemoveOwnCopyLater
FunctionEnd

Function un.onUninstSuccess
  ${If} ${Silent}
    Call un.RemoveOwnCopyLater
  ${EndIf}
FunctionEnd

Section "Brenvale"
  SetShellVarContext current
  Call StopWhileBrenvaleRuns
  SetOutPath "$INSTDIR"
  File "/oname=brenvale.exe" "${EXE}"
  File "/oname=brenvale-imposta-com4.exe" "${HELPER}"
  File "/oname=LEGGIMI.txt" "${GUIDE}"
  File "/oname=LICENZA.txt" "${LICENCE}"
  ; avrdude, a program of its own, with its notice and licences.
  File "${AVRDUDE_DIR}/avrdude.exe"
  File "${AVRDUDE_DIR}/avrdude.conf"
  File "${AVRDUDE_DIR}/AVRDUDE-LEGGIMI.txt"
  File "${AVRDUDE_DIR}/AVRDUDE-GPL-2.txt"
  File "${AVRDUDE_DIR}/AVRDUDE-GPL-3.txt"
  ; The sketch loader, its window and the sketch ready for the board.
  File "${LOADER_DIR}/brenvale-carica-sketch.exe"
  File "${LOADER_DIR}/brenvale-carica-sketch-finestra.exe"
  File "${LOADER_DIR}/dimmer.hex"
  SetOutPath "$INSTDIR\esempio\dimmer"
  File "/oname=dimmer.ino" "${SKETCH}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Brenvale.lnk" "$INSTDIR\brenvale.exe" "" "$INSTDIR\brenvale.exe" 0 \
    SW_SHOWNORMAL "" "Invia il duty cycle PWM a un Arduino Uno"
  CreateShortcut "$SMPROGRAMS\Carica lo sketch su Arduino.lnk" \
    "$INSTDIR\brenvale-carica-sketch-finestra.exe" "" "$INSTDIR\brenvale-carica-sketch-finestra.exe" 0 \
    SW_SHOWNORMAL "" "Carica sulla scheda Arduino Uno lo sketch dimmer, che esegue i comandi di Brenvale"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Brenvale"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Brenvale"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brenvale.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, as Settings shows it: what the folder now holds.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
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
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
