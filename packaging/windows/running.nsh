; A running Brenvale holds its exe, which Windows then refuses to replace or
; delete halfway through. The installer and the uninstaller each get these.
Var RunningPid       ; the process found running from $INSTDIR
Var RunningExe       ; its exe's name
Var RunningWindow    ; its window or report, to bring to the front, or 0
Var RunningText      ; what is open, in the user's words
Var RunningAdvice    ; how to close it
Var RunningLabel
Var RunningButton

!macro BrenvaleChecks un
  ; $0 = 1 when a brenvale.exe, or the loader, runs from $INSTDIR (or from
  ; where it cannot be told), else 0; RunningPid and RunningExe name it.
  Function ${un}BrenvaleRuns
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $0 0
    StrCpy $RunningPid 0
    StrCpy $RunningExe ""
    ; TH32CS_SNAPPROCESS; PROCESSENTRY32W: the process id at 8, the exe's
    ; name at 36 in a 32-bit process (44 in a 64-bit one).
    !if ${NSIS_PTR_SIZE} > 4
      !define /redef ENTRY_SIZE 568
      !define /redef ENTRY_NAME 32
    !else
      !define /redef ENTRY_SIZE 556
      !define /redef ENTRY_NAME 24
    !endif
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
    ${If} $1 P= -1
      FindWindow $2 "BrenvaleForm1"
      ${IfThen} $2 P<> 0 ${|} StrCpy $0 1 ${|}
      FindWindow $2 "BrenvaleCaricaSketch"
      ${IfThen} $2 P<> 0 ${|} StrCpy $0 1 ${|}
    ${Else}
      System::Alloc ${ENTRY_SIZE}
      Pop $2
      System::Call '*$2(i ${ENTRY_SIZE})'
      System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
      ${DoWhile} $3 <> 0
        System::Call '*$2(&v8, i .r4, &v${ENTRY_NAME}, &w260 .r5)'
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
            ${If} $0 == 0
              StrCpy $RunningPid $4
              StrCpy $RunningExe $5
            ${EndIf}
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

  ; $2 = the visible top-level window of class $1 that RunningPid owns, or 0.
  Function ${un}WindowOfTheRunningOne
    StrCpy $2 0
    ${Do}
      System::Call 'user32::FindWindowExW(p 0, p r2, w r1, p 0) p .r2'
      ${IfThen} $2 P= 0 ${|} ${Break} ${|}
      System::Call 'user32::GetWindowThreadProcessId(p r2, *i .r3)'
      System::Call 'user32::IsWindowVisible(p r2) i .r4'
      ${If} $3 = $RunningPid
      ${AndIf} $4 <> 0
        ${Break}
      ${EndIf}
    ${Loop}
  FunctionEnd

  ; What is open, as the user sees it: the window, or its error report,
  ; and how to close it.
  Function ${un}DescribeWhatRuns
    StrCpy $RunningWindow 0
    ${If} $RunningExe == "brenvale-carica-sketch.exe"
      StrCpy $RunningText "Il comando brenvale-carica-sketch sta caricando lo sketch sulla scheda."
      StrCpy $RunningAdvice "Aspetta che finisca"
      Return
    ${EndIf}
    ${If} $RunningExe == "brenvale.exe"
      StrCpy $1 "BrenvaleForm1"
    ${Else}
      StrCpy $1 "BrenvaleCaricaSketch"
    ${EndIf}
    Call ${un}WindowOfTheRunningOne
    ${If} $2 P<> 0
      StrCpy $RunningWindow $2
      ${If} $RunningExe == "brenvale.exe"
        StrCpy $RunningText "È aperta la finestra di Brenvale."
        StrCpy $RunningAdvice "Chiudila con il pulsante $\"Esci$\""
      ${Else}
        StrCpy $RunningText "È aperta la finestra $\"Carica lo sketch su Arduino$\"."
        StrCpy $RunningAdvice "Chiudila con il pulsante $\"Chiudi$\""
      ${EndIf}
      Return
    ${EndIf}
    ; No window: a report (a dialog box) stands in its place.
    StrCpy $1 "#32770"
    Call ${un}WindowOfTheRunningOne
    ${If} $2 P<> 0
      StrCpy $RunningWindow $2
      ${If} $RunningExe == "brenvale.exe"
        StrCpy $RunningText "È aperto un messaggio di errore di Brenvale."
      ${Else}
        StrCpy $RunningText "È aperto un messaggio della finestra $\"Carica lo sketch su Arduino$\"."
      ${EndIf}
      StrCpy $RunningAdvice "Leggilo e chiudilo"
      Return
    ${EndIf}
    ; No window of it that this account can see: it runs in another one.
    StrCpy $RunningText "Brenvale è aperto, forse in un altro account di questo computer: da questo account non si può chiudere."
    StrCpy $RunningAdvice "Chiedi a chi lo usa di chiuderlo o di uscire dal suo account"
  FunctionEnd

  ; Brings what is open to the front, restored if minimised.
  Function ${un}ShowWhatRuns
    Pop $0
    ${If} $RunningWindow P<> 0
      System::Call 'user32::IsIconic(p $RunningWindow) i .r1'
      ${If} $1 <> 0
        System::Call 'user32::ShowWindow(p $RunningWindow, i 9)'
      ${EndIf}
      System::Call 'user32::SetForegroundWindow(p $RunningWindow)'
    ${EndIf}
  FunctionEnd

  Function ${un}ShowRunningText
    Call ${un}DescribeWhatRuns
    ${NSD_SetText} $RunningLabel "$RunningText Intanto i file di Brenvale non possono essere sostituiti né rimossi.$\r$\n$\r$\n$RunningAdvice, poi premi $\"Riprova$\". Premi $\"Annulla$\" per lasciare tutto come è ora."
    ${If} $RunningWindow P<> 0
      ShowWindow $RunningButton ${SW_SHOW}
    ${Else}
      ShowWindow $RunningButton ${SW_HIDE}
    ${EndIf}
  FunctionEnd

  ; Shown only while Brenvale runs: the wizard's buttons become Riprova
  ; (look again) and Annulla.
  Function ${un}BrenvaleRunsPage
    Call ${un}BrenvaleRuns
    ${IfThen} $0 == 0 ${|} Abort ${|}
    !insertmacro MUI_HEADER_TEXT "Brenvale è aperto" "Chiudi Brenvale per continuare."
    nsDialogs::Create 1018
    Pop $1
    ${NSD_CreateLabel} 0 0 100% 60u ""
    Pop $RunningLabel
    ${NSD_CreateButton} 0 66u 80u 14u "Mostra Brenvale"
    Pop $RunningButton
    ${NSD_OnClick} $RunningButton ${un}ShowWhatRuns
    Call ${un}ShowRunningText
    GetDlgItem $1 $HWNDPARENT 1
    SendMessage $1 ${WM_SETTEXT} 0 "STR:Riprova"
    nsDialogs::Show
  FunctionEnd

  Function ${un}BrenvaleRunsPageLeave
    Call ${un}BrenvaleRuns
    ${If} $0 == 1
      Call ${un}ShowRunningText
      Abort
    ${EndIf}
  FunctionEnd

  ; Before any file is touched; in silent mode the only check. Fails with
  ; code 2 and leaves everything as it was.
  Function ${un}StopWhileBrenvaleRuns
    ${Do}
      Call ${un}BrenvaleRuns
      ${IfThen} $0 == 0 ${|} Return ${|}
      Call ${un}DescribeWhatRuns
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$RunningText$\r$\n$\r$\n$RunningAdvice, poi premi $\"Riprova$\"." /SD IDCANCEL IDRETRY retry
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
