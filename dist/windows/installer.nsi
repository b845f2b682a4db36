; The Windows installer of Vandrel (NSIS 3, 64-bit). scripts/test-windows.sh
; builds it from the folder it stages for the zip:
;
;   makensis -INPUTCHARSET UTF8 -DCONFIG=installer-config.nsh -DFILES=DIR \
;            -DPATHENTRY=pathentry.exe -DOUTFILE=setup.exe dist/windows/installer.nsi
;
;   CONFIG     VERSION, VERSION_QUAD, PUBLISHER, COPYRIGHT (written by CMake)
;   FILES      install-files.nsh and uninstall-files.nsh (dist/windows/installer-files.py)
;   PATHENTRY  the PATH editor (dist/windows/pathentry.cpp), carried inside
;              the installer and the uninstaller, never installed
;   COMPRESSOR (optional) SetCompressor's argument, "/SOLID lzma" by default
;
; Per machine (Program Files, with elevation) or per user (the user's own
; programs folder, without), chosen on a page or by /AllUsers or /CurrentUser;
; /S runs it silently. /Desktop and /NoDesktop, /Path and /NoPath set the two
; options; /D=FOLDER (last) sets the folder. An earlier installation in the
; same mode is upgraded in place: its own uninstaller removes what it
; installed (keeping the PATH entry), then this installs. The uninstaller
; removes what the installer added, and nothing else.

Unicode true
Target amd64-unicode
!include "${CONFIG}"

!define UNINSTALLER "Uninstall Vandrel.exe"
!define UNINSTALL_PARENT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_PARENT}\Vandrel"
!define CLASSES "Software\Classes"
!define PROGID "Vandrel.Project"
!define FOLDER_VERB "${CLASSES}\Directory\shell\Vandrel"
!define SHORTCUT "Vandrel.lnk"
; SHCNE_ASSOCCHANGED: Explorer reads the associations again.
!define NOTIFY_ASSOCIATIONS "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

