#pragma once

// Drives the user card: other parts ask it to show a user's card at a screen point; it fetches
// what the card shows from the organisation model, asks the workspace model for the two toggles,
// places and shows the card, fills it again shortly after, and turns the card's requests into
// actions (chat, personal settings, frequent contacts, online reminders). It also builds the
// context menu of a user's attribute line: "Copy" and the enterprise's custom-menu entries. What
// it needs of other controllers and windows comes through Hooks. Main thread.

#include "data/custom_menu_info.h"
#include "data/display_user_info_attr.h"

#include <QStringList>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class HookReport;
class CMenu;
class COrgModel;
class CSessionModel;
class CSettingModel;
class CWorkspaceModel;
class QWidget;
struct IMShowInfo;

class CInfoWndController final : public QObject, public std::enable_shared_from_this<CInfoWndController> {
    Q_OBJECT

public:
    static constexpr const char* kMenuType = "userInfoMenuCfg";
    static constexpr int kRefreshDelayMs = 800;
    static constexpr int kMenuDirectEntries = 3;

    struct Hooks {
        // The workspace controller's frequent contacts.
        std::function<void(qint64 gid)> addFavoriteUser;
        std::function<void(qint64 gid)> remFavoriteUser;
        // The custom-menu controller: the request's window, then the request itself.
        std::function<void(const CustomMenuInfo& entry, const DisplayUserInfoAttr& attr, const QString& reqId)>
            openUserInfoMenuWnd;
        std::function<void(const QString& reqId, const DisplayUserInfoAttr& attr, const CustomMenuInfo& entry,
                           const QString& account)>
            handleUserInfoCustomMenu;
        std::function<void(int page)> openSettings;
        std::function<QString()> waterMarkPath;
        // The whole geometry of the screen under a point; QGuiApplication::screenAt by default.
        // own: the screen's geometry when empty; tests set theirs
        std::function<QRect(const QPoint& point)> screenAt;
        // Runs the attribute menu at a point; exec by default.
        // own: the menu runs when empty; tests look at it
        std::function<void(CMenu* menu, const QPoint& pos)> runMenu;
        // own: the signed-in gid when empty
        std::function<qint64()> selfGid;
    };
    struct Models {
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CSettingModel> setting;
        std::shared_ptr<CWorkspaceModel> workspace;
    };

    CInfoWndController();
    ~CInfoWndController() override;

    // The models of AppModel.
    void Init();
    void Init(const Models& models);
    void SetHooks(Hooks hooks);
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void ShowUserInfoTip(qint64 gid, int32_t x, int32_t y);
    void HideUserInfoTip();
    // The card is the active window (the main window keeps it when it loses the focus to it).
    [[nodiscard]] bool IsUserInfoTipActive() const;
    // The card's top-left corner for a card of that size asked for at point, kept on the screen
    // whose geometry is given.
    [[nodiscard]] static QPoint PlaceCard(const QPoint& point, const QSize& card, const QRect& screen);
    // The custom-menu key of an attribute label ("mobile", "email", ... or the label without ":").
    [[nodiscard]] static QString AttrKey(const QString& label);
    [[nodiscard]] CustomMenuInfoList GetCustomMenuInfoList() const;
    // The organisation model's answer for gid: dropped when another user was asked for since.
    void _showUserInfo(qint64 gid, const IMShowInfo& info, const DisplayUserInfoAttrList& attrs, const QString& sign);

public slots:
    void _onSendMsg(qint64 gid);
    void _onSettingUserInfo();
    void _onUIUserInfoTipShow(qint64 gid);
    void _onUpdateUserInfoSucc(qint64 gid);
    void _onGetCustomMenuInfoListDone(QString menuType, qint64 version, CustomMenuInfoList menuInfoList);
    void _onUiShowUserInfoCustomMenu(QPoint pos, DisplayUserInfoAttr attrItem, QWidget* valueEdit, QString account);
    void _onAddOnlineNotifyUser(QString reqId, qint64 gid);
    void _onRemOnlineNotifyUser(QString reqId, qint64 gid);

private:
    void _connectCard();
    void _requestUser(qint64 gid);
    void _fillUserInfo(qint64 gid, const IMShowInfo& info, const DisplayUserInfoAttrList& attrs, const QString& sign);
    void _placeAndShow();
    [[nodiscard]] qint64 _selfGid() const;

    mutable QMutex m_menuMutex;
    CustomMenuInfoList m_customMenuList;
    std::shared_ptr<COrgModel> m_orgModel;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CSettingModel> m_settingModel;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    int32_t m_x = 0;
    int32_t m_y = 0;
    qint64 m_pendingGid = 0;
    Hooks m_hooks;
};
