// The chat controller's message menus and their actions: the menus of the chat window and of the
// chat-record windows, administrator recall, custom items, copy, to-dos, local delete and the
// recall events.

#include "im_controller.h"

#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "data/net/session_service_records.h"
#include "model/session_model.h"
#include "model/org_model.h"
#include "model/workspace_model.h"
#include "ui/message_list/items/file_widget.h"
#include "platform/log_stream_qt.h"
#include "ui/chat/im_wnd.h"
#include "ui/shared/popup_menu.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/apps/web_view_containter.h"
#include "ui/chat/widgets/rich_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr char kMsgMenuType[] = "chatMsgMenuCfg";

// A missing window counts as not selecting, so callers can pass the pointer without a test of
// their own.
bool InMultiSelect(CIMWnd* wnd)
{
    return wnd != nullptr && wnd->IsMultiSelectMode();
}

} // namespace

void CIMController::_connectMenuModels()
{
    if (m_sessionModel) {
        _check(connect(m_sessionModel.get(), &CSessionModel::onCustomMenuInfoListUpdateSucc, this,
                       &CIMController::_onGetMsgCustomMenuListDone),
               "_onGetMsgCustomMenuListDone");
    }
    if (m_orgModel) {
        _check(connect(m_orgModel.get(), &COrgModel::onGetAdminRevokeMsgEnableSucc, this,
                       &CIMController::_onGetAdminRevokeMsgEnableSucc),
               "_onGetAdminRevokeMsgEnableSucc");
        _check(connect(m_orgModel.get(), &COrgModel::onGetRevokeMsgTimeSucc, this,
                       &CIMController::_onGetRevokeMsgTimeSucc),
               "_onGetRevokeMsgTimeSucc");
    }
}

void CIMController::_onGetMsgCustomMenuListDone(QString menuType, qint64, CustomMenuInfoList items)
{
    // Lists for other menu types may arrive through the same signal. Taking one of those would put
    // foreign items into the message menu.
    if (menuType == QLatin1String(kMsgMenuType)) {
        m_msgCustomMenuList = std::move(items);
    }
}

void CIMController::_refreshMenuConfig()
{
    // Both answers arrive later and serve the next menu: a menu never waits on them.
    if (m_sessionModel) {
        m_sessionModel->UpdateCustomMenuItemInfoList(QString::fromLatin1(kMsgMenuType));
    }
    if (m_workspaceModel) {
        // The answer can outlive the controller, so both handlers check before they write. A
        // failed query counts as no net disk, which replaces an earlier positive answer.
        QPointer<CIMController> self(this);
        m_workspaceModel->IsSysNetdiskExist()
            .then([self](bool exists) {
                if (self) {
                    self->m_netdiskExist = exists;
                }
            })
            .fail([self] {
                if (self) {
                    self->m_netdiskExist = false;
                }
            });
    }
}

// First asks whether the session is muted at all, and just then whether this user is exempt. Each
// of the two questions has its own hook, so one can be replaced while the other still uses the
// controller's own data.
bool CIMController::_isReplyMutedForMe(const QString& sessId) const
{
    const bool muted = m_menuHooks.isMuted ? m_menuHooks.isMuted(sessId) : _isMuteSess(sessId);
    if (!muted) {
        return false;
    }
    if (m_menuHooks.isMuteExempt) {
        return !m_menuHooks.isMuteExempt(sessId, m_myGid);
    }
    return MutedFor(m_sessMuteMap.value(sessId), m_myGid);
}

