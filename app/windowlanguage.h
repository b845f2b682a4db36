#ifndef VANDREL_APP_WINDOWLANGUAGE_H
#define VANDREL_APP_WINDOWLANGUAGE_H

#include <QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

// The window's language. Chinese, the texts as written in the sources, is
// the default whatever the system's locale; English only when asked for
// (vandrel --language en), and then remembered in the user's own settings
// until --language zh.
enum class WindowLanguage { Chinese, English };

// "zh" or "en" as given to --language; nothing for anything else.
std::optional<WindowLanguage> WindowLanguageNamed(const QString &name);
QString WindowLanguageName(WindowLanguage language);

// The language asked for on the command line, remembered for later runs;
// without one, the language remembered, else Chinese.
WindowLanguage ChooseWindowLanguage(std::optional<WindowLanguage> asked);

// Loads the translations of the window in language into the application:
// for Chinese Qt's own texts (buttons, file choosers) in Chinese, for
// English the window's texts in English and Qt's left as they are. The
// translators belong to owner and leave the application with it. Returns
// the translation files that could not be loaded, "" when all were.
QString InstallWindowLanguage(WindowLanguage language, QObject *owner);

#endif
