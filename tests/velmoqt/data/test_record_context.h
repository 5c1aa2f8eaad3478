/*
 * Lets a test choose the signed-in user and the language that record code sees: fill in a
 * TestRecordContext, then hand it to a ScopedRecordContext.
 */
#pragma once

#include "data/record_context.h"

#include <memory>

// A record context with fixed answers, installed for the lifetime of the object.
class TestRecordContext final : public IRecordContext {
public:
    qint64 gid = 0;
    QString chsName;
    QString account;
    QString langCode = QStringLiteral("zh-cn");
    QString langVariant = QStringLiteral("simplified");

    qint64 SignedInGid() const override { return gid; }
    QString SignedInChsName() const override { return chsName; }
    QString SignedInAccount() const override { return account; }
    QString LangCode() const override { return langCode; }
    QString LangVariant() const override { return langVariant; }
};

// Installs a copy, so later changes to the caller's context have no effect. The end of the scope
// leaves no context installed, rather than the previous one, so scopes should not be nested.
class ScopedRecordContext final {
public:
    explicit ScopedRecordContext(const TestRecordContext& context)
    {
        SetRecordContext(std::make_shared<const TestRecordContext>(context));
    }
    ~ScopedRecordContext() { SetRecordContext(nullptr); }
    ScopedRecordContext(const ScopedRecordContext&) = delete;
    ScopedRecordContext& operator=(const ScopedRecordContext&) = delete;
};
