#ifndef VANDREL_SIGNING_PINSOURCE_H
#define VANDREL_SIGNING_PINSOURCE_H

#include <QByteArray>
#include <QString>

struct Pkcs11Uri;

// Where a token's PIN comes from. Never from the command line: any user of
// the machine can read a process's arguments (ps, /proc/PID/cmdline), while
// a file can be kept owner-only and a process's environment is readable by
// its owner alone.
constexpr char PinVariable[] = "VANDREL_PKCS11_PIN";

struct PinSource
{
    enum Kind {
        Automatic,   // the URI's pin-source, else PinVariable when set, else the terminal
        File,        // the first line of the file at name
        Environment, // the variable called name
        Terminal,    // asked on the terminal, not echoed
    };

    Kind kind = Automatic;
    QString name;
};

// The largest PIN file that is read.
constexpr qint64 MaxPinFileSize = 1024;

// What source means for the token that uri names: Automatic resolved, and a
// pin-source of the URI ("file:PATH", "file:///PATH" or a path) read as a File.
// Returns an empty text, or why the URI's pin-source cannot be used.
QString ResolvePinSource(const PinSource &source, const Pkcs11Uri &uri, PinSource *resolved);

// Reads the PIN from a resolved source; one line end (LF or CR LF) after it
// is dropped. tokenLabel names the token in the terminal's prompt. Returns
// an empty text, or the end of a sentence such as "the PIN file "x" does not
// exist".
QString ReadPin(const PinSource &source, const QString &tokenLabel, QByteArray *pin);

// Asks for a PIN on the terminal, with echo off. Returns an empty text, or
// why there is none: no terminal, or the question was cancelled.
QString ReadPinFromTerminal(const QString &prompt, QByteArray *pin);

// Overwrites a PIN before its memory is given back.
void ErasePin(QByteArray *pin);

#endif
