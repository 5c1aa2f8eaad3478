/*
 * Reads and writes the unknown users of one org.db file through a connection of its own. The
 * constructor picks the key options, opens the file and makes sure the tables exist, so both a new
 * file and an old copy can be used at once. Users then travel as a CUserInfoList:
 * GetUnknownUserList fills it from one store and SaveUnkownUsers writes it into another. The
 * destructor unregisters the connection.
 */
#include "org_sync_store.h"

#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "sqlcipher_loader.h"
#include "store_connection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Every text column is NOT NULL; a text never read from anywhere is stored empty.
QString Text(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// Password and options take effect when the connection opens, so they are set before open(). A
// failed open does not stop construction: the table statements then fail and are logged, and the
// caller learns of it through IsOpen.
COrgSyncStore::COrgSyncStore(const QString& path, const QString& key, bool isNew)
{
    // Qt keeps connections in a global registry by name, and adding a name again replaces the
    // earlier connection. A unique name keeps two stores from cutting each other off.
    m_db = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, store_connection::UniqueName(QStringLiteral("sync_org")));
    m_db.setDatabaseName(path);
    if (isNew) {
        m_db.setPassword(key);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_CREATE_KEY"));
    } else if (!key.isEmpty()) {
        // The driver never repeats a key of its options in an error text.
        m_db.setPassword(key);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_UPDATE_KEY=%1").arg(key));
    }
    if (!m_db.open()) {
        ZLOG_ERROR << "Can not open connection with passwd:" << m_db.lastError().text();
    }
    _initTables();
}

COrgSyncStore::~COrgSyncStore()
{
    // The name is read first because the handle loses it when it is reset. The handle must be
    // reset before removeDatabase, since Qt warns that a connection is still in use while a
    // QSqlDatabase refers to it.
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool COrgSyncStore::IsOpen() const
{
    return m_db.isOpen();
}

// IF NOT EXISTS lets this run on a file that already has the tables and leaves their rows alone. A
// failure is only logged and shows up later, when a read or write fails.
void COrgSyncStore::_initTables()
{
    QSqlQuery users(m_db);
    if (!users.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t_unknown_user(gid INTEGER NOT NULL PRIMARY KEY,chsName "
                                   "TEXT NOT NULL,email TEXT NOT NULL,gender INTEGER NOT NULL,account TEXT NOT "
                                   "NULL,engName TEXT NOT NULL,mobile TEXT NOT NULL,phone TEXT NOT NULL)"))) {
        ZLOG_ERROR << "create t_unknown_user table error" << users.lastError().text();
    }
    // The other methods of this class neither fill nor read this table; it is only made to exist.
    QSqlQuery search(m_db);
    if (!search.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS t_unknown_user_search(gid INTEGER PRIMARY KEY NOT NULL, pinyin TEXT, "
            "pinyinHeader TEXT)"))) {
        ZLOG_ERROR << "create t_unknown_user_search table error" << search.lastError().text();
    }
}

bool COrgSyncStore::GetUnknownUserList(CUserInfoList& users)
{
    QSqlQuery query(m_db);
    const QString select =
        QStringLiteral("select gid, account, chsName, engName, gender, mobile, phone, email from t_unknown_user");
    if (!query.exec(select)) {
        ZLOG_ERROR << "select t_unkown_user:" << query.lastError().text();
        return false;
    }
    while (query.next()) {
        CUserInfo user;
        user.gid = query.value(QStringLiteral("gid")).toLongLong();
        user.account = query.value(QStringLiteral("account")).toString();
        // Names, numbers and the email pass through CleanOutsideText on the way out, while account
        // is taken as stored.
        user.chsName = ClientUtils::CleanOutsideText(query.value(QStringLiteral("chsName")).toString());
        user.engName = ClientUtils::CleanOutsideText(query.value(QStringLiteral("engName")).toString());
        user.gender = query.value(QStringLiteral("gender")).toInt();
        user.mobile = ClientUtils::CleanOutsideText(query.value(QStringLiteral("mobile")).toString());
        user.phone = ClientUtils::CleanOutsideText(query.value(QStringLiteral("phone")).toString());
        user.email = ClientUtils::CleanOutsideText(query.value(QStringLiteral("email")).toString());
        users.push_back(user);
    }
    return true;
}

// False has two meanings: either no row was stored, because the transaction did not begin or
// commit, or some rows failed and the others are stored. With three users of whom the second
// fails, two are committed and the result is false. An empty list gives true.
bool COrgSyncStore::SaveUnkownUsers(const CUserInfoList& users)
{
    if (!m_db.transaction()) {
        ZLOG_ERROR << "save unkown user info error:" << m_db.lastError().text();
        return false;
    }
    bool allWritten = true;
    {
        // The inner block destroys the query before the commit, so no statement of it is still
        // alive at that point.
        QSqlQuery insert(m_db);
        insert.prepare(QStringLiteral("INSERT OR REPLACE INTO t_unknown_user('gid', 'account', 'chsName', 'engName', "
                                      "'gender', 'mobile', 'phone','email') VALUES(?, ?, ?, ?, ?, ?, ?, ?) "));
        for (const CUserInfo& user : users) {
            // Values are added by position, in the order of the column list. Each exec() starts
            // the count again at the first placeholder, so the next user needs no reset.
            insert.addBindValue(user.gid);
            insert.addBindValue(Text(user.account));
            insert.addBindValue(Text(user.chsName));
            insert.addBindValue(Text(user.engName));
            insert.addBindValue(user.gender);
            insert.addBindValue(Text(user.mobile));
            insert.addBindValue(Text(user.phone));
            insert.addBindValue(Text(user.email));
            if (!insert.exec()) {
                ZLOG_ERROR << "save unkown user info error:" << insert.lastError().text();
                allWritten = false;
            }
        }
    }
    if (!m_db.commit()) {
        ZLOG_ERROR << "commit unkown users failed:" << m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return allWritten;
}
