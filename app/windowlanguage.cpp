#include "windowlanguage.h"

#include "usersettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

// The generated resource lives in a static library: only a reference keeps
// it in the program. Outside any namespace, as Qt's macro requires.
static void KeepTranslationResources()
{
    Q_INIT_RESOURCE(vandrel_translations);
}

namespace {

QString LanguageKey() { return QStringLiteral("Window/Language"); }
// Built into the program: the window's English, what Qt 6 added to Qt's
// Chinese, and on Windows, where no Qt is installed, Qt's own Chinese.
QString EmbeddedTranslations() { return QStringLiteral(":/translations"); }
QString QtChineseFile() { return QStringLiteral("qtbase_zh_CN"); }
// What Qt 6 added to Qt's texts, which Debian's qtbase_zh_CN (Qt 5's) lacks.
QString QtChineseSupplementFile() { return QStringLiteral("qtbase_supplement_zh_CN"); }
QString EnglishFile() { return QStringLiteral("vandrel_en"); }

QString InstalledQtTranslations()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

// The translation file name from the folders in order; false when none holds it.
bool InstallTranslation(const QString &name, const QStringList &folders, QObject *owner)
{
    auto *translator = new QTranslator(owner);
    for (const QString &folder : folders) {
        if (translator->load(name, folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace

std::optional<WindowLanguage> WindowLanguageNamed(const QString &name)
{
    if (name == QLatin1String("zh"))
        return WindowLanguage::Chinese;
    if (name == QLatin1String("en"))
        return WindowLanguage::English;
    return std::nullopt;
}

QString WindowLanguageName(WindowLanguage language)
{
    return language == WindowLanguage::English ? QStringLiteral("en") : QStringLiteral("zh");
}

WindowLanguage ChooseWindowLanguage(std::optional<WindowLanguage> asked)
{
    QSettings settings = UserSettings();
    if (asked) {
        settings.setValue(LanguageKey(), WindowLanguageName(*asked));
        return *asked;
    }
    return WindowLanguageNamed(settings.value(LanguageKey()).toString()).value_or(WindowLanguage::Chinese);
}

QString InstallWindowLanguage(WindowLanguage language, QObject *owner)
{
    KeepTranslationResources();
    if (language == WindowLanguage::English) {
        // Qt's own texts are English already.
        return InstallTranslation(EnglishFile(), {EmbeddedTranslations()}, owner) ? QString()
                                                                                  : EnglishFile() + QStringLiteral(".qm");
    }
    // The window's texts are Chinese as written; only Qt's need a translation.
    QStringList missing;
    if (!InstallTranslation(QtChineseFile(), {EmbeddedTranslations(), InstalledQtTranslations()}, owner))
        missing.append(QtChineseFile() + QStringLiteral(".qm"));
    if (!InstallTranslation(QtChineseSupplementFile(), {EmbeddedTranslations()}, owner))
        missing.append(QtChineseSupplementFile() + QStringLiteral(".qm"));
    return missing.join(QStringLiteral(", "));
}