// Gathers what the menu builders need into one value, so they do not reach into the controller. It
// reads whatever the last configuration answers left behind and sends no request.
CMsgMenu::Context CIMController::MsgMenuContext(const CMsgInfo& msg) const
{
    CMsgMenu::Context ctx;
    ctx.myGid = m_myGid;
    // The type of the session in the window is preferred, and the current session's type stands in
    // when there is no window.
    ctx.sessType = m_imWnd ? m_imWnd->GetSessType() : m_curSessInfo.type;
    if (m_adminCanRevoke && msg.sender != m_myGid) {
        // Administrator recall is offered for other people's messages when the session is cached,
        // is a group and the user's role in it is above 0. An uncached session gets no such entry.
        // The sender's role is not looked at here: _adminRecall compares it after the click.
        const auto it = m_sessInfoCache.find(msg.sessionId);
        ctx.adminRecall = it != m_sessInfoCache.end() && ClientUtils::IsGroupSessType(it->second.type) &&
                          GetMemberRole(msg.sessionId, m_myGid) > 0;
    }
    ctx.hasTodo = !m_todoUrl.isEmpty();
    ctx.netdisk = m_netdiskExist;
    ctx.replyMuted = _isMutedForMe(msg.sessionId);
    ctx.customItems = m_msgCustomMenuList;
    ctx.failReason = msg.failReason;
    return ctx;
}

void CIMController::PopupMenu(const CMsgMenu::Entries& entries, const QPoint& at,
                              const std::function<void(const CMsgMenu::Entry&)>& run)
{
    // A popup of its own, not a child of the chat: the main window's style sheet sizes the items
    // of menus within it at 33 pixels, which cuts a long line such as a failed row's server words
    // at the menu's minimum width.
    CMenu menu;
    FillMenu(&menu, entries, this, run);
    // Blocks until the menu closes, and a chosen entry runs before it returns. Callers rely on
    // this when they pass references to their own locals in run.
    menu.exec(at);
}

// Turns the entries into actions in the given order and calls itself for nested ones. Each action
// holds its own copy of the entry and of run, so the entry list may be gone by the time of the
// click. If context is destroyed, its connections go with it.
void CIMController::FillMenu(QMenu* menu, const CMsgMenu::Entries& entries, const QObject* context,
                             const std::function<void(const CMsgMenu::Entry&)>& run)
{
    for (const CMsgMenu::Entry& entry : entries) {
        if (entry.act == CMsgMenu::Act::Separator) {
            menu->addSeparator();
            continue;
        }
        // A collapsed group carries its real entries in children. They get the same run callback,
        // so a click inside the submenu is handled like one at the top level. The submenu has the
        // outer menu as parent and is deleted with it.
        if (entry.act == CMsgMenu::Act::DisplayAll) {
            auto* sub = new CMenu(menu);
            sub->setTitle(entry.text);
            FillMenu(sub, entry.children, context, run);
            menu->addMenu(sub);
            continue;
        }
        QAction* action = menu->addAction(entry.text);
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, context, [run, entry] { run(entry); });
    }
}

