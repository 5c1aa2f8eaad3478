// The chat controller's secondary message windows: chat-record windows, one per record message,
// and the chat-history window (the history page beside the session's complete message list).

#include "im_controller.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/untrusted_json.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/search_model.h"
#include "model/session_model.h"
#include "picvue.h"
#include "platform/log_stream_qt.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/message_list/items/msg_list_record_wnd.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/history/web_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebEnginePage>

namespace {

// These are the fromType values that _onTotalViewPage treats specially: 0 puts the page above the
// rows already shown, 5 empties the list first. Other values add the page below.
constexpr int kOlderKind = 0;
constexpr int kReloadKind = 5;

// Text whose top level is not a JSON object gives an empty object, so the callers then read empty
// strings and an id of 0 instead of failing.
QJsonObject ParseObject(const QString& json)
{
    return ClientUtils::ParseUntrustedJson(json.toUtf8()).object();
}

// Ids from pages are 64-bit: a double read as a 32-bit integer would wrap above 2^31.
qint64 IdOf(const QJsonObject& obj, const char* key)
{
    return obj.value(QLatin1String(key)).toVariant().toLongLong();
}

} // namespace

// The cast to an integer keeps all digits: a double id of 12345678 would otherwise be written as
// 1.23457e+07, and different messages could share a key. Session "abc" with id 42 gives "abc42".
QString CIMController::RecordKey(const CMsgInfo& msg)
{
    return msg.sessionId + QString::number(static_cast<qint64>(msg.msgId));
}

// Returns null when no record window is open under the key.
CMsgListRecordWnd* CIMController::RecordWnd(const QString& key) const
{
    return m_recordWndMap.value(key);
}

CWebView* CIMController::HistoryWnd() const
{
    return m_historyRecordWnd;
}

// The main window is brought up before the sign-on starts; without the hook only the sign-on runs.
void CIMController::_showMainWndThenSso(int32_t mode, const QString& url, int32_t application)
{
    if (m_hooks.showMainWnd) {
        m_hooks.showMainWnd();
    }
    _onUIMsgLinkSingleSignOn(mode, url, application);
}

// --- chat-record windows

void CIMController::_onPrepareRecordMsgList(CMsgInfo msg)
{
    // A record that is already open is brought to the front without asking the model again. Only a
    // record without a window has its list prepared.
    if (CMsgListRecordWnd* wnd = m_recordWndMap.value(RecordKey(msg))) {
        wnd->activateWindow();
        wnd->raise();
        return;
    }
    if (m_sessionModel) {
        m_sessionModel->PrepareRecordMsgList(msg);
    }
}

void CIMController::_onPrepareRecordMsgListDone(QString recordTitle, CMsgInfoList recordMsgList, QString sessMsgId)
{
    // The map is checked again because two clicks in quick succession can both pass the first
    // check before a list is ready. Without this, the second list would open another window and
    // push the first out of the map.
    if (CMsgListRecordWnd* open = m_recordWndMap.value(sessMsgId)) {
        open->activateWindow();
        ClientUtils::MoveToParentCenter(open, _mainWnd());
        return;
    }
    if (recordMsgList.empty()) {
        ZLOG_WARNING << "empty chat record, key: " << sessMsgId;
        return;
    }
    auto* wnd = new CMsgListRecordWnd;
    // Closing only hides the window; its deletion is left to the onCloseWnd handler below, which
    // also takes it out of the map.
    wnd->setAttribute(Qt::WA_DeleteOnClose, false);
    wnd->SetMsgInfoList(sessMsgId, recordTitle, recordMsgList);
    wnd->show();
    wnd->resize(500, 600);
    wnd->GetTableView()->resize(480, 570);
    ClientUtils::MoveToParentCenter(wnd, _mainWnd());
    // The cells are laid out last, once the table has its final size of 480 by 570, since a layout
    // made earlier would be based on another width.
    wnd->GetTableView()->LayoutCells();
    _connectRecordWndToCtrl(wnd);
    m_recordWndMap.insert(sessMsgId, wnd);
    MsgListDelegate* delegate = wnd->GetMsgListDelegate();
    connect(delegate, &MsgListDelegate::onOpenLinkAction, this, &CIMController::_onOpenShareDrivePath);
    connect(delegate, &MsgListDelegate::onUIMsgLinkSingleSignOn, this, &CIMController::_showMainWndThenSso);
    connect(wnd, &CMsgListRecordWnd::onCloseWnd, this, [this](QString key) {
        // Taking the entry out lets the next click build a new window. The deletion is deferred
        // because the signal comes from the window itself, whose code is still running.
        if (QPointer<CMsgListRecordWnd> closed = m_recordWndMap.take(key)) {
            closed->deleteLater();
        }
    });
}

