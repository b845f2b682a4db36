/*
 * Asks for a PIN on the Windows console itself by opening CONIN$ and CONOUT$. The input mode is
 * saved, echo, line and processed input are turned off, and the prompt is written. Keys are then
 * read one at a time until Enter or a cancel key. The saved mode is restored and the typed QString
 * is converted to UTF-8 into pin, then overwritten with spaces. Any failure erases pin.
 */
#include "pinsource.h"

#include <QString>

#include <windows.h>

namespace {
constexpr int MaxPinLength = 256;
constexpr wchar_t Interrupt = 0x03;  // Ctrl+C
constexpr wchar_t Backspace = 0x08;
constexpr wchar_t EraseLine = 0x15;  // Ctrl+U
constexpr wchar_t Escape = 0x1B;

class ConsoleHandle
{
public:
    // Read and write sharing keeps the console usable by others; a failed open leaves
    // INVALID_HANDLE_VALUE, which callers test through get().
    explicit ConsoleHandle(const wchar_t *name)
        : m_handle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr))
    {
    }
    ~ConsoleHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    // Not copyable, so each handle is closed exactly once.
    ConsoleHandle(const ConsoleHandle &) = delete;
    ConsoleHandle &operator=(const ConsoleHandle &) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

void writeText(HANDLE output, const QString &text)
{
    DWORD written = 0;
    // The length counts UTF-16 units, as WriteConsoleW expects; failures and partial writes are
    // ignored.
    WriteConsoleW(output, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr);
}

// Reads keys until Enter; Ctrl+C and Escape cancel (processed input is off,
// so Ctrl+C arrives as a key and the console's echo is always restored).
QString readKeys(HANDLE input, QString *typed)
{
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0)
            return QStringLiteral("the console closed before the PIN was entered");
        if (c == L'\r' || c == L'\n')
            return QString();
        if (c == Interrupt || c == Escape)
            return QStringLiteral("the PIN was not entered (cancelled)");
        // Backspace on an empty text does nothing; MaxPinLength counts UTF-16 units, and keys past
        // it are dropped.
        if (c == Backspace)
            typed->chop(1);
        else if (c == EraseLine)
            typed->clear();
        else if (typed->size() < MaxPinLength)
            typed->append(QChar(c));
    }
}
} // namespace

QString ReadPinFromTerminal(const QString &prompt, QByteArray *pin)
{
    // The console itself, whatever standard input and output are.
    const ConsoleHandle input(L"CONIN$");
    const ConsoleHandle output(L"CONOUT$");
    DWORD saved = 0;
    if (input.get() == INVALID_HANDLE_VALUE || output.get() == INVALID_HANDLE_VALUE
        || !GetConsoleMode(input.get(), &saved))
        return QStringLiteral("there is no console to ask for the PIN on");
    QString typed;
    QString problem;
    if (!SetConsoleMode(input.get(), saved & ~DWORD(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT))) {
        problem = QStringLiteral("the console's echo cannot be turned off");
    } else {
        writeText(output.get(), prompt);
        problem = readKeys(input.get(), &typed);
    }
    // Restored whatever readKeys returned; the line end is written because echo was off when Enter
    // was pressed.
    SetConsoleMode(input.get(), saved);
    writeText(output.get(), QStringLiteral("\r\n"));
    *pin = typed.toUtf8();
    // Overwrites the characters in place, keeping the size, so this buffer no longer holds the PIN
    // when it is freed.
    typed.fill(QLatin1Char(' '));
    if (problem.isEmpty() && pin->isEmpty())
        problem = QStringLiteral("no PIN was entered");
    if (!problem.isEmpty())
        ErasePin(pin);
    return problem;
}
