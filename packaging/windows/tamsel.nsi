; The Windows installer of Tamsel: tamsel.exe and tamsel-blk.exe, the README
; and the licence notices, a Start menu entry, block files (.blk) opening in
; the editor with its icon, and an uninstaller that removes exactly what was
; installed. For the user alone (the default) or for all users; silent with
; /S (/AllUsers or /CurrentUser choose then).
;   makensis -DVERSION=1.0.0 -DSTAGE=FOLDER -DOUTFILE=SETUP.exe -DICON=tamsel.ico tamsel.nsi
; FOLDER holds what is installed, as the zip has it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Tamsel"
!define PROG_ID "Tamsel.BlockFile"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamsel"
!define CLASSES "Software\Classes"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PRODUCT}"
VIAddVersionKey "LegalCopyright" "See licences\Tamsel.txt"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tamsel.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Tells Explorer that file associations changed.
!macro ASSOCIATIONS_CHANGED
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Tamsel"
  ; The folder that holds the installation folder (the user's Programs)
  ; may have to be made; the uninstaller then removes it again if empty.
  ${GetParent} "$INSTDIR" $1
  StrCpy $2 0
  ${IfNot} ${FileExists} "$1\*.*"
    StrCpy $2 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}\tamsel.exe"
  File "${STAGE}\tamsel-blk.exe"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\Tamsel.txt"
  File "${STAGE}\licences\SDL2.txt"
  File "${STAGE}\licences\libpng.txt"
  File "${STAGE}\licences\zlib.txt"
  File "${STAGE}\licences\winpthreads.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The editor works in the folder it starts in, and the shortcut (as the
  ; finish page's Run) starts it in the output folder of the moment:
  ; Documents (for every user, the public Documents), where saves belong,
  ; not the program's folder, which under Program Files cannot even be
  ; written. Nothing after this writes files.
  ${If} ${FileExists} "$DOCUMENTS\*.*"
    SetOutPath "$DOCUMENTS"
  ${Else}
    SetOutPath "$PROFILE"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tamsel.exe" "" "$INSTDIR\tamsel.exe" 0

  ; Block files: a type of their own with the editor's icon; .blk opens in
  ; it unless another program already had the extension, which then stays
  ; its default (Tamsel is still offered under Open with).
  WriteRegStr SHCTX "${CLASSES}\${PROG_ID}" "" "Tamsel block file"
  WriteRegStr SHCTX "${CLASSES}\${PROG_ID}\DefaultIcon" "" '"$INSTDIR\tamsel.exe",0'
  WriteRegStr SHCTX "${CLASSES}\${PROG_ID}\shell\open\command" "" '"$INSTDIR\tamsel.exe" "%1"'
  WriteRegStr SHCTX "${CLASSES}\.blk\OpenWithProgids" "${PROG_ID}" ""
  ReadRegStr $0 SHCTX "${CLASSES}\.blk" ""
  ${If} $0 == ""
    WriteRegStr SHCTX "${CLASSES}\.blk" "" "${PROG_ID}"
  ${EndIf}

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\tamsel.exe",0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "MadeParentFolder" $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  !insertmacro ASSOCIATIONS_CHANGED
SectionEnd

Section "Uninstall"
  ReadRegDWORD $2 SHCTX "${UNINSTALL_KEY}" "MadeParentFolder"
  Delete "$INSTDIR\tamsel.exe"
  Delete "$INSTDIR\tamsel-blk.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\licences\Tamsel.txt"
  Delete "$INSTDIR\licences\SDL2.txt"
  Delete "$INSTDIR\licences\libpng.txt"
  Delete "$INSTDIR\licences\zlib.txt"
  Delete "$INSTDIR\licences\winpthreads.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only emptied folders go: anything the user put there stays.
  RMDir "$INSTDIR\licences"
  RMDir "$INSTDIR"
  ${If} $2 == 1
    ${GetParent} "$INSTDIR" $1
    RMDir "$1"
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; The extension's default only where it is still Tamsel's.
  ReadRegStr $0 SHCTX "${CLASSES}\.blk" ""
  ${If} $0 == "${PROG_ID}"
    DeleteRegValue SHCTX "${CLASSES}\.blk" ""
  ${EndIf}
  DeleteRegValue SHCTX "${CLASSES}\.blk\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\.blk\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\.blk"
  DeleteRegKey SHCTX "${CLASSES}\${PROG_ID}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  !insertmacro ASSOCIATIONS_CHANGED
SectionEnd
