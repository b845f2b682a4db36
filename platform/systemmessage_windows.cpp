/*
 * Fetches Windows' text for an error code through FormatMessageW, trimmed and without its closing
 * full stop. It classes file failures so that only ERROR_FILE_NOT_FOUND counts as missing.
 */
#include "systemmessage.h"

#include <windows.h>

QString SystemMessage(unsigned long code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    // When the lookup gives no text, the message falls back to the code itself, so the caller
    // always gets something to show.
    return message.isEmpty() ? QStringLiteral("system error %1").arg(code) : message;
}

Failure SystemFileFailure(unsigned long code, const QString &path)
{
    const FailureKind kind = code == ERROR_FILE_NOT_FOUND ? FailureKind::FileMissing : FailureKind::FileUnreadable;
    return Failure(kind, QString(), SystemMessage(code)).atPath(path);
}
