/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vandrel developers
 *
 * vandrel_check: see vandrel_check.h. */
#include "vandrel_check.h"

#define FRAME_SIZE (VANDREL_HEADER_SIZE + VANDREL_TRAILER_SIZE)
#define LENGTH_AT 0u
#define MAGIC_AT 4u
#define SECONDS_AT 8u
#define MILLISECONDS_AT 12u
#define VERSION_AT 14u
#define BYTE_ORDER_AT 16u
#define RESERVED_AT 20u
#define CHECKSUM_AT 30u
#define NO_LIMIT 0xFFFFFFFFu

/* A context that begin set up; anything else in state is a call out of order. */
#define STATE_BEGUN 0x5643u
#define STATE_FINISHED 0x5646u

#define CRC_POLYNOMIAL 0x1021u

#ifndef VANDREL_CRC_BITWISE
/* CRC-16/XMODEM, MSB first: entry i is the CRC register after i << 8 has been
 * shifted through the polynomial eight times. */
static const uint16_t crc_table[256] = {
    0x0000u, 0x1021u, 0x2042u, 0x3063u, 0x4084u, 0x50A5u, 0x60C6u, 0x70E7u,
    0x8108u, 0x9129u, 0xA14Au, 0xB16Bu, 0xC18Cu, 0xD1ADu, 0xE1CEu, 0xF1EFu,
    0x1231u, 0x0210u, 0x3273u, 0x2252u, 0x52B5u, 0x4294u, 0x72F7u, 0x62D6u,
    0x9339u, 0x8318u, 0xB37Bu, 0xA35Au, 0xD3BDu, 0xC39Cu, 0xF3FFu, 0xE3DEu,
    0x2462u, 0x3443u, 0x0420u, 0x1401u, 0x64E6u, 0x74C7u, 0x44A4u, 0x5485u,
    0xA56Au, 0xB54Bu, 0x8528u, 0x9509u, 0xE5EEu, 0xF5CFu, 0xC5ACu, 0xD58Du,
    0x3653u, 0x2672u, 0x1611u, 0x0630u, 0x76D7u, 0x66F6u, 0x5695u, 0x46B4u,
    0xB75Bu, 0xA77Au, 0x9719u, 0x8738u, 0xF7DFu, 0xE7FEu, 0xD79Du, 0xC7BCu,
    0x48C4u, 0x58E5u, 0x6886u, 0x78A7u, 0x0840u, 0x1861u, 0x2802u, 0x3823u,
    0xC9CCu, 0xD9EDu, 0xE98Eu, 0xF9AFu, 0x8948u, 0x9969u, 0xA90Au, 0xB92Bu,
    0x5AF5u, 0x4AD4u, 0x7AB7u, 0x6A96u, 0x1A71u, 0x0A50u, 0x3A33u, 0x2A12u,
    0xDBFDu, 0xCBDCu, 0xFBBFu, 0xEB9Eu, 0x9B79u, 0x8B58u, 0xBB3Bu, 0xAB1Au,
    0x6CA6u, 0x7C87u, 0x4CE4u, 0x5CC5u, 0x2C22u, 0x3C03u, 0x0C60u, 0x1C41u,
    0xEDAEu, 0xFD8Fu, 0xCDECu, 0xDDCDu, 0xAD2Au, 0xBD0Bu, 0x8D68u, 0x9D49u,
    0x7E97u, 0x6EB6u, 0x5ED5u, 0x4EF4u, 0x3E13u, 0x2E32u, 0x1E51u, 0x0E70u,
    0xFF9Fu, 0xEFBEu, 0xDFDDu, 0xCFFCu, 0xBF1Bu, 0xAF3Au, 0x9F59u, 0x8F78u,
    0x9188u, 0x81A9u, 0xB1CAu, 0xA1EBu, 0xD10Cu, 0xC12Du, 0xF14Eu, 0xE16Fu,
    0x1080u, 0x00A1u, 0x30C2u, 0x20E3u, 0x5004u, 0x4025u, 0x7046u, 0x6067u,
    0x83B9u, 0x9398u, 0xA3FBu, 0xB3DAu, 0xC33Du, 0xD31Cu, 0xE37Fu, 0xF35Eu,
    0x02B1u, 0x1290u, 0x22F3u, 0x32D2u, 0x4235u, 0x5214u, 0x6277u, 0x7256u,
    0xB5EAu, 0xA5CBu, 0x95A8u, 0x8589u, 0xF56Eu, 0xE54Fu, 0xD52Cu, 0xC50Du,
    0x34E2u, 0x24C3u, 0x14A0u, 0x0481u, 0x7466u, 0x6447u, 0x5424u, 0x4405u,
    0xA7DBu, 0xB7FAu, 0x8799u, 0x97B8u, 0xE75Fu, 0xF77Eu, 0xC71Du, 0xD73Cu,
    0x26D3u, 0x36F2u, 0x0691u, 0x16B0u, 0x6657u, 0x7676u, 0x4615u, 0x5634u,
    0xD94Cu, 0xC96Du, 0xF90Eu, 0xE92Fu, 0x99C8u, 0x89E9u, 0xB98Au, 0xA9ABu,
    0x5844u, 0x4865u, 0x7806u, 0x6827u, 0x18C0u, 0x08E1u, 0x3882u, 0x28A3u,
    0xCB7Du, 0xDB5Cu, 0xEB3Fu, 0xFB1Eu, 0x8BF9u, 0x9BD8u, 0xABBBu, 0xBB9Au,
    0x4A75u, 0x5A54u, 0x6A37u, 0x7A16u, 0x0AF1u, 0x1AD0u, 0x2AB3u, 0x3A92u,
    0xFD2Eu, 0xED0Fu, 0xDD6Cu, 0xCD4Du, 0xBDAAu, 0xAD8Bu, 0x9DE8u, 0x8DC9u,
    0x7C26u, 0x6C07u, 0x5C64u, 0x4C45u, 0x3CA2u, 0x2C83u, 0x1CE0u, 0x0CC1u,
    0xEF1Fu, 0xFF3Eu, 0xCF5Du, 0xDF7Cu, 0xAF9Bu, 0xBFBAu, 0x8FD9u, 0x9FF8u,
    0x6E17u, 0x7E36u, 0x4E55u, 0x5E74u, 0x2E93u, 0x3EB2u, 0x0ED1u, 0x1EF0u,
};