void CIMController::_connectRecordWndToCtrl(CMsgListRecordWnd* wnd)
{
    MsgListDelegate* delegate = wnd->GetMsgListDelegate();
    connect(delegate, &MsgListDelegate::onDownloadBtnClicked, this, &CIMController::_onDownloadBtnClicked);
    connect(delegate, &MsgListDelegate::onCancelBtnClicked, this, &CIMController::_onCancelBtnClicked);
    connect(delegate, &MsgListDelegate::onOpenOnlineDocLink, this, &CIMController::_onOpenOnlineDocLink);
    connect(delegate, &MsgListDelegate::onOpenNetDiskShareLink, this, &CIMController::_menuOpenNetDiskLink);
    connect(delegate, &MsgListDelegate::onShowMsgContextMenu, this, &CIMController::_onUiForwardMsgContextMenu);
    // The signal is overloaded, so the form with the message, the int and the widget has to be
    // picked explicitly.
    connect(delegate, qOverload<CMsgInfo, int, QWidget*>(&MsgListDelegate::onShowMsgFileWidgetContextMenu), this,
            &CIMController::_onUiShowForwardFileContextMenu);
}

// --- the chat-history window

void CIMController::_onUIHistoryMsgShow(QString sessId)
{
    CSessionInfo sess;
    if (!_getCacheSessInfo(sessId, sess)) {
        // A session missing from the cache can still be shown if it is the current one. The empty
        // id is ruled out first, as it would otherwise match a current session that has no id yet.
        if (sessId.isEmpty() || sessId != m_curSessInfo.sessionId) {
            ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
            return;
        }
        sess = m_curSessInfo;
    }
    if (m_historyRecordWnd && m_historyRecordWnd->SessionInfo().sessionId != sessId) {
        m_historyRecordWnd->close();
        m_historyRecordWnd->deleteLater();
        m_historyRecordWnd = nullptr;
    }
    // A window that already shows this session is reused with its content and only brought to the
    // front.
    if (!m_historyRecordWnd) {
        _createMsgInfoRecordWnd(sess);
    }
    m_historyRecordWnd->raise();
    m_historyRecordWnd->activateWindow();
    m_historyRecordWnd->show();
}

