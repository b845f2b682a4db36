#ifndef VANDREL_TESTS_FACTORYFIXTURES_H
#define VANDREL_TESTS_FACTORYFIXTURES_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A project for factory files, built from assembly by binutils-arm-none-eabi:
// a bootloader ELF at the bottom of flash (its .calib leaves a gap, its .data
// runs in RAM and loads from flash, its entry is reset), an application as
// the linker's Intel HEX file (with its own start-address record), linked for
// the slot's payload address, and a raw configuration page.
namespace FactoryFixture {
constexpr quint32 BootStart = 0x08000000;
constexpr quint32 BootSize = 16 * 1024;
constexpr quint32 SlotStart = 0x08004000; // [Sys] Addr: the stamped image's header
constexpr quint32 SlotSize = 48 * 1024;
constexpr quint32 ConfigStart = 0x08010000;
constexpr quint32 ConfigSize = 2 * 1024;
constexpr quint32 SpareStart = 0x08010800; // an erased region at the end
constexpr quint32 SpareSize = 2 * 1024;
constexpr quint32 FlashEnd = SpareStart + SpareSize;

constexpr char Bootloader[] = "boot.elf";
constexpr char Application[] = "app.hex";
constexpr char Config[] = "config.bin";
constexpr int ConfigBytes = 256;
} // namespace FactoryFixture

// Builds the three files into folder; false with error set when a tool is
// missing or fails.
bool BuildFactoryFixtures(const QString &folder, QString *error);

// The bootloader's entry address, as its ELF header states it (read back
// with arm-none-eabi-readelf, not by Vandrel).
bool BootloaderEntry(const QString &folder, quint32 *entry, QString *error);

// A settings file for the project: one profile, its map of four regions
// (boot, application with the stamped image, config, an erased spare) and
// the lines given appended to [Dev0] (e.g. "Boot=boot\nErased=00\n").
QByteArray FactorySettings(const QByteArray &profileLines);

#endif
