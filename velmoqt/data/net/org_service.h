#pragma once

// The REST calls on the enterprise's organisation: the organisation database file, department
// expansion, departments and users by id, a user's detail with positions, and the same for
// connected enterprises. Every call blocks its worker thread until the server answered; no state,
// so calls may run on several threads at once. Made and owned by the organisation data manager.

#include "service_base.h"

#include "data/store/org_store_records.h"
#include "data/user_info.h"
#include "protected_fields.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <list>
#include <set>
#include <vector>

// The answer of an organisation database query.
struct OrgDbInfo {
    QString fileId;
    bool wait = false; // the server still prepares the file and announces it by a push
    bool ok = false;
};

class COrgService final : public CServiceBase {
    Q_OBJECT

public:
    using CServiceBase::CServiceBase;

    [[nodiscard]] OrgDbInfo GetOrgDbInfo(int32_t orgId, qint64 version, CServiceError& error);
    // Fetches and unpacks the database file into localPath; the error is not written.
    bool DownloadOrgDb(const QString& fileId, const QString& localPath, CServiceError& error);
    // users is replaced (in no particular order); the other lists are appended to.
    bool GetChildUserAndDepts(int32_t deptId, int32_t orgId, int32_t& nestUserCount, QVector<CDeptInfo>& depts,
                              QVector<CUserInfo>& users, QVector<CDeptUser>& relations, CServiceError& error);
    bool GetChildRcaUserAndDepts(int32_t entId, int32_t deptId, QVector<CDeptInfo>& depts, QVector<CUserInfo>& users,
                                 QVector<CDeptUser>& relations, CServiceError& error);
    bool GetDeptInfoList(const QVector<int>& deptIds, QVector<CDeptInfo>& depts, CServiceError& error);
    bool GetUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users, QVector<CUserInfo>& deletedUsers,
                         std::vector<qint64>& absentGids, CServiceError& error);
    bool GetRcaUserInfoList(const std::set<qint64>& gids, QVector<CUserInfo>& users,
                            QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids, CServiceError& error);
    // A non-empty list sets the signed-in user's own enterprise number.
    bool GetRcaList(std::list<ClientUtils::RcaInfo>& list, CServiceError& error);
    // gid 0 succeeds without a request. Protected fields are deciphered only when the reply says
    // "isEncrypted": true.
    bool GetUserInfoWithDept(qint64 gid, CUserInfo& user, QVector<CDeptUser>& deptPositions, CServiceError& error);

    // Maps the organisation's codes, then the base table runs: every non-zero status fails.
    bool _handleStatusCode(const QJsonObject& reply, CServiceError& error) override;

    static void _parseDeptExpandAck(const QJsonObject& reply, int32_t deptId, int32_t& nestUserCount,
                                    QVector<CDeptInfo>& depts, QVector<CUserInfo>& users,
                                    QVector<CDeptUser>& relations);
    static void _parseUserInfoListAck(const QJsonObject& reply, QVector<CUserInfo>& users,
                                      QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids);
    static void _parseRcaList(const QJsonObject& reply, int32_t& myId, std::list<ClientUtils::RcaInfo>& list);
    static CUserInfo _userInfoFromVariant(const QVariant& element);
    static void _appendUserInfo(QVector<CUserInfo>& result, const CUserInfo& user);

private:
    bool _post(const QString& path, const QJsonObject& request, bool wrap, QJsonObject& reply, CServiceError& error);
    bool _userList(const QString& path, const std::set<qint64>& gids, QVector<CUserInfo>& users,
                   QVector<CUserInfo>& deletedUsers, std::vector<qint64>& absentGids, CServiceError& error);
};
