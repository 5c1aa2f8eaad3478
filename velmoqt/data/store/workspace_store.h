#pragma once

#include "data/ent_app_info.h"
#include "data/user_sign_info.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <vector>

struct FavoriteListTable;

// The signed-in user's favourites (departments, sessions, group sessions, users), online-notify
// users, the server's version of each of these lists and a cache of colleagues' signatures, in
// the encrypted "workspace.db"; beside it the side files "chatExt.store", "entAppSessionInfo.store"
// and "appMenus.store", with in-memory copies of the app list and the app menus.
// Versions are the server's: the store keeps whatever it is given. Every operation answers true
// on success; failures are logged.
// Made, used and destroyed on "workspace_db_thread" only (the connection belongs to that thread).
class CWorkspaceStore final : public QObject {
    Q_OBJECT

public:
    CWorkspaceStore();
    ~CWorkspaceStore() override;

    // False when the database could not be opened (the reason is logged); every database
    // operation then fails.
    [[nodiscard]] bool IsOpen() const;

    // Departments: only the list changes; their version is written by UpdateFavoriteDepts.
    bool AddFavoriteDept(int32_t deptId, qint64 version);
    bool RemoveFavoriteDept(int32_t deptId, qint64 version);
    // An add of an id that is already listed fails and leaves the version; a remove of an
    // absent id succeeds and writes the version.
    bool AddFavoriteSess(const QString& sessionId, qint64 version);
    bool RemFavoriteSess(const QString& sessionId, qint64 version);
    bool AddFavoriteUser(qint64 gid, qint64 version);
    bool RemFavorteiUser(qint64 gid, qint64 version);
    bool AddOnlineNotifyUser(qint64 gid, qint64 version);
    bool RemOnlineNotifyUser(qint64 gid, qint64 version);

    // The readers append to what the caller passes in.
    bool GetFavoriteDeptIdList(std::vector<int32_t>& deptIds);
    bool GetFavoriteSessIdList(std::vector<QString>& sessionIds);
    bool GetFavoriteGroupSessIdList(std::vector<QString>& sessionIds);
    bool GetFavoriteUserGidList(std::set<qint64>& gids);
    bool GetOnlineNotifyUserGidList(std::set<qint64>& gids);
    // column: "favoriteUserVer", "favoriteDeptVer", "favoriteSessionVer",
    // "favoriteGroupSessionVer" or "onlineNotifyVer"; a name that is no column reads as 0.
    bool GetFavoriteVersion(const QString& column, qint64& version);

    // Replace a whole list and write its version, all or nothing: on any failure the old list
    // and version stay. Repeated ids in the input are stored once.
    bool UpdateFavoriteDepts(const std::vector<int32_t>& deptIds, qint64 version);
    bool UpdateFavoriteSessions(const std::vector<QString>& sessionIds, qint64 version);
    bool UpdateFavoriteGroupSessions(const std::vector<QString>& sessionIds, qint64 version);
    bool UpdateFavoriteUsers(const std::set<qint64>& gids, qint64 version);
    bool UpdateOnlineNotifyUsers(const std::set<qint64>& gids, qint64 version);

    // One lookup per gid in ascending order; stops with false at the first gid without a row,
    // leaving the signatures found before it in signs.
    bool GetUserSignList(const std::set<qint64>& gids, std::list<UserSignInfo>& signs);
    // Stops with false at the first failed write; the rows before it stay written.
    bool UpdateUserSignList(const std::list<UserSignInfo>& signs);

    // "chatExt.store" in the user's "common" folder: the vote extension's entrance.
    bool ReadChatExtVoteJSON(qint64& version, QString& entrance);
    bool WriteChatExtVoteJSON(qint64 version, const QString& entrance);
    // "entAppSessionInfo.store" in the user's "entApp" folder: the server's app list as text.
    // A successful read also replaces the in-memory app list with apps.
    bool ReadEntAppJson(qint64& version, EntAppInfoList& apps);
    // Replaces the in-memory app list even when the file cannot be written.
    bool WriteEntAppJson(qint64 version, const QString& value, const EntAppInfoList& apps);
    bool AddEntAppInfo(const EntAppInfo& app);
    // By app id, or by an app session id: a trailing "-" + gid is dropped before the search.
    bool GetEntAppInfo(qint64 gid, const QString& id, EntAppInfo& app);
    // "appMenus.store" in the "entApp" folder, loaded at construction: per app key the menu
    // configuration (JSON text) and its version.
    bool GetAppMenuCfg(const QString& appKey, qint64& version, QString& button);
    // Changes the in-memory entry even when the file cannot be written; the result is the write's.
    bool UpdateAppMenuCfg(const QString& appKey, qint64 version, const QString& button);

private:
    struct AppMenuCfg {
        qint64 version = 0;
        QString button;
    };
    void _initTables();
    void _seedVersionRow();
    void _loadAppMenuCfg();
    bool _writeAppMenuCfg();

    bool _execBound(const QString& sql, const QVariant& value, const char* failure);
    bool _updateFavoriteUserVer(qint64 version);
    bool _updateFavoriteSessionVer(qint64 version);
    bool _updateOnlineNotifyUserVer(qint64 version);
    bool _clearTableByName(const QString& table);
    bool _replaceList(const FavoriteListTable& table, const std::vector<QVariant>& ids, qint64 version);
    bool _selectAll(const QString& sql, const QString& column, const char* failure,
                    const std::function<void(const QVariant&)>& append);

    EntAppInfoList m_entApps;
    std::map<QString, AppMenuCfg> m_appMenus;
    QSqlDatabase m_db;
};