// The common end of the chat window's text, file and poll menus. msg is the message as it was when
// the menu opened. The window is fetched anew here and may be null, so the cases that use it test
// it first.
void CIMController::RunMsgMenuEntry(const CMsgMenu::Entry& entry, const CMsgInfo& msg, int type,
                                    QWidget* msgWidget, QPoint pos, bool* multiSelected)
{
    using Act = CMsgMenu::Act;
    CIMWnd* wnd = _imWnd();
    switch (entry.act) {
    case Act::Copy:
        _copyMsg(msg, type, msgWidget);
        break;
    case Act::Forward:
        m_forwardMsgList = CMsgInfoList{msg};
        // Forwarding a single message also ends a running multi-selection, after the forward step
        // has returned.
        _onForwardMsgList(m_curSessId, CMsgInfoList{msg}, false);
        if (wnd) {
            wnd->_onExitMultiSelectModel();
        }
        break;
    case Act::Reply:
        _onReplyMsg(msg);
        break;
    case Act::Recall:
        _onRevokeSessionMsg(msg);
        break;
    case Act::AdminRecall:
        _adminRecall(msg);
        break;
    case Act::MultiSelect:
        if (wnd) {
            wnd->_onMultiSelectAction(pos);
        }
        // The file and poll menus pass null here, since they have no text selection that would
        // have to survive.
        if (multiSelected) {
            *multiSelected = true;
        }
        break;
    case Act::AddTodo:
        _onAddTodo(msg);
        break;
    case Act::Delete: {
        std::vector<qreal> ids;
        std::vector<QString> reqIds;
        // A message with a positive id is deleted by that id. One without is known by its request
        // id alone. With neither, both lists stay empty and _onDeleteLocalMsgList returns before
        // it asks anything.
        if (msg.msgId > 0) {
            ids.push_back(msg.msgId);
        } else if (!msg.reqId.isEmpty()) {
            reqIds.push_back(msg.reqId);
        }
        _onDeleteLocalMsgList(m_curSessId, ids, reqIds);
        break;
    }
    case Act::DeleteFailed:
        _onUiDeleteFailedMsg(msg);
        break;
    case Act::Resend:
        _onUiResendMsg(msg);
        break;
    case Act::Custom:
        _runCustomMenuItem(entry.custom, msg);
        break;
    case Act::SaveAs:
    case Act::Open:
    case Act::OpenFolder:
    case Act::SaveToDrive:
        // The file actions are carried out by whoever installed the hook. Without one the click is
        // logged and nothing else happens.
        if (m_menuHooks.fileAction) {
            m_menuHooks.fileAction(entry.act, msg);
        } else {
            ZLOG_WARNING << "message menu: no file actions for msgId " << static_cast<qint64>(msg.msgId);
        }
        break;
    // Separators and collapsed groups get no click handler in FillMenu, and the failure reason is
    // a line to read, so there is nothing to run.
    case Act::Separator:
    case Act::DisplayAll:
    case Act::FailReason:
        break;
    }
}

// --- the chat window's menus

void CIMController::_onUiShowMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget, QPoint pos)
{
    // Requested even when no menu opens afterwards, so that the configuration is fresher for the
    // next one.
    _refreshMenuConfig();
    QPointer<CIMWnd> wnd = _imWnd();
    if (InMultiSelect(wnd)) {
        return;
    }
    const CMsgMenu::Entries entries = CMsgMenu::TextMenu(msg, contextMenuType, MsgMenuContext(msg));
    if (entries.empty()) {
        return;
    }
    QPointer<CRichEdit> view = qobject_cast<CRichEdit*>(msgWidget);
    // A right click without a selection means the whole message. Copy reads the view's cursor, so
    // without this step it would find nothing selected. An existing selection is left alone, and
    // then just that part is copied.
    if (contextMenuType == CMsgMenu::kTextView && view && !view->textCursor().hasSelection()) {
        view->selectAll();
    }
    bool multiSelected = false;
    QPointer<QWidget> widget(msgWidget);
    // multiSelected is captured by reference, which works because PopupMenu does not return before
    // the menu has closed. The widget is held by a guarded pointer, as the row can be deleted
    // while the menu is open.
    PopupMenu(entries, QCursor::pos(), [this, msg, contextMenuType, widget, pos, &multiSelected](const CMsgMenu::Entry& e) {
        RunMsgMenuEntry(e, msg, contextMenuType, widget, pos, &multiSelected);
    });
    // Takes back the selection made for the menu. After a switch to multi-select it is left as it
    // is.
    if (view && !multiSelected) {
        view->ResetSelection();
    }
}

void CIMController::_onUiShowMsgFileWidgetContextMenu(CMsgInfo msg, int fileState, QWidget* msgWidget)
{
    _refreshMenuConfig();
    QPointer<CIMWnd> wnd = _imWnd();
    if (InMultiSelect(wnd)) {
        return;
    }
    QPointer<CFileWidget> card = qobject_cast<CFileWidget*>(msgWidget);
    // The highlight marks the card for as long as the menu is open. The guarded pointer is tested
    // again afterwards, because the card may have been removed in between.
    if (card) {
        card->SetMenuHighlight();
    }
    const QPoint at = QCursor::pos();
    const CMsgMenu::Entries entries = CMsgMenu::FileMenu(msg, fileState, MsgMenuContext(msg));
    PopupMenu(entries, at, [this, msg, at](const CMsgMenu::Entry& e) { RunMsgMenuEntry(e, msg, 0, nullptr, at, nullptr); });
    if (card) {
        card->ClearMenuHighlight();
    }
}

