#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix of its own that every row reuses:
#   1. per user, silently: an older build, then this one over it (an upgrade
#      in place): the installed folder equals the staged one byte for byte,
#      with one uninstall entry (name, version, publisher, icon, size); the
#      Start-menu shortcut starts vandrel.exe; "Open with" is registered for
#      .ini files and folders while .ini's default handler stays as it was;
#      a new cmd runs vandrel-cli by name (PATH) and converts the worked
#      example, as the Linux build does; the window converts it too, started
#      by the folder verb's command;
#   2. the silent uninstall: a registry export and a file listing of the
#      prefix equal those from before the first install, but for the
#      allow-list below;
#   3. a table of PATH values the user had before (none, short, with a
#      variable and a trailing ';', of the REG_SZ type, longer than NSIS's
#      1024 characters, and one naming the folder already): the install
#      appends the folder once (or leaves a PATH that has it), the uninstall
#      gives back the value exactly, type and all;
#   4. per machine (/AllUsers, with /Desktop): Program Files, the machine's
#      uninstall entry, PATH and shortcuts, then the uninstall, and the prefix
#      compared with its first state again.
# Usage: installer-check.sh PREFIX SETUP_EXE OLDER_SETUP_EXE STAGE CONFIG LINUX_CLI
# STAGE is the folder the installer was made from, CONFIG its
# installer-config.nsh; PREFIX is made afresh. DISPLAY must name an X
# display, such as Xvfb.
set -euo pipefail

tests=$(cd "$(dirname "$0")" && pwd)
prefix=$1
setup=$2
older_setup=$3
stage=$4
config=$5
linux_cli=$6
[ -n "${DISPLAY:-}" ] || { echo "installer-check: no DISPLAY; run it on an X display such as Xvfb" >&2; exit 1; }

smoke_name=installer-check
press_pause=0.5 press_delay=50
source "$tests/../support/window-driving.sh"
make_work
regfile() { /usr/bin/python3 "$tests/regfile.py" "$@"; }

# A prefix of its own: no Mono or Gecko dialogs, and no Linux menu entries
# or MIME types in the home folder for what the installer puts in the Start menu.
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$prefix"
mkdir -p "$prefix"
wineserver -p
trap 'wineserver -k 2>/dev/null || true; remove_work' EXIT
wineboot -i >/dev/null 2>&1

# Windows paths of the prefix's user, and their Linux places.
winpath() { winepath -u "$1" 2>/dev/null; }
profile=$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')
local_programs="$profile\\AppData\\Local\\Programs\\Vandrel"
start_menu="$profile\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
user_uninstall='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vandrel'
machine_uninstall='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vandrel'
version=$(sed -n 's/^!define VERSION "\(.*\)"$/\1/p' "$config")
publisher=$(sed -n 's/^!define PUBLISHER "\(.*\)"$/\1/p' "$config")

# What may differ between before the install and after the uninstall:
# Wine's own bookkeeping (its registry records of devices, network cards,
# the display, services and fonts; the console settings it writes when the first console
# program runs), the user's temporary folder (the uninstaller's copy
# of itself ran in a folder there, which stays, emptied, after the restart
# that deletes the copy), and what the user made: the window's own settings
# (the last project) and those of Qt's file dialog in it (the last folder),
# which an uninstall keeps, as Windows programs do.
registry_allowed=(
    '^HKEY_CURRENT_USER\\Software\\Wine\\'
    '^HKEY_LOCAL_MACHINE\\Software\\Wine\\'
    '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Environment\\(os|processor_|number_of_processors)'
    '^HKEY_LOCAL_MACHINE\\Hardware\\'
    '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\'
    '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\(Class|DeviceClasses|Video|ServiceCurrent)\\'
    '^HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\'
    '^HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\'
    '^HKEY_CURRENT_USER\\Volatile Environment\\'
    '^HKEY_CURRENT_USER\\Console(\\|$)'
    '^HKEY_CURRENT_USER\\Software\\QtProject(\\|$)'
)
files_allowed='[a-z] [0-9-]+ users/[^/]*/(Temp|AppData/Roaming/Vandrel)(/|$)'

