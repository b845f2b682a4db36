#include "commandparser.h"

#include "messagetext.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {
QString helpName()
{
    return QStringLiteral("help");
}

// Qt's parser words its errors in its own voice ("Unknown option 'x'.");
// they are said again here as every other message of the program is.
QString parserError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option \"%1\"").arg(OptionText(unknown.constFirst()));
    const QString error = parser.errorText();
    static const QRegularExpression missingValue(QStringLiteral("^Missing value after '-*([^']*)'\\.$"));
    static const QRegularExpression unexpectedValue(QStringLiteral("^Unexpected value after '-*([^'=]*)[^']*'\\.$"));
    QRegularExpressionMatch match = missingValue.match(error);
    if (match.hasMatch())
        return QStringLiteral("%1 needs a value").arg(OptionText(match.captured(1)));
    match = unexpectedValue.match(error);
    if (match.hasMatch())
        return QStringLiteral("%1 takes no value").arg(OptionText(match.captured(1)));
    // Any other message of Qt's, lower-cased and without its full stop.
    QString text = error;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}
} // namespace

void AddHelpOption(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption({QStringLiteral("h"), helpName()}, QStringLiteral("Displays this help.")));
}

QString OptionText(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString HelpText(const QCommandLineParser &parser, const CommandHelp &help)
{
    // Keep Qt's option table, but with a usage line that names the command.
    const QString generated = parser.helpText();
    const int options = generated.indexOf(QStringLiteral("Options:"));
    const QString table = options < 0 ? QString() : generated.mid(options);
    QString text = QStringLiteral("Usage: %1 %2 %3\n\n%4\n\n%5")
                       .arg(QCoreApplication::applicationName(), help.command, help.usage, help.description, table);
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    if (!help.examples.isEmpty())
        text += QStringLiteral("\nExamples:\n") + help.examples;
    return text;
}

Failure ParseCommand(QCommandLineParser &parser, const CommandHelp &help, const QStringList &arguments)
{
    QStringList withProgram = arguments;
    withProgram.prepend(QCoreApplication::applicationName());
    if (parser.parse(withProgram))
        return Failure();
    const QStringList unknown = parser.unknownOptionNames();
    if (help.command == QLatin1String("convert")
        && (unknown.contains(QStringLiteral("version")) || unknown.contains(QStringLiteral("v"))))
        return Failure(FailureKind::Usage, QStringLiteral("--version is this program's own version ('%1 --version'); "
                                                          "the image's software version is --image-version")
                                               .arg(QCoreApplication::applicationName()));
    return Failure(FailureKind::Usage, parserError(parser));
}

bool HelpAsked(const QCommandLineParser &parser)
{
    return parser.isSet(helpName());
}

Failure ParseOptionsOnly(QCommandLineParser &parser, const CommandHelp &help, const QStringList &arguments)
{
    if (const Failure failure = ParseCommand(parser, help, arguments))
        return failure;
    if (!HelpAsked(parser) && !parser.positionalArguments().isEmpty())
        return Failure(FailureKind::Usage,
                       QStringLiteral("unexpected argument %1").arg(Quoted(parser.positionalArguments().constFirst())));
    return Failure();
}

Failure RefuseEmptyPaths(const QCommandLineParser &parser, std::initializer_list<const QCommandLineOption *> options)
{
    for (const QCommandLineOption *option : options) {
        if (parser.isSet(*option) && parser.value(*option).isEmpty())
            return Failure(FailureKind::Usage, QStringLiteral("%1 needs a file name (it is empty)")
                                                   .arg(OptionText(option->names().constFirst())));
    }
    return Failure();
}
