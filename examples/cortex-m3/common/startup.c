/* The start of either program: its vector table, and a reset handler that
 * sets up C (.data copied from flash, .bss zeroed), opens semihosting and
 * runs main. The linker script keeps .vectors first and names the symbols. */
#include <stdint.h>
#include <stdlib.h>

extern uint32_t __data_load[], __data_start[], __data_end[], __bss_start[], __bss_end[], __stack_top[];

int main(void);
void initialise_monitor_handles(void);
void Reset_Handler(void);

static void Fault_Handler(void)
{
    for (;;) {
    }
}

/* Initial stack pointer, then the handlers of the core's exceptions. */
__attribute__((section(".vectors"), used)) static const uintptr_t vector_table[16] = {
    (uintptr_t)__stack_top,    (uintptr_t)Reset_Handler, (uintptr_t)Fault_Handler, (uintptr_t)Fault_Handler,
    (uintptr_t)Fault_Handler, (uintptr_t)Fault_Handler, (uintptr_t)Fault_Handler,
};

void Reset_Handler(void)
{
    uint32_t *from = __data_load;
    uint32_t *to;
    for (to = __data_start; to < __data_end;)
        *to++ = *from++;
    for (to = __bss_start; to < __bss_end;)
        *to++ = 0;
    initialise_monitor_handles();
    exit(main());
}

/* newlib's start-up hooks, which -nostartfiles leaves out. */
void _init(void) {}
void _fini(void) {}
