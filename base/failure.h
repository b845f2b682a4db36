#ifndef VANDREL_BASE_FAILURE_H
#define VANDREL_BASE_FAILURE_H

#include <QString>
#include <QtGlobal>

// Why something could not be done, as every library function that can fail
// reports it: a kind that the programs map to what they show (the window's
// fixed texts, the command line's exit statuses: one table each), and the
// pieces of one English line. A default Failure is none: the work was done.
//
//   if (const Failure failure = file.check())
//       return failure;

// What went wrong, by what a program does about it.
enum class FailureKind : quint8 {
    None,
    // The command line cannot be run as given.
    Usage,
    // A value a user typed or a settings file gave.
    VersionInvalid,
    AddressInvalid, // also: an image that would run past 0xFFFFFFFF
    FillInvalid,
    SettingsInvalid, // a settings file that cannot be read, or lacks what is asked of it
    // The source of a conversion.
    SourceNotFound,
    SourceTooLarge,
    SourceReadFailed,
    SourceFormatInvalid,   // an addressed source that is not well-formed
    SourceEmpty,           // an addressed source that holds no data (inside its crop range)
    SourceAddressMismatch, // an addressed source that does not start at start address + 32
    SourceSpanTooLarge,    // its data spans more than the limit
    SourceOverlap,         // it gives bytes twice with different values
    // A file that a run writes or replaces (see Failure::output).
    OutputPathInvalid,
    OutputWriteFailed,
    // Files in general, as the system reports them.
    FileMissing,    // nothing under the name
    FileUnreachable, // the name cannot be looked up at all (too long)
    NotRegularFile, // a FIFO, device, socket or folder where a file is wanted
    FileUnreadable,
    FileTooLarge,
    FileUnwritable,
    FileExists,     // something stands where a new file is to be made
    // Releases.
    KeyInvalid,       // a key file that holds no key of the kind asked for
    ManifestInvalid,  // a manifest that cannot be read as one
    CheckFailed,      // a file checked (inspect, verify) is not as it should be
    // The standard output was closed by its reader (head): the run ends quietly.
    OutputClosed,
    // The run was asked to stop before anything was put in place.
    Cancelled,
    // The run stopped on a fault of its own (no memory left, a library's exception).
    Fault,
};

// The number of kinds, for tables that must name each.
constexpr int FailureKindCount = int(FailureKind::Fault) + 1;

class Failure
{
public:
    Failure() = default;
    // subject: what failed, as one English phrase ("source image \"a.bin\" does
    // not exist", "cannot write S-record file \"out/app.s19\""); cause: the
    // system's reason ("No space left on device"), when it gives one.
    Failure(FailureKind kind, const QString &subject, const QString &cause = QString());

    explicit operator bool() const { return m_kind != FailureKind::None; }

    FailureKind kind() const { return m_kind; }
    const QString &subject() const { return m_subject; }
    const QString &cause() const { return m_cause; }
    // The file it concerns, as given; empty for none.
    const QString &path() const { return m_path; }
    // The command-line option whose value was refused; empty when the value
    // came from anywhere else.
    const QString &option() const { return m_option; }
    // The part of a larger run it belongs to, e.g. profile 1 "B" of a release.
    const QString &context() const { return m_context; }
    // Which of its conversion's outputs it concerns (their index), or -1.
    int output() const { return m_output; }

    Failure &atPath(const QString &path);
    Failure &ofOption(const QString &option);
    Failure &inContext(const QString &context);
    Failure &ofOutput(int output);
    // The same cause, said of what the caller was doing: a lower layer's
    // failure (a file that cannot be opened) becomes the caller's (a source
    // that cannot be read). The path and the output stay.
    Failure as(FailureKind kind, const QString &subject) const;

    // The English line: "context: subject: cause", each part when given.
    QString text() const;

private:
    FailureKind m_kind = FailureKind::None;
    QString m_subject;
    QString m_cause;
    QString m_path;
    QString m_option;
    QString m_context;
    int m_output = -1;
};

#endif
