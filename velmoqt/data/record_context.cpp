/*
 * Keeps one process-wide context that readers load and an installer replaces atomically, starting
 * from a built-in default. A reader's shared pointer keeps its context alive after a later
 * replacement.
 */
#include "record_context.h"

#include <atomic>

namespace {

class DefaultRecordContext final : public IRecordContext {
public:
    qint64 SignedInGid() const override { return 0; }
    QString SignedInChsName() const override { return QString(); }
    QString SignedInAccount() const override { return QString(); }
    QString LangCode() const override { return QStringLiteral("zh-cn"); }
    QString LangVariant() const override { return QStringLiteral("simplified"); }
};

std::shared_ptr<const IRecordContext> DefaultContext()
{
    static const auto context = std::make_shared<const DefaultRecordContext>();
    return context;
}

std::shared_ptr<const IRecordContext>& Installed()
{
    // Reach this slot only through the atomic functions, since a plain read could race with an
    // install.
    static std::shared_ptr<const IRecordContext> context = DefaultContext();
    return context;
}

} // namespace

void SetRecordContext(std::shared_ptr<const IRecordContext> context)
{
    // Replacing an empty pointer here keeps GetRecordContext from returning one.
    std::atomic_store(&Installed(), context ? std::move(context) : DefaultContext());
}

std::shared_ptr<const IRecordContext> GetRecordContext()
{
    return std::atomic_load(&Installed());
}
