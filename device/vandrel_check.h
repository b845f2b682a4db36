/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vandrel developers
 *
 * vandrel_check: checks a Vandrel stamped image on the device, before a
 * bootloader runs it. C99 for a freestanding target: it needs <stdint.h>,
 * <stddef.h> and <stdbool.h> only, allocates nothing, calls no library
 * function and keeps no state of its own (the caller holds the context).
 *
 * The image: a 32-byte header, the payload, a 4-byte trailer.
 *   header  0 length (u32: header + payload + trailer)   4 magic 0x55AA44BB (u32)
 *           8 seconds (u32)  12 milliseconds (u16)  14 version (u16)
 *          16 byte-order flag (u32: 1 little-endian, 0 big-endian)
 *          20 reserved (10 zero bytes)  30 checksum (u16: byte sum of 0-29)
 *          Every field in the byte order the flag names.
 *   trailer CRC-16/XMODEM of the payload, high byte first, then 00 00.
 *
 * Define VANDREL_CRC_BITWISE when compiling vandrel_check.c for a CRC
 * without its 512-byte table (smaller, slower).
 */
#ifndef VANDREL_CHECK_H
#define VANDREL_CHECK_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VANDREL_HEADER_SIZE 32u
#define VANDREL_TRAILER_SIZE 4u
#define VANDREL_MAGIC 0x55AA44BBu

/* What a check found. Every verdict but VANDREL_OK refuses the image. */
typedef enum vandrel_verdict {
    VANDREL_OK = 0,              /* sound: the header, the length, the CRC and the trailer hold */
    VANDREL_BAD_MAGIC,           /* no magic in either byte order: no image here (erased flash, another format) */
    VANDREL_BAD_HEADER_CHECKSUM, /* the header's byte sum differs from its checksum field: a damaged header */
    VANDREL_BAD_BYTE_ORDER,      /* the byte-order flag is neither 0 nor 1, or not the order the magic shows */
    VANDREL_BAD_RESERVED,        /* a reserved header byte is not zero */
    VANDREL_BAD_LENGTH,          /* the length field is below 36, or the image has more bytes than it says */
    VANDREL_TOO_LARGE,           /* the length field is larger than the slot */
    VANDREL_TRUNCATED,           /* the image ends before its header or before the length it gives */
    VANDREL_CRC_MISMATCH,        /* the payload's CRC-16 differs from the trailer's */
    VANDREL_BAD_TRAILER,         /* the trailer's last two bytes are not zero */
    VANDREL_BAD_CALL             /* a null pointer, or a call out of order (update before begin) */
} vandrel_verdict;

/* The header's fields as plain numbers, whichever byte order they were in. */
typedef struct vandrel_image_info {
    uint32_t length;         /* the whole image in bytes: header, payload and trailer */
    uint32_t payload_length; /* length - 36 */
    uint32_t seconds;        /* build time: seconds since 1970-01-01 00:00:00 of the build machine's wall clock */
    uint16_t milliseconds;
    uint16_t version;        /* the software version stamped */
    uint16_t crc;            /* the payload's CRC-16 as computed (once the payload was read) */
    bool little_endian;      /* the header's byte order */
} vandrel_image_info;

/* The state of one streaming check, held by the caller (on the stack, say).
 * After vandrel_check_begin, info holds the header's fields; the other
 * members are private. */
typedef struct vandrel_check {
    vandrel_image_info info;
    uint32_t received; /* payload bytes so far */
    uint16_t crc;      /* running CRC */
    uint16_t state;
    vandrel_verdict verdict; /* the first refusal; later calls repeat it */
} vandrel_check;

/* Streaming check, for an image read in pieces (through a flash driver, a
 * page at a time): begin with the 32 header bytes, update with the payload
 * in pieces of any size and in order (info.payload_length bytes in all),
 * finish with the 4 trailer bytes. Each call returns VANDREL_OK while the
 * image is sound so far, or the first refusal, which every later call
 * repeats: the caller may stop at the first refusal or only look at finish.
 *
 * begin: header_size below 32 is VANDREL_TRUNCATED. slot_size is the room
 * the image may take; a larger length field is VANDREL_TOO_LARGE
 * (0xFFFFFFFF: no limit). On VANDREL_OK, check->info holds the fields. */
vandrel_verdict vandrel_check_begin(vandrel_check *check, const void *header, size_t header_size,
                                    uint32_t slot_size);

/* More payload than the length field leaves room for is VANDREL_BAD_LENGTH. */
vandrel_verdict vandrel_check_update(vandrel_check *check, const void *payload, size_t size);

/* Payload short of info.payload_length, or trailer_size below 4, is
 * VANDREL_TRUNCATED; trailer_size above 4 is VANDREL_BAD_LENGTH. When info
 * is not null it receives the fields (see vandrel_check_image). */
vandrel_verdict vandrel_check_finish(vandrel_check *check, const void *trailer, size_t trailer_size,
                                     vandrel_image_info *info);

/* One call for an image held whole in memory, size bytes long (a download
 * buffer, a file): fewer bytes than the length field gives are
 * VANDREL_TRUNCATED, more are VANDREL_BAD_LENGTH.
 * When info is not null it is always written: zero when no magic was found,
 * else the header's fields (also for a later refusal, for a log), with crc
 * once the payload was read. */
vandrel_verdict vandrel_check_image(const void *image, size_t size, vandrel_image_info *info);

/* One call for the image at the start of a memory-mapped slot of slot_size
 * bytes: a length field larger than the slot is VANDREL_TOO_LARGE; the bytes
 * after the image are not read. info as for vandrel_check_image. */
vandrel_verdict vandrel_check_slot(const void *slot, size_t slot_size, vandrel_image_info *info);

/* A short stable name for logs: "ok", "bad-magic", "bad-header-checksum",
 * "bad-byte-order", "bad-reserved", "bad-length", "too-large", "truncated",
 * "crc-mismatch", "bad-trailer", "bad-call" ("unknown" for any other value).
 * vandrel-cli vectors names the verdict each of its images must give so. */
const char *vandrel_verdict_name(vandrel_verdict verdict);

#ifdef __cplusplus
}
#endif

#endif