void CIMController::_onUiShowAppLinkWidgetContextMenu(CMsgInfo msg, QWidget*)
{
    _refreshMenuConfig();
    QPointer<CIMWnd> wnd = _imWnd();
    if (InMultiSelect(wnd)) {
        return;
    }
    const QPoint at = QCursor::pos();
    const CMsgMenu::Entries entries = CMsgMenu::PollMenu(msg, MsgMenuContext(msg));
    PopupMenu(entries, at, [this, msg, at](const CMsgMenu::Entry& e) { RunMsgMenuEntry(e, msg, 0, nullptr, at, nullptr); });
}

void CIMController::_onUiShowMsgRdpWidgetContextMenu(CMsgInfo msg, int)
{
    _refreshMenuConfig();
    QPointer<CIMWnd> wnd = _imWnd();
    // The chosen entry is not examined: any click in this menu recalls the message, tells the
    // window to shut the desktop server down and stops the helpers, in this order.
    PopupMenu(CMsgMenu::RdpMenu(), QCursor::pos(), [this, msg, wnd](const CMsgMenu::Entry&) {
        _onRevokeSessionMsg(msg);
        if (wnd) {
            emit wnd->onShutDownDesktopServer();
        }
        // Only the helpers this client started, never processes found by name.
        StopRemoteDesktopHelpers();
    });
}

// --- the chat-record windows' menus

void CIMController::_onUiForwardMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget, QPoint pos)
{
    QPointer<CRichEdit> view = qobject_cast<CRichEdit*>(msgWidget);
    if (contextMenuType == CMsgMenu::kTextView && view && !view->textCursor().hasSelection()) {
        view->selectAll();
    }
    {
        // The inner block destroys the menu before the selection is reset below.
        CMenu menu(msgWidget);
        FillMenu(&menu, CMsgMenu::RecordTextMenu(contextMenuType), this,
                 [this, msg, contextMenuType, view](const CMsgMenu::Entry& e) {
                     // Copy is handled here because it needs the text view. The other actions go
                     // to the file hook and are dropped when there is none.
                     if (e.act == CMsgMenu::Act::Copy) {
                         _copyRecordMsg(msg, contextMenuType, view);
                     } else if (m_menuHooks.fileAction) {
                         m_menuHooks.fileAction(e.act, msg);
                     }
                 });
        menu.exec(pos);
    }
    if (view) {
        view->ResetSelection();
    }
}

void CIMController::_onUiShowForwardFileContextMenu(CMsgInfo msg, int fileState, QWidget*)
{
    const CMsgMenu::Entries entries = CMsgMenu::RecordFileMenu(msg, fileState, MsgMenuContext(msg));
    if (entries.empty()) {
        return;
    }
    CMenu menu;
    FillMenu(&menu, entries, this, [this, msg](const CMsgMenu::Entry& e) {
        if (m_menuHooks.fileAction) {
            m_menuHooks.fileAction(e.act, msg);
        }
    });
    menu.exec(QCursor::pos());
}

// --- actions

