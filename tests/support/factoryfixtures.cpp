#include "factoryfixtures.h"

#include "referencetools.h"
#include "testfiles.h"

#include <QDir>
#include <QRegularExpression>

namespace {
const char BootProgram[] = R"(
    .syntax unified
    .cpu cortex-m3
    .thumb
    .section .vectors, "a"
    .word 0x20001000
    .word reset + 1
    .text
    .global reset
    .thumb_func
reset:
    ldr r0, =settings
    ldr r1, [r0]
    b reset
    .set i, 0
    .rept 600
    .word 0x0BAD0000 + i
    .set i, i + 1
    .endr
    .section .calib, "a"
    .word 0xCAFEBABE, 0x12345678
    .data
settings:
    .word 0xDEADBEEF, 0x01020304
    .bss
    .space 256
)";

const char BootLinkerScript[] = R"(
MEMORY {
  FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 16K
  RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 8K
}
ENTRY(reset)
SECTIONS {
  .vectors : { KEEP(*(.vectors)) } > FLASH
  .text : { *(.text*) } > FLASH
  .calib 0x08003000 : { KEEP(*(.calib)) } > FLASH
  .data : { *(.data*) } > RAM AT > FLASH
  .bss (NOLOAD) : { *(.bss*) } > RAM
}
)";

const char AppProgram[] = R"(
    .syntax unified
    .cpu cortex-m3
    .thumb
    .section .vectors, "a"
    .word 0x20002000
    .word start + 1
    .text
    .global start
    .thumb_func
start:
    b start
    .set i, 0
    .rept 2500
    .word (i * 2654435761) & 0xFFFFFFFF
    .set i, i + 1
    .endr
)";

// The payload lies behind the stamped image's 32-byte header.
const char AppLinkerScript[] = R"(
MEMORY {
  FLASH (rx) : ORIGIN = 0x08004020, LENGTH = 48K - 32
}
ENTRY(start)
SECTIONS {
  .vectors : { KEEP(*(.vectors)) } > FLASH
  .text : { *(.text*) } > FLASH
}
)";

bool Build(const QDir &dir, const QString &name, const char *program, const char *script, QString *error)
{
    const QString source = dir.filePath(name + QStringLiteral(".s"));
    const QString linkerScript = dir.filePath(name + QStringLiteral(".ld"));
    const QString object = dir.filePath(name + QStringLiteral(".o"));
    if (!WriteFile(source, program) || !WriteFile(linkerScript, script)) {
        *error = QStringLiteral("cannot write the sources of %1 into %2").arg(name, dir.path());
        return false;
    }
    return RunTool(QStringLiteral("arm-none-eabi-as"), {source, QStringLiteral("-o"), object}, nullptr, error)
           && RunTool(QStringLiteral("arm-none-eabi-ld"),
                      {QStringLiteral("-T"), linkerScript, object, QStringLiteral("-o"),
                       dir.filePath(name + QStringLiteral(".elf"))},
                      nullptr, error);
}
} // namespace

bool BuildFactoryFixtures(const QString &folder, QString *error)
{
    const QDir dir(folder);
    QByteArray config(FactoryFixture::ConfigBytes, Qt::Uninitialized);
    for (int i = 0; i < config.size(); ++i)
        config[i] = char((i * 7 + 3) & 0xFF);
    if (!WriteFile(dir.filePath(QString::fromLatin1(FactoryFixture::Config)), config)) {
        *error = QStringLiteral("cannot write the configuration page into %1").arg(folder);
        return false;
    }
    return Build(dir, QStringLiteral("boot"), BootProgram, BootLinkerScript, error)
           && Build(dir, QStringLiteral("app"), AppProgram, AppLinkerScript, error)
           && RunTool(QStringLiteral("arm-none-eabi-objcopy"),
                      {QStringLiteral("-O"), QStringLiteral("ihex"), dir.filePath(QStringLiteral("app.elf")),
                       dir.filePath(QString::fromLatin1(FactoryFixture::Application))},
                      nullptr, error);
}

bool BootloaderEntry(const QString &folder, quint32 *entry, QString *error)
{
    QByteArray header;
    if (!RunTool(QStringLiteral("arm-none-eabi-readelf"),
                 {QStringLiteral("-h"), QDir(folder).filePath(QString::fromLatin1(FactoryFixture::Bootloader))},
                 &header, error))
        return false;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Entry point address:\\s*0x([0-9a-fA-F]+)")).match(QString::fromLatin1(header));
    bool ok = false;
    *entry = match.captured(1).toUInt(&ok, 16);
    if (!ok)
        *error = QStringLiteral("arm-none-eabi-readelf printed no entry point");
    return ok;
}

QByteArray FactorySettings(const QByteArray &profileLines)
{
    return "[Sys]\nDevs=1\nAddr=08004000\nVer=101\n"
           "[Dev0]\nName=board\nPBin=app.hex\nNBin=out/app.bin\nNS19=out/app.s19\n"
           "Regions=4\nFactory=out/factory.bin\n"
           + profileLines
           + "[Dev0Region0]\nName=boot\nStart=08000000\nSize=16K\nFile=boot.elf\n"
             "[Dev0Region1]\nName=application\nStart=08004000\nSize=48K\nContent=image\n"
             "[Dev0Region2]\nName=config\nStart=08010000\nSize=2K\nFile=config.bin\n"
             "[Dev0Region3]\nName=spare\nStart=08010800\nSize=0x800\n";
}