snapshot() {
    wine reg export HKCU "$work/$1-hkcu.reg" /y >/dev/null
    wine reg export HKLM "$work/$1-hklm.reg" /y >/dev/null
    (cd "$prefix/drive_c" && find . -mindepth 1 \( -type f -printf 'f %s %P\n' \) -o -printf '%y - %P\n' | sort -k3) \
        >"$work/$1-files.txt"
}
# compare_with_first WHEN: the prefix as it was before the first install.
compare_with_first() {
    local left=0
    # The restart that completes an uninstall: it deletes the uninstaller's
    # copy of itself, which was left to it.
    wineboot -r
    snapshot "$1"
    for hive in hkcu hklm; do
        regfile diff "$work/first-$hive.reg" "$work/$1-$hive.reg" "${registry_allowed[@]}" >"$work/$1-$hive.diff" \
            || { sed "s/^/    $1: /" "$work/$1-$hive.diff"; left=1; }
    done
    diff "$work/first-files.txt" "$work/$1-files.txt" | grep '^[<>]' | grep -Ev "^[<>] $files_allowed" \
        >"$work/$1-files.diff" && { sed "s/^/    $1: files: /" "$work/$1-files.diff"; left=1; }
    [ "$left" -eq 0 ] || fail "$1: the prefix differs from before the first install beyond the allow-list"
    echo "    $1: registry and files as before the first install (allow-list aside)"
}

reg_now() { wine reg export "$1" "$work/now.reg" /y >/dev/null 2>&1 || return 1; }
# value KEY NAME: the value's text (second line of regfile get), or fails.
value() {
    reg_now "$1" && regfile get "$work/now.reg" "$1" "$2" | sed -n 2p
}
value_type() {
    reg_now "$1" && regfile get "$work/now.reg" "$1" "$2" | sed -n 1p
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }

install() {
    local status=0
    wine "$@" || status=$?
    [ "$status" -eq 0 ] || fail "$* exited with status $status"
}
# prefix_process TEXT: the first process of this prefix with TEXT in its
# command line (Wine shows the Windows path of the program there); prints
# its id, or fails. prefix_runs TEXT: whether there is one.
prefix_process() {
    local process
    for process in /proc/[0-9]*; do
        grep -qzxF "WINEPREFIX=$WINEPREFIX" "$process/environ" 2>/dev/null || continue
        grep -qzF "$1" "$process/cmdline" 2>/dev/null && { echo "${process#/proc/}"; return 0; }
    done
    return 1
}
prefix_runs() { prefix_process "$1" >/dev/null; }
# uninstall KEY: runs the entry's QuietUninstallString as a deployment tool
# would; it returns at once, so this waits for the uninstaller's copy of
# itself (Un.exe in the temporary folder) to finish.
uninstall() {
    local quiet program arguments
    quiet=$(value "$1" QuietUninstallString) || fail "no QuietUninstallString in $1"
    program=$(sed 's/^"\([^"]*\)".*/\1/' <<<"$quiet")
    arguments=$(sed 's/^"[^"]*" *//' <<<"$quiet")
    local status=0
    # shellcheck disable=SC2086
    wine "$program" $arguments || status=$?
    [ "$status" -eq 0 ] || fail "$quiet exited with status $status"
    for _ in $(seq 300); do
        if ! has_key "$1" && ! prefix_runs '\Un.exe'; then
            return 0
        fi
        sleep 0.1
    done
    fail "the uninstaller of $1 did not finish within half a minute"
}

