#include "org_store.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr int32_t kSearchLimit = 200;
constexpr int32_t kParticipantLimit = 100;

// Each LIKE carries ESCAPE '/', and the keyword is bound as '%keyword%' with '/', '%' and '_'
// escaped: a typed keyword is matched literally and never becomes part of the statement.
//
// The index statements answer what a join of t_search with t_user grouped by gid answers (the
// users with an index entry whose value matches or, with the phone numbers, whose mobile, phone
// or account matches), in gid order. They scan t_search once instead of walking it in gid order
// with a row lookup per entry, which costs three times as much on a large organisation.
const QString kIndexSearchWithPhone = QStringLiteral(
    "SELECT b.* FROM t_user AS b WHERE b.gid IN (SELECT gid FROM t_search WHERE value LIKE :k ESCAPE '/' "
    "UNION ALL SELECT u.gid FROM t_user AS u WHERE (u.mobile LIKE :k ESCAPE '/' OR u.phone LIKE :k ESCAPE '/' "
    "OR u.account LIKE :k ESCAPE '/') AND EXISTS (SELECT 1 FROM t_search AS a WHERE a.gid = u.gid)) "
    "ORDER BY b.gid LIMIT :limit OFFSET :offset");
const QString kIndexSearch = QStringLiteral(
    "SELECT b.* FROM t_user AS b WHERE b.gid IN (SELECT gid FROM t_search WHERE value LIKE :k ESCAPE '/') "
    "ORDER BY b.gid LIMIT :limit OFFSET :offset");
// %1 is the table: t_user, or t_unknown_user for the top-up.
const QString kPlainSearchWithPhone = QStringLiteral(
    "SELECT * FROM %1 WHERE account LIKE :k ESCAPE '/' OR chsName LIKE :k ESCAPE '/' OR engName LIKE :k ESCAPE '/' "
    "OR mobile LIKE :k ESCAPE '/' OR phone LIKE :k ESCAPE '/' LIMIT :limit OFFSET :offset");
const QString kPlainSearch = QStringLiteral(
    "SELECT * FROM %1 WHERE account LIKE :k ESCAPE '/' OR chsName LIKE :k ESCAPE '/' OR engName LIKE :k ESCAPE '/' "
    "LIMIT :limit OFFSET :offset");

QString ContainsPattern(const QString& keyword)
{
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : keyword) {
        if (c == QLatin1Char('/') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            escaped += QLatin1Char('/');
        }
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

// An IN list of gids that the caller holds as numbers, never text from outside.
QString GidList(const std::set<qint64>& gids)
{
    QStringList parts;
    parts.reserve(int(gids.size()));
    for (const qint64 gid : gids) {
        parts.append(QString::number(gid));
    }
    return parts.join(QLatin1Char(','));
}

bool ExecSearch(QSqlQuery& query, const QString& sql, const QString& keyword, int32_t limit, int32_t offset)
{
    query.prepare(sql);
    query.bindValue(QStringLiteral(":k"), ContainsPattern(keyword));
    query.bindValue(QStringLiteral(":limit"), limit);
    query.bindValue(QStringLiteral(":offset"), offset);
    return query.exec();
}

} // namespace

QVector<CUserInfo> COrgStore::_doSearchUserByKey(const QString& keyword, int32_t offset, int32_t limit,
                                                 bool includePhone)
{
    QVector<CUserInfo> result;
    QSqlQuery query(m_db);

    // The probe of the index is the index statement itself, so its rows are the answer when it
    // finds any. A failed probe counts as a hit, as the index statement then fails the same way.
    bool ok = true;
    bool onRow = false;
    bool fallBack = true;
    if (_isTableExist(QStringLiteral("t_search"))) {
        ok = ExecSearch(query, includePhone ? kIndexSearchWithPhone : kIndexSearch, keyword, limit, offset);
        if (!ok) {
            ZLOG_ERROR << "search users in t_search failed: " << query.lastError().text();
        }
        onRow = ok && query.next();
        fallBack = ok && !onRow;
    }
    if (fallBack) {
        ok = ExecSearch(query, (includePhone ? kPlainSearchWithPhone : kPlainSearch).arg(QStringLiteral("t_user")),
                        keyword, limit, offset);
        onRow = ok && query.next();
    }
    if (!ok) {
        ZLOG_DEBUG << "search users failed: " << query.lastError().text();
        ZLOG_ERROR << "search users failed: " << query.lastError().text();
    } else if (onRow) {
        const Row row(query);
        do {
            CUserInfo user = _readSearchUserRow(row);
            _cacheUser(user);
            result.append(user);
        } while (query.next());
    }

    const int32_t remaining = limit - result.size();
    if (remaining > 0) {
        if (ExecSearch(query,
                       (includePhone ? kPlainSearchWithPhone : kPlainSearch).arg(QStringLiteral("t_unknown_user")),
                       keyword, remaining, offset)) {
            const Row row(query);
            while (query.next()) {
                CUserInfo user;
                _readUnknownUserRow(row, user);
                _cacheUser(user);
                result.append(user);
            }
        }
    }
    return result;
}

bool COrgStore::SearchUserByKey(const QString& keyword, QVector<CUserInfo>& users, bool includePhone)
{
    users = _doSearchUserByKey(keyword, 0, kSearchLimit, includePhone);
    return true;
}

bool COrgStore::SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids,
                                         QVector<SearchHotUserInfo>& hits)
{
    const QString gidList = GidList(gids);
    QSqlQuery query(m_db);
    if (!_isTableExist(QStringLiteral("t_search"))) {
        query.prepare(QStringLiteral("SELECT * FROM t_user WHERE gid IN (%1) AND (account LIKE :k ESCAPE '/' OR "
                                     "chsName LIKE :k ESCAPE '/' OR engName LIKE :k ESCAPE '/')")
                          .arg(gidList));
        query.bindValue(QStringLiteral(":k"), ContainsPattern(keyword));
        if (!query.exec()) {
            ZLOG_ERROR << "search users failed: " << query.lastError().text();
            return false;
        }
        _appendRows(query, hits, _readParticipantHitRow);
        return true;
    }

    // The participants whose best index entry (highest stype) matches, at most 100 of them.
    query.prepare(QStringLiteral("select distinct gid, stype from t_search WHERE gid in( %1 ) and value like :k "
                                 "escape '/' group by gid order by stype desc limit %2")
                      .arg(gidList)
                      .arg(kParticipantLimit));
    query.bindValue(QStringLiteral(":k"), ContainsPattern(keyword));
    if (!query.exec()) {
        ZLOG_ERROR << "search users failed: " << query.lastError().text();
        return false;
    }
    QStringList matched;
    while (query.next()) {
        matched.append(QString::number(query.value(0).toLongLong()));
    }
    query.prepare(QStringLiteral("select distinct gid, account, chsName, gender from t_user WHERE gid in (%1);")
                      .arg(matched.join(QLatin1Char(','))));
    if (!query.exec()) {
        ZLOG_ERROR << "select distinct gid, account, chsName, gender from t_user: " << query.lastError().text();
        return false;
    }
    _appendRows(query, hits, _readParticipantHitRow);
    return true;
}
