/* Checks stamped images with the device library against the verdicts an
 * index names (the index.txt of vandrel-cli vectors: FILE CHECK SIZE VERDICT
 * VERSION SECONDS PAYLOAD; file names relative to the index's folder). Each
 * image is checked by the one-call form and streamed in pieces of several
 * sizes; every way must give the index's verdict and, when accepted, its
 * fields. Built for the host and, with semihosting, for a Cortex-M3 under
 * qemu, where the host's files are read through the emulator.
 * Usage: vectorcheck INDEX...   Exit status: 0 all agree, 1 a disagreement,
 * 2 an index or image cannot be read. */
#include "vandrel_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_PATH 1024
#define NOT_READ 2

/* Pieces a flash driver might hand over: a byte, odd sizes, a page, all. */
static const size_t piece_sizes[] = {1, 3, 64, 4096, (size_t)-1};

struct entry {
    char file[256];
    char check[16];
    unsigned long size;
    char verdict[32];
    char version[16];
    char seconds[16];
    char payload[16];
};

static unsigned char *read_file(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    unsigned char *data;
    long end;
    if (file == NULL)
        return NULL;
    if (fseek(file, 0, SEEK_END) != 0 || (end = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return NULL;
    }
    data = malloc((size_t)end + 1u);
    if (data != NULL && fread(data, 1, (size_t)end, file) != (size_t)end) {
        free(data);
        data = NULL;
    }
    fclose(file);
    *size = (size_t)end;
    return data;
}

/* The verdict of a streamed check, the image read as a bootloader reads a
 * slot: the header, then the payload the length field gives in pieces, then
 * the trailer; whatever the data has beyond the payload is the trailer when
 * held whole (short: truncated, long: extra bytes). */
static vandrel_verdict stream(const unsigned char *data, size_t size, int slot, unsigned long slot_size,
                              size_t piece, vandrel_image_info *info)
{
    vandrel_check check;
    vandrel_verdict verdict;
    size_t at = VANDREL_HEADER_SIZE, end, trailer_size;
    uint32_t limit = slot ? (uint32_t)slot_size : 0xFFFFFFFFu;

    if (slot && slot_size < size)
        size = (size_t)slot_size;
    verdict = vandrel_check_begin(&check, data, size < VANDREL_HEADER_SIZE ? size : VANDREL_HEADER_SIZE, limit);
    if (verdict != VANDREL_OK)
        return vandrel_check_finish(&check, NULL, 0, info);
    end = VANDREL_HEADER_SIZE + (size_t)check.info.payload_length;
    if (end > size)
        end = size;
    while (at < end && verdict == VANDREL_OK) {
        size_t count = end - at < piece ? end - at : piece;
        verdict = vandrel_check_update(&check, data + at, count);
        at += count;
    }
    trailer_size = slot ? VANDREL_TRAILER_SIZE : size - end;
    if (slot && end + trailer_size > size)
        trailer_size = size - end;
    return vandrel_check_finish(&check, data + end, trailer_size, info);
}

static int fields_agree(const struct entry *e, const vandrel_image_info *info)
{
    char text[64];
    sprintf(text, "%lu %lu %lu", (unsigned long)info->version, (unsigned long)info->seconds,
            (unsigned long)info->payload_length);
    {
        char expected[64];
        sprintf(expected, "%s %s %s", e->version, e->seconds, e->payload);
        if (strcmp(text, expected) != 0) {
            printf("MISMATCH %s: fields %s, index %s\n", e->file, text, expected);
            return 0;
        }
    }
    return 1;
}

/* 1 when every way of checking agrees with the index. */
static int check_entry(const struct entry *e, const unsigned char *data, size_t size)
{
    const int slot = strcmp(e->check, "slot") == 0;
    vandrel_image_info info;
    vandrel_verdict verdict;
    size_t i;
    int agreed = 1;

    if (slot)
        verdict = vandrel_check_slot(data, e->size < size ? (size_t)e->size : size, &info);
    else
        verdict = vandrel_check_image(data, (size_t)e->size, &info);
    if (strcmp(vandrel_verdict_name(verdict), e->verdict) != 0) {
        printf("MISMATCH %s: %s, index %s\n", e->file, vandrel_verdict_name(verdict), e->verdict);
        agreed = 0;
    } else if (verdict == VANDREL_OK) {
        agreed = fields_agree(e, &info);
    }
    for (i = 0; i < sizeof piece_sizes / sizeof piece_sizes[0]; ++i) {
        vandrel_verdict streamed = stream(data, size, slot, e->size, piece_sizes[i], &info);
        if (streamed != verdict) {
            printf("MISMATCH %s: streamed in pieces of %lu: %s, one call: %s\n", e->file, (unsigned long)piece_sizes[i],
                   vandrel_verdict_name(streamed), vandrel_verdict_name(verdict));
            agreed = 0;
        }
    }
    if (agreed)
        printf("agrees %s: %s\n", e->file, e->verdict);
    return agreed;
}

/* The folder part of path, with its separator, into folder. */
static void folder_of(const char *path, char *folder)
{
    const char *slash = strrchr(path, '/');
    const char *backslash = strrchr(path, '\\');
    size_t length;
    if (backslash != NULL && (slash == NULL || backslash > slash))
        slash = backslash;
    length = slash == NULL ? 0 : (size_t)(slash - path) + 1;
    memcpy(folder, path, length);
    folder[length] = '\0';
}

static int check_index(const char *index_path, int *disagreements)
{
    char line[512], folder[MAX_PATH], path[MAX_PATH + sizeof ((struct entry *)0)->file];
    FILE *index = fopen(index_path, "r");
    int lines = 0;
    if (index == NULL || strlen(index_path) >= MAX_PATH) {
        printf("cannot read index %s\n", index_path);
        return 0;
    }
    folder_of(index_path, folder);
    while (fgets(line, sizeof line, index) != NULL) {
        struct entry e;
        unsigned char *data;
        size_t size = 0;
        if (line[0] == '#' || line[0] == '\n')
            continue;
        if (sscanf(line, "%255s %15s %lu %31s %15s %15s %15s", e.file, e.check, &e.size, e.verdict, e.version,
                   e.seconds, e.payload) != 7) {
            printf("index %s: cannot read the line %s", index_path, line);
            fclose(index);
            return 0;
        }
        sprintf(path, "%s%s", folder, e.file);
        data = read_file(path, &size);
        if (data == NULL) {
            printf("cannot read image %s\n", path);
            fclose(index);
            return 0;
        }
        if (!check_entry(&e, data, size))
            ++*disagreements;
        free(data);
        ++lines;
    }
    fclose(index);
    if (lines == 0)
        printf("index %s names no image\n", index_path);
    return lines > 0;
}

int main(int argc, char **argv)
{
    int i, disagreements = 0;
    if (argc < 2) {
        printf("usage: vectorcheck INDEX...\n");
        return NOT_READ;
    }
    for (i = 1; i < argc; ++i) {
        if (!check_index(argv[i], &disagreements))
            return NOT_READ;
    }
    printf("%d disagreement%s\n", disagreements, disagreements == 1 ? "" : "s");
    return disagreements == 0 ? 0 : 1;
}