Name "Vandrel"
; The name ends in "-setup.exe", as users look for; Windows' installer
; detection, which the warning is about, is off in a program that states its
; execution level, as this one does.
!pragma warning disable 9000
OutFile "${OUTFILE}"
; -DCOMPRESSOR=zlib makes a bigger installer sooner (the upgrade test's older build).
!define /ifndef COMPRESSOR "/SOLID lzma"
SetCompressor ${COMPRESSOR}
ManifestDPIAware true
BrandingText "Vandrel ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Vandrel"
; An administrator upgrading a per-user installation keeps it per user.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "UninstallString"
!define MULTIUSER_INSTALLMODE_FUNCTION ApplyInstallMode
!define MULTIUSER_INSTALLMODE_UNFUNCTION un.ApplyInstallMode
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define MUI_ICON "${__FILEDIR__}/../icons/vandrel.ico"
!define MUI_UNICON "${__FILEDIR__}/../icons/vandrel.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

Var CommandLineDir    ; /D=, which MultiUser would overwrite
Var PreviousDir       ; the folder of an earlier installation in this mode
Var PreviousPathEntry ; 1 when that installation put its folder on the PATH
Var PathEntry         ; 1 when the PATH entry is ours to remove
Var DesktopShortcut   ; 1 when the desktop shortcut is ours
Var PathScope         ; user or machine
Var Upgrade           ; the uninstaller runs for an upgrade: keep the PATH entry
Var MadeKeys          ; the parent keys this installation made (the bits below)
Var MadeFolders       ; how many folders above $INSTDIR this installation made

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the default.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString NameProgram ${LANG_SIMPCHINESE} "Vandrel（必需）"
LangString NameProgram ${LANG_ENGLISH} "Vandrel (required)"
LangString DescProgram ${LANG_SIMPCHINESE} "vandrel.exe、vandrel-cli.exe、示例、说明和许可证；开始菜单项；.ini 文件和文件夹的“打开方式”。"
LangString DescProgram ${LANG_ENGLISH} "vandrel.exe, vandrel-cli.exe, the examples, the documentation and licences; a Start-menu entry; $\"Open with$\" for .ini files and folders."
LangString NameDesktop ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString NameDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString DescDesktop ${LANG_SIMPCHINESE} "在桌面上放一个 Vandrel 快捷方式。"
LangString DescDesktop ${LANG_ENGLISH} "A Vandrel shortcut on the desktop."
LangString NamePath ${LANG_SIMPCHINESE} "将 vandrel-cli 加入 PATH"
LangString NamePath ${LANG_ENGLISH} "Add vandrel-cli to the PATH"
LangString DescPath ${LANG_SIMPCHINESE} "把安装文件夹加入 PATH，新打开的命令行窗口和脚本可直接运行 vandrel-cli。卸载时移除。"
LangString DescPath ${LANG_ENGLISH} "Adds the installation folder to the PATH, so new command prompts and scripts run vandrel-cli by name. Removed on uninstall."
LangString ShortcutComment ${LANG_SIMPCHINESE} "为固件镜像加盖标记并写出 S-record 文件"
LangString ShortcutComment ${LANG_ENGLISH} "Stamps firmware images and writes their S-record files"
LangString ProjectTypeName ${LANG_SIMPCHINESE} "Vandrel 项目设置"
LangString ProjectTypeName ${LANG_ENGLISH} "Vandrel project settings"
LangString PathFailed ${LANG_SIMPCHINESE} "无法把 $INSTDIR 加入 PATH（详见安装详情）。可以用完整路径运行 vandrel-cli。"
LangString PathFailed ${LANG_ENGLISH} "$INSTDIR could not be added to the PATH (see the details). vandrel-cli still runs by its full path."
LangString PreviousFailed ${LANG_SIMPCHINESE} "无法移除 $PreviousDir 中的旧版本。"
LangString PreviousFailed ${LANG_ENGLISH} "The earlier version in $PreviousDir could not be removed."

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Vandrel"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Vandrel installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; Registry keys that hold what the installer writes, children first; an
; uninstall deletes those that the installation made, once they are empty.
!define KEY_INI_OPENWITH 1
!define KEY_INI 2
!define KEY_DIRECTORY_SHELL 4
!define KEY_DIRECTORY 8
!define KEY_CLASSES 16
!define KEY_UNINSTALL_PARENT 32
!macro ForEachParentKey MACRO
    !insertmacro ${MACRO} "${CLASSES}\.ini\OpenWithProgids" ${KEY_INI_OPENWITH}
    !insertmacro ${MACRO} "${CLASSES}\.ini" ${KEY_INI}
    !insertmacro ${MACRO} "${CLASSES}\Directory\shell" ${KEY_DIRECTORY_SHELL}
    !insertmacro ${MACRO} "${CLASSES}\Directory" ${KEY_DIRECTORY}
    !insertmacro ${MACRO} "${CLASSES}" ${KEY_CLASSES}
    !insertmacro ${MACRO} "${UNINSTALL_PARENT}" ${KEY_UNINSTALL_PARENT}
!macroend
!macro NoteMissingKey KEY BIT
    ClearErrors
    EnumRegKey $0 SHCTX "${KEY}" 0
    ${If} ${Errors}
        IntOp $MadeKeys $MadeKeys | ${BIT}
    ${EndIf}
!macroend
!macro DeleteMadeKey KEY BIT
    IntOp $0 $MadeKeys & ${BIT}
    ${If} $0 <> 0
        DeleteRegKey /ifempty SHCTX "${KEY}"
    ${EndIf}
!macroend

; pathentry.exe ACTION FOLDER: adds FOLDER to the mode's PATH, or removes
; it; the exit status is left on the stack (0 changed, 1 nothing to change).
!macro PathEntry ACTION FOLDER
    InitPluginsDir
    File "/oname=$PLUGINSDIR\pathentry.exe" "${PATHENTRY}"
    nsExec::ExecToLog '"$PLUGINSDIR\pathentry.exe" ${ACTION} $PathScope "${FOLDER}"'
!macroend

Section "$(NameProgram)" SecProgram
    SectionIn RO
    ; The PATH entry of an earlier installation stays ours in the same folder;
    ; in another folder it goes.
    ${If} $PreviousPathEntry == 1
        ${If} $INSTDIR == $PreviousDir
            StrCpy $PathEntry 1
        ${Else}
            !insertmacro PathEntry remove $PreviousDir
            Pop $0
        ${EndIf}
    ${EndIf}
    ${If} $PreviousDir != ""
    ${AndIf} ${FileExists} "$PreviousDir\${UNINSTALLER}"
        DetailPrint "$PreviousDir\${UNINSTALLER} /Upgrade"
        ClearErrors
        ; _? runs it in place and waits; it leaves itself behind.
        ExecWait '"$PreviousDir\${UNINSTALLER}" /S /Upgrade /$MultiUser.InstallMode _?=$PreviousDir' $0
        ${If} ${Errors}
        ${OrIf} $0 != 0
            MessageBox MB_OK|MB_ICONSTOP "$(PreviousFailed)" /SD IDOK
            Abort
        ${EndIf}
        Delete "$PreviousDir\${UNINSTALLER}"
        RMDir "$PreviousDir"
    ${EndIf}

    ; What is there already stays on uninstall.
    StrCpy $MadeKeys 0
    !insertmacro ForEachParentKey NoteMissingKey
    StrCpy $MadeFolders 0
    ${GetParent} "$INSTDIR" $1
    ${Do}
        ${If} $1 == ""
        ${OrIf} ${FileExists} "$1\*.*"
            ${ExitDo}
        ${EndIf}
        IntOp $MadeFolders $MadeFolders + 1
        ${GetParent} "$1" $1
    ${Loop}

    !include "${FILES}/install-files.nsh"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; Shortcuts start in the program's folder.
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\vandrel.exe" "" "$INSTDIR\vandrel.exe" 0 \
        SW_SHOWNORMAL "" "$(ShortcutComment)"

    ; "Open with" for .ini files and a verb on folders, never the default of either.
    WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "$(ProjectTypeName)"
    WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vandrel.exe,0"
    WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\vandrel.exe" "%1"'
    WriteRegNone SHCTX "${CLASSES}\.ini\OpenWithProgids" "${PROGID}"
    WriteRegStr SHCTX "${FOLDER_VERB}" "" "用 Vandrel 打开"
    WriteRegStr SHCTX "${FOLDER_VERB}" "Icon" "$INSTDIR\vandrel.exe,0"
    WriteRegStr SHCTX "${FOLDER_VERB}\command" "" '"$INSTDIR\vandrel.exe" "%1"'
SectionEnd

Section /o "$(NameDesktop)" SecDesktop
    SetOutPath "$INSTDIR"
    CreateShortCut "$DESKTOP\${SHORTCUT}" "$INSTDIR\vandrel.exe" "" "$INSTDIR\vandrel.exe" 0 \
        SW_SHOWNORMAL "" "$(ShortcutComment)"
    StrCpy $DesktopShortcut 1
SectionEnd

Section "$(NamePath)" SecPath
    !insertmacro PathEntry add $INSTDIR
    Pop $0
    ${If} $0 == 0
        StrCpy $PathEntry 1
    ${ElseIf} $0 != 1
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathFailed)" /SD IDOK
    ${EndIf}