# check_entry KEY FOLDER: the uninstall entry names Vandrel.
check_entry() {
    local name
    for name in DisplayName:Vandrel DisplayVersion:"$version" Publisher:"$publisher" \
        InstallLocation:"$2" DisplayIcon:"$2\\vandrel.exe,0"; do
        [ "$(value "$1" "${name%%:*}")" = "${name#*:}" ] || fail "$1: ${name%%:*} is \"$(value "$1" "${name%%:*}")\", not \"${name#*:}\""
    done
    # The size of the files, in KiB, to within a rounding per file.
    local size actual
    size=$(value "$1" EstimatedSize)
    actual=$(du -sk --apparent-size "$(winpath "$2")" | cut -f1)
    [ "$size" -le "$actual" ] && [ "$size" -ge $((actual - 64)) ] || fail "$1: EstimatedSize $size KiB for $actual KiB"
}
# same_tree FOLDER: the installed folder holds the staged files, byte for
# byte (the licence and the notices among them), and the uninstaller.
same_tree() {
    local installed
    installed=$(winpath "$1")
    diff <(cd "$stage" && find . -type f | sort) <(cd "$installed" && find . -type f ! -name 'Uninstall Vandrel.exe' | sort) \
        || fail "$1 does not hold the staged files"
    (cd "$stage" && find . -type f ! -exec cmp -s {} "$installed/{}" \; -print) | grep . \
        && fail "these files in $1 differ from the staged ones"
    [ -f "$installed/Uninstall Vandrel.exe" ] || fail "no uninstaller in $1"
    for file in LICENSE.txt THIRD-PARTY-NOTICES.txt licenses/LGPL-3.0.txt; do
        [ -s "$installed/$file" ] || fail "no $file in $1"
    done
}
# path_value SCOPE: the Path of the user's or the machine's environment, as TYPE:VALUE.
path_key() {
    [ "$1" = user ] && echo 'HKEY_CURRENT_USER\Environment' \
        || echo 'HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager\Environment'
}
path_value() {
    local key
    key=$(path_key "$1")
    reg_now "$key" && regfile get "$work/now.reg" "$key" Path | paste -sd: || true
}

# language_row KEYS TITLE: in the language dialog, KEYS then Return lead to
# installer pages titled TITLE; the installer is then cancelled.
language_row() {
    local keys=$1 title=$2 dialog page box
    wine "$setup" &
    pid=$!
    dialog=$(find_window '^Installer Language$') || fail "no language dialog"
    # shellcheck disable=SC2086
    press "$dialog" $keys Return
    page=$(find_window '^Vandrel (Setup|安装) ?$') || fail "no installer page after the language dialog"
    [ "$(xdotool getwindowname "$page" | sed 's/ $//')" = "$title" ] \
        || fail "the language dialog answered with \"$keys\" leads to \"$(xdotool getwindowname "$page")\", not \"$title\""
    press "$page" Escape
    for _ in $(seq 100); do
        box=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "$page" | head -n 1) && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "no question on cancelling the installer"
    press "$box" Return
    expect_exit 1
    echo "    language dialog, ${keys:-nothing} and Return: \"$title\""
}
echo "installer-check: the installer's language"
language_row "" "Vandrel 安装"
language_row e "Vandrel Setup"

ini_handler_before=$(value 'HKEY_LOCAL_MACHINE\Software\Classes\.ini' '')
snapshot first

echo "installer-check: per user, an older build, then this one over it"
install "$older_setup" /S /CurrentUser
[ -f "$(winpath "$local_programs")/obsolete.txt" ] || fail "the older build did not install"
install "$setup" /S /CurrentUser
same_tree "$local_programs"
entries=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' | grep -ci 'Uninstall\\.*vandrel' || true)
[ "$entries" = 1 ] || fail "$entries uninstall entries for Vandrel after the upgrade"
check_entry "$user_uninstall" "$local_programs"
echo "    upgrade: files replaced, the older one's extra file gone, one uninstall entry"

# "Open with": the ProgID under .ini's OpenWithProgids and the folder verb,
# and .ini's default handler unchanged.
value 'HKEY_CURRENT_USER\Software\Classes\.ini\OpenWithProgids' Vandrel.Project >/dev/null \
    || fail "Vandrel.Project is not among .ini's OpenWithProgids"
