#!/usr/bin/env bash
# The relinking kit as a user gets it: unpacked from its zip, relink.sh links
# vandrel.exe and vandrel-cli.exe against a static Qt reached by another path
# (so that no path of the build's Qt is left inside the kit). Stripped as the
# released ones were (with the same SOURCE_DATE_EPOCH, the time written into
# the PE header), the programs must equal them byte for byte, so the kit
# holds the whole program; under Wine, the relinked vandrel-cli converts the example
# as the released one does, and the relinked window opens the example
# project, converts profile 0 and leaves through "退出".
# Usage: SOURCE_DATE_EPOCH=... relink-check.sh KIT_ZIP QT_PREFIX STAGE
# (STAGE holds the released programs and the examples; DISPLAY must name an
# X display, such as Xvfb.)
set -euo pipefail

tests=$(cd "$(dirname "$0")" && pwd)
kit_zip=$1
qt=$2
stage=$3
[ -n "${DISPLAY:-}" ] || { echo "relink-check: no DISPLAY; run it on an X display such as Xvfb" >&2; exit 1; }

smoke_name=relink-check
press_pause=0.5 press_delay=50
source "$tests/../support/window-driving.sh"
make_work

/usr/bin/python3 -m zipfile -e "$kit_zip" "$work/unpacked"
kit=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
ln -s "$qt" "$work/another-qt"
bash "$kit/relink.sh" "$work/another-qt" "$work/relinked" >/dev/null
for program in vandrel.exe vandrel-cli.exe; do
    x86_64-w64-mingw32-strip -o "$work/$program" "$work/relinked/$program"
    cmp -s "$work/$program" "$stage/$program" || fail "the relinked, stripped $program differs from the released one"
done
echo "    relink.sh: both programs, stripped, equal the released ones"

time_stamp="2026-12-09 14:30:00"
for side in released relinked; do
    cp -R "$stage/examples" "$work/$side-example"
done
(cd "$work/released-example" && wine "$stage/vandrel-cli.exe" convert --profile 1 --time "$time_stamp") >/dev/null
(cd "$work/relinked-example" && wine "$work/relinked/vandrel-cli.exe" convert --profile 1 --time "$time_stamp") >/dev/null \
    || fail "the relinked vandrel-cli.exe does not convert the example"
for file in motor_driver_app.bin motor_driver_app.s19; do
    cmp -s "$work/released-example/out/$file" "$work/relinked-example/out/$file" \
        || fail "out/$file of the relinked vandrel-cli.exe differs"
done
echo "    relinked vandrel-cli.exe: converts the example as the released one does"

cd "$work/relinked-example"
wine "$work/relinked/vandrel.exe" &
pid=$!
window=$(find_window '^Vandrel$') || fail "the relinked vandrel.exe opened no window"
# shellcheck disable=SC2046
press "$window" $(printf 'Tab %.0s' $(seq 9)) space
close_conversion_box ""
wine "$stage/vandrel-cli.exe" inspect out/main_board_app.bin --s19 out/main_board_app.s19 --address 08000000 >/dev/null \
    || fail "the relinked window's files do not pass inspect"
window=$(find_window '^Vandrel$')
leave_through_exit "$window"
echo "    relinked vandrel.exe: opens the example, converts profile 0, leaves through 退出"
echo "relink-check: passed"