void CIMController::_createMsgInfoRecordWnd(const CSessionInfo& sessInfo)
{
    auto* wnd = new CWebView;
    // The member is set first because _connectTotalMsgViewWndToCtrl reads it and returns without
    // connecting anything while it is null. The session info must be set before pages arrive,
    // since _onTotalViewPage compares their session with it.
    m_historyRecordWnd = wnd;
    wnd->setObjectName(QStringLiteral("HistoryMsgView"));
    wnd->SetSessionInfo(sessInfo);
    wnd->GetWebView()->page()->load(QUrl(QStringLiteral("qrc:/historymsg/index.html")));
    wnd->GetMsgListDelegate()->SetOnlineDocBtnInfoList(m_onlineDocBtnList);
    _connectTotalMsgViewWndToCtrl();
    GetLastMsgListForTotalViewWnd(sessInfo);

    connect(wnd, &CWebView::onOpenMsgRecordWnd, this, [this](QString json) { LocateMsg(json); });
    const QPointer<CWebView> guard(wnd);
    // The language is passed on only after a successful load, as there is no page to receive it
    // before. The guard covers a window deleted while the page was still loading.
    connect(wnd->GetWebView()->page(), &QWebEnginePage::loadFinished, this, [guard](bool ok) {
        if (ok && guard) {
            guard->SetPageLanguage();
        }
    });
    connect(wnd, &CWebView::onShowImageView, this, [](QString json) {
        const QJsonObject obj = ParseObject(json);
        const QString path = QUrl(obj.value(QStringLiteral("filePath")).toString()).toLocalFile();
        Picvue::showPicture(path.toStdString(), static_cast<double>(IdOf(obj, "msgId")),
                            obj.value(QStringLiteral("sessionId")).toString().toStdString(), true);
    });
    connect(wnd, &CWebView::onReqLoadMoreMsg, this, [this](QString json) {
        const QJsonObject obj = ParseObject(json);
        _onLoadMoreMsgListAtTop(obj.value(QStringLiteral("sessionId")).toString(),
                                static_cast<double>(IdOf(obj, "msgId")), 1);
    });
    connect(wnd, &CWebView::onSearchMessageByKeyWords, this, [this](QStringList keywords, QString sessId) {
        if (m_sessionModel) {
            m_sessionModel->GetMsgInfoListByKeyWord(sessId, keywords, 1);
        }
    });
    connect(wnd, &CWebView::onSearchMsgBySenderAndKeys, this, [this](QString json, QString sessId) {
        if (m_sessionModel) {
            m_sessionModel->GetMsgInfoListBySenderAndKeyWord(sessId, json, 1);
        }
    });
    connect(wnd, &CWebView::onSearchMsgBySender, this, [this](QString keyword, QString sessId) {
        if (m_sessionModel) {
            m_sessionModel->GetMsgInfoListBySender(sessId, keyword, 1);
        }
    });
    connect(wnd, &CWebView::onSearchUserByKeyWord, this, &CIMController::_onTotalViewMemberSearch);
    // The page sends only an id, so the message itself is looked up in m_fileHistoryMsgList. An id
    // that is not in that list is ignored. The stored id is a double and is cast so that two
    // integers are compared.
    connect(wnd, &CWebView::onDownloadFile, this, [this](qlonglong msgId) {
        for (CMsgInfo& msg : m_fileHistoryMsgList) {
            if (static_cast<qint64>(msg.msgId) == msgId) {
                _onDownloadBtnClicked(msg);
                return;
            }
        }
    });
    connect(wnd, &CWebView::onCancelDownload, this, [this](qlonglong msgId) {
        for (CMsgInfo& msg : m_fileHistoryMsgList) {
            if (static_cast<qint64>(msg.msgId) == msgId) {
                _onCancelBtnClicked(msg, msg.reqId, true);
                return;
            }
        }
    });
    connect(wnd, &CWebView::onCloseWnd, this, [this, guard] {
        if (guard) {
            guard->deleteLater();
        }
        // The member is cleared only if it still points to the window being closed, so a late
        // close of an older window leaves its successor in place.
        if (m_historyRecordWnd == guard) {
            m_historyRecordWnd = nullptr;
        }
    });
    connect(this, &CIMController::onSendJsonToWebPage, wnd, &CWebView::getJsonData);
    connect(this, &CIMController::onUpdateFileState, wnd, &CWebView::onUpdateFileState);
    const QString sessId = sessInfo.sessionId;
    // The files and images are requested only once the page reports that it is loaded, so that it
    // can take them in. The session id is copied because sessInfo is a reference that need not
    // outlive this call.
    connect(wnd, &CWebView::onPageLoadFinished, this, [this, sessId] {
        if (m_sessionModel) {
            m_sessionModel->GetChatFileAndImageList(sessId, true);
        }
    });
    ClientUtils::MoveToParentCenter(wnd, m_imWnd);
}

