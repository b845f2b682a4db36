/*
 * Opens the path on Windows with CreateFileW, sharing read, write and delete. IsRegularFile then
 * inspects the handle, which is turned into a C runtime descriptor that QFile owns. Each failed
 * step releases what the earlier steps acquired before it returns.
 */
#include "regularfile.h"

#include "systemmessage.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

bool IsRegularFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    // A disk file that is not a folder counts as regular; pipes, consoles and other character
    // devices report another file type.
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)
           && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

Failure OpenRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    const bool write = mode & QIODevice::WriteOnly;
    // Backup semantics open a folder too, so that it is refused by what it is
    // rather than by a permission message.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                      GENERIC_READ | (write ? GENERIC_WRITE : 0),
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return SystemFileFailure(GetLastError(), path);
    if (!IsRegularFile(handle)) {
        CloseHandle(handle);
        return Failure(FailureKind::NotRegularFile, QString(), NotRegularFileText()).atPath(path);
    }
    // From here on the descriptor owns the handle. A later failure therefore closes the descriptor
    // with _close, never the handle itself, so the handle is not released twice.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (write ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return Failure(FailureKind::FileUnreadable, QString(), QStringLiteral("cannot open the file")).atPath(path);
    }
    if (!file.open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        _close(descriptor);
        return Failure(FailureKind::FileUnreadable, QString(), file.errorString()).atPath(path);
    }
    return Failure();
}
