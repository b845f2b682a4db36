/*
 * Windows versions of PlatformFile built on Win32 handles. Identities come from an open handle's
 * volume serial number and file index, and times are 100 ns FILETIME ticks. Lock entries are
 * opened as reparse points, so links are examined rather than followed, and removal goes through
 * the same handle whose identity was checked.
 */
#include "platformfile.h"

#include "systemmessage.h"

#include <QDir>

#include <io.h>
#include <windows.h>

#include <string>

namespace PlatformFile {

const Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;

namespace {
constexpr int LockReadLimit = 256;
constexpr qint64 HundredNanoseconds = 100;
constexpr qint64 FileTimeTicksPerMs = 10000;

std::wstring nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

qint64 ticks(const LARGE_INTEGER &time)
{
    return qint64(time.QuadPart);
}

FileIdentity identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return FileIdentity();
    return FileIdentity(info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

// Opens what stands at path itself, a link or junction included, for
// looking at and, when asked, deleting; never waits on it.
HANDLE openEntry(const QString &path, DWORD access)
{
    // Backup semantics let a folder open, and sharing everything leaves other programs' opens
    // undisturbed.
    return CreateFileW(nativeName(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool isRegularFile(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tags;
    // Pipes and character devices fail the FILE_TYPE_DISK test, and folders and reparse points
    // fail the attribute test.
    if (GetFileType(handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tags, sizeof tags))
        return false;
    return !(tags.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// The last system call's failure on path.
Failure failed(const QString &path, DWORD code)
{
    return Failure(FailureKind::FileUnwritable, QString(), SystemMessage(code)).atPath(path);
}

qint64 ageMs(HANDLE handle)
{
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return 0;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Joins FILETIME's two halves into one count of 100 ns ticks, on the same scale as
    // LastWriteTime.
    const qint64 nowTicks = qint64((quint64(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    // Example: two times 25000000 ticks apart give 25000000 / 10000 = 2500 ms.
    return (nowTicks - ticks(basic.LastWriteTime)) / FileTimeTicksPerMs;
}
} // namespace

Failure RenameReplacing(const QString &from, const QString &to)
{
    // MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk, which is why
    // SyncFolder here does nothing.
    if (MoveFileExW(nativeName(from).c_str(), nativeName(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Failure();
    return failed(to, GetLastError());
}

// Moved: a file open elsewhere without sharing refuses here, before any
// target has been replaced.
Failure KeepAside(const QString &target, const QString &backup, bool *moved)
{
    *moved = true;
    return RenameReplacing(target, backup);
}

Failure RemoveFile(const QString &path)
{
    return DeleteFileW(nativeName(path).c_str()) ? Failure() : failed(path, GetLastError());
}

Failure SyncDescriptor(int descriptor)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return Failure();
    return failed(QString(), GetLastError());
}

// NTFS journals its names; MOVEFILE_WRITE_THROUGH waited for them.
void SyncFolder(const QString &) {}

Failure LookUp(const QString &path)
{
    if (GetFileAttributesW(nativeName(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return Failure();
    const DWORD code = GetLastError();
    // Both codes count as absence. A missing folder along the path gives ERROR_PATH_NOT_FOUND.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return Failure();
    return Failure(FailureKind::FileUnreachable, QString(), SystemMessage(code)).atPath(path);
}

ContentState ContentStateOf(int descriptor)
{
    ContentState state;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    FILE_BASIC_INFO basic;
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
        || !GetFileSizeEx(handle, &size))
        return state;
    state.identity = identityOf(handle);
    state.size = qint64(size.QuadPart);
    // Ticks times 100 give nanoseconds counted from 1601, as FILETIME is. The == comparison only
    // needs these values to be consistent.
    state.modified = ticks(basic.LastWriteTime) * HundredNanoseconds;
    state.changed = ticks(basic.ChangeTime) * HundredNanoseconds;
    // A handle whose identity cannot be read leaves the state invalid, so it compares equal to
    // nothing.
    state.valid = state.identity.isValid();
    return state;
}

Failure CreateLockFile(const QString &path, const QByteArray &contents, LockFile *made)
{
    // CREATE_NEW fails on any existing entry. Sharing read and delete but not write lets others
    // examine and remove the lock, but not open it for writing.
    const HANDLE handle =
        CreateFileW(nativeName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A folder there may be reported as access denied: what is there decides.
        const bool there = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                           || GetFileAttributesW(nativeName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
        const Failure failure = failed(path, code);
        return there ? failure.as(FailureKind::FileExists, QString()) : failure;
    }
    DWORD written = 0;
    // A single WriteFile call must write everything. A short count fails the lock instead of being
    // retried.
    const bool whole = WriteFile(handle, contents.constData(), DWORD(contents.size()), &written, nullptr)
                       && written == DWORD(contents.size()) && FlushFileBuffers(handle);
    const DWORD code = GetLastError();
    const FileIdentity identity = identityOf(handle);
    if (!whole || !identity.isValid()) {
        // Deleting by name while this handle is still open works because the handle shares delete
        // access.
        DeleteFileW(nativeName(path).c_str());
        CloseHandle(handle);
        // A whole write whose identity cannot be read is reported as ERROR_INVALID_FUNCTION.
        return failed(path, whole ? ERROR_INVALID_FUNCTION : code);
    }
    *made = LockFile{identity, reinterpret_cast<qintptr>(handle)};
    return Failure();
}

void CloseLockFile(qintptr handle)
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

LockEntry ExamineLock(const QString &path)
{
    LockEntry entry;
    // Read access lets a regular file's first bytes be read through the same handle.
    const HANDLE handle = openEntry(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Any failure other than not-found, such as access denied or a sharing violation, means
        // something is there.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            entry.kind = LockEntry::Other; // there, but it cannot be looked at
        return entry;
    }
    entry.kind = isRegularFile(handle) ? LockEntry::RegularFile : LockEntry::Other;
    entry.identity = identityOf(handle);
    entry.ageMs = ageMs(handle);
    if (entry.kind == LockEntry::RegularFile) {
        char bytes[LockReadLimit];
        DWORD n = 0;
        if (!ReadFile(handle, bytes, sizeof bytes, &n, nullptr))
            n = 0;
        entry.contents = QByteArray(bytes, int(n));
    }
    CloseHandle(handle);
    return entry;
}

bool RemoveLockIfSame(const QString &path, const FileIdentity &identity)
{
    const HANDLE handle = openEntry(path, DELETE);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    // Checking the identity and marking for deletion through one handle makes the deletion hit the
    // very file that matched. It goes once the last handle to it closes.
    const bool removed = identityOf(handle) == identity
                         && SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(handle);
    return removed;
}

qint64 CurrentProcessId()
{
    return qint64(GetCurrentProcessId());
}

bool ProcessMayBeRunning(qint64 processId)
{
    // Process numbers are DWORDs, so zero, negatives and values above MAXDWORD cannot name a
    // process.
    if (processId <= 0 || processId > qint64(MAXDWORD))
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(processId));
    // ERROR_INVALID_PARAMETER is how OpenProcess reports that no such process exists. Other
    // failures, such as access denied, leave it possibly running.
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    // A process that has exited can still be opened, and its exit code tells it apart. A failed
    // query counts as running.
    const bool running = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

} // namespace PlatformFile
