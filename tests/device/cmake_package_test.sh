#!/usr/bin/env bash
# find_package(Vandrel) and vandrel_add_image from the installed package: a
# fresh configure and build of the example stamps the application; a second
# build runs nothing; a touched application source stamps again, a touched
# bootloader source does not; clean removes the outputs. The PROFILE form
# takes its values and paths from a settings file, and stamps again when the
# file changes.
# Usage: cmake_package_test.sh SOURCE_DIR BUILD_DIR   (exit status 77: skipped)
set -euo pipefail
test_name=cmake_package
source "$(dirname "$0")/example_support.sh"
needs_tools arm-none-eabi-gcc ninja

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "cmake_package: FAILED: $*" >&2; failures=$((failures + 1)); }
stamped() { grep -q 'Stamping app with vandrel-cli' "$1"; }

install_package "$2" "$work"
configure_example "$1" "$work"
build=$work/build
outputs=("$build/app_stamped.bin" "$build/app_stamped.s19")

cmake --build "$build" >"$work/first.log"
stamped "$work/first.log" || fail "the first build did not stamp the application"
for output in "${outputs[@]}"; do [ -s "$output" ] || fail "the first build did not write $output"; done
"$2/cli/vandrel-cli" inspect "${outputs[0]}" --s19 "${outputs[1]}" --address 00010000 --source "$build/app.elf" \
    >"$work/inspect.log" || { cat "$work/inspect.log" >&2; fail "the stamped image does not match app.elf"; }

before=$(stat -c %Y.%i "${outputs[@]}")
cmake --build "$build" >"$work/second.log"
grep -q 'ninja: no work to do' "$work/second.log" || { cat "$work/second.log" >&2; fail "the second build did work"; }
[ "$(stat -c %Y.%i "${outputs[@]}")" = "$before" ] || fail "the second build touched the outputs"

touch "$work/example/bootloader/main.c"
cmake --build "$build" >"$work/bootloader.log"
! stamped "$work/bootloader.log" || fail "a bootloader change stamped the application again"

touch "$work/example/app/main.c"
cmake --build "$build" >"$work/touched.log"
stamped "$work/touched.log" || { cat "$work/touched.log" >&2; fail "a touched application source did not stamp again"; }

cmake --build "$build" --target clean >/dev/null
for output in "${outputs[@]}"; do [ ! -e "$output" ] || fail "clean left $output"; done

# The PROFILE form, in a project of its own beside the example.
profile=$work/profile
mkdir "$profile"
cp -R "$work/example/app" "$work/example/common" "$profile/"
cat >"$profile/VandrelSet.ini" <<'INI'
[Sys]
Devs=1
Addr=00010000
Ver=77

[Dev0]
Name=application
PBin=ignored.elf
NBin=out/app_stamped.bin
NS19=out/app_stamped.s19
INI
cat >"$profile/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(ProfileStamp LANGUAGES C)
find_package(Vandrel 1.0 REQUIRED)
include($work/example/flash-layout.cmake)
math(EXPR APP_ADDRESS "\${SLOT_ADDRESS} + 32" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR APP_SIZE "\${SLOT_SIZE} - 32" OUTPUT_FORMAT HEXADECIMAL)
configure_file(app/app.ld.in app.ld @ONLY)
add_executable(app app/main.c common/startup.c)
target_compile_definitions(app PRIVATE APP_VERSION=77)
target_link_options(app PRIVATE --specs=rdimon.specs -nostartfiles -T\${CMAKE_CURRENT_BINARY_DIR}/app.ld)
vandrel_add_image(TARGET app PROFILE application)
CMAKE
cmake -S "$profile" -B "$work/profile-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/example/arm-none-eabi.cmake" \
    -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/profile-configure.log"
version() { "$2/cli/vandrel-cli" inspect "$work/profile-build/out/app_stamped.bin" --json | sed -n 's/^ *"version": \([0-9]*\).*/\1/p'; }
cmake --build "$work/profile-build" >"$work/profile.log"
[ "$(version "$@")" = 77 ] || fail "the profile's version 77 is not in out/app_stamped.bin"
[ -s "$work/profile-build/out/app_stamped.s19" ] || fail "the profile's S-record file was not written"
sed -i 's/^Ver=77/Ver=78/' "$profile/VandrelSet.ini"
cmake --build "$work/profile-build" >"$work/profile-changed.log"
stamped "$work/profile-changed.log" || fail "a changed settings file did not stamp again"
[ "$(version "$@")" = 78 ] || fail "the settings file's new version 78 is not in the image"

if [ "$failures" -ne 0 ]; then
    echo "cmake_package: $failures failures" >&2
    exit 1
fi
echo "cmake_package: passed"
