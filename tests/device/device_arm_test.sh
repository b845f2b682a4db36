#!/usr/bin/env bash
# The device check library on a real instruction set: cross-compiled for a
# Cortex-M3 with the strict warnings (CRC table and bitwise), checked for
# library calls and state of its own, then run under qemu-system-arm
# (mps2-an385, semihosting) over images that vandrel-cli wrote: its vectors,
# good and damaged, and converted images in both byte orders. The verdicts
# must be those the index files name. Also compiled by clang for RISC-V and
# for 8- and 16-bit parts (AVR, MSP430), where int and size_t are 16 bits.
# Exit status 77 (skipped) when the cross compiler, newlib or qemu is missing.
# Usage: device_arm_test.sh SOURCE_DIR VANDREL_CLI
set -euo pipefail

source_dir=$1
cli=$2
for tool in arm-none-eabi-gcc qemu-system-arm; do
    if ! command -v "$tool" >/dev/null; then
        echo "device_arm_test: SKIP: $tool is missing (scripts/install-deps.sh installs gcc-arm-none-eabi," \
             "libnewlib-arm-none-eabi and qemu-system-arm)"
        exit 77
    fi
done
if [ ! -e "$(arm-none-eabi-gcc -print-file-name=rdimon.specs)" ]; then
    echo "device_arm_test: SKIP: newlib's rdimon.specs is missing (Debian libnewlib-arm-none-eabi)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "device_arm_test: FAILED: $*" >&2; failures=$((failures + 1)); }

device=$source_dir/device
cpu=(-mcpu=cortex-m3 -mthumb)
strict=(-std=c99 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror)

# The library alone, as a bootloader compiles it: no undefined symbol (no
# library call, not even a memcpy the compiler made up), nothing in .data or
# .bss (no state of its own).
for variant in table bitwise; do
    define=()
    [ "$variant" = bitwise ] && define=(-DVANDREL_CRC_BITWISE)
    object=$work/check-$variant.o
    arm-none-eabi-gcc "${cpu[@]}" -Os -ffreestanding "${strict[@]}" "${define[@]}" -c "$device/vandrel_check.c" -o "$object"
    undefined=$(arm-none-eabi-nm -u "$object")
    [ -z "$undefined" ] || fail "$variant: the library calls out: $undefined"
    state=$(arm-none-eabi-size -A "$object" | awk '$1 ~ /^\.(data|bss)/ && $2 > 0')
    [ -z "$state" ] || fail "$variant: the library has state: $state"
    echo "device_arm_test: $variant at -Os: $(arm-none-eabi-size -A "$object" | awk '$1 ~ /^\.(text|rodata)/ {printf "%s %d bytes  ", $1, $2}')"
done

# Other parts: RISC-V, and int and size_t of 16 bits.
for target in riscv32 "avr -mmcu=atmega328p" msp430; do
    # shellcheck disable=SC2086
    if clang --target=$target -ffreestanding -fsyntax-only -x c /dev/null 2>/dev/null; then
        for define in "" -DVANDREL_CRC_BITWISE; do
            # shellcheck disable=SC2086
            clang --target=$target -ffreestanding "${strict[@]}" -Wno-avr-rtlib-linking-quirks $define -fsyntax-only \
                "$device/vandrel_check.c" || fail "warnings for $target $define"
        done
    else
        echo "device_arm_test: note: clang cannot compile for $target here; not checked"
    fi
done

# The test program, once per CRC variant.
for variant in table bitwise; do
    define=()
    [ "$variant" = bitwise ] && define=(-DVANDREL_CRC_BITWISE)
    arm-none-eabi-gcc "${cpu[@]}" -Os -I"$device" -Dmain=program_main -c "$source_dir/tests/device/vectorcheck.c" \
        -o "$work/vectorcheck-$variant.o"
    arm-none-eabi-gcc "${cpu[@]}" -Os "${define[@]}" -I"$device" --specs=rdimon.specs -nostartfiles \
        -T "$source_dir/tests/device/arm.ld" -L "$source_dir/examples/cortex-m3/common" "$device/vandrel_check.c" \
        "$work/vectorcheck-$variant.o" "$source_dir/tests/device/arm_main.c" \
        "$source_dir/examples/cortex-m3/common/startup.c" -Wl,--gc-sections -o "$work/vectorcheck-$variant.elf"
done

# Images that vandrel-cli wrote: its vectors from the default payload and
# from a larger one, and converted images in both byte orders with an index
# of what the check must decode.
head -c 70001 /dev/urandom >"$work/payload.bin"
"$cli" vectors "$work/vectors"
"$cli" vectors "$work/vectors-large" --source "$work/payload.bin" --image-version 65535
mkdir "$work/converted"
stamp="2026-12-09 14:30:00"
seconds=$(date -u -d "$stamp" +%s)
for order in little big; do
    "$cli" convert --source "$work/payload.bin" --image "$work/converted/$order.bin" --s19 "$work/converted/$order.s19" \
        --address 08000000 --image-version 7 --time "$stamp" --byte-order "$order"
    echo "$order.bin image $(stat -c %s "$work/converted/$order.bin") ok 7 $seconds 70001"
done >"$work/converted/index.txt"

# run ELF ARGUMENT...: the program under the emulator; its exit status.
run() {
    local elf=$1 arguments=()
    shift
    for argument in vectorcheck "$@"; do arguments+=("arg=$argument"); done
    local IFS=,
    timeout 60 qemu-system-arm -M mps2-an385 -nographic -monitor none -serial none \
        -semihosting-config "enable=on,target=native,${arguments[*]}" -kernel "$elf"
}

indexes=("$work/vectors/index.txt" "$work/vectors-large/index.txt" "$work/converted/index.txt")
for variant in table bitwise; do
    if run "$work/vectorcheck-$variant.elf" "${indexes[@]}" >"$work/$variant.log" 2>&1; then
        echo "device_arm_test: $variant on the Cortex-M3: $(tail -n 1 "$work/$variant.log")"
    else
        cat "$work/$variant.log" >&2
        fail "$variant: the Cortex-M3 disagrees with the index"
    fi
done

# The harness can fail: a verdict the index gets wrong is reported.
sed 's/ truncated / crc-mismatch /' "$work/vectors/index.txt" >"$work/vectors/wrong.txt"
status=0
run "$work/vectorcheck-table.elf" "$work/vectors/wrong.txt" >"$work/wrong.log" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q 'MISMATCH truncated.bin' "$work/wrong.log" \
    || { cat "$work/wrong.log" >&2; fail "a wrong index entry was not reported (status $status)"; }

if [ "$failures" -ne 0 ]; then
    echo "device_arm_test: $failures failures" >&2
    exit 1
fi
echo "device_arm_test: passed"