[ "$(value 'HKEY_CURRENT_USER\Software\Classes\Vandrel.Project\shell\open\command' '')" = "\"$local_programs\\vandrel.exe\" \"%1\"" ] \
    || fail "the Vandrel.Project command does not start the installed vandrel.exe"
[ "$(value 'HKEY_CLASSES_ROOT\.ini' '')" = "$ini_handler_before" ] || fail ".ini's default handler changed"
value 'HKEY_CURRENT_USER\Software\Classes\.ini' '' >/dev/null && fail "the installer set a default handler for .ini"
verb='HKEY_CURRENT_USER\Software\Classes\Directory\shell\Vandrel'
[ "$(value "$verb" '')" = "用 Vandrel 打开" ] || fail "the folder verb is \"$(value "$verb" '')\""
value 'HKEY_CURRENT_USER\Software\Classes\Directory\shell' '' >/dev/null && fail "the installer set the folders' default verb"
echo "    Open with: .ini and folders registered, defaults unchanged ($ini_handler_before)"

# A new cmd finds vandrel-cli by name and converts the worked example in a
# copy of the installed examples, as the Linux build does.
[ "$(path_value user)" = "REG_EXPAND_SZ:$local_programs" ] || fail "the user's Path is $(path_value user)"
project=$work/project
cp -R "$(winpath "$local_programs")/examples" "$project"
cp -R "$project" "$work/linux-project"
time_stamp="2026-12-09 14:30:00"
(cd "$project" && wine cmd /c vandrel-cli convert --profile 0 --time "$time_stamp") >"$work/cmd.out" 2>&1 \
    || fail "vandrel-cli by name in a new cmd: $(cat "$work/cmd.out")"
(cd "$work/linux-project" && "$linux_cli" convert --profile 0 --time "$time_stamp") >/dev/null
for file in out/main_board_app.bin out/main_board_app.s19; do
    cmp -s "$project/$file" "$work/linux-project/$file" || fail "$file from vandrel-cli by name differs from the Linux build's"
done
echo "    PATH: a new cmd runs vandrel-cli by name; the example's files equal the Linux build's"

# The Start-menu shortcut starts the installed vandrel.exe; without a project
# in its folder the window first asks for one (Wine's folder dialog keeps its
# own title), which is cancelled; Alt+F4 then closes the window.
[ -f "$(winpath "$start_menu")/Vandrel.lnk" ] || fail "no Start-menu shortcut"
wine start /unix "$(winpath "$start_menu")/Vandrel.lnk"
installed_window="$local_programs\vandrel.exe"
for _ in $(seq 100); do
    pid=$(prefix_process "$installed_window") && break
    sleep 0.1
done
[ -n "$pid" ] || fail "the Start-menu shortcut started no $installed_window"
chooser=$(find_window '^(选择项目文件夹|Select Folder)$') || fail "the window started by the shortcut asked for no project"
press "$chooser" Escape
window=$(find_window '^Vandrel$') || fail "no window after the project choice was cancelled"
press "$window" alt+F4
for _ in $(seq 100); do
    prefix_runs "$installed_window" || break
    sleep 0.1
done
prefix_runs "$installed_window" && fail "the window started by the shortcut did not close"
pid=
echo "    Start menu: the shortcut starts $installed_window"

