#include "pinsource.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int MaxPinLength = 256;
constexpr char Interrupt = 0x03;   // Ctrl+C
constexpr char EndOfInput = 0x04;  // Ctrl+D
constexpr char Backspace = 0x08;
constexpr char EraseLine = 0x15;   // Ctrl+U
constexpr char Delete = 0x7F;

void writeAll(int fd, const QByteArray &text)
{
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.constData() + done, std::size_t(text.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

// Drops the last character, all its UTF-8 bytes.
void eraseLast(QByteArray &pin)
{
    while (!pin.isEmpty() && (uchar(pin.back()) & 0xC0) == 0x80)
        pin.chop(1);
    if (!pin.isEmpty())
        pin.chop(1);
}

// Reads keys until Enter. Signals are off while it reads, so that Ctrl+C
// cannot leave the terminal without echo: it cancels instead.
QString readKeys(int terminal, QByteArray *pin)
{
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(terminal, &c, 1);
        if (got <= 0)
            return QStringLiteral("the terminal closed before the PIN was entered");
        if (c == '\r' || c == '\n')
            return QString();
        if (c == Interrupt || (c == EndOfInput && pin->isEmpty()))
            return QStringLiteral("the PIN was not entered (cancelled)");
        if (c == Backspace || c == Delete)
            eraseLast(*pin);
        else if (c == EraseLine)
            ErasePin(pin);
        else if (pin->size() < MaxPinLength)
            pin->append(c);
    }
}
} // namespace

QString ReadPinFromTerminal(const QString &prompt, QByteArray *pin)
{
    // The controlling terminal itself, as passwd and ssh ask: standard input
    // and output may be files or pipes.
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return QStringLiteral("there is no terminal to ask for the PIN on");
    termios saved{};
    if (::tcgetattr(terminal, &saved) != 0) {
        ::close(terminal);
        return QStringLiteral("there is no terminal to ask for the PIN on");
    }
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    // Echo goes off before the prompt shows, so that nothing typed after it
    // is echoed; anything typed before it is discarded.
    QString problem;
    if (::tcsetattr(terminal, TCSAFLUSH, &quiet) != 0) {
        problem = QStringLiteral("the terminal's echo cannot be turned off");
    } else {
        writeAll(terminal, prompt.toUtf8());
        problem = readKeys(terminal, pin);
    }
    ::tcsetattr(terminal, TCSAFLUSH, &saved);
    writeAll(terminal, "\n");
    ::close(terminal);
    if (problem.isEmpty() && pin->isEmpty())
        problem = QStringLiteral("no PIN was entered");
    if (!problem.isEmpty())
        ErasePin(pin);
    return problem;
}
