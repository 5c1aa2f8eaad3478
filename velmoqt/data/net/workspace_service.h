#pragma once

// The REST calls of the signed-in user's workspace: favourite departments, sessions, group
// sessions and users with their list versions, the online-notify watch list, colleagues'
// signatures, and the remote-assistance signalling server with its relay credentials. Made by the
// workspace data manager and called on its worker threads; every operation blocks for its
// requests. No state: operations may run on several threads at once.
//
// A list request sends the version the caller holds; the server answers the whole list with its
// new version, or "not changed" (304 or 4), reported as error code -1 (false in the A style,
// true in the B and C styles). A reply that cannot be read is -5, nothing readable back is -2.

#include "service_base.h"

#include "data/user_sign_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <list>
#include <set>
#include <vector>

class CWorkspaceService final : public CServiceBase {
public:
    CWorkspaceService() = default;
    ~CWorkspaceService() override = default;

    bool AddFavoriteDept(int32_t deptId, int64_t& version, CServiceError& error);
    bool RemFavoriteDept(int32_t deptId, int64_t& version, CServiceError& error);
    bool AddFavoriteSess(const QString& sessionId, int64_t& version, CServiceError& error);
    bool RemFavoriteSess(const QString& sessionId, int64_t& version, CServiceError& error);
    // The reply must carry the new version, which is not handed back.
    bool AddFavoriteUser(int64_t gid, int64_t version, CServiceError& error);
    bool RemFavoriteUser(int64_t gid, int64_t version, CServiceError& error);
    bool GetFavoriteDepts(int64_t& version, QVector<int>& deptIds, CServiceError& error);
    bool GetFavoriteSessIdList(int64_t& version, QVector<QString>& sessionIds, CServiceError& error);
    bool GetFavoriteGroupSessIdList(int64_t& version, QVector<QString>& sessionIds, CServiceError& error);
    bool GetFavoriteUserGidList(int64_t& version, std::set<qint64>& gids, CServiceError& error);
    bool AddOnlineNotifyUser(const std::vector<qint64>& gids, int64_t& version, CServiceError& error);
    bool RemoveOnlineNotifyUser(const std::vector<qint64>& gids, int64_t& version, CServiceError& error);
    // Always asks for the whole list (version 0).
    bool GetAllOnlineNotifyUserGidList(int64_t& version, std::set<qint64>& gids, CServiceError& error);
    // query: the signatures held (gid and version); answer: the server's entries.
    bool GetUserSignList(const std::list<UserSignInfo>& query, std::list<UserSignInfo>& answer, CServiceError& error);
    bool SetUserSign(const QString& sign, int64_t& version, CServiceError& error);

    // The remote-assistance program's options. arguments gets the signalling, TURN and STUN
    // addresses and the TURN account, each followed by the Base64 of its value; the TURN password
    // goes to secretArguments ("--turnPassword" and its Base64), which the launcher must hand to
    // the program on its standard input, one item per line, never on its command line.
    bool GetSignalServerInfo(QStringList& arguments, QStringList& secretArguments);

    // Not changed (304, 4, -4) becomes code -1 with a fixed text and counts as success once.
    bool _parseStatus(const QJsonObject& reply, CServiceError& error) override;
    bool _handleStatusCode(const QJsonObject& reply, CServiceError& error) override;

    using Reader = std::function<bool(const QJsonObject&)>;
    // The three reply-handling styles of the operations.
    bool _styleA(const CCipherHttpRsp& reply, CServiceError& error, const Reader& read);
    bool _styleB(const CCipherHttpRsp& reply, CServiceError& error, const Reader& read);
    bool _styleC(const CCipherHttpRsp& reply, CServiceError& error, const Reader& read);

    static bool _parseVersion(const QJsonObject& reply, int64_t& version);
    static bool _parseFavoriteDepts(const QJsonObject& reply, int64_t& version, QVector<int>& deptIds);
    static bool _parseFavoriteSessions(const QJsonObject& reply, int64_t& version, QVector<QString>& sessionIds);
    static bool _parseFavoriteUsers(const QJsonObject& reply, int64_t& version, std::set<qint64>& gids);
    static bool _parseWatchUsers(const QJsonObject& reply, int64_t& version, std::set<qint64>& gids);
    static bool _parseUserSignList(const QJsonObject& reply, std::list<UserSignInfo>& answer);

    // The signalling server's host (and port) of a full URL, without scheme, path and query.
    static QString SignalServerAuthority(const QString& fullUrl);
    // The relay key of the server's "id"; empty unless it is an AES-256 key (32 bytes).
    static QByteArray SignalKeyOfId(const QString& id);
    // The relay settings of the server's "data" under key; false when the data do not decipher.
    static bool DecryptSignalData(const QString& data, const QByteArray& key, QJsonDocument& plain);

private:
    bool _getFavoriteSessList(const QString& path, int64_t& version, QVector<QString>& sessionIds,
                              CServiceError& error);
    bool _changeWatchList(const char* path, const std::vector<qint64>& gids, int64_t& version, CServiceError& error);
};