# The folder verb's command opens the project; "转换" converts profile 0.
verb_command=$(value "$verb\\command" '')
program=$(sed 's/^"\([^"]*\)".*/\1/' <<<"$verb_command")
rm -f "$project"/out/*
wine "$program" "$(winepath -w "$project")" &
pid=$!
window=$(find_window '^Vandrel$') || fail "the folder verb's command opened no window"
# shellcheck disable=SC2046
press "$window" $(printf 'Tab %.0s' $(seq 9)) space
close_conversion_box "folder verb: "
"$linux_cli" inspect "$project/out/main_board_app.bin" --s19 "$project/out/main_board_app.s19" --address 08000000 >/dev/null \
    || fail "the window's files do not pass inspect"
window=$(find_window '^Vandrel$')
leave_through_exit "$window"
echo "    folder verb: the window opens the project and converts it"

echo "installer-check: silent uninstall"
uninstall "$user_uninstall"
[ -e "$(winpath "$local_programs")" ] && fail "$local_programs is still there"
compare_with_first after-uninstall

echo "installer-check: PATH values the user had before"
long=$(printf 'C:\\Program Files\\Vendor Tool %02d\\bin;' $(seq 70))C:\\tools
path_row() {
    local name=$1 type=$2 before=$3 expected=$4 key
    key=$(path_key user)
    if [ "$type" = none ]; then
        wine reg delete "$key" /v Path /f >/dev/null 2>&1 || true
    else
        wine reg add "$key" /v Path /t "$type" /d "$before" /f >/dev/null
    fi
    install "$setup" /S /CurrentUser
    # The registry value is what Windows reads. (Wine 8 itself builds a new
    # process's PATH from the first 1024 characters of the user's value only,
    # so a cmd here would not find the folder at the end of a long one.)
    [ "$(path_value user)" = "$expected" ] || fail "$name: after the install the Path is \"$(path_value user)\""
    uninstall "$user_uninstall"
    local restored=""
    [ "$type" = none ] || restored="$type:$before"
    [ "$(path_value user)" = "$restored" ] || fail "$name: after the uninstall the Path is \"$(path_value user)\""
    echo "    $name: ${#before} characters before; \"${expected:0:40}...\" after the install, as before after the uninstall"
}
path_row none none "" "REG_EXPAND_SZ:$local_programs"
path_row short REG_SZ 'C:\tools' "REG_SZ:C:\\tools;$local_programs"
path_row variable-and-separator REG_EXPAND_SZ 'C:\a;%USERPROFILE%\bin;' \
    "REG_EXPAND_SZ:C:\\a;%USERPROFILE%\\bin;$local_programs;"
path_row long REG_EXPAND_SZ "$long" "REG_EXPAND_SZ:$long;$local_programs"
path_row already-there REG_EXPAND_SZ 'C:\tools;%LOCALAPPDATA%\Programs\Vandrel\' \
    'REG_EXPAND_SZ:C:\tools;%LOCALAPPDATA%\Programs\Vandrel\'
wine reg delete "$(path_key user)" /v Path /f >/dev/null

echo "installer-check: per machine, with the desktop shortcut and the PATH entry"
program_files=$(wine cmd /c 'echo %ProgramW6432%' | tr -d '\r')\\Vandrel
public=$(wine cmd /c 'echo %PUBLIC%' | tr -d '\r')
machine_path_before=$(path_value machine)
install "$setup" /S /AllUsers /Desktop /Path
same_tree "$program_files"
check_entry "$machine_uninstall" "$program_files"
has_key "$user_uninstall" && fail "a per-machine install wrote the user's uninstall entry"
[ "$(path_value machine)" = "$machine_path_before;$program_files" ] || fail "the machine's Path is $(path_value machine)"
[ "$(path_value user)" = "" ] || fail "a per-machine install changed the user's Path: $(path_value user)"
value 'HKEY_LOCAL_MACHINE\Software\Classes\.ini\OpenWithProgids' Vandrel.Project >/dev/null \
    || fail "Vandrel.Project is not among the machine's .ini OpenWithProgids"
for link in "$public\\Desktop\\Vandrel.lnk" "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vandrel.lnk"; do
    [ -f "$(winpath "$link")" ] || fail "no shortcut $link"
done
echo "    Program Files, the machine's uninstall entry, Path and shortcuts in place"
uninstall "$machine_uninstall"
[ "$(path_value machine)" = "$machine_path_before" ] || fail "the machine's Path is $(path_value machine) after the uninstall"
compare_with_first after-machine-uninstall
echo "installer-check: passed"
