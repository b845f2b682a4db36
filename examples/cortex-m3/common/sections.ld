/* The sections of either program, after its MEMORY: FLASH for code and
 * constants, RAM for data and the stack. */
ENTRY(Reset_Handler)
SECTIONS
{
    .vectors : ALIGN(256) { KEEP(*(.vectors)) } > FLASH
    .text : {
        *(.text*)
        *(.rodata*)
        KEEP(*(.init)) KEEP(*(.fini))
        . = ALIGN(4);
    } > FLASH
    .ARM.exidx : { *(.ARM.exidx* .gnu.linkonce.armexidx.*) } > FLASH
    .data : ALIGN(4) {
        __data_start = .;
        *(.data*)
        . = ALIGN(4);
        __data_end = .;
    } > RAM AT > FLASH
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss*) *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
        end = .;
    } > RAM
    __stack_top = ORIGIN(RAM) + LENGTH(RAM);
}
