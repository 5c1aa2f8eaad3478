#pragma once
// The program's translations: its own texts (":/translations/app_<suffix>.qm") and the window
// library's (":/translations/framix_<suffix>.qm"), built from the .ts files among the resources
// and chosen by the interface language. Main thread.
#include <QString>
#include <QStringList>

namespace AppTranslations {

// The file suffix of a language code: "en-us" and "ja" give "en", "zh-cn" gives "zh-hans",
// "zh-hk" gives "zh-hant" (case does not matter); any other code gives an empty suffix, for
// which no translation exists.
[[nodiscard]] QString Suffix(const QString& langCode);

// Loads the translators of the language and installs them on the application, in place of the
// ones an earlier call installed. Answers the names of the files that were installed.
QStringList Install(const QString& langCode);
// The same for the interface language the user chose (CLocalization::GetLangCode).
QStringList Install();

// The locale of Qt's own translation for a language code ("zh_CN" for Simplified Chinese,
// "zh_TW" for Traditional); empty where Qt's own texts are already the language's (English).
[[nodiscard]] QString QtLocale(const QString& langCode);
// Qt's own dialogs (file and folder choosers, message boxes) in the language: installs Qt's
// translation of the language from Qt's translations folder in place of one an earlier call
// installed, or none for English. Answers the file installed, empty when none.
QString InstallQt(const QString& langCode);

} // namespace AppTranslations
