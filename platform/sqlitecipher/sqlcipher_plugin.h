#pragma once

#include <QSqlDriverPlugin>

namespace velmo::sqlcipher {

// Qt's entry point to the "SQLITECIPHER" driver.
// Main thread (Qt loads plug-ins there); the drivers it makes belong to their connection's thread.
class SqlCipherPlugin final : public QSqlDriverPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QSqlDriverFactoryInterface_iid FILE "sqlitecipher.json")

public:
    QSqlDriver* create(const QString& name) override;
};

} // namespace velmo::sqlcipher
