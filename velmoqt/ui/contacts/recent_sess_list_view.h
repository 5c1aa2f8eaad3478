#pragma once

// The Chats tab's list of recent sessions: owns its model and row painter, keeps a copy of each
// row by session id for the controller, and offers one operation per kind of row change. The
// controller listens to the inherited clicked and customContextMenuRequested. Main thread.

#include "model/model_meta_types.h"
#include "model/recent_session_row.h"
#include "recent_sess_item_model.h"

#include <QListView>
#include <QHash>
#include <QMap>

#include <functional>

class CLoadingTip;
class CRecentSessItemDelegate;
class CScrollbar;
class SmoothScrollBar;
class CSessionInfo;
struct EventInfo;
struct RevokeMsgShowInfo;

class CRecentSessListView final : public QListView {
    Q_OBJECT

public:
    // The avatar file of a one-to-one session's peer (gid) or of a session (id), asked to refresh.
    using AvatarPathSource = std::function<QString(bool single, const QString& sessId, qint64 gid)>;

    explicit CRecentSessListView(QWidget* parent = nullptr);

    [[nodiscard]] CRecentSessItemModel* GetModel() const { return m_model; }
    [[nodiscard]] CRecentSessItemDelegate* GetDelegate() const { return m_delegate; }
    [[nodiscard]] const QHash<QString, SessionItemInfo>& GetItemMap() const { return m_itemMap; }
    // own: the recent-session controller sets it as it takes the view
    void SetAvatarPathSource(AvatarPathSource source) { m_avatarSource = std::move(source); }
    [[nodiscard]] bool HasAvatarPathSource() const { return static_cast<bool>(m_avatarSource); }

    // A full reload; an empty list keeps the rows. Type-5 and removed sessions get no row.
    void SetRecentSessList(const RecentSessShowInfoList& infos, const std::vector<CSessionInfo>& removed,
                           const QMap<QString, int>& presence);
    [[nodiscard]] SessionItemInfo ConvertToItem(const RecentSessShowInfo& info) const;
    [[nodiscard]] SessionItemInfo GetItem(const QString& sessId) const;
    void InsertItem(const SessionItemInfo& item, int row);
    void RemoveItem(const SessionItemInfo& item);
    void UpdateItemByTime(const SessionItemInfo& item);
    void UpdateItemKeepDraft(SessionItemInfo item);
    void StickItem(const SessionItemInfo& item);
    void RevokeItem(const EventInfo& event, const RevokeMsgShowInfo& recall, bool wasUnread);
    void SetRecallMap(const RecallUnreadMap& map) { m_recallMap = map; }
    void SetNoDisturb(const SessionItemInfo& item);
    void SetDraft(const SessionItemInfo& item);
    void SetUncheckedAnnoce(const SessionItemInfo& item);
    void SetUnreadCount(const SessionItemInfo& item);
    void UpdateTimeAndUnread(const SessionItemInfo& item);
    void SetAtMe(const SessionItemInfo& item);
    void SetUserState(const SessionItemInfo& item);
    void SetLastMsgText(const SessionItemInfo& item);
    void UpdateAvatar(const SessionItemInfo& item);
    void RefreshAvatar(const QString& sessId, qint64 gid);
    [[nodiscard]] QStringList GetStickySessIds() const;
    void SelectSess(const QString& sessId, bool scroll);
    // Makes the next row with unread messages current, cyclically; returns the row current before.
    int JumpToNextUnread();
    void ShowLoadingTip();
    void HideLoadingTip();

    [[nodiscard]] CScrollbar* OverlayBar() const { return m_overlayBar; }
    [[nodiscard]] SmoothScrollBar* ScrollBar() const { return m_scrollBar; }
    [[nodiscard]] CLoadingTip* LoadingTip() const { return m_loadingTip; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Writes one role of the item's row, when it has one.
    void _setRole(const SessionItemInfo& item, const QVariant& value, int role);

    CRecentSessItemDelegate* m_delegate = nullptr;
    CRecentSessItemModel* m_model = nullptr;
    QHash<QString, SessionItemInfo> m_itemMap;
    RecallUnreadMap m_recallMap;
    CLoadingTip* m_loadingTip = nullptr;
    CScrollbar* m_overlayBar = nullptr;
    SmoothScrollBar* m_scrollBar = nullptr;
    AvatarPathSource m_avatarSource;
};
