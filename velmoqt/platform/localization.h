#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The interface language: a short code ("zh-cn", "en-us", "zh-hk", "ja") kept under
// "default/langCode" in "language.ini" of the application data folder, read afresh on every call
// and applied by the application at its next start. A QObject only for the translation context
// of its display names.
// Any thread; the file is written from the main thread.
class CLocalization final : public QObject {
    Q_OBJECT

public:
    static QString GetLangIniPath();
    // The stored code unchanged, or "zh-cn" when nothing is stored.
    static QString GetLangCode();
    static void SetLangCode(const QString& code);
    // The stored code in lower case with "_" as "-": the lcid sent to the server.
    static QString GetLangLocaleName();
    // "simplified", "english" or "traditional"; "simplified" for any other code.
    static QString GetLangVariant(const QString& code);
    // "English", "Traditional Chinese", "Simplified Chinese", translated once.
    static QStringList GetLangDisplayNames();
    static QString GetLangDisplayName(const QString& code);
    static QString GetLangCodeByDisplayName(const QString& name);
};
