#include "org_store.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kUnknownDeptIdPath = QStringLiteral("/-1");

QString UnknownDeptName()
{
    // The misspelt source text is the translation key.
    return QCoreApplication::translate("QObject", "Unkown");
}

} // namespace

bool COrgStore::_buildDeptPath(int32_t deptId, std::set<int32_t>& visited, DeptPath& path)
{
    // One department per step, from the department up to the top of the tree; a parent met
    // again means a cycle in t_dept, which ends the walk.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select deptName, parentId from t_dept where deptId = ?"));
    int32_t current = deptId;
    for (;;) {
        query.bindValue(0, current);
        if (!query.exec() || !query.next()) {
            return false;
        }
        const int32_t parentId = query.value(1).toInt();
        const QString deptName = query.value(0).toString();
        query.finish();

        if (current == 0) {
            path.first = UnknownDeptName();
            path.second = kUnknownDeptIdPath;
            return true;
        }
        path.second.prepend(QLatin1Char('/') + QString::number(current));
        if (parentId == 0) {
            path.second.prepend(QStringLiteral("/0"));
            path.first.prepend(deptName);
            return true;
        }
        path.first.prepend(QLatin1Char('/') + deptName);
        if (visited.count(parentId) != 0) {
            ZLOG_ERROR << "department cycle in t_dept: the parents of " << deptId << " reach " << parentId
                       << " again";
            return false;
        }
        visited.insert(current);
        current = parentId;
    }
}

bool COrgStore::GetUserDeptFullPath(qint64 gid, std::vector<DeptPath>& paths)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "select deptId, posWeight from t_deptuser where gid = ? order by posWeight desc, deptId asc"));
    query.bindValue(0, gid);
    if (!query.exec()) {
        ZLOG_ERROR << "select deptId, posWeight from t_deptuser where gid = ? failed" << query.lastError().text();
        return false;
    }
    bool lastBuilt = true;
    while (query.next()) {
        std::set<int32_t> visited;
        DeptPath path;
        lastBuilt = _buildDeptPath(query.value(0).toInt(), visited, path);
        if (lastBuilt) {
            paths.push_back(path);
        }
    }
    return lastBuilt;
}

bool COrgStore::GetUserFullDeptIdList(qint64 gid, std::vector<QList<int32_t>>& idLists)
{
    std::vector<DeptPath> paths;
    if (!GetUserDeptFullPath(gid, paths)) {
        return false;
    }
    for (const DeptPath& path : paths) {
        QList<int32_t> ids;
        if (path.second == kUnknownDeptIdPath) {
            ids.append(-1);
        } else {
            const QStringList parts = path.second.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (const QString& part : parts) {
                ids.append(part.toInt());
            }
        }
        idLists.push_back(ids);
    }
    return true;
}

bool COrgStore::GetUserFullDeptPosition(qint64 gid, QVector<CUserDeptPosition>& positions)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select a.deptId, a.deptName, b.position, b.posWeight from t_dept as a, t_deptuser "
                                 "as b where b.gid = ? and a.deptId = b.deptId order by b.posWeight desc, a.deptId "
                                 "asc"));
    query.bindValue(0, gid);
    if (!query.exec()) {
        ZLOG_ERROR << query.lastError().text();
        return false;
    }
    const Row row(query);
    while (query.next()) {
        const DeptPositionRow membership = _readDeptPositionRow(row);
        std::set<int32_t> visited;
        DeptPath path;
        if (!_buildDeptPath(membership.deptId, visited, path)) {
            return false;
        }
        if (path.first.startsWith(QLatin1Char('/'))) {
            path.first.remove(0, 1);
        }
        CUserDeptPosition record;
        record.gid = gid;
        record.entId = 0;
        record.deptId = path.second;
        record.deptName = path.first;
        record.position = membership.position;
        record.posWeight = membership.posWeight;
        positions.append(record);
    }
    return true;
}
