; Administrator rights for an install for all the users, and for its
; removal: asked for only then, by starting this same exe again through
; Windows' consent prompt and handing on its exit code.
!macro Elevation un
  ; $0 = 1 when this process has the administrator's rights.
  Function ${un}IsAdministrator
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  FunctionEnd

  ; Starts this exe again as administrator ("runas"), waits for it and
  ; quits with its code. Returns only when that could not be done, with
  ; the reason (1223 when the consent was refused) in $0.
  Function ${un}RunAsAdministrator
    StrCpy $1 "/ELEVATED"
    ${IfThen} ${Silent} ${|} StrCpy $1 "/S $1" ${|}
    !if "${un}" == "un."
      StrCpy $1 "$1 _?=$INSTDIR"
    !else
      StrCpy $1 "$1 /ALLUSERS"
      ${IfThen} $GivenDir != "" ${|} StrCpy $1 "$1 /D=$GivenDir" ${|}
    !endif
    System::Call '*(&w16 "runas") p .r6'
    System::Call '*(&w${NSIS_MAX_STRLEN} "$EXEPATH") p .r7'
    System::Call '*(&w${NSIS_MAX_STRLEN} "$1") p .r8'
    ; SHELLEXECUTEINFOW: SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC,
    ; SW_SHOWNORMAL; the process comes back in hProcess, its last field.
    System::Call '*(&l4, i 0x140, p $HWNDPARENT, p r6, p r7, p r8, p 0, i 1, p 0, p 0, p 0, p 0, i 0, p 0, p 0) p .r2'
    System::Call 'shell32::ShellExecuteExW(p r2) i .r3 ?e'
    Pop $0
    ${If} $3 <> 0
      !if ${NSIS_PTR_SIZE} > 4
        System::Call '*$2(&v104, p .r5)'
      !else
        System::Call '*$2(&v56, p .r5)'
      !endif
      ${IfThen} $HWNDPARENT P<> 0 ${|} HideWindow ${|}
      System::Call 'kernel32::WaitForSingleObject(p r5, i -1)'
      System::Call 'kernel32::GetExitCodeProcess(p r5, *i .r4)'
      System::Call 'kernel32::CloseHandle(p r5)'
    ${EndIf}
    System::Free $2
    System::Free $6
    System::Free $7
    System::Free $8
    ${If} $3 <> 0
      SetErrorLevel $4
      !if "${un}" == "un."
        Call un.RemoveOwnCopyLater
      !endif
      Quit
    ${EndIf}
  FunctionEnd

  ; Before anything else in an install or removal for all the users: this
  ; process has the rights, or the copy started as administrator does the
  ; work, or the reason is told and the exit code is 4.
  Function ${un}BecomeAdministrator
    Call ${un}IsAdministrator
    ${IfThen} $0 == 1 ${|} Return ${|}
    ${If} $Elevated != 1
      Call ${un}RunAsAdministrator
    ${EndIf}
    !if "${un}" == "un."
      MessageBox MB_OK|MB_ICONSTOP "Brenvale è installato per tutti gli utenti di questo computer: solo un amministratore può disinstallarlo.$\r$\n$\r$\nChiedi all'insegnante (o al tecnico della scuola) di rispondere alla richiesta di Windows quando avvii di nuovo la disinstallazione." /SD IDOK
      Call un.RemoveOwnCopyLater
    !else
      MessageBox MB_OK|MB_ICONSTOP "Brenvale non è stato installato: per installarlo per tutti gli utenti di questo computer servono i diritti di amministratore.$\r$\n$\r$\nChiedi all'insegnante (o al tecnico della scuola) di rispondere alla richiesta di Windows quando avvii di nuovo l'installazione." /SD IDOK
    !endif
    SetErrorLevel 4
    Quit
  FunctionEnd
!macroend