static uint16_t crc_update(uint16_t crc, const uint8_t *data, size_t size)
{
    size_t i;
    for (i = 0; i < size; ++i)
        crc = (uint16_t)(((unsigned)crc << 8) ^ crc_table[((unsigned)crc >> 8 ^ data[i]) & 0xFFu]);
    return crc;
}
#else
static uint16_t crc_update(uint16_t crc, const uint8_t *data, size_t size)
{
    size_t i;
    unsigned bit;
    for (i = 0; i < size; ++i) {
        crc = (uint16_t)(crc ^ ((unsigned)data[i] << 8));
        for (bit = 0; bit < 8u; ++bit)
            crc = (uint16_t)((crc & 0x8000u) ? ((unsigned)crc << 1) ^ CRC_POLYNOMIAL : (unsigned)crc << 1);
    }
    return crc;
}
#endif

static uint32_t read32(const uint8_t *p, bool little_endian)
{
    if (little_endian)
        return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    return (uint32_t)p[3] | (uint32_t)p[2] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 24;
}

static uint16_t read16(const uint8_t *p, bool little_endian)
{
    if (little_endian)
        return (uint16_t)((unsigned)p[0] | (unsigned)p[1] << 8);
    return (uint16_t)((unsigned)p[1] | (unsigned)p[0] << 8);
}

/* Whether size <= limit, whatever the widths of size_t and uint32_t. */
static bool size_within(size_t size, uint32_t limit)
{
    if ((uint32_t)(size_t)limit != limit)
        return true; /* limit is beyond what size_t holds */
    return size <= (size_t)limit;
}

/* Whether size < count, likewise. */
static bool size_below(size_t size, uint32_t count)
{
    return count > 0u && size_within(size, count - 1u);
}

