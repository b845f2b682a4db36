#include "argumentencoding.h"
#include "clioutput.h"
#include "commandtable.h"
#include "exitstatus.h"
#include "openfilelimit.h"
#include "standardstream.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <exception>
#include <new>

namespace {
// Every message of this program is one line of its own on stderr; Qt's own
// warnings (an empty file name, a device it cannot use) would add lines that
// say less, so they are dropped.
void DropQtMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QString overview()
{
    return QStringLiteral(
               "Usage: vandrel-cli COMMAND [options]\n"
               "       vandrel-cli help [COMMAND] | --help | --version\n"
               "\n"
               "Stamps firmware images and writes their S-record files, as the Vandrel window does, and\n"
               "checks images and S-record files.\n"
               "\n"
               "Commands:\n")
        + CommandOverview()
        + QStringLiteral(
               "\n"
               "Options:\n"
               "  -h, --help     Displays this list of commands.\n"
               "  -v, --version  Displays the version of vandrel-cli.\n"
               "\n"
               "Exit status: 0 success, 1 the run failed or a check did not hold, 2 usage error;\n"
               "130 after an interrupt (Ctrl+C; 143 after SIGTERM), its temporary files removed;\n"
               "141 when the reader of the standard output closed it early (a listing or report piped\n"
               "into head), as for a program that SIGPIPE ends.\n"
               "\n"
               "Run 'vandrel-cli help COMMAND' or 'vandrel-cli COMMAND --help' for one command's whole help.\n");
}

// vandrel-cli help [COMMAND]: the overview, or the command's whole help.
int helpCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return PrintStandardOutput(overview());
    if (arguments.size() > 1)
        return UsageError(QStringLiteral("help takes one command, not %1").arg(arguments.size()));
    if (const CommandEntry *entry = CommandNamed(arguments.constFirst()))
        return PrintStandardOutput(entry->make()->help());
    return UsageError(QStringLiteral("no command \"%1\" (%2)").arg(arguments.constFirst(), CommandNamesText()));
}

// --json as an option of its own, before any "--" that ends the options.
bool JsonAsked(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}

int runCommand(int argc, char *argv[])
{
    // Before any command reads a path: a name replaced by a look-alike would
    // read or write another file.
    if (const Failure undecodable = UndecodableArgument(argc, argv))
        return ReportFailure(undecodable);

    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (const CommandEntry *entry = CommandNamed(command)) {
        // From here on, even a usage error is a document for the script.
        if (entry->writesJson && JsonAsked(arguments.mid(2)))
            ReportFailuresAsJson(command);
        return entry->make()->run(arguments.mid(2));
    }
    if (command == QLatin1String("help"))
        return helpCommand(arguments.mid(2));
    if (command == QLatin1String("-h") || command == QLatin1String("--help"))
        return PrintStandardOutput(overview());
    if (command == QLatin1String("-v") || command == QLatin1String("--version"))
        return PrintStandardOutput(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                                 QCoreApplication::applicationVersion()));
    if (command.isEmpty())
        return UsageError(QStringLiteral("no command given (%1)").arg(CommandNamesText()));
    return UsageError(QStringLiteral("unknown command \"%1\" (%2)").arg(command, CommandNamesText()));
}
} // namespace

// A fault (an exception: no memory left, a library's error) ends the run
// with status 1 and a message, after the stack has unwound: every
// temporary and lock file is removed on the way, where an uncaught
// exception would abort and leave them.
int main(int argc, char *argv[])
{
    HoldClosedStandardStreams();
    AllowManyOpenFiles();
    qInstallMessageHandler(DropQtMessages);
#ifdef SIGPIPE
    // A reader that closes its end early (vandrel-cli profiles | head) shows
    // as a failed write, so the run ends as it decides, its temporary files
    // removed, and not in the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANDREL_VERSION));

    try {
        return runCommand(argc, argv);
    } catch (const std::bad_alloc &) {
        return ReportFailure(Failure(FailureKind::Fault, QStringLiteral("the run stopped on a fault: not enough memory")));
    } catch (const std::exception &error) {
        return ReportFailure(Failure(FailureKind::Fault, QStringLiteral("the run stopped on a fault: %1")
                                                             .arg(QString::fromLocal8Bit(error.what()))));
    }
}
