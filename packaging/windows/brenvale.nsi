; The Windows installer of Brenvale: for the current user only, without
; administrator rights. Built by the windows preset:
;   makensis -DVERSION=1.0.0 -DEXE=brenvale.exe -DGUIDE=LEGGIMI.txt -DSKETCH=dimmer.ino \
;            -DOUTFILE=setup.exe brenvale.nsi
; Silent install: setup.exe /S; silent removal: uninstall.exe /S.
; The program is x64, and so is the installer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenvale"

Name "Brenvale ${VERSION}"
Caption "Installazione di Brenvale ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brenvale"
BrandingText "Brenvale ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\brenvale.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEGGIMI.txt"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductName" "Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileDescription" "Installazione di Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "CompanyName" "Brenvale"
VIAddVersionKey /LANG=${LANG_ITALIAN} "LegalCopyright" "Brenvale"

Section "Brenvale"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=brenvale.exe" "${EXE}"
  File "/oname=LEGGIMI.txt" "${GUIDE}"
  SetOutPath "$INSTDIR\esempio\dimmer"
  File "/oname=dimmer.ino" "${SKETCH}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Brenvale.lnk" "$INSTDIR\brenvale.exe" "" "$INSTDIR\brenvale.exe" 0 \
    SW_SHOWNORMAL "" "Invia il duty cycle PWM a un Arduino Uno"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Brenvale"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Brenvale"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brenvale.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" 400
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Brenvale.lnk"
  Delete "$INSTDIR\brenvale.exe"
  Delete "$INSTDIR\LEGGIMI.txt"
  Delete "$INSTDIR\esempio\dimmer\dimmer.ino"
  RMDir "$INSTDIR\esempio\dimmer"
  RMDir "$INSTDIR\esempio"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
