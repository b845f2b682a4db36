/* main for a test program built for the Cortex-M3 under qemu: its arguments come
 * from the emulator's command line (-semihosting-config arg=...), fetched by
 * the semihosting call SYS_GET_CMDLINE. The program is compiled with
 * -Dmain=program_main (vectorcheck.c, bench/devicebench.c). */
#include <stdio.h>

#define SYS_GET_CMDLINE 0x15
#define MAX_ARGUMENTS 16

int program_main(int argc, char **argv);

static int semihosting_call(int operation, void *argument)
{
    register int r0 __asm__("r0") = operation;
    register void *r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

int main(void)
{
    static char line[4096];
    struct {
        char *buffer;
        int size;
    } block = {line, (int)sizeof line - 1};
    char *argv[MAX_ARGUMENTS + 1];
    int argc = 0;
    char *p = line;

    if (semihosting_call(SYS_GET_CMDLINE, &block) != 0) {
        printf("arm_main: no command line from the emulator\n");
        return 2;
    }
    line[block.size] = '\0';
    /* Words split at spaces: the paths the test gives have none. */
    while (*p != '\0' && argc < MAX_ARGUMENTS) {
        while (*p == ' ')
            *p++ = '\0';
        if (*p == '\0')
            break;
        argv[argc++] = p;
        while (*p != '\0' && *p != ' ')
            ++p;
    }
    argv[argc] = NULL;
    return program_main(argc, argv);
}
