/*
 * Translates between the stored language code, its display name and its variant name. GetLangCode
 * and SetLangCode share one key in the file named by GetLangIniPath, and the code is not cached
 * between calls. The lookups by code or display name fall back to the default language instead of
 * failing.
 */
#include "platform/localization.h"

#include "platform/app_paths.h"

#include <QSettings>

namespace {

constexpr char kLangKey[] = "default/langCode";
constexpr char kDefaultCode[] = "zh-cn";
// QT_TRANSLATE_NOOP only marks the text for the translation tools; tr() translates it at lookup,
// when a translator can be installed.
constexpr char kDefaultDisplayName[] = QT_TRANSLATE_NOOP("CLocalization", "Simplified Chinese");

// The languages other than the default, in the order in which names are matched.
constexpr struct {
    const char* code;
    const char* displayName;
} kNamedLanguages[] = {
    {"en-us", QT_TRANSLATE_NOOP("CLocalization", "English")},
    {"ja", QT_TRANSLATE_NOOP("CLocalization", "Japanese")},
    {"zh-hk", QT_TRANSLATE_NOOP("CLocalization", "Traditional Chinese")},
};

} // namespace

QString CLocalization::GetLangIniPath()
{
    const QString appDataDir = GetAppDataDir();
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the folder path
    // stays as it is.
    return appDataDir.isEmpty() ? QString() : QStringLiteral("%1%2").arg(appDataDir, QStringLiteral("language.ini"));
}

QString CLocalization::GetLangCode()
{
    const QString path = GetLangIniPath();
    if (path.isEmpty()) {
        return QLatin1String(kDefaultCode);
    }
    const QString code = QSettings(path, QSettings::IniFormat).value(QLatin1String(kLangKey)).toString();
    return code.isEmpty() ? QLatin1String(kDefaultCode) : code;
}

void CLocalization::SetLangCode(const QString& code)
{
    const QString path = GetLangIniPath();
    if (!path.isEmpty()) {
        // The temporary QSettings writes its change back when it is destroyed at the end of this
        // statement.
        QSettings(path, QSettings::IniFormat).setValue(QLatin1String(kLangKey), code);
    }
}

QString CLocalization::GetLangLocaleName()
{
    // A stored "zh_HK" becomes "zh-hk".
    return GetLangCode().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString CLocalization::GetLangVariant(const QString& code)
{
    // The match is exact: "en_US" would end as "simplified".
    if (code == QLatin1String("en-us")) {
        return QStringLiteral("english");
    }
    if (code == QLatin1String("zh-hk")) {
        return QStringLiteral("traditional");
    }
    return QStringLiteral("simplified");
}

QStringList CLocalization::GetLangDisplayNames()
{
    // Built at the first call; a translator installed later no longer changes these names.
    static const QStringList names{tr("English"), tr("Traditional Chinese"), tr("Simplified Chinese")};
    return names;
}

QString CLocalization::GetLangDisplayName(const QString& code)
{
    for (const auto& named : kNamedLanguages) {
        if (code == QLatin1String(named.code)) {
            return tr(named.displayName);
        }
    }
    return tr(kDefaultDisplayName);
}

QString CLocalization::GetLangCodeByDisplayName(const QString& name)
{
    for (const auto& named : kNamedLanguages) {
        // Compared in the current translation, so a name taken under another translator may miss
        // and give the default code.
        if (name == tr(named.displayName)) {
            return QLatin1String(named.code);
        }
    }
    return QLatin1String(kDefaultCode);
}
