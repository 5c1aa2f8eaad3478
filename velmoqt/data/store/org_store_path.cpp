#include "org_store.h"
#include "org_store_ids.h"

#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

const QString kUnknownDeptIdPath = QStringLiteral("/-1");

QString UnknownDeptName()
{
    // The misspelt source text is the translation key.
    return QCoreApplication::translate("QObject", "Unkown");
}

} // namespace

// The departments of one call: one statement for all, each department read and each path built
// once, as a user's memberships often share departments and always share their upper levels.
// The rows are kept across calls while nothing was written; the paths are built per call (the
// name of department 0 follows the language).
class COrgStore::DeptPathReader final {
public:
    DeptPathReader(const QSqlDatabase& db, DeptRows& kept) : m_query(db), m_rows(kept.byId)
    {
        const ChangeStamp now = store_connection::ReadChangeStamp(db);
        if (!now.IsKnown() || now != kept.stamp) {
            kept = DeptRows();
            kept.stamp = now;
        }
        m_query.prepare(QStringLiteral("select deptName, parentId from t_dept where deptId = ?"));
    }

    // False when the department is missing or the statement failed.
    bool Read(int32_t deptId, QString& deptName, int32_t& parentId)
    {
        auto it = m_rows.find(deptId);
        if (it == m_rows.end()) {
            m_query.bindValue(0, deptId);
            if (!m_query.exec()) {
                return false;
            }
            std::optional<std::pair<QString, int32_t>> row;
            if (m_query.next()) {
                row.emplace(ClientUtils::CleanOutsideText(m_query.value(0).toString()), m_query.value(1).toInt());
            }
            m_query.finish();
            it = m_rows.emplace(deptId, std::move(row)).first;
        }
        if (!it->second) {
            return false;
        }
        deptName = it->second->first;
        parentId = it->second->second;
        return true;
    }

    // Paths already built by start department; empty where none could be.
    std::unordered_map<int32_t, std::optional<DeptPath>> paths;

private:
    QSqlQuery m_query;
    std::unordered_map<int32_t, std::optional<std::pair<QString, int32_t>>>& m_rows;
};

bool COrgStore::_buildDeptPath(int32_t deptId, DeptPathReader& reader, DeptPath& path)
{
    const auto known = reader.paths.find(deptId);
    if (known != reader.paths.end()) {
        if (known->second) {
            path = *known->second;
        }
        return known->second.has_value();
    }
    const bool built = _walkDeptPath(deptId, reader, path);
    reader.paths.emplace(deptId, built ? std::optional<DeptPath>(path) : std::nullopt);
    return built;
}

bool COrgStore::_walkDeptPath(int32_t deptId, DeptPathReader& reader, DeptPath& path)
{
    // One department per step, from the department up to the top of the tree; a parent met
    // again means a cycle in t_dept, which ends the walk.
    std::set<int32_t> visited;
    int32_t current = deptId;
    for (;;) {
        QString deptName;
        int32_t parentId = 0;
        if (!reader.Read(current, deptName, parentId)) {
            return false;
        }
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
    DeptPathReader reader(m_db, m_deptRows);
    bool lastBuilt = true;
    while (query.next()) {
        DeptPath path;
        lastBuilt = _buildDeptPath(query.value(0).toInt(), reader, path);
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

namespace {

// The memberships of a list of users with their departments' names, by user, then by highest
// position weight and ascending department id.
QString FullDeptPositionSql(const QString& gids)
{
    return QStringLiteral("select b.gid, a.deptId, a.deptName, b.position, b.posWeight from t_dept as a, t_deptuser as b "
                          "where b.gid in (%1) and a.deptId = b.deptId order by b.gid, b.posWeight desc, a.deptId asc")
        .arg(gids);
}

} // namespace

bool COrgStore::_fullDeptPositions(qint64 gid, const std::vector<DeptPositionRow>& memberships, DeptPathReader& reader,
                                   QVector<CUserDeptPosition>& positions)
{
    for (const DeptPositionRow& membership : memberships) {
        DeptPath path;
        if (!_buildDeptPath(membership.deptId, reader, path)) {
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

bool COrgStore::GetUserFullDeptPosition(qint64 gid, QVector<CUserDeptPosition>& positions)
{
    std::map<qint64, QVector<CUserDeptPosition>> one;
    if (!GetUsersFullDeptPosition({gid}, one)) {
        return false;
    }
    positions += one[gid];
    return true;
}

bool COrgStore::GetUsersFullDeptPosition(const std::vector<qint64>& gids,
                                         std::map<qint64, QVector<CUserDeptPosition>>& positions)
{
    // One read transaction, and one statement per batch of users: a statement per user costs
    // more than its rows, and a statement outside a transaction takes and drops the file lock.
    std::vector<qint64> distinct = gids;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const bool inTransaction = m_db.transaction();
    bool all = true;
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        DeptPathReader reader(m_db, m_deptRows);
        for (size_t at = 0; at < distinct.size(); at += org_store_ids::kMaxPerStatement) {
            const auto end = distinct.begin() + long(std::min(distinct.size(), at + org_store_ids::kMaxPerStatement));
            const std::vector<qint64> batch(distinct.begin() + long(at), end);
            if (!query.exec(FullDeptPositionSql(org_store_ids::InList(batch)))) {
                ZLOG_ERROR << query.lastError().text();
                all = false;
                continue;
            }
            std::unordered_map<qint64, std::vector<DeptPositionRow>> memberships;
            const Row row(query);
            while (query.next()) {
                memberships[row.Int64("gid")].push_back(_readDeptPositionRow(row));
            }
            for (const qint64 gid : batch) {
                QVector<CUserDeptPosition> own;
                if (_fullDeptPositions(gid, memberships[gid], reader, own)) {
                    positions[gid] = std::move(own);
                } else {
                    all = false;
                }
            }
        }
    }
    if (inTransaction) {
        _endTransaction();
    }
    return all;
}
