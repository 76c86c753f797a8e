; uninstall.exe, as installed beside Brenvale: it runs the uninstaller
; (built from brenvale.nsi) from a copy in %TEMP%, waits for it and ends
; with its exit code, so that "uninstall.exe /S" ends with 2 when an open
; Brenvale blocks it. (An NSIS uninstaller started as it is would copy
; itself away and end at once with 0.) Once the removal is done, the
; uninstaller's copy deletes this exe and the folder after it has ended.
;   makensis -DVERSION=1.0.0 -DCOPYRIGHT="..." -DICON=brenvale.ico \
;            -DUNINSTALLER=the-uninstaller.exe -DOUTFILE=uninstall.exe uninstall.nsi
Unicode true
Target x86-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
SilentInstall silent
; The manifest every exe of ours carries: Common Controls 6, DPI-aware.
XPStyle on
ManifestDPIAware true
SetDateSave off
Name "Brenvale ${VERSION}"
Caption "Disinstallazione di Brenvale ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifdef SIGN
  !finalize '${SIGN} "%1"' = 0
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1040 "ProductName" "Brenvale"
VIAddVersionKey /LANG=1040 "FileDescription" "Disinstallazione di Brenvale"
VIAddVersionKey /LANG=1040 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "CompanyName" "Brenvale"
VIAddVersionKey /LANG=1040 "LegalCopyright" "${COPYRIGHT}"

Function .onInit
  ${GetParameters} $0
  ; A folder of its own in %TEMP%, named as NSIS names the uninstaller's.
  GetTempFileName $1
  Delete $1
  ${GetFileName} $1 $2
  StrCpy $3 "$TEMP\~nsu$2"
  CreateDirectory $3
  SetOutPath $3
  File "/oname=Un.exe" "${UNINSTALLER}"
  SetOutPath $TEMP
  ClearErrors
  ExecWait '"$3\Un.exe" $0 _?=$EXEDIR' $4
  ${If} ${Errors}
    StrCpy $4 2
  ${EndIf}
  SetErrorLevel $4
  Quit
FunctionEnd

Section
SectionEnd