SectionEnd

Section "-Register"
    ; An upgrade that no longer wants the PATH entry takes it away.
    ${IfNot} ${SectionIsSelected} ${SecPath}
    ${AndIf} $PathEntry == 1
        !insertmacro PathEntry remove $INSTDIR
        Pop $0
        StrCpy $PathEntry 0
    ${EndIf}

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Vandrel"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vandrel.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    ; What the uninstaller needs to know.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "VandrelLanguage" "$LANGUAGE"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "VandrelPathEntry" "$PathEntry"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "VandrelDesktopShortcut" "$DesktopShortcut"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VandrelMadeKeys" $MadeKeys
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VandrelMadeFolders" $MadeFolders
    System::Call "${NOTIFY_ASSOCIATIONS}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(DescProgram)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "$(DescDesktop)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "$(DescPath)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; SWITCH ON OFF: selects or clears SECTION when the command line has /ON or
; /OFF; otherwise as DEFAULT (1 or 0) says.
!macro ChooseSection SECTION DEFAULT ON OFF
    Push $R0
    Push $R1
    StrCpy $R1 ${DEFAULT}
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/${ON}" $0
    ${IfNot} ${Errors}
        StrCpy $R1 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/${OFF}" $0
    ${IfNot} ${Errors}
        StrCpy $R1 0
    ${EndIf}
    ${If} $R1 == 1
        !insertmacro SelectSection ${SECTION}
    ${Else}
        !insertmacro UnselectSection ${SECTION}
    ${EndIf}
    Pop $R1
    Pop $R0
