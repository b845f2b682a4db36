#!/usr/bin/env bash
# Builds vandrel.exe and vandrel-cli.exe for 64-bit Windows with MinGW-w64
# against a static Qt, and tests them under Wine:
#   1. the test suite (under Xvfb, for the window tests);
#   2. a cross check: the Windows build's files for a table of inputs equal
#      the Linux build's, byte for byte;
#   3. a release of the most profiles a settings file lists, on the main
#      thread, and its verification;
#   4. console text through pipes and a console under code pages 1252 and 936,
#      and a settings file in GBK;
#   5. the real vandrel.exe under Xvfb: converts the examples, leaves through "退出";
#   6. the version resources of both programs (read back with wrestool);
#   7. the relinking kit: relinked against the static Qt, the programs equal
#      the released ones and run;
#   8. the installer in a fresh prefix: install, upgrade, "Open with", PATH,
#      both programs, uninstall, and the prefix as it was before.
# Leaves in build-windows/, for users:
#   vandrel-VERSION-windows-x64-setup.exe  the installer (NSIS);
#   vandrel-VERSION-windows-x64.zip        the same files without installation:
#       both programs (static, no DLLs), the examples, the device check
#       library, a short README, the licence and the third-party notices;
#   vandrel-VERSION-windows-x64-relink.zip the relinking kit that the LGPL
#       asks for with a static Qt (docs/windows.md).
#
# The first run builds Qt (scripts/windows-qt.sh, about 25 minutes on two
# cores) and OpenSSL's libcrypto (scripts/windows-openssl.sh, about three
# minutes); later runs reuse them. VANDREL_JOBS=N sets the compile jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-windows
jobs=${VANDREL_JOBS:-2}
# Wine reads command lines and file names in the Linux locale's encoding.
export LC_ALL=C.UTF-8

phase_prefix=test-windows
source scripts/phases.sh

phase "install packages"
scripts/install-deps.sh wine wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 locales nsis icoutils

phase "static Qt for Windows"
qt=$(scripts/windows-qt.sh)

phase "static libcrypto (OpenSSL) for Windows"
openssl=$(scripts/windows-openssl.sh)

phase "cross-build vandrel.exe, vandrel-cli.exe and the tests"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$root CCACHE_SLOPPINESS=pch_defines,time_macros
# CMake cannot switch the generator of a folder in place.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
    rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DVANDREL_WINDOWS_QT="$qt" -DVANDREL_WINDOWS_OPENSSL="$openssl" -DCMAKE_BUILD_TYPE=Release -DVANDREL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"
cli_exe=$build/cli/vandrel-cli.exe
window_exe=$build/app/vandrel.exe
# Static: no DLL of the C++ runtime, of winpthread or of Qt beside the programs.
for exe in "$cli_exe" "$window_exe"; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | grep -iE '^(lib|qt)' || true)
    [ -z "$foreign" ] || { echo "test-windows: $exe needs $foreign" >&2; false; }
done

phase "Linux vandrel-cli for the cross check"
# The one in build-qt5/ that scripts/test.sh built and tested; brought up to
# date (or configured there as the test command does, when this script runs
# alone).
[ -f build-qt5/CMakeCache.txt ] || cmake -S . -B build-qt5 -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DVANDREL_QT_MAJOR=5 -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" >/dev/null
cmake --build build-qt5 -j"$jobs" --target vandrel-cli
linux_cli=$root/build-qt5/cli/vandrel-cli

