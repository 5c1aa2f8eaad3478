#pragma once

// What the session store benchmarks share: the folders the store finds through the application
// context, and the in-session keyword search statement as the store runs it.

#include "client_utils/app_context.h"

#include <QSqlQuery>
#include <QVariant>
#include <QString>

namespace store_bench {

class Folders final : public ClientUtils::IAppContext {
public:
    explicit Folders(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }
    qint64 GetGid() const override { return 1000; }

private:
    QString m_root;
};

inline const QString kSearchSql = QStringLiteral(
    "SELECT * FROM t_history_msg WHERE sessionId = ? AND  msgType != 3 AND msgId != 0 AND sender != 0 AND "
    "(instr(content, '\\') > 0 OR (content LIKE ? ESCAPE '\\')) ORDER BY msgId DESC");

inline const QString kInsertMessageSql =
    QStringLiteral("INSERT INTO t_history_msg(sessionId, msgId, sender, sendTime, content, searchStr, msgType, "
                   "isDelete, receipt) VALUES(?,?,?,?,?,?,0,0,'')");

// Runs the prepared kInsertMessageSql for the index-th generated message, id within its session.
inline bool InsertMessage(QSqlQuery& insert, const QString& sessionId, int id, int index, const QString& text)
{
    insert.addBindValue(sessionId);
    insert.addBindValue(double(id));
    insert.addBindValue(qint64(1000) + index % 50);
    insert.addBindValue(qint64(1700000000000) + qint64(index) * 1000);
    insert.addBindValue(QStringLiteral(R"({"text":[{"txt":"%1","type":0}]})").arg(text));
    insert.addBindValue(text);
    return insert.exec();
}

} // namespace store_bench