// Works on m_historyRecordWnd, which therefore has to be set before the call.
void CIMController::_connectTotalMsgViewWndToCtrl()
{
    CWebView* wnd = m_historyRecordWnd;
    if (wnd == nullptr) {
        return;
    }
    MsgListDelegate* delegate = wnd->GetMsgListDelegate();
    connect(delegate, &MsgListDelegate::onShowMsgListRecordDetailWnd, this, &CIMController::_onPrepareRecordMsgList);
    connect(delegate, &MsgListDelegate::onReceiptDetailBtnClicked, this, &CIMController::_onReceiptDetailBtnClicked);
    connect(delegate, &MsgListDelegate::onDownloadBtnClicked, this, &CIMController::_onDownloadBtnClicked);
    connect(delegate, &MsgListDelegate::onVoteWidgetClick, this, &CIMController::_onUiVoteWidgetClick);
    connect(delegate, &MsgListDelegate::onOpenNetDiskShareLink, this, &CIMController::_menuOpenNetDiskLink);
    connect(delegate, &MsgListDelegate::onOpenOnlineDocLink, this, &CIMController::_onOpenOnlineDocLink);
    connect(delegate, &MsgListDelegate::onOnlineDocFirstBtnClicked, this, &CIMController::_onOnlineDocMsgFirstBtnClicked);
    connect(delegate, &MsgListDelegate::onOnlineDocSecondBtnClicked, this,
            &CIMController::_onOnlineDocMsgSecondBtnClicked);
    connect(delegate, &MsgListDelegate::onOnlineDocThirdBtnClicked, this, &CIMController::_onOnlineDocMsgThirdBtnClicked);
    connect(delegate, &MsgListDelegate::onUIMsgLinkSingleSignOn, this, &CIMController::_showMainWndThenSso);
    connect(delegate, &MsgListDelegate::onUIJumpToAppLinkUrl, this, &CIMController::_onUIJumpToAppExtLinkUrl);
    connect(delegate, &MsgListDelegate::onUiJumpToMpNewsLinkUrl, this, &CIMController::_onUiJumpToMpNewsLinkUrl);
    connect(delegate, &MsgListDelegate::onUIJumpToEntMailUrl, this, &CIMController::_onUIJumpToEntMailUrl);
    connect(delegate, &MsgListDelegate::onUserImgClicked, this, &CIMController::_onUserImgClicked);
    connect(delegate, &MsgListDelegate::onOpenLinkAction, this, &CIMController::_onOpenShareDrivePath);
    // The hook is tested when the window is built, so a hook set later takes effect only for the
    // next window. Saving as an image and saving as a file lead to the same SaveAs action.
    if (m_menuHooks.fileAction) {
        const auto file = [this](CMsgMenu::Act act) {
            // The action is captured by value, since the returned handler outlives this call.
            return [this, act](CMsgInfo msg) { m_menuHooks.fileAction(act, msg); };
        };
        connect(wnd, &CWebView::onMenuSaveAsImg, this, file(CMsgMenu::Act::SaveAs));
        connect(wnd, &CWebView::onMenuSaveAsFile, this, file(CMsgMenu::Act::SaveAs));
        connect(wnd, &CWebView::onMenuOpenFile, this, file(CMsgMenu::Act::Open));
        connect(wnd, &CWebView::onMenuCopyFile, this, file(CMsgMenu::Act::Copy));
        connect(wnd, &CWebView::onMenuOpenFileFolder, this, file(CMsgMenu::Act::OpenFolder));
        connect(wnd, &CWebView::onMenuSaveAsNetDiskLink, this, file(CMsgMenu::Act::SaveToDrive));
    }
    if (m_sessionModel) {
        // The window is the context object, so this connection ends with it. With the controller
        // as context, each history window opened would leave one more connection behind.
        connect(m_sessionModel.get(), &CSessionModel::onMsgInfoListForTotalViewWndSucc, wnd,
                [this](QString reqId, CMsgInfoList list, int fromType) { _onTotalViewPage(reqId, list, fromType); });
    }
    connect(wnd, &CWebView::onLoadMoreMsgAtBottom, this, &CIMController::_onTotalViewLoadNewer);
    connect(wnd, &CWebView::onLoadMoreMsgAtTop, this, &CIMController::_onTotalViewLoadOlder);
}