/* A memory size as a 32-bit count, the largest when it does not fit. */
static uint32_t clamp32(size_t size)
{
    return size_within(size, NO_LIMIT) ? (uint32_t)size : NO_LIMIT;
}

static void clear_info(vandrel_image_info *info)
{
    info->length = 0;
    info->payload_length = 0;
    info->seconds = 0;
    info->milliseconds = 0;
    info->version = 0;
    info->crc = 0;
    info->little_endian = false;
}

/* The fields, in the byte order that the magic shows; false without a magic. */
static bool decode(const uint8_t *header, vandrel_image_info *info)
{
    bool little_endian;
    if (read32(header + MAGIC_AT, true) == VANDREL_MAGIC)
        little_endian = true;
    else if (read32(header + MAGIC_AT, false) == VANDREL_MAGIC)
        little_endian = false;
    else
        return false;
    info->little_endian = little_endian;
    info->length = read32(header + LENGTH_AT, little_endian);
    info->payload_length = info->length >= FRAME_SIZE ? info->length - FRAME_SIZE : 0u;
    info->seconds = read32(header + SECONDS_AT, little_endian);
    info->milliseconds = read16(header + MILLISECONDS_AT, little_endian);
    info->version = read16(header + VERSION_AT, little_endian);
    return true;
}

static vandrel_verdict check_header(const uint8_t *header, uint32_t slot_size, vandrel_image_info *info)
{
    uint16_t sum = 0;
    unsigned i;
    clear_info(info);
    if (!decode(header, info))
        return VANDREL_BAD_MAGIC;
    /* The checksum guards every field, so it comes before what they say. */
    for (i = 0; i < CHECKSUM_AT; ++i)
        sum = (uint16_t)(sum + header[i]);
    if (sum != read16(header + CHECKSUM_AT, info->little_endian))
        return VANDREL_BAD_HEADER_CHECKSUM;
    if (read32(header + BYTE_ORDER_AT, info->little_endian) != (info->little_endian ? 1u : 0u))
        return VANDREL_BAD_BYTE_ORDER;
    for (i = RESERVED_AT; i < CHECKSUM_AT; ++i) {
        if (header[i] != 0)
            return VANDREL_BAD_RESERVED;
    }
    if (info->length < FRAME_SIZE)
        return VANDREL_BAD_LENGTH;
    if (info->length > slot_size)
        return VANDREL_TOO_LARGE;
    return VANDREL_OK;
}

static vandrel_verdict refuse(vandrel_check *check, vandrel_verdict verdict)
{
    check->verdict = verdict;
    return verdict;
}

vandrel_verdict vandrel_check_begin(vandrel_check *check, const void *header, size_t header_size,
                                    uint32_t slot_size)
{
    if (check == NULL)
        return VANDREL_BAD_CALL;
    check->state = STATE_BEGUN;
    check->received = 0;
    check->crc = 0;
    check->verdict = VANDREL_OK;
    clear_info(&check->info);
    if (header == NULL && header_size != 0)
        return refuse(check, VANDREL_BAD_CALL);
    if (header_size < VANDREL_HEADER_SIZE)
        return refuse(check, VANDREL_TRUNCATED);
    return refuse(check, check_header((const uint8_t *)header, slot_size, &check->info));
}

/* The verdict that stands before a call goes on: a refusal so far, or a
 * context that begin did not set up. */
static vandrel_verdict standing(const vandrel_check *check)
{
    if (check == NULL || (check->state != STATE_BEGUN && check->state != STATE_FINISHED))
        return VANDREL_BAD_CALL;
    if (check->verdict != VANDREL_OK)
        return check->verdict;
    if (check->state == STATE_FINISHED)
        return VANDREL_BAD_CALL;
    return VANDREL_OK;
}

vandrel_verdict vandrel_check_update(vandrel_check *check, const void *payload, size_t size)
{
    const vandrel_verdict verdict = standing(check);
    if (verdict != VANDREL_OK)
        return verdict;
    if (size == 0)
        return VANDREL_OK;
    if (payload == NULL)
        return refuse(check, VANDREL_BAD_CALL);
    if (!size_within(size, check->info.payload_length - check->received))
        return refuse(check, VANDREL_BAD_LENGTH);
    check->crc = crc_update(check->crc, (const uint8_t *)payload, size);
    check->received += (uint32_t)size;
    return VANDREL_OK;
}

