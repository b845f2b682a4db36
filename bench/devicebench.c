/* The device check's cost per payload byte on a Cortex-M3 under qemu: the
 * one-call check of a small and of a large image (files vandrel-cli wrote),
 * timed by SysTick. Run with -icount shift=0, qemu executes one instruction
 * per nanosecond of its clock and SysTick counts at 25 MHz, so each tick is
 * 40 instructions: the figures are instructions, not cycles (qemu models no
 * pipeline or wait states, and no DWT cycle counter).
 * Usage: devicebench SMALL.bin LARGE.bin */
#include "vandrel_check.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define SYST_CSR (*(volatile uint32_t *)0xE000E010u)
#define SYST_RVR (*(volatile uint32_t *)0xE000E014u)
#define SYST_CVR (*(volatile uint32_t *)0xE000E018u)
#define SYST_ENABLE_CPU_CLOCK 5u
#define COUNTER_MASK 0xFFFFFFu
#define INSTRUCTIONS_PER_TICK 40u
#define ROUNDS 4

static unsigned char *read_file(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    unsigned char *data = NULL;
    long end;
    if (file != NULL && fseek(file, 0, SEEK_END) == 0 && (end = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
        data = malloc((size_t)end);
        if (data != NULL && fread(data, 1, (size_t)end, file) != (size_t)end) {
            free(data);
            data = NULL;
        }
        *size = (size_t)end;
    }
    if (file != NULL)
        fclose(file);
    return data;
}

/* Instructions of one check (the fewest of a few rounds); 0 when refused. */
static unsigned long instructions(const unsigned char *image, size_t size, uint32_t *payload)
{
    unsigned long fewest = 0;
    int round;
    for (round = 0; round < ROUNDS; ++round) {
        vandrel_image_info info;
        uint32_t start, end;
        vandrel_verdict verdict;
        SYST_CVR = 0;
        start = SYST_CVR;
        verdict = vandrel_check_image(image, size, &info);
        end = SYST_CVR;
        if (verdict != VANDREL_OK) {
            printf("devicebench: image refused: %s\n", vandrel_verdict_name(verdict));
            return 0;
        }
        *payload = info.payload_length;
        {
            unsigned long count = (unsigned long)((start - end) & COUNTER_MASK) * INSTRUCTIONS_PER_TICK;
            if (round == 0 || count < fewest)
                fewest = count;
        }
    }
    return fewest;
}

int main(int argc, char **argv)
{
    unsigned char *small, *large;
    size_t small_size = 0, large_size = 0;
    uint32_t small_payload = 0, large_payload = 0;
    unsigned long small_count, large_count;

    if (argc != 3 || (small = read_file(argv[1], &small_size)) == NULL
        || (large = read_file(argv[2], &large_size)) == NULL) {
        printf("usage: devicebench SMALL.bin LARGE.bin\n");
        return 2;
    }
    SYST_RVR = COUNTER_MASK;
    SYST_CSR = SYST_ENABLE_CPU_CLOCK;
    small_count = instructions(small, small_size, &small_payload);
    large_count = instructions(large, large_size, &large_payload);
    if (small_count == 0 || large_count == 0 || large_payload <= small_payload)
        return 1;
    printf("check of a %lu-byte payload: %lu instructions; of %lu bytes: %lu instructions;"
           " %lu.%02lu instructions per payload byte\n",
           (unsigned long)small_payload, small_count, (unsigned long)large_payload, large_count,
           (large_count - small_count) / (large_payload - small_payload),
           (large_count - small_count) * 100u / (large_payload - small_payload) % 100u);
    return 0;
}