void CIMController::GetLastMsgListForTotalViewWnd(const CSessionInfo& sessInfo)
{
    double from = 0;
    double to = 0;
    // Nothing is requested when FirstPageRange finds no range for the session, and the window then
    // keeps its empty list.
    if (!m_sessionModel || !FirstPageRange(sessInfo, from, to)) {
        return;
    }
    SessMsgReq req;
    req.sessionId = sessInfo.sessionId;
    req.from = from;
    req.to = to;
    req.kind = 0;
    req.floor = static_cast<double>(sessInfo.firstMsgId);
    const QPointer<CIMController> self(this);
    m_sessionModel->AsyncGetMsgInfoList(req, true).then([self, sessInfo](std::vector<CMsgInfo> list) {
        if (!self) {
            return;
        }
        // The walk starts at the back and stops at the first id above 0, which is recorded as the
        // session's newest message. For the ids 5, 6, -1700 that is 6, as rows with local ids are
        // passed over.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->msgId > 0) {
                self->m_sessNewestMsgId[it->sessionId] = static_cast<qint64>(it->msgId);
                break;
            }
            it->sessType = sessInfo.type;
        }
        const qint64 myGid = self->m_myGid != 0 ? self->m_myGid : AppModel::GetInstance()->GetGid();
        // A negative place means that no divider is needed. The divider goes in before the loop
        // below, so it gets the session type like the other rows, and its id of 0 keeps it apart
        // from real messages.
        if (const int place = UnreadDividerPlace(list, sessInfo.lastReadMsgId, DividerReader(sessInfo, myGid), true);
            place >= 0) {
            CMsgInfo divider;
            divider.msgType = kMsgTypeHistoryTip;
            divider.msgId = 0;
            divider.sendTime = 0;
            list.insert(list.begin() + place, divider);
        }
        for (CMsgInfo& msg : list) {
            msg.sessType = sessInfo.type;
            if (IsShakeMsg(msg)) {
                FillOptNoticeText(msg);
            }
            if (msg.receipt == QLatin1String("-")) {
                msg.receiptMap.clear();
            }
        }
        // The window is read from the member again because it may have been closed while the list
        // was on its way. The empty id then clears the mark that _onTotalViewLoadOlder sets.
        if (CWebView* wnd = self->m_historyRecordWnd) {
            wnd->SetMsgList(list);
            wnd->GetMsgListDelegate()->SetLoadMoreMsgId(QString());
        }
    });
}

void CIMController::_onTotalViewLoadOlder(const QString& sessId, qint64 msgId, int fromType)
{
    CSessionInfo sess;
    if (!_getCacheSessInfo(sessId, sess)) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    m_totalViewReqIds.insert(reqId);
    // Asks for up to 20 ids before msgId, kept within the session's range. With firstMsgIdLocal
    // 100 and maxMsgId 500, id 300 gives 280 to 299 and id 110 gives 101 to 109. Id 101 gives 101
    // to 100, an empty range, so no request is made.
    const double from = std::max(static_cast<double>(sess.firstMsgIdLocal) + 1, static_cast<double>(msgId) - 20);
    const double to = std::min(static_cast<double>(sess.maxMsgId), static_cast<double>(msgId) - 1);
    if (from <= to && m_sessionModel) {
        m_sessionModel->GetSessMsgInfoListForTotalViewWnd(reqId, sessId, static_cast<qint64>(from),
                                                          static_cast<qint64>(to), true, fromType);
    }
    if (m_historyRecordWnd) {
        // Session "abc" and id 300 give the mark "abc-300.0".
        m_historyRecordWnd->GetMsgListDelegate()->SetLoadMoreMsgId(sessId + QLatin1Char('-') +
                                                                   QString::number(msgId) + QStringLiteral(".0"));
    }
}