static vandrel_verdict finish(vandrel_check *check, const uint8_t *trailer, size_t trailer_size)
{
    check->info.crc = check->crc;
    if (check->received < check->info.payload_length || trailer_size < VANDREL_TRAILER_SIZE)
        return VANDREL_TRUNCATED;
    if (trailer_size > VANDREL_TRAILER_SIZE)
        return VANDREL_BAD_LENGTH;
    if (read16(trailer, false) != check->crc)
        return VANDREL_CRC_MISMATCH;
    if (trailer[2] != 0 || trailer[3] != 0)
        return VANDREL_BAD_TRAILER;
    return VANDREL_OK;
}

vandrel_verdict vandrel_check_finish(vandrel_check *check, const void *trailer, size_t trailer_size,
                                     vandrel_image_info *info)
{
    vandrel_verdict verdict = standing(check);
    if (check == NULL)
        return verdict;
    if (verdict == VANDREL_OK && trailer == NULL && trailer_size != 0)
        verdict = refuse(check, VANDREL_BAD_CALL);
    if (verdict == VANDREL_OK)
        verdict = refuse(check, finish(check, (const uint8_t *)trailer, trailer_size));
    if (check->state == STATE_BEGUN)
        check->state = STATE_FINISHED;
    if (info != NULL)
        *info = check->info;
    return verdict;
}

/* The image at the start of available bytes in memory. exact: the length
 * field must take them all (a file), else at most all (a slot). */
static vandrel_verdict check_whole(const uint8_t *image, size_t available, bool exact, vandrel_image_info *info)
{
    vandrel_check check;
    vandrel_verdict verdict;
    size_t length;

    if (image == NULL) {
        if (info != NULL)
            clear_info(info);
        return VANDREL_BAD_CALL;
    }
    verdict = vandrel_check_begin(&check, image, available, exact ? NO_LIMIT : clamp32(available));
    if (verdict == VANDREL_OK && size_below(available, check.info.length))
        verdict = VANDREL_TRUNCATED; /* only when exact: a slot has refused it as too large */
    else if (verdict == VANDREL_OK && exact && !size_within(available, check.info.length))
        verdict = VANDREL_BAD_LENGTH;
    if (verdict == VANDREL_OK) {
        /* The length fits in the memory given, so in size_t. */
        length = (size_t)check.info.length;
        (void)vandrel_check_update(&check, image + VANDREL_HEADER_SIZE, length - FRAME_SIZE);
        verdict = vandrel_check_finish(&check, image + length - VANDREL_TRAILER_SIZE, VANDREL_TRAILER_SIZE, NULL);
    }
    if (info != NULL)
        *info = check.info;
    return verdict;
}

vandrel_verdict vandrel_check_image(const void *image, size_t size, vandrel_image_info *info)
{
    return check_whole((const uint8_t *)image, size, true, info);
}

vandrel_verdict vandrel_check_slot(const void *slot, size_t slot_size, vandrel_image_info *info)
{
    return check_whole((const uint8_t *)slot, slot_size, false, info);
}

const char *vandrel_verdict_name(vandrel_verdict verdict)
{
    switch (verdict) {
    case VANDREL_OK: return "ok";
    case VANDREL_BAD_MAGIC: return "bad-magic";
    case VANDREL_BAD_HEADER_CHECKSUM: return "bad-header-checksum";
    case VANDREL_BAD_BYTE_ORDER: return "bad-byte-order";
    case VANDREL_BAD_RESERVED: return "bad-reserved";
    case VANDREL_BAD_LENGTH: return "bad-length";
    case VANDREL_TOO_LARGE: return "too-large";
    case VANDREL_TRUNCATED: return "truncated";
    case VANDREL_CRC_MISMATCH: return "crc-mismatch";
    case VANDREL_BAD_TRAILER: return "bad-trailer";
    case VANDREL_BAD_CALL: return "bad-call";
    }
    return "unknown";
}