void CIMController::_adminRecall(const CMsgInfo& msg)
{
    const int myRole = std::max(0, GetMemberRole(msg.sessionId, m_myGid));
    const int senderRole = std::max(0, GetMemberRole(msg.sessionId, msg.sender));
    // Checked again at the click, this time with the sender's role. Negative roles were raised to
    // 0 above, so a sender who is not found ranks as an ordinary member.
    if (!CMsgMenu::AdminMayRecall(myRole, senderRole, msg.sender == m_myGid)) {
        _showTipWnd(tr("Can't revoke message of administrator"), QString(), 1500);
        return;
    }
    const QString name = ClientUtils::FormatUserName(m_nameDisplayMode, msg.senderInfo.account, msg.senderInfo.chsName);
    QPointer<CIMController> self(this);
    const auto answer = CCustomMessageBox::showQuestion(_mainWnd(), tr("Tip"),
                                                        tr("Comfirm to recall %1's messages?").arg(name),
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // The dialog lets other events run, so the controller must still exist before the recall is
    // sent. Any answer but Yes cancels.
    if (self && answer == QMessageBox::Yes) {
        _onRevokeSessionMsg(msg);
    }
}

void CIMController::_runCustomMenuItem(const CustomMenuInfo& item, const CMsgInfo& msg)
{
    if (CMsgMenu::IsFileMsgType(msg.msgType)) {
        // A folder message passes when its folder path exists on disk. Everything else, including
        // a folder that fails this, needs an existing file at filePath. A missing one leads to the
        // hint to download it first.
        const bool folderOk = msg.fileInfo.isFolder && !msg.fileInfo.folderPath.isEmpty() && QFileInfo::exists(msg.fileInfo.folderPath);
        if (!folderOk && (msg.fileInfo.filePath.isEmpty() || !QFileInfo::exists(msg.fileInfo.filePath))) {
            CCustomMessageBox::showInformation(
                _imWnd(), tr("Tip"),
                tr("The undownloaded file does not support %1, please download it and try again").arg(item.menuName));
            return;
        }
    }
    // The hook returns the title of the menu that is still working, and an empty title means free.
    // The file check comes earlier, so a file that is not there is reported even while tasks run.
    const QString busy = m_menuHooks.busyCustomMenuTitle ? m_menuHooks.busyCustomMenuTitle() : QString();
    if (!busy.isEmpty()) {
        CCustomMessageBox::showInformation(_imWnd(), tr("Tip"),
                                           tr("There are still %1 tasks being processed, please wait").arg(busy));
        return;
    }
    if (m_menuHooks.openCustomMenu) {
        m_menuHooks.openCustomMenu(item, CMsgInfoList{msg}, ClientUtils::CreateUuid());
    } else {
        ZLOG_WARNING << "custom menu item without a custom-menu controller: " << item.menuName;
    }
}

void CIMController::_onCurrentMultiSelectMenuItem(CustomMenuInfo menuItem, CMsgInfoList msgList)
{
    if (msgList.empty()) {
        return;
    }
    QPointer<CIMController> self(this);
    CMsgInfoList accepted;
    // Splits the selection: accepted receives the messages that can take the action, and the
    // returned text names what cannot. An empty text means that nothing was refused and no
    // question is needed.
    const QString refused = CMsgMenu::FilterForCustomMenu(msgList, menuItem, accepted, {});
    if (!refused.isEmpty()) {
        const auto answer = CCustomMessageBox::showQuestion(
            _mainWnd(), tr("Tip"),
            tr("Among the selected messages, %1 does not support %2, and the remaining selected %3 messages are "
               "allowed for this action")
                .arg(refused, menuItem.menuName)
                .arg(accepted.size()),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (!self) {
            return;
        }
        // Cancelling keeps the multi-select mode as long as some messages were accepted, so the
        // user can change the selection. With none accepted the mode ends whichever button was
        // pressed.
        if (answer != QMessageBox::Ok || accepted.empty()) {
            if (accepted.empty() && _imWnd()) {
                _imWnd()->_onExitMultiSelectModel();
            }
            return;
        }
    }
    if (accepted.empty()) {
        if (_imWnd()) {
            _imWnd()->_onExitMultiSelectModel();
        }
        ZLOG_WARNING << "filtered msglist is empty";
    }
    const QString busy = m_menuHooks.busyCustomMenuTitle ? m_menuHooks.busyCustomMenuTitle() : QString();
    // While another task runs, its window gets a notice and the new action is not started. Either
    // way the method goes on to leave the multi-select mode.
    if (!busy.isEmpty()) {
        if (m_menuHooks.tipOnBusyCustomMenuWnd) {
            m_menuHooks.tipOnBusyCustomMenuWnd(tr("There are still %1 tasks being processed, please wait").arg(busy));
        }
    } else if (m_menuHooks.openCustomMenu && !accepted.empty()) {
        m_menuHooks.openCustomMenu(menuItem, accepted, ClientUtils::CreateUuid());
    }
    if (_imWnd()) {
        _imWnd()->_onExitMultiSelectModel();
    }
}

void CIMController::_copyMsg(const CMsgInfo& msg, int type, QWidget* msgWidget)
{
    // Text is copied from the view's current selection, pictures from the file on disk. Other
    // types copy nothing.
    if (type == CMsgMenu::kTextView) {
        if (auto* view = qobject_cast<CRichEdit*>(msgWidget)) {
            ClientUtils::CopyRichTextMsgToClipboard(view->textCursor(), msg);
        }
        return;
    }
    if (type != CMsgMenu::kPicture) {
        return;
    }
    QString path = msg.fileInfo.filePath;
    // For this type the picture lies beside filePath under the message's file name: "/data/a.tmp"
    // with the name "b.png" gives "/data/b.png".
    if (msg.msgType == 13) {
        path = QFileInfo(msg.fileInfo.filePath).absolutePath() + QLatin1Char('/') + msg.fileInfo.fileName;
    }
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        ClientUtils::CopyFileToClipboard(path);
    } else {
        ZLOG_ERROR << "image path is exist, msgId: " << static_cast<qint64>(msg.msgId) << " reqId: " << msg.reqId;
    }
}

void CIMController::_copyRecordMsg(const CMsgInfo& msg, int type, QWidget* msgWidget)
{
    // A picture in a record window goes to the file hook, unlike in _copyMsg, which puts the file
    // on the clipboard itself.
    if (type == CMsgMenu::kPicture) {
        if (m_menuHooks.fileAction) {
            m_menuHooks.fileAction(CMsgMenu::Act::Copy, msg);
        }
        return;
    }
    auto* view = qobject_cast<CRichEdit*>(msgWidget);
    if (type != CMsgMenu::kTextView || view == nullptr) {
        return;
    }
    // Without a picture the view's own copy is enough. With one, the HTML has to be rewritten
    // first so that its image points to the message's file.
    if (!msg.HasImage()) {
        view->copy();
        return;
    }
    const QTextDocumentFragment fragment = view->textCursor().selection();
    QString html = fragment.toHtml();
    // The lookahead leaves sources that begin with qrc:/sysface/ as they are, so built-in faces
    // keep their own picture. Other sources are replaced by the message's file path, escaped so
    // that it can stand inside the attribute.
    static const QRegularExpression kSrc(QStringLiteral("src=\"((?!qrc:/sysface/)[^<]*)\""));
    html.replace(kSrc, QStringLiteral("src=\"%1\"").arg(msg.fileInfo.filePath.toHtmlEscaped()));
    auto* mime = new QMimeData;
    // Both forms are stored, so a target that takes no HTML can still paste the plain text.
    // setMimeData passes ownership of mime to the clipboard, so it must not be deleted here.
    mime->setHtml(html);
    mime->setText(fragment.toPlainText());
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(mime);
}

QUrl CIMController::TodoPageUrl(const QString& todoUrl)
{
    // The page's own route may sit in the fragment ("#/todo?x=1"): the item joins the route's query.
    QUrl url(todoUrl);
    const QString fragment = url.fragment();
    const int mark = fragment.indexOf(QLatin1Char('?'));
    if (mark >= 0) {
        QUrlQuery query(fragment.mid(mark + 1));
        query.addQueryItem(QStringLiteral("routeRedirect"), QStringLiteral("clientPage"));
        url.setFragment(fragment.left(mark + 1) + query.toString(QUrl::FullyEncoded));
    } else {
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("routeRedirect"), QStringLiteral("clientPage"));
        url.setQuery(query);
    }
    return url;
}

