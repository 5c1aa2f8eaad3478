#pragma once

#include <QString>

#include <memory>

// What decoding and packing read of the running client: the signed-in user and the interface
// language. The application model installs its own context at sign-in (these records sit below
// it); until then the user is unknown (gid 0, no names) and the language is the default "zh-cn".
// Any thread: the installed context is swapped atomically and must itself be safe on any thread.
class IRecordContext {
public:
    virtual ~IRecordContext() = default;
    [[nodiscard]] virtual qint64 SignedInGid() const = 0;
    // Trimmed of surrounding blanks.
    [[nodiscard]] virtual QString SignedInChsName() const = 0;
    [[nodiscard]] virtual QString SignedInAccount() const = 0;
    // The stored interface language code, as stored ("zh-cn", "en-us", "zh-hk", ...).
    [[nodiscard]] virtual QString LangCode() const = 0;
    // The variant word of LangCode() in lower case: "simplified", "english" or "traditional".
    [[nodiscard]] virtual QString LangVariant() const = 0;
};

// Empty restores the default context.
void SetRecordContext(std::shared_ptr<const IRecordContext> context);
// Never empty.
[[nodiscard]] std::shared_ptr<const IRecordContext> GetRecordContext();
