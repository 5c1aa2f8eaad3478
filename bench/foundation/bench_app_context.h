#pragma once

// The user folder of a benchmark's stores: the database folder and the image folder under one
// temporary folder, and the signed-in user's id.

#include "client_utils/app_context.h"

#include <QString>

class BenchAppContext final : public ClientUtils::IAppContext {
public:
    BenchAppContext(QString userDir, qint64 gid) : m_userDir(std::move(userDir)), m_gid(gid) {}
    QString GetDbDir() const override { return m_userDir + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_userDir + QStringLiteral("/image"); }
    qint64 GetGid() const override { return m_gid; }

private:
    QString m_userDir;
    qint64 m_gid;
};
