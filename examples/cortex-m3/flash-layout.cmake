# Where the programs lie, for both linker scripts, the bootloader's C code
# and the stamping step: one place to change. The machine is QEMU's mps2-an385
# (a Cortex-M3: 4 MiB of flash at 0, RAM at 0x20000000).
#
#   0x00000000  bootloader, 64 KiB
#   0x00010000  application slot, 256 KiB: the stamped image, its 32-byte
#               header first, so the application is linked from slot + 32.
#
# The vector table that the bootloader hands over to must be aligned for
# VTOR (256 bytes holds 64 vectors), so the application puts it 0x100 into
# the slot, after 224 bytes of padding. A flash picture for the factory is
# the bootloader's bytes, erased flash up to the slot, and the stamped image.
set(BOOT_ADDRESS 0x00000000)
set(BOOT_SIZE 0x00010000)
set(SLOT_ADDRESS 0x00010000)
set(SLOT_SIZE 0x00040000)
set(APP_VECTORS_OFFSET 0x100)
# Each program has the RAM to itself: the bootloader is done when the
# application starts.
set(RAM_ADDRESS 0x20000000)
set(RAM_SIZE 0x00010000)