void CIMController::_onTotalViewLoadNewer(const QString& sessId, qint64 fromMsgId, int type)
{
    const QString reqId = ClientUtils::CreateUuid();
    // The id is registered before the request goes out, because _onTotalViewPage drops pages whose
    // id it does not find. The range is the ten ids after fromMsgId: 300 gives 301 to 310.
    m_totalViewReqIds.insert(reqId);
    if (m_sessionModel) {
        m_sessionModel->GetSessMsgInfoListForTotalViewWnd(reqId, sessId, fromMsgId + 1, fromMsgId + 10, true, type);
    }
}

void CIMController::_onTotalViewPage(QString reqId, CMsgInfoList msgList, int fromType)
{
    // Removing the id both checks and uses it up: pages requested elsewhere are dropped, and each
    // request is answered at most once.
    if (!m_totalViewReqIds.remove(reqId)) {
        return;
    }
    // The first message with an id above 0 tells which session the page belongs to. A page without
    // one is dropped, even when it is a reload.
    const auto first = std::find_if(msgList.begin(), msgList.end(), [](const CMsgInfo& m) { return m.msgId > 0; });
    if (first == msgList.end()) {
        return;
    }
    // The history window shows one session: a page of another is late.
    const QString shown = m_historyRecordWnd ? m_historyRecordWnd->SessionInfo().sessionId : m_curSessInfo.sessionId;
    if (first->sessionId != shown || !m_historyRecordWnd) {
        return;
    }
    // The window puts a page above one row at a time, so that page goes newest first.
    const bool above = fromType == kOlderKind;
    // An older page 5, 6, 7 is turned into 7, 6, 5; with each row put on top in turn, the window
    // ends up showing 5, 6, 7. Other pages are sorted oldest first.
    std::stable_sort(msgList.begin(), msgList.end(), [above](const CMsgInfo& a, const CMsgInfo& b) {
        return above ? a.msgId > b.msgId : a.msgId < b.msgId;
    });
    // The list is cleared only here, after the checks, so a late or empty reload leaves the
    // present rows standing.
    if (fromType == kReloadKind) {
        m_historyRecordWnd->ClearMsgList();
    }
    m_historyRecordWnd->InsertMsgList(msgList, above);
}

// Builds an object with the sessionId and a users array, whose items hold gid and showName. With
// no users found the array is still there, but empty, so the page can tell that the search is
// over.
QJsonObject CIMController::MemberSearchJson(const QString& sessId, const SearchHotUserInfoList& users, int nameMode)
{
    QJsonArray list;
    for (const SearchHotUserInfo& user : users) {
        QJsonObject item;
        item.insert(QStringLiteral("gid"), user.gid);
        item.insert(QStringLiteral("showName"), ClientUtils::FormatUserName(nameMode, user.account, user.chsName));
        list.append(item);
    }
    QJsonObject out;
    out.insert(QStringLiteral("sessionId"), sessId);
    out.insert(QStringLiteral("users"), list);
    return out;
}

void CIMController::_onTotalViewMemberSearch(const QString& keyword, const QString& sessId)
{
    CSessionInfo sess;
    if (!_getCacheSessInfo(sessId, sess)) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    if (!m_searchModel) {
        return;
    }
    const QPointer<CIMController> self(this);
    // The search covers only the members held in the cached session info.
    m_searchModel->SearchUserInParticipants(keyword, sess.members, [self, sessId](SearchHotUserInfoList users) {
        // The result may arrive on another thread, so the emit is queued to the application
        // object's thread. The guarded pointer is tested there, just before use, because the
        // controller may be destroyed while the call waits in the queue.
        QMetaObject::invokeMethod(
            qApp,
            [self, sessId, users] {
                if (self) {
                    emit self->onSendJsonToWebPage(MemberSearchJson(sessId, users, self->m_nameDisplayMode));
                }
            },
            Qt::QueuedConnection);
    });
}