!macroend

; Called by MultiUser whenever the mode is set (at start and on its page):
; the folder and the options of this mode's earlier installation, if any.
Function ApplyInstallMode
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $PathScope machine
    ${Else}
        StrCpy $PathScope user
    ${EndIf}
    ReadRegStr $PreviousDir SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $PreviousDir != ""
        StrCpy $INSTDIR $PreviousDir
        ReadRegStr $PreviousPathEntry SHCTX "${UNINSTALL_KEY}" "VandrelPathEntry"
        ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "VandrelDesktopShortcut"
        StrCpy $0 $PreviousPathEntry
    ${Else}
        StrCpy $PreviousPathEntry ""
        StrCpy $1 0
        ; On the PATH by default for one user; a machine's PATH is the administrator's call.
        ${If} $PathScope == user
            StrCpy $0 1
        ${Else}
            StrCpy $0 0
        ${EndIf}
    ${EndIf}
    ${If} $0 != 1
        StrCpy $0 0
    ${EndIf}
    ${If} $1 != 1
        StrCpy $1 0
    ${EndIf}
    !insertmacro ChooseSection ${SecPath} $0 Path NoPath
    !insertmacro ChooseSection ${SecDesktop} $1 Desktop NoDesktop
    ${If} $CommandLineDir != ""
        StrCpy $INSTDIR $CommandLineDir
    ${EndIf}
FunctionEnd

Function .onInit
    StrCpy $CommandLineDir $INSTDIR
    StrCpy $PathEntry 0
    StrCpy $DesktopShortcut 0
    !insertmacro MULTIUSER_INIT
    StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "VandrelLanguage"
    ${If} $0 != ""
        StrCpy $LANGUAGE $0
    ${EndIf}
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "Uninstall"
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "VandrelPathEntry"
    ${If} $0 == 1
    ${AndIf} $Upgrade != 1
        !insertmacro PathEntry remove $INSTDIR
        Pop $0
    ${EndIf}
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "VandrelDesktopShortcut"
    ${If} $0 == 1
        Delete "$DESKTOP\${SHORTCUT}"
    ${EndIf}
    Delete "$SMPROGRAMS\${SHORTCUT}"

    DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
    DeleteRegValue SHCTX "${CLASSES}\.ini\OpenWithProgids" "${PROGID}"
    DeleteRegKey SHCTX "${FOLDER_VERB}"

    !include "${FILES}/uninstall-files.nsh"
    ; Run in place for an upgrade, it cannot delete itself; the installer does.
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ; The folders above it and the keys that the installation made.
    ReadRegDWORD $MadeFolders SHCTX "${UNINSTALL_KEY}" "VandrelMadeFolders"
    StrCpy $1 "$INSTDIR"
    ${For} $2 1 $MadeFolders
        ${un.GetParent} "$1" $1
        RMDir "$1"
    ${Next}
    ReadRegDWORD $MadeKeys SHCTX "${UNINSTALL_KEY}" "VandrelMadeKeys"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    !insertmacro ForEachParentKey DeleteMadeKey
    System::Call "${NOTIFY_ASSOCIATIONS}"
SectionEnd

Function un.ApplyInstallMode
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $PathScope machine
    ${Else}
        StrCpy $PathScope user
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
    ${un.GetParameters} $0
    ClearErrors
    ${un.GetOptions} $0 "/Upgrade" $1
    ${IfNot} ${Errors}
        StrCpy $Upgrade 1
    ${EndIf}
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "VandrelLanguage"
    ${If} $0 != ""
        StrCpy $LANGUAGE $0
    ${EndIf}
FunctionEnd
