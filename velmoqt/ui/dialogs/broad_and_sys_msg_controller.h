#pragma once

// Fills the main window's page of broadcast and system messages: opens the special session into
// its list, keeps the unread count, pages older messages in when the list reaches its bottom,
// puts new messages at the top, opens a message in its viewer and marks it read, marks all read
// (asking first above three unread), opens a chat with a message's sender. The page itself and
// what the chat controller gives come through the narrow interfaces below. Main thread.

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/user_info.h"
#include "model/session_header_info.h"

#include <QStringList>
#include <QObject>
#include <QSet>
#include <QString>

#include "window_table.h"

#include <functional>
#include <memory>
#include <vector>

class HookReport;
class CMsgViewWnd;
class CSessionModel;
class CTableView;
class MsgListDelegate;
class QWidget;

// The main window's page of application messages, as this controller uses it.
class ISpecialMsgPage {
public:
    virtual ~ISpecialMsgPage() = default;
    [[nodiscard]] virtual CTableView* List() const = 0;
    [[nodiscard]] virtual MsgListDelegate* Delegate() const = 0;
    // The page's title, and the session the mark-all-read button stands for.
    virtual void SetSpecialSessInfo(const QString& sessId, const QString& title) = 0;
    virtual void SetUnreadCount(int count) = 0;
    [[nodiscard]] virtual int GetUnreadCount() const = 0;
    // The window the viewers are centred over and that a reply activates.
    [[nodiscard]] virtual QWidget* Window() const = 0;
};

class CBroadAndSysMsgController final : public QObject,
                                        public std::enable_shared_from_this<CBroadAndSysMsgController> {
    Q_OBJECT

public:
    // The kind both pages' history requests carry, whatever kind the list asks with.
    static constexpr int kFromType = 3;
    static constexpr int kAskAboveUnread = 3;
    static constexpr int kReopenDelayMs = 100;
    static constexpr int kTipMs = 1000;

    struct Hooks {
        // The chat controller: its current session, and its single sign-on for message links.
        std::function<QString()> curSessId;
        std::function<void(int32_t openMode, const QString& url, int32_t application)> singleSignOn;
        // own: the signed-in gid when empty
        std::function<qint64()> selfGid;
    };

    CBroadAndSysMsgController();
    ~CBroadAndSysMsgController() override;

    // The session model of AppModel.
    void Init(std::shared_ptr<ISpecialMsgPage> page);
    void Init(std::shared_ptr<CSessionModel> session, std::shared_ptr<ISpecialMsgPage> page);
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    // The range [lower, upper] of older messages to load below message m, given the session's
    // first locally kept and highest ids; false when nothing is left to load.
    [[nodiscard]] static bool LoadMoreRange(double m, qint64 first, qint64 max, double& lower, double& upper);
    // The delegate's load-more mark: "<session>-<integer id>.<fraction in millionths>".
    [[nodiscard]] static QString LoadMoreKey(const QString& sessId, double m);
    // The messages of one push, without later ones whose integer id came earlier in it.
    [[nodiscard]] static CMsgInfoList FirstOfEachId(const CMsgInfoList& list);
    [[nodiscard]] const CSessionInfo& CurrentSession() const { return m_curSess; }
    [[nodiscard]] CMsgViewWnd* Viewer(qint64 msgId) const;
    [[nodiscard]] int PendingRequestCount() const { return m_reqIds.size(); }

public slots:
    void _onOpenLinkAction(QString url);
    void _onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application);
    void _onOpenSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo, CUserInfoList userInfoList);
    void _onGetSessHistoryMsgInfoListDone(QString sessId, CMsgInfoList list, int fromType);
    void _onOpenSysMessageWnd(CMsgInfo msg);
    void _onLoadMoreMsgAtBottom(QString sessId, double msgId, int fromType);
    void _onUiSpecialMsgViewClose(qint64 msgId);
    void _onMsgDetailViewShow(qint64 msgId);
    void _onUiReplySender(qint64 gid);
    void _onUpdateSpecialMsgHasReadDone(QString reqId, QString sessId, qint64 msgId);
    void _onUpdateSpecialMsgListHasReadDone(QString reqId, QString sessId, std::vector<qint64> msgIdList);
    void _onGetSpecialSessAllUnreadMsgInfoListDone(QString reqId, CMsgInfoList msgInfoList, int actType);
    void _onGetSpecialSessAllUnreadMsgInfoListFailed(QString reqId);
    void _onRecvNewMsgDone(QString sessId, CMsgInfoList msgInfoList);
    void _onUIMarkAllMsgHasReadClick(QString sessId);

private:
    void _markRead(qint64 msgId);
    void _showMarkedReadTip(const QString& text);
    [[nodiscard]] QString _curSessId() const;

    std::shared_ptr<CSessionModel> m_sessionModel;
    CSessionInfo m_curSess;
    std::shared_ptr<ISpecialMsgPage> m_page;
    WindowTable<qint64, CMsgViewWnd> m_viewers;
    // Requests of _onOpenSessDone still waiting for their answer.
    QSet<QString> m_reqIds;
    // History pages this controller asked for: only they fill the page.
    QSet<QString> m_historyReqIds;
    Hooks m_hooks;
};
