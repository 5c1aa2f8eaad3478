#pragma once

// The signed-in user's folders inside a temporary folder, for the session store under a data
// manager: <root>/db and <root>/image. Any thread.

#include "client_utils/app_context.h"

#include <QString>

namespace velmo::datamgr_test {

class UserFolder final : public ClientUtils::IAppContext {
public:
    explicit UserFolder(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }

private:
    QString m_root;
};

} // namespace velmo::datamgr_test