phase "Wine on an X display of its own"
# One Xvfb for every Wine program: Wine's desktop process starts once and
# keeps the display it found, so the windows of all later programs go there.
xvfb_pid=
wine_started=
cleanup() {
    [ -n "$wine_started" ] && wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT
for display in $(seq 99 199); do
    [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$display
    for _ in $(seq 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
    kill -0 "$xvfb_pid" 2>/dev/null && break # else another took the number first
    xvfb_pid=
done
[ -n "$xvfb_pid" ] || { echo "test-windows: no Xvfb display could be started" >&2; false; }

# A prefix of our own; no Mono or Gecko installer dialogs, and no Linux menu
# entries or MIME types written into the home folder by Wine's menu builder.
export WINEPREFIX=$build/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
# A persistent server, started first: no program waits for a new server, and
# Wine's own processes start here, once, rather than with the first test,
# whose output they would hold open (CTest would wait for them).
wineserver -p
wine_started=1
wineboot -i >/dev/null 2>&1

phase "test suite under Wine"
ctest --test-dir "$build" --output-on-failure -j1 --timeout 600

phase "cross check against the Linux build"
tests/windows/cross-check.sh "$linux_cli" "$cli_exe"

phase "the largest release on the main thread"
tests/windows/large-release-check.sh "$cli_exe"

phase "console text and code pages"
tests/windows/console-check.sh "$linux_cli" "$cli_exe" "$root/examples"

phase "the window under Wine"
tests/windows/window-smoke.sh "$window_exe" "$root/examples" "$linux_cli"

phase "zip for users"
wine "$cli_exe" --version >"$build/version.txt"
version=$(sed -n 's/^vandrel-cli //p' "$build/version.txt")
[ -n "$version" ] || { echo "test-windows: vandrel-cli.exe --version printed no version" >&2; false; }
config=$build/windows-package/installer-config.nsh
[ "$(sed -n 's/^!define VERSION "\(.*\)"$/\1/p' "$config")" = "$version" ] \
    || { echo "test-windows: the installer's version differs from vandrel-cli.exe's $version" >&2; false; }
name=vandrel-$version-windows-x64
stage=$build/zip/$name
rm -rf "$build/zip" "$build/$name.zip"
mkdir -p "$stage/examples/firmware" "$stage/examples/out" "$stage/licenses"
# Stripped with the time of the source in the PE header rather than the
# time of the build, so the same source gives the same programs (and the
# relinking kit's programs can be compared with them).
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)}
strip_program() { x86_64-w64-mingw32-strip -o "$2" "$1"; }
strip_program "$window_exe" "$stage/vandrel.exe"
strip_program "$cli_exe" "$stage/vandrel-cli.exe"
wine "$stage/vandrel-cli.exe" --version >"$build/version-stripped.txt"
cmp -s "$build/version.txt" "$build/version-stripped.txt" || { echo "test-windows: the stripped vandrel-cli.exe does not run" >&2; false; }
cp examples/VandrelSet.ini "$stage/examples/"
cp examples/firmware/*.bin "$stage/examples/firmware/"
# The device check library, for a bootloader's own build.
mkdir -p "$stage/device"
cp device/vandrel_check.h device/vandrel_check.c device/README.md "$stage/device/"
# Text for Notepad: CRLF line ends.
windows_text() { sed 's/$/\r/' "$1" >"$2"; }
# The JSON documents' schemas, as they are (their $id names them), and their guide.
mkdir -p "$stage/docs/schemas"
cp docs/schemas/*.schema.json "$stage/docs/schemas/"
windows_text docs/json.md "$stage/docs/json.md"
sed "s/@VERSION@/$version/" scripts/windows-readme.txt | windows_text /dev/stdin "$stage/README.txt"
# The licences travel with the programs.
windows_text LICENSE "$stage/LICENSE.txt"
windows_text "$build/windows-package/THIRD-PARTY-NOTICES.txt" "$stage/THIRD-PARTY-NOTICES.txt"
for licence in dist/windows/licenses/*.txt; do
    windows_text "$licence" "$stage/licenses/$(basename "$licence")"
done
(cd "$build/zip" && /usr/bin/python3 -m zipfile -c "$build/$name.zip" "$name")
/usr/bin/python3 -m zipfile -l "$build/$name.zip" | awk '{print $1}' >"$build/zip-contents.txt"
for file in vandrel.exe vandrel-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt licenses/LGPL-3.0.txt licenses/GPL-3.0.txt \
    licenses/Apache-2.0.txt licenses/Qt-third-party.txt licenses/Qt-GPL-exception-1.0.txt licenses/MinGW-w64.txt \
    licenses/GCC-exception-3.1.txt \
    device/vandrel_check.h device/vandrel_check.c device/README.md \
    docs/json.md docs/schemas/definitions-1.schema.json docs/schemas/release-2.schema.json; do
    grep -qxF "$name/$file" "$build/zip-contents.txt" || { echo "test-windows: the zip lacks $file" >&2; false; }
done

phase "version resources"
tests/windows/version-resource.py "$version" "$stage/vandrel.exe" "$stage/vandrel-cli.exe"

phase "installer"
packaging=$build/installer
rm -rf "$packaging" "$build/$name-setup.exe"
mkdir -p "$packaging"
strip_program "$build/dist/windows/pathentry.exe" "$packaging/pathentry.exe"
# make_installer STAGE SETUP_EXE [OPTION...]: the installer of the files in
# STAGE; OPTIONs go to makensis.
make_installer() {
    local lists=$packaging/$(basename "$2" .exe)
    /usr/bin/python3 dist/windows/installer-files.py "$1" "$lists"
    makensis -V2 -WX -INPUTCHARSET UTF8 -DCONFIG="$config" -DFILES="$lists" -DPATHENTRY="$packaging/pathentry.exe" \
        -DOUTFILE="$2" "${@:3}" "$root/dist/windows/installer.nsi"
}
setup=$build/$name-setup.exe
make_installer "$stage" "$setup"
# An older build of the same version, for the upgrade: other bytes in
# vandrel-cli.exe (data after the image, which Windows does not load) and a
# file that this build no longer has.
older=$packaging/older/$name
mkdir -p "$(dirname "$older")"
cp -R "$stage" "$older"
printf 'an older build' >>"$older/vandrel-cli.exe"
echo "a file of the older build" >"$older/obsolete.txt"
# zlib: a test needs no small installer, and LZMA would take 20 s longer.
make_installer "$older" "$packaging/older-setup.exe" -DCOMPRESSOR=zlib

phase "relinking kit"
kit=$name-relink
rm -rf "$build/relink" "$build/$kit.zip"
/usr/bin/python3 scripts/windows-relink-kit.py "$build" "$qt" "$openssl" "$build/relink/$kit"
(cd "$build/relink" && /usr/bin/python3 -m zipfile -c "$build/$kit.zip" "$kit")

phase "relinking kit under Wine"
tests/windows/relink-check.sh "$build/$kit.zip" "$qt" "$stage"

phase "installer under Wine"
tests/windows/installer-check.sh "$build/wine-installer" "$setup" "$packaging/older-setup.exe" "$stage" "$config" "$linux_cli"

print_phases "every check passed"
for artefact in "$setup" "$build/$name.zip" "$build/$kit.zip"; do
    echo "test-windows: $artefact ($(du -h "$artefact" | cut -f1))"
done
