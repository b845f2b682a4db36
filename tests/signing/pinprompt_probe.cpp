// Asks for a PIN on the terminal as a token login does, and writes the
// bytes typed to the file its argument names (exit status 0), or the reason
// there are none to stderr (exit status 1). Driven by pin_prompt_test.py.

#include "pinsource.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QByteArray pin;
    const QString problem = ReadPin(PinSource{PinSource::Terminal, QString()}, QStringLiteral("probe"), &pin);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    QFile typed(QString::fromLocal8Bit(argv[1]));
    return typed.open(QIODevice::WriteOnly) && typed.write(pin) == pin.size() && typed.flush() ? 0 : 3;
}
