/*
 * Swaps the application's installed translators when the interface language is set. Two
 * independent sets are kept: the program's own, replaced by Install, and Qt's single one, replaced
 * by InstallQt, so either can be called without touching the other. Both reduce the language code
 * through Suffix and remove what they installed before, ahead of loading anything new. A language
 * without a file therefore ends with the source texts, not with those of the previous language.
 */
#include "app_translations.h"

#include "core/log_message.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QVector>

namespace {

// The product-name keys are translated through a variable (the brand helpers); listed here so
// that the translation files keep them.
[[maybe_unused]] const char* const kBrandKeys[] = {
    QT_TRANSLATE_NOOP("Brand", "Velmo"),   QT_TRANSLATE_NOOP("Brand", "VelmoEnOnly"),
    QT_TRANSLATE_NOOP("Brand", "VelmoZhOnly"), QT_TRANSLATE_NOOP("Brand", "VelmoIM"),
    QT_TRANSLATE_NOOP("Brand", "VelmoIMEnOnly"), QT_TRANSLATE_NOOP("Brand", "VelmoIMZhOnly"),
};

// The picture viewer's texts, which it translates under its own context.
[[maybe_unused]] const char* const kPicvueTexts[] = {
    QT_TRANSLATE_NOOP("Picvue", "Picture"), QT_TRANSLATE_NOOP("Picvue", "Previous"),
    QT_TRANSLATE_NOOP("Picvue", "Next"), QT_TRANSLATE_NOOP("Picvue", "The picture cannot be shown"),
    QT_TRANSLATE_NOOP("Picvue", "Close"),
};

// The translation files, in the order they are installed (a later one is asked first).
const char* const kFiles[] = {"app", "framix"};

// The translators are children of the application object and may be deleted with it; the guarded
// pointer then reads null, so a later Install does not delete them twice.
QVector<QPointer<QTranslator>>& Installed()
{
    static QVector<QPointer<QTranslator>> installed;
    return installed;
}

QPointer<QTranslator>& InstalledQt()
{
    static QPointer<QTranslator> installed;
    return installed;
}

} // namespace

namespace AppTranslations {

QString Suffix(const QString& langCode)
{
    const QString code = langCode.toLower();
    if (code == QLatin1String("en-us") || code == QLatin1String("ja")) {
        return QStringLiteral("en");
    }
    if (code == QLatin1String("zh-cn")) {
        return QStringLiteral("zh-hans");
    }
    if (code == QLatin1String("zh-hk")) {
        return QStringLiteral("zh-hant");
    }
    return QString();
}

QStringList Install(const QString& langCode)
{
    for (const QPointer<QTranslator>& old : Installed()) {
        if (old) {
            QCoreApplication::removeTranslator(old);
            delete old.data();
        }
    }
    // The deletes above left null pointers in the list; they are dropped here, ahead of the early
    // return for a language without files.
    Installed().clear();
    QStringList loaded;
    const QString suffix = Suffix(langCode);
    if (suffix.isEmpty()) {
        ZLOG_INFO << "no translation for the language " << langCode;
        return loaded;
    }
    for (const char* name : kFiles) {
        // For "zh-cn" the first pass gives ":/translations/app_zh-hans.qm". A file that fails is
        // skipped and the loop goes on, so the answer may hold one name of the two.
        const QString file = QStringLiteral(":/translations/%1_%2.qm").arg(QLatin1String(name), suffix);
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(file)) {
            ZLOG_INFO << "translation not loaded: " << file;
            delete translator;
            continue;
        }
        if (!QCoreApplication::installTranslator(translator)) {
            ZLOG_INFO << "translation not installed: " << file;
            delete translator;
            continue;
        }
        Installed().append(translator);
        loaded.append(file);
    }
    return loaded;
}

QStringList Install()
{
    const QString code = CLocalization::GetLangCode();
    ZLOG_INFO << "Set current language:" << code;
    return Install(code);
}

// Goes by the suffix, so "zh-hk" gives "zh_TW", while "ja", which shares the English files, and
// unknown codes give an empty locale.
QString QtLocale(const QString& langCode)
{
    const QString suffix = Suffix(langCode);
    if (suffix == QLatin1String("zh-hans")) {
        return QStringLiteral("zh_CN");
    }
    if (suffix == QLatin1String("zh-hant")) {
        return QStringLiteral("zh_TW");
    }
    return QString();
}

QString InstallQt(const QString& langCode)
{
    if (InstalledQt()) {
        QCoreApplication::removeTranslator(InstalledQt());
        // Deleting also nulls the stored guarded pointer, so the early returns below leave no
        // stale translator behind.
        delete InstalledQt().data();
    }
    const QString locale = QtLocale(langCode);
    if (locale.isEmpty()) {
        return QString();
    }
    const QString dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    // This overload tries names such as qt_zh_CN.qm and then shorter ones such as qt_zh.qm, so the
    // path answered is asked of the translator, not built here. When loading fails the install is
    // skipped, and one delete serves both failures.
    if (!translator->load(QLocale(locale), QStringLiteral("qt"), QStringLiteral("_"), dir, QStringLiteral(".qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        ZLOG_INFO << "Qt's own translation for " << locale << " not found in " << dir;
        delete translator;
        return QString();
    }
    InstalledQt() = translator;
    ZLOG_INFO << "Qt's own translation loaded: " << translator->filePath();
    return translator->filePath();
}

} // namespace AppTranslations