void CIMController::_onAddTodo(CMsgInfo msg)
{
    if (m_todoUrl.isEmpty()) {
        return;
    }
    // Has no parent and deletes itself on closing, so several of these windows can be open at
    // once. The handlers below therefore reach it through a guarded pointer.
    auto* wnd = new CWebViewContainter;
    wnd->setAttribute(Qt::WA_DeleteOnClose);
    wnd->setWindowTitle(tr("todos"));
    // The name doubles as the key that links window and message: session "s1" with message 42
    // gives "s1-42". It is sent to the page and compared when the page reports success, so it must
    // not change in between.
    wnd->setObjectName(QStringLiteral("%1-%2").arg(msg.sessionId).arg(static_cast<qint64>(msg.msgId)));
    QPointer<CWebViewContainter> guard(wnd);
    const QString plain = msg.text;
    connect(wnd, &CWebViewContainter::onUIJSReadyForAddTodo, wnd, [guard, plain](QString) {
        if (!guard) {
            return;
        }
        QJsonObject content;
        content.insert(QStringLiteral("sessionidMsgid"), guard->objectName());
        content.insert(QStringLiteral("message"), plain);
        const QByteArray b64 = QJsonDocument(content).toJson(QJsonDocument::Compact).toBase64();
        // Base64 has no quote or backslash, so it stands inside the script's quotes as it is.
        guard->RunJavaScript(QStringLiteral("onGetVmToDoContent('%1');").arg(QString::fromLatin1(b64)));
    });
    // The toast is signalled for every success report, whatever key it carries. Closing the window
    // additionally needs the matching key.
    connect(wnd, &CWebViewContainter::onUIJSAddTodoSucc, this, [this, guard](QString json) {
        const QString key = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("sessionidMsgid")).toString();
        emit onShowAddTodoSuccToast();
        // The key must be the window's own, not a prefix of another message's id.
        if (guard && key == guard->objectName()) {
            guard->close();
        }
    });
    // Loaded after both connections are made, so a page that is ready quickly cannot report before
    // someone listens.
    wnd->LoadUrl(TodoPageUrl(m_todoUrl));
    wnd->resize(640, 242);
    ClientUtils::MoveToCursorScreenCenter(wnd);
    wnd->show();
}

