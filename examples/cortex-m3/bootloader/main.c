/* The bootloader: checks the application slot with Vandrel's device check
 * and starts the application only when the image passes. Otherwise it says
 * why and stays: a real one would now wait for a new image (here it ends the
 * emulator with exit status 3). */
#include "flash_layout.h"
#include "vandrel_check.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define REFUSED_STATUS 3
#define SCB_VTOR (*(volatile uint32_t *)0xE000ED08u)

/* Hands the core to the application as a reset would: its vector table,
 * its initial stack pointer, its reset handler. Does not return. */
static void start_application(uint32_t vectors)
{
    const volatile uint32_t *table = (const volatile uint32_t *)vectors;
    const uint32_t stack = table[0];
    const uint32_t reset = table[1];
    SCB_VTOR = vectors;
    __asm volatile("msr msp, %0\n\tbx %1" : : "r"(stack), "r"(reset) : "memory");
    for (;;) {
    }
}

int main(void)
{
    vandrel_image_info info;
    const vandrel_verdict verdict = vandrel_check_slot((const void *)SLOT_ADDRESS, SLOT_SIZE, &info);

    if (verdict != VANDREL_OK) {
        printf("bootloader: application slot refused: %s\n", vandrel_verdict_name(verdict));
        return REFUSED_STATUS;
    }
    printf("bootloader: application version %u, built at %lu s, %lu payload bytes, CRC %04X: starting it\n",
           (unsigned)info.version, (unsigned long)info.seconds, (unsigned long)info.payload_length,
           (unsigned)info.crc);
    fflush(stdout);
    start_application(SLOT_ADDRESS + APP_VECTORS_OFFSET);
    return 0;
}
