#!/usr/bin/env bash
# The example firmware (examples/cortex-m3) built with CMake and
# arm-none-eabi-gcc from the installed package, run under qemu-system-arm:
# the bootloader starts the stamped application, which prints its version;
# with one byte of the slot changed, or the header's length, the bootloader
# prints the verdict and does not start it. The bootloader and the stamped
# S-records merged into one flash picture boot as well, and so does the one
# factory file that vandrel-cli factory writes from the example's memory map.
# Usage: example_boot_test.sh SOURCE_DIR BUILD_DIR   (exit status 77: skipped)
set -euo pipefail
test_name=example_boot
source "$(dirname "$0")/example_support.sh"
needs_tools arm-none-eabi-gcc qemu-system-arm ninja srec_cat

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "example_boot: FAILED: $*" >&2; failures=$((failures + 1)); }

install_package "$2" "$work"
configure_example "$1" "$work" -DAPP_VERSION=123
cmake --build "$work/build" >"$work/build.log"
build=$work/build
image=$build/app_stamped.bin

# boot LOG QEMU_OPTION...: the emulator's exit status; its output in LOG.
boot() {
    local log=$1
    shift
    local status=0
    timeout 30 qemu-system-arm -M mps2-an385 -nographic -monitor none -serial none \
        -semihosting-config enable=on,target=native "$@" >"$log" 2>&1 || status=$?
    return $status
}
slot() { echo "-device loader,file=$1,addr=0x10000,force-raw=on"; }

# expect_boot NAME LOG STATUS: the application ran, or (status 3) was refused.
expect_started() {
    local name=$1 log=$2 status=$3
    [ "$status" = 0 ] && grep -qx 'bootloader: application version 123, .*: starting it' "$log" \
        && grep -qx 'application: version 123 is running' "$log" \
        || { cat "$log" >&2; fail "$name: the application did not start (status $status)"; }
}
expect_refused() {
    local name=$1 log=$2 status=$3 verdict=$4
    [ "$status" = 3 ] && grep -qx "bootloader: application slot refused: $verdict" "$log" \
        && ! grep -q '^application' "$log" \
        || { cat "$log" >&2; fail "$name: not refused as $verdict (status $status)"; }
}

status=0
# shellcheck disable=SC2046
boot "$work/good.log" -kernel "$build/bootloader.elf" $(slot "$image") || status=$?
expect_started "stamped image" "$work/good.log" "$status"
echo "example_boot: $(head -n 2 "$work/good.log" | tr '\n' ' ')"

# patch FILE OFFSET HEX: one byte of a copy changed.
patch() { cp "$image" "$1"; printf "\\x$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# One payload byte; the length field's low byte, the checksum left; a
# length beyond the slot with the checksum made to match.
patch "$work/byte.bin" 1000 00
cmp -s "$image" "$work/byte.bin" && patch "$work/byte.bin" 1000 01
patch "$work/length.bin" 0 "$(printf '%02x' $(( ($(od -An -tu1 -N1 "$image") + 1) % 256 )))"
cp "$image" "$work/too-large.bin"
/usr/bin/python3 - "$work/too-large.bin" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
struct.pack_into('<I', data, 0, 0x40001)            # one byte more than the 256 KiB slot
struct.pack_into('<H', data, 30, sum(data[:30]) & 0xFFFF)
open(sys.argv[1], 'wb').write(data)
PY
for case in "byte crc-mismatch" "length bad-header-checksum" "too-large too-large"; do
    set -- $case
    status=0
    # shellcheck disable=SC2046
    boot "$work/$1.log" -kernel "$build/bootloader.elf" $(slot "$work/$1.bin") || status=$?
    expect_refused "$1" "$work/$1.log" "$status" "$2"
    echo "example_boot: $(cat "$work/$1.log")"
done
status=0
boot "$work/empty.log" -kernel "$build/bootloader.elf" || status=$?
expect_refused "empty slot" "$work/empty.log" "$status" bad-magic

# One flash picture: the bootloader's bytes, erased flash, the stamped image
# from its S-record file (at the slot's address).
arm-none-eabi-objcopy -O binary "$build/bootloader.elf" "$work/bootloader.bin"
srec_cat "$work/bootloader.bin" -binary -fill 0xFF 0 0x10000 "$build/app_stamped.s19" -motorola \
    -o "$work/flash.bin" -binary
status=0
boot "$work/flash.log" -kernel "$work/flash.bin" || status=$?
expect_started "one flash picture" "$work/flash.log" "$status"

# The factory file: the bootloader's ELF and the application stamped from
# its ELF, placed by a memory map; the whole flash from 0 to the slot's end.
mkdir "$work/factory"
cat >"$work/factory/VandrelSet.ini" <<INI
[Sys]
Devs=1
Addr=00010000
Ver=123
[Dev0]
Name=example
PBin=$build/app.elf
NBin=out/app_stamped.bin
NS19=out/app_stamped.s19
Regions=2
Boot=bootloader
Factory=out/flash.bin
[Dev0Region0]
Name=bootloader
Start=00000000
Size=0x10000
File=$build/bootloader.elf
[Dev0Region1]
Name=application
Start=00010000
Size=0x40000
Content=image
INI
mkdir "$work/factory/out"
(cd "$work/factory" && "$work/prefix/bin/vandrel-cli" factory --formats bin >"$work/factory.log" 2>&1) \
    || { cat "$work/factory.log" >&2; fail "vandrel-cli factory failed"; }
[ "$(stat -c %s "$work/factory/out/flash.bin")" = $((0x50000)) ] || fail "the factory .bin is not 0x50000 bytes"
status=0
boot "$work/factory-boot.log" -kernel "$work/factory/out/flash.bin" || status=$?
expect_started "one factory file" "$work/factory-boot.log" "$status"

if [ "$failures" -ne 0 ]; then
    echo "example_boot: $failures failures" >&2
    exit 1
fi
echo "example_boot: passed"