// --- local delete and recall events

void CIMController::_onDeleteLocalMsgList(QString sessId, std::vector<qreal> msgIds, std::vector<QString> reqIds)
{
    QPointer<CIMController> self(this);
    // Nothing to delete means no question either: the call just ends the multi-select mode.
    if (msgIds.empty() && reqIds.empty()) {
        if (_imWnd()) {
            _imWnd()->_onExitMultiSelectModel();
        }
        return;
    }
    const auto answer = CCustomMessageBox::showQuestion(_mainWnd(), tr("Tip"),
                                                        tr("Are you sure to delete the selected message history?"),
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (!self || answer != QMessageBox::Yes) {
        return;
    }
    ZLOG_INFO << "begin to delete local msgs,sessId:" << sessId;
    // Messages with an id go to the model in one call. Those with a request id alone are handled
    // one by one below.
    if (m_sessionModel && !msgIds.empty()) {
        m_sessionModel->DeleteLocalMsgList(sessId, std::vector<double>(msgIds.begin(), msgIds.end()), false);
    }
    for (const QString& reqId : reqIds) {
        // The row is taken off the window by its request id, with -1.0 in place of a message id.
        // The window is fetched on each round and may be missing, in which case the stored unsent
        // message is still removed.
        if (CIMWnd* wnd = _imWnd()) {
            wnd->DeleteMsg(-1.0, reqId);
        }
        if (m_sessionModel) {
            m_sessionModel->RemoveUnsendMsg(reqId);
        }
    }
}

void CIMController::_onDeleteMsgDone(QString sessId, CSessionInfo, std::vector<qreal> msgIdList)
{
    CIMWnd* wnd = _imWnd();
    if (wnd == nullptr) {
        return;
    }
    wnd->DeleteMsgList(sessId, std::vector<double>(msgIdList.begin(), msgIdList.end()));
    // Tested after the rows are gone: a selection still running could refer to messages that no
    // longer exist, so the mode is ended.
    if (InMultiSelect(wnd)) {
        wnd->_onExitMultiSelectModel();
    }
}
