#!/usr/bin/env bash
# The device check library's size and speed on a Cortex-M3 (see the device
# library's README): .text and .rodata at -Os with the CRC table and bitwise,
# and instructions per payload byte under qemu-system-arm -icount shift=0
# (bench/devicebench.c says why these are instructions and not cycles).
# Needs gcc-arm-none-eabi, libnewlib-arm-none-eabi and qemu-system-arm.
# Usage: bench/device-bench.sh BUILD_DIR   (the build's vandrel-cli writes the images)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$1/cli/vandrel-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c 1 /dev/zero >"$work/small.bin"
head -c 65536 /dev/urandom >"$work/large.bin"
"$cli" vectors "$work/small" --source "$work/small.bin"
"$cli" vectors "$work/large" --source "$work/large.bin"

cpu=(-mcpu=cortex-m3 -mthumb)
for optimisation in -Os -O2; do
    for variant in table bitwise; do
        define=()
        [ "$variant" = bitwise ] && define=(-DVANDREL_CRC_BITWISE)
        arm-none-eabi-gcc "${cpu[@]}" "$optimisation" "${define[@]}" -std=c99 -c device/vandrel_check.c -o "$work/check.o"
        sizes=$(arm-none-eabi-size -A "$work/check.o" | awk '$1 ~ /^\.(text|rodata)/ {printf "%s %d, ", $1, $2}')
        arm-none-eabi-gcc "${cpu[@]}" -Os -Idevice -Dmain=program_main -c bench/devicebench.c -o "$work/bench.o"
        arm-none-eabi-gcc "${cpu[@]}" --specs=rdimon.specs -nostartfiles -T tests/device/arm.ld \
            -L examples/cortex-m3/common "$work/check.o" "$work/bench.o" tests/device/arm_main.c \
            examples/cortex-m3/common/startup.c -o "$work/bench.elf"
        result=$(qemu-system-arm -M mps2-an385 -icount shift=0 -nographic -monitor none -serial none \
            -semihosting-config "enable=on,target=native,arg=devicebench,arg=$work/small/good-little-endian.bin,arg=$work/large/good-little-endian.bin" \
            -kernel "$work/bench.elf")
        echo "$optimisation $variant: ${sizes%, }"
        echo "    $result"
    done
done
