#ifndef VANDREL_BASE_ADDRESSSPACE_H
#define VANDREL_BASE_ADDRESSSPACE_H

#include <QtGlobal>

// The addresses an image lives in, named once for every part of the program.

// The highest address plus one that a 32-bit image can hold: 4 GiB.
constexpr quint64 AddressSpaceEnd = Q_UINT64_C(0x100000000);

// 64 KiB: what a 16-bit offset reaches (an Intel HEX segment), and the page
// in which data is mapped by address, read and copied.
constexpr quint64 AddressPageSize = 0x10000;

#endif
