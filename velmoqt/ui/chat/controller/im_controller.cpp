/*
 * Joins the chat window, its message list and the models. Init keeps the models it is given,
 * connects their signals and the window's to the slots here, and counts the connections that fail.
 * An answer may arrive after the user has moved to another session, so helpers compare the session
 * asked for with the one shown before the window is touched. Caches of sessions, titles and users
 * supply roles, titles and peers without a new request. Tips lie over the message view and either
 * time out or wait for _hideWaitingTip.
 */
#include "im_controller.h"

#include "ui/application/application.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/main_window/main_wnd.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/shared/tip_wnd.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/shared/niuniuscreenshot.h"

#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/login_model.h"
#include "model/org_model.h"
#include "model/search_model.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "model/state_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QApplication>
#include <QMimeData>
#include <QTimer>

namespace {

// The banner along the top of the message view.
const char kTopTipStyle[] =
    "#TipWnd {                          background:white;                          border:1px solid "
    "rgb(127,127,127);                      }                      #tipWidget {                          "
    "background:rgb(255,239,193);                          border: none;                      }              "
    "        QTextEdit {                          font-size:14px;                          color:rgb(127,127,127);"
    "                          background:transparent;                      }";

} // namespace

CIMController::CIMController() = default;

CIMController::~CIMController()
{
    // A waiting tip has no timer to remove it, so one that _hideWaitingTip has not taken away goes
    // with the controller.
    if (m_tipWnd) {
        delete m_tipWnd.data();
    }
}

// Connecting goes on after a failure: each one is logged under its label and counted, and Init
// reports the sum by returning false.
void CIMController::_check(bool connected, const char* what)
{
    if (!connected) {
        ++m_failedConnections;
        ZLOG_ERROR << "chat controller: connection failed:" << what;
    }
}

// Finds the chat window on first use and keeps it. The hook comes before the application's main
// window. The result is null while neither has a window yet, so callers must test it; a later call
// then looks again.
CIMWnd* CIMController::_imWnd()
{
    if (!m_imWnd) {
        if (m_hooks.imWnd) {
            m_imWnd = m_hooks.imWnd();
        } else if (auto* app = CApplication::Instance()) {
            if (const auto main = app->GetMainWndController(); main && main->GetMainWnd()) {
                m_imWnd = main->GetMainWnd()->GetIMWnd();
            }
        }
    }
    return m_imWnd;
}

// Not cached, unlike _imWnd. Once the application has a main window controller, its answer is
// returned even when it is null; the chat window's top-level window serves only where there is no
// hook and no such controller.
QWidget* CIMController::_mainWnd() const
{
    if (m_hooks.mainWnd) {
        return m_hooks.mainWnd();
    }
    if (auto* app = CApplication::Instance()) {
        if (const auto main = app->GetMainWndController()) {
            return main->GetMainWnd();
        }
    }
    // A const method cannot run the lookup of _imWnd, so this uses the window found so far.
    return m_imWnd ? m_imWnd->window() : nullptr;
}

// Takes the models from the application and leaves all the work to the other Init, which can also
// be given a chosen set.
bool CIMController::Init()
{
    AppModel* app = AppModel::GetInstance();
    Models models;
    models.session = app->GetSessionModel();
    models.search = CSearchModel::GetInstance();
    models.file = app->GetFileModel();
    models.org = app->GetOrgModel();
    models.workspace = app->GetWorkspaceModel();
    models.setting = app->GetSettingModel();
    models.state = app->GetStateModel();
    models.login = app->GetLoginModel();
    return Init(models);
}

bool CIMController::Init(const Models& models)
{
    // A second call connects nothing, since Qt would then run each slot twice per signal. It
    // returns the outcome of the first call and ignores the models passed.
    if (m_initDone) {
        ZLOG_WARNING << "chat controller: Init called again";
        return m_failedConnections == 0;
    }
    m_initDone = true;
    // The login model is not kept: its signals are connected below and it is not needed after
    // that.
    m_sessionModel = models.session;
    m_searchModel = models.search;
    m_fileModel = models.file;
    m_orgModel = models.org;
    m_workspaceModel = models.workspace;
    m_settingModel = models.setting;
    m_stateModel = models.state;
    SetSensitiveWordsInterceptMode(1);

    _connectModelsToCtrl();
    _connectMenuModels();
    // Actions that were set before Init stay in force.
    if (!m_menuHooks.fileAction) {
        // The file actions of the menus are the chat controller's own.
        m_menuHooks.fileAction = [this](CMsgMenu::Act act, const CMsgInfo& msg) {
            switch (act) {
            case CMsgMenu::Act::Open:
                _menuOpenFile(msg);
                break;
            case CMsgMenu::Act::OpenFolder:
                _menuOpenFileFolder(msg);
                break;
            case CMsgMenu::Act::Copy:
                _menuCopyFile(msg);
                break;
            // An image is saved by a path of its own; other message types are saved as files.
            case CMsgMenu::Act::SaveAs:
                if (msg.msgType == kMsgTypeImage) {
                    _menuSaveAsImg(msg);
                } else {
                    _menuSaveAsFile(msg);
                }
                break;
            case CMsgMenu::Act::SaveToDrive:
                _menuSaveAsNetDiskLink(msg);
                break;
            // Other menu acts are not file actions and are ignored here.
            default:
                break;
            }
        };
    }
    _connectForwardModels();

    _check(connect(this, &CIMController::onShowAddTodoSuccToast, this,
                   [this] { _showTipWnd(tr("Save success"), QString(), 2500); }),
           "onShowAddTodoSuccToast");
    // A missing state, login, file or setting model is passed over and does not count as a
    // failure. A missing session model does count, in _connectModelsToCtrl.
    if (const auto& state = models.state) {
        _check(connect(state.get(), &CStateModel::onMyStateChanged, this, &CIMController::_onSetMyStateRsqDone),
               "onMyStateChanged");
    }
    if (const auto& login = models.login) {
        _check(connect(login.get(), &CLoginModel::onDisconnect, this, &CIMController::_onDisconnect), "onDisconnect");
        _check(connect(login.get(), &CLoginModel::onLoginSucc, this, &CIMController::_onLoginDone), "onLoginSucc");
    }
    if (m_fileModel) {
        _connectFileModel();
    }
    _connectAppSide();
    _connectEntCfg();
    _connectLinks();

    // The controller owns the timer as its parent. It ticks from here on, whether or not a login
    // has been reported.
    m_userStateTimer = new QTimer(this);
    // Presence of the shown session's members.
    connect(m_userStateTimer, &QTimer::timeout, this, &CIMController::_onGetUserStateTimer);
    m_userStateTimer->start(kPresenceIntervalMs);

    // The window's signals are connected here only if the window can be found by now, so it should
    // exist before Init runs.
    if (CIMWnd* wnd = _imWnd()) {
        _connectIMWndToCtrl(wnd);
    }

    if (m_settingModel) {
        _check(connect(m_settingModel.get(), &CSettingModel::onSetScreenShotKeySequenceSucc, this,
                       &CIMController::_onSetScreenShotKeySequenceSucc),
               "onSetScreenShotKeySequenceSucc");
        _check(connect(m_settingModel.get(), &CSettingModel::onGetOnlineDocBtnInfoListSucc, this,
                       &CIMController::_onGetOnlineDocBtnInfoListSucc),
               "onGetOnlineDocBtnInfoListSucc");
    }
    _check(connect(AppModel::GetInstance(), &AppModel::onEntNameChanged, this, &CIMController::_onEntNameChanged),
           "onEntNameChanged");
    // The same model was connected in _connectModelsToCtrl; these three signals are added to that
    // set.
    if (m_sessionModel) {
        _check(connect(m_sessionModel.get(), &CSessionModel::onUpdateReceiptHasReadDone, this, [](QString) {}),
               "onUpdateReceiptHasReadDone");
        _check(connect(m_sessionModel.get(), &CSessionModel::onCaptureDone, this, &CIMController::_onUiCaptureDone),
               "onCaptureDone");
        // The warning is for the failed exit only: a successful one must not say it failed.
        _check(connect(m_sessionModel.get(), &CSessionModel::onExitMultiSessRsp, this,
                       [this](QString sessId, bool isSuccess, QString tipErr) {
                           if (isSuccess) {
                               return;
                           }
                           ZLOG_WARNING << "exit session failed:" << sessId;
                           const QPointer<QWidget> parent = _mainWnd();
                           // The reason that came with the answer wins; the fixed sentence stands
                           // in when there is none.
                           const QString text =
                               tipErr.isEmpty() ? tr("Vez agent is online, can not exit session") : tipErr;
                           CCustomMessageBox::showWarning(parent, tr("Velmo tip"), text, QMessageBox::Ok);
                       }),
               "onExitMultiSessRsp");
    }
    if (m_failedConnections != 0) {
        ZLOG_ERROR << "chat controller: connections failed:" << m_failedConnections;
    }
    // True only if every checked connection succeeded; one failure is enough for false, though the
    // others remain in force.
    return m_failedConnections == 0;
}

// Init calls this only with a file model present, so the pointer is not tested again.
void CIMController::_connectFileModel()
{
    CFileModel* files = m_fileModel.get();
    _check(connect(files, &CFileModel::onUploadFailed, this, &CIMController::_onUploadFailed), "onUploadFailed");
    // Two signals share this box. The main window is asked for when the signal arrives, not when
    // the connection is made.
    const auto inform = [this](QString msg) {
        const QPointer<QWidget> parent = _mainWnd();
        CCustomMessageBox::showInformation(parent, tr("Tip"), msg, QMessageBox::Ok);
    };
    _check(connect(files, &CFileModel::onShowNetDiskFileNotExists, this, inform), "onShowNetDiskFileNotExists");
    _check(connect(files, &CFileModel::onNotHavePermissionToAccess, this, inform), "onNotHavePermissionToAccess");
    _check(connect(files, &CFileModel::onShowFileModelWarn, this,
                   [this](QString warn) {
                       const QPointer<QWidget> parent = _mainWnd();
                       CCustomMessageBox::showWarning(parent, tr("Tip"), warn, QMessageBox::Ok, QMessageBox::NoButton);
                   }),
           "onShowFileModelWarn");
    _check(connect(files, &CFileModel::onOpenNetDiskFolder, this,
                   [this](QString param) {
                       // Opening a net-disk folder depends on the hook. Without it the request is
                       // logged and dropped.
                       if (m_hooks.openEntApp) {
                           m_hooks.openEntApp(QStringLiteral("sysNetdisk"), param);
                       } else {
                           ZLOG_INFO << "net-disk folder: no enterprise-app manager to open it";
                       }
                   }),
           "onOpenNetDiskFolder");
    _connectFileSignals();
}

void CIMController::_connectModelsToCtrl()
{
    // Without the session model the chat has no messages or answers, so this is recorded as a
    // failed connection and Init returns false.
    CSessionModel* model = m_sessionModel.get();
    if (!model) {
        _check(false, "session model");
        return;
    }
    _check(connect(model, &CSessionModel::onCreateSingleSessSucc, this, &CIMController::_onCreateSingleSessDone),
           "onCreateSingleSessSucc");
    _check(connect(model, &CSessionModel::onCreateMultipleSessSucc, this, &CIMController::_onCreateMultipleSessDone),
           "onCreateMultipleSessSucc");
    _check(connect(model, &CSessionModel::onCreateAppSessionSucc, this, &CIMController::_onCreateAppSessionDone),
           "onCreateAppSessionSucc");
    _check(connect(model, &CSessionModel::onOpenSessSucc, this, &CIMController::_onOpenSessDone), "onOpenSessSucc");
    _check(connect(model, &CSessionModel::onGetSessHistoryMsgInfoListSucc, this,
                   &CIMController::_onGetSessHistoryMsgInfoListDone),
           "onGetSessHistoryMsgInfoListSucc");
    _check(connect(model, &CSessionModel::onGetSessHistoryMsgInfoListByKeyWordSucc, this,
                   [this](QJsonObject json) { emit onSendJsonToWebPage(json); }),
           "onGetSessHistoryMsgInfoListByKeyWordSucc");
    // The messages are stored before the JSON goes out, so a receiver that turns to the controller
    // at once finds the list belonging to what it was sent.
    _check(connect(model, &CSessionModel::onGetFileHistoryMsgInfoListSucc, this,
                   [this](QJsonObject json, CMsgInfoList msgList) {
                       m_fileHistoryMsgList = std::move(msgList);
                       emit onSendJsonToWebPage(json);
                   }),
           "onGetFileHistoryMsgInfoListSucc");
    _check(connect(model, &CSessionModel::onGetImagesHistoryMsgInfoListSucc, this,
                   [this](QJsonObject json) { emit onSendJsonToWebPage(json); }),
           "onGetImagesHistoryMsgInfoListSucc");
    _check(connect(model, &CSessionModel::onNewMessage, this, &CIMController::_onNewMessage), "onNewMessage");
    _check(connect(model, &CSessionModel::onRecvSessChangedSucc, this, &CIMController::_onRecvSessChangedSucc),
           "onRecvSessChangedSucc");
    _check(connect(model, &CSessionModel::onDestoryGroupSessEvent, this, &CIMController::_onDestoryGroupSessEvent),
           "onDestoryGroupSessEvent");
    // Queued, so the slot runs from the event loop after the model's emitting code has returned.
    // The failure signal next to it is connected without that delay.
    _check(connect(model, &CSessionModel::onSendMsgSucc, this, &CIMController::_onSendMsgSucc, Qt::QueuedConnection),
           "onSendMsgSucc");
    _check(connect(model, &CSessionModel::onSendMsgFail, this, &CIMController::_onSendMsgFail), "onSendMsgFail");
    _check(connect(model, &CSessionModel::onGetSentiveWordsSuccess, this, &CIMController::_onGetSentiveWordsSuccess),
           "onGetSentiveWordsSuccess");
    _check(connect(model, &CSessionModel::onUpdateReceiptStatus, this, &CIMController::_onUpdateReceiptStatus),
           "onUpdateReceiptStatus");
    _check(connect(model, &CSessionModel::onUpdateSpecialMsgHasReadSucc, this,
                   &CIMController::_onUpdateSpecialMsgHasReadDone),
           "onUpdateSpecialMsgHasReadSucc");
    _check(connect(model, &CSessionModel::onSessionChanged, this, &CIMController::_onSessionChanged),
           "onSessionChanged");
    _check(connect(model, &CSessionModel::onChangeMsgIdToFloatSucc, this, &CIMController::_onChangeMsgIdToFloatSucc),
           "onChangeMsgIdToFloatSucc");
    // From here on many labels name the slot and not the signal. The label has no effect on the
    // connection; it is what the log shows when connecting fails.
    _check(connect(model, &CSessionModel::onGetSingleSessStateSucc, this,
                   &CIMController::_onGetSingleSessStateDone),
           "_onGetSingleSessStateDone");
    _check(connect(model, &CSessionModel::onGetSessMemberStateSortSucc, this,
                   &CIMController::_onGetSessMemberStateSortDone),
           "_onGetSessMemberStateSortDone");
    _check(connect(model, &CSessionModel::onUpdateSessMemberFail, this,
                   &CIMController::_onUpdateSessMemberFail),
           "_onUpdateSessMemberFail");
    _check(connect(model, &CSessionModel::onUpdateSessInfoSucc, this,
                   &CIMController::_onUpdateSessInfoDone),
           "_onUpdateSessInfoDone");
    _check(connect(model, &CSessionModel::onGetRevokeEvent, this,
                   &CIMController::_onGetRevokeEvent),
           "_onGetRevokeEvent");
    _check(connect(model, &CSessionModel::onRevokeMsgSucc, this, &CIMController::_onRevokeMsgDone), "_onRevokeMsgDone");
    _check(connect(model, &CSessionModel::onRevokeMsgFail, this,
                   &CIMController::_onRevokeMsgFailDone),
           "_onRevokeMsgFailDone");
    _check(connect(model, &CSessionModel::onPrepareRecordMsgListSucc, this,
                   &CIMController::_onPrepareRecordMsgListDone),
           "_onPrepareRecordMsgListDone");
    _check(connect(model, &CSessionModel::onDeleteMsgSucc, this, &CIMController::_onDeleteMsgDone), "_onDeleteMsgDone");
    // The picture viewer's steps come as pairs: each direction has one signal for success and one
    // for failure, and both must be connected for a step to get its answer.
    _check(connect(model, &CSessionModel::onGetNextImageInOneSessSucc, this,
                   &CIMController::_onGetNextImageInOneSessDone),
           "_onGetNextImageInOneSessDone");
    _check(connect(model, &CSessionModel::onGetPreImageInOneSessSucc, this,
                   &CIMController::_onGetPreImageInOneSessDone),
           "_onGetPreImageInOneSessDone");
    _check(connect(model, &CSessionModel::onGetNextImageInOneSessFail, this,
                   &CIMController::_onGetNextImageInOneSessFail),
           "_onGetNextImageInOneSessFail");
    _check(connect(model, &CSessionModel::onGetPreImageInOneSessFail, this,
                   &CIMController::_onGetPreImageInOneSessFail),
           "_onGetPreImageInOneSessFail");
    _check(connect(model, &CSessionModel::onImagesAroundInOneSess, this, &CIMController::_onImagesAroundInOneSess),
           "onImagesAroundInOneSess");
    _check(connect(model, &CSessionModel::onGetAnnouncementUpdate, this,
                   &CIMController::_onGetAnnouncementUpdate),
           "_onGetAnnouncementUpdate");
    _check(connect(model, &CSessionModel::onGetAnnouncementModifiersUpdate, this,
                   &CIMController::_onGetAnnouncementModifiersUpdate),
           "_onGetAnnouncementModifiersUpdate");
    _check(connect(model, &CSessionModel::onSessMuteStateUpdate, this,
                   &CIMController::_onSessMuteStateUpdate),
           "_onSessMuteStateUpdate");
    _check(connect(model, &CSessionModel::onSessMuteUpdateFailed, this,
                   &CIMController::_onSessMuteUpdateFailed),
           "_onSessMuteUpdateFailed");
    _check(connect(model, &CSessionModel::onUpdateMultiSessAdminRsp, this,
                   &CIMController::_onUpdateAdminRsp),
           "_onUpdateAdminRsp");
    _check(connect(model, &CSessionModel::onGetRemoteAssistanceOnOff, this,
                   &CIMController::_onGetRemoteAssistanceOnOff),
           "_onGetRemoteAssistanceOnOff");
    // The window is looked up when the signal arrives, so this also works for one that did not
    // exist during Init. The session id goes along with the flag for the window to use.
    _check(connect(model, &CSessionModel::onShowUncheckedAnnoce, this,
                   [this](QString sessId, bool isShow) {
                       if (CIMWnd* wnd = _imWnd()) {
                           wnd->SetRemindBannerVisible(sessId, isShow);
                       }
                   }),
           "onShowUncheckedAnnoce");
}

// Connects the window first and then the delegate of its message list. Run it once per window:
// these connections are not unique ones, so a second run would call each slot twice for one
// signal.
void CIMController::_connectIMWndToCtrl(CIMWnd* wnd)
{
    _check(connect(wnd, &CIMWnd::onInputRicheditFontChanged, this, &CIMController::_onInputRicheditFontChanged),
           "onInputRicheditFontChanged");
    _check(connect(wnd, &CIMWnd::onUISendBtnClicked, this, &CIMController::_onUISendBtnClicked), "onUISendBtnClicked");
    // The window hands the message view's requests on with whole ids; the view's own signal keeps a
    // local message's fractional id, so the window's relay serves only the side history list.
    _check(connect(wnd, &CIMWnd::onLoadMoreMsgAtTop, this,
                   [this](QString sessId, qlonglong msgId, int fromType) {
                       // Type 0 is the message view, whose request comes through the delegate's
                       // signal, connected further down. Handling it here too would load the same
                       // page twice, and with a whole id: a local message at 120.5 cannot be held
                       // by a qlonglong.
                       if (fromType != 0) {
                           _onLoadMoreMsgListAtTop(sessId, static_cast<double>(msgId), fromType);
                       }
                   }),
           "onLoadMoreMsgAtTop");
    _check(connect(wnd, &CIMWnd::onParticipantListDbClicked, this, &CIMController::_onSendMsg),
           "onParticipantListDbClicked");
    _check(connect(wnd, &CIMWnd::onGetBackDefaultDialog, this, &CIMController::_onGetBackDefaultDialog),
           "onGetBackDefaultDialog");
    _check(connect(wnd, &CIMWnd::onUIOutputRichEditScrollChanged, this,
                   &CIMController::_onUIOutputRichEditScrollChanged),
           "onUIOutputRichEditScrollChanged");
    _check(connect(wnd, &CIMWnd::onIMWndShow, this, &CIMController::_onIMWndShow), "onIMWndShow");
    _check(connect(wnd, &CIMWnd::onUIReLoadUnreadMsgListAtBottom, this,
                   &CIMController::_onUIReLoadUnreadMsgListAtBottom),
           "onUIReLoadUnreadMsgListAtBottom");
    _check(connect(wnd, &CIMWnd::onUiShakeBtnClicked, this, &CIMController::_onUIShakeWndBtnClick),
           "onUiShakeBtnClicked");

    _check(connect(wnd, &CIMWnd::onUIInputRichEditEnterAt, this,
                   &CIMController::_onUIInputTextEditEnterAt),
           "_onUIInputTextEditEnterAt");
    _check(connect(wnd, &CIMWnd::onEnterAtInTextEdit, this,
                   &CIMController::_onEnterAtInTextEdit),
           "_onEnterAtInTextEdit");
    _check(connect(wnd, &CIMWnd::onUIOpenGroupFilesWnd, this,
                   &CIMController::_onUiGroupFilesBtnClicked),
           "_onUiGroupFilesBtnClicked");
    _check(connect(wnd, &CIMWnd::onUiCaptureBtnClick, this,
                   &CIMController::_onUiCaptureBtnClicked),
           "_onUiCaptureBtnClicked");
    _check(connect(wnd, &CIMWnd::onUiVoteBtnClick, this, &CIMController::_onUIOpenVoteWnd), "_onUIOpenVoteWnd");
    // The signal is overloaded, so the form with a path and a flag has to be named.
    _check(connect(wnd, qOverload<QString, bool>(&CIMWnd::onInsertFileObjectWnd), this,
                   &CIMController::_onInsertFileObject),
           "_onInsertFileObject");
    // Two signals of the window, this one and the next, open the history through the same slot.
    _check(connect(wnd, &CIMWnd::onUIHistoryMsgShow, this, &CIMController::_onUIHistoryMsgShow), "_onUIHistoryMsgShow");
    _check(connect(wnd, &CIMWnd::onUIOpenHistoryMsgWnd, this, &CIMController::_onUIHistoryMsgShow),
           "onUIOpenHistoryMsgWnd");
    _check(connect(wnd, &CIMWnd::onAvatarMenuShow, this, &CIMController::_onAvatarMenuShow), "_onAvatarMenuShow");
    _check(connect(wnd, &CIMWnd::onParticipantMenuRequest, this,
                   &CIMController::_onParticipantMenuRequest),
           "_onParticipantMenuRequest");
    _check(connect(wnd, &CIMWnd::onUISearchEditTextChange, this,
                   &CIMController::_onSessParticipantTextChange),
           "_onSessParticipantTextChange");
    _check(connect(wnd, &CIMWnd::onUIInviteBtnClick, this, &CIMController::_onUIInviteBtnClick), "_onUIInviteBtnClick");
    _check(connect(wnd, &CIMWnd::onUIModifyMultiShowTitle, this,
                   &CIMController::_onUIModifyMultiShowTitle),
           "_onUIModifyMultiShowTitle");
    _check(connect(wnd, &CIMWnd::onAtBtnClick, this, &CIMController::_onAtBtnClicked), "_onAtBtnClicked");
    _check(connect(wnd, &CIMWnd::onParticipantClicked, this,
                   &CIMController::_onParticipantClicked),
           "_onParticipantClicked");
    _check(connect(wnd, &CIMWnd::onUIOpenSessionSettingWnd, this,
                   &CIMController::_onUIOpenSessionSettingWnd),
           "_onUIOpenSessionSettingWnd");
    _check(connect(wnd, &CIMWnd::onForwardMsgList, this, &CIMController::_onForwardMsgList), "_onForwardMsgList");
    _check(connect(wnd, &CIMWnd::onMultiSelDeleteLocalMsgList, this,
                   &CIMController::_onDeleteLocalMsgList),
           "_onDeleteLocalMsgList");
    _check(connect(wnd, &CIMWnd::onCurrentMultiSelectMenuItem, this,
                   &CIMController::_onCurrentMultiSelectMenuItem),
           "_onCurrentMultiSelectMenuItem");
    _check(connect(wnd, &CIMWnd::onTopButtonMenuClicked, this,
                   &CIMController::_onTopButtonMenuItem),
           "_onTopButtonMenuItem");
    _check(connect(wnd, &CIMWnd::onShowGroupAnnouncementDetail, this,
                   &CIMController::_onShowGroupAnnouncementDetail),
           "_onShowGroupAnnouncementDetail");
    _check(connect(wnd, &CIMWnd::onUIReceiptBtnClicked, this,
                   &CIMController::_onUIReceiptBtnClick),
           "_onUIReceiptBtnClick");
    _check(connect(wnd, &CIMWnd::onUISetSendBtnType, this, &CIMController::_onUISetSendBtnType), "_onUISetSendBtnType");
    _check(connect(wnd, &CIMWnd::onUIAppMenuClick, this, &CIMController::_onUIAppMenuClick), "_onUIAppMenuClick");
    // A click on the peer's title in a one-to-one chat is handled like a click on an avatar; the
    // delegate's onUserImgClicked below leads to the same slot.
    _check(connect(wnd, &CIMWnd::onSingleSessPeerTitleClick, this,
                   &CIMController::_onUserImgClicked),
           "_onUserImgClicked");
    _check(connect(wnd, &CIMWnd::onPasteRemoteDesktopMimeData, this,
                   &CIMController::_onPasteRemoteDesktopMimeData),
           "_onPasteRemoteDesktopMimeData");
    MsgListDelegate* list = wnd->GetMsgListDelegate();
    // Without the delegate none of the connections below are made, the remote desktop ones
    // included. It counts as a single failure, however many connections are left out.
    if (!list) {
        _check(false, "message-list delegate");
        return;
    }
    _check(connect(list, &MsgListDelegate::onDownloadBtnClicked, this,
                   &CIMController::_onDownloadBtnClicked),
           "_onDownloadBtnClicked");
    _check(connect(list, &MsgListDelegate::onOpenNetDiskShareLink, this,
                   &CIMController::_menuOpenNetDiskLink),
           "_menuOpenNetDiskLink");
    _check(connect(list, &MsgListDelegate::onOpenOnlineDocLink, this,
                   &CIMController::_onOpenOnlineDocLink),
           "_onOpenOnlineDocLink");
    _check(connect(list, &MsgListDelegate::onOnlineDocFirstBtnClicked, this,
                   &CIMController::_onOnlineDocMsgFirstBtnClicked),
           "_onOnlineDocMsgFirstBtnClicked");
    _check(connect(list, &MsgListDelegate::onOnlineDocSecondBtnClicked, this,
                   &CIMController::_onOnlineDocMsgSecondBtnClicked),
           "_onOnlineDocMsgSecondBtnClicked");
    _check(connect(list, &MsgListDelegate::onOnlineDocThirdBtnClicked, this,
                   &CIMController::_onOnlineDocMsgThirdBtnClicked),
           "_onOnlineDocMsgThirdBtnClicked");
    _check(connect(list, &MsgListDelegate::onCancelBtnClicked, this,
                   &CIMController::_onCancelBtnClicked),
           "_onCancelBtnClicked");
    _check(connect(list, &MsgListDelegate::onSaveAsBtnClicked, this,
                   &CIMController::_onSaveAsBtnClicked),
           "_onSaveAsBtnClicked");
    _check(connect(list, &MsgListDelegate::onReEditMsg, this, &CIMController::_onReEditMsg), "_onReEditMsg");
    _check(connect(list, &MsgListDelegate::onVoteWidgetClick, this,
                   &CIMController::_onUiVoteWidgetClick),
           "_onUiVoteWidgetClick");
    _check(connect(list, &MsgListDelegate::onRevokeSelfMsg, this,
                   &CIMController::_onRevokeSessionMsg),
           "_onRevokeSessionMsg");
    _check(connect(list, &MsgListDelegate::onRelpyMsgClicked, this,
                   &CIMController::_onRelpyMsgClicked),
           "_onRelpyMsgClicked");
    _check(connect(list, &MsgListDelegate::onOpenLinkAction, this,
                   &CIMController::_onOpenShareDrivePath),
           "_onOpenShareDrivePath");
    _check(connect(list, &MsgListDelegate::onUIReDownloadFile, this,
                   &CIMController::_onUIReDownloadFile),
           "_onUIReDownloadFile");
    _check(connect(list, &MsgListDelegate::onAutoDownloadFile, this,
                   &CIMController::_onUiAutoDownloadFile),
           "_onUiAutoDownloadFile");
    _check(connect(list, &MsgListDelegate::onShowMsgListRecordDetailWnd, this,
                   &CIMController::_onPrepareRecordMsgList),
           "_onPrepareRecordMsgList");
    _check(connect(list, &MsgListDelegate::onShowMsgContextMenu, this,
                   &CIMController::_onUiShowMsgContextMenu),
           "_onUiShowMsgContextMenu");
    // This signal and onUiShowAppLinkWidgetContextMenu below are overloaded, so the parameter
    // types choose the form that matches the slot.
    _check(connect(list, qOverload<CMsgInfo, int, QWidget*>(&MsgListDelegate::onShowMsgFileWidgetContextMenu), this,
                   &CIMController::_onUiShowMsgFileWidgetContextMenu),
           "_onUiShowMsgFileWidgetContextMenu");
    _check(connect(list, &MsgListDelegate::onShowMsgRdpWidgetContextMenu, this,
                   &CIMController::_onUiShowMsgRdpWidgetContextMenu),
           "_onUiShowMsgRdpWidgetContextMenu");
    _check(connect(list, qOverload<CMsgInfo, QWidget*>(&MsgListDelegate::onUiShowAppLinkWidgetContextMenu), this,
                   &CIMController::_onUiShowAppLinkWidgetContextMenu),
           "_onUiShowAppLinkWidgetContextMenu");
    _check(connect(list, &MsgListDelegate::onUIMsgLinkSingleSignOn, this,
                   &CIMController::_onUIMsgLinkSingleSignOn),
           "_onUIMsgLinkSingleSignOn");
    _check(connect(list, &MsgListDelegate::onUIJumpToAppLinkUrl, this,
                   &CIMController::_onUIJumpToAppExtLinkUrl),
           "_onUIJumpToAppExtLinkUrl");
    _check(connect(list, &MsgListDelegate::onUiJumpToMpNewsLinkUrl, this,
                   &CIMController::_onUiJumpToMpNewsLinkUrl),
           "_onUiJumpToMpNewsLinkUrl");
    _check(connect(list, &MsgListDelegate::onUIExlinkClick, this,
                   &CIMController::_onUIExlinkClick),
           "_onUIExlinkClick");
    _check(connect(list, &MsgListDelegate::onUIJumpToEntMailUrl, this,
                   &CIMController::_onUIJumpToEntMailUrl),
           "_onUIJumpToEntMailUrl");
    _check(connect(list, &MsgListDelegate::onUIRelpyBtnClicked, this, &CIMController::_onReplyMsg), "_onReplyMsg");
    _check(connect(list, &MsgListDelegate::onUserImgClicked, this, &CIMController::_onUserImgClicked),
           "delegate onUserImgClicked");
    _connectRemoteDesktop(wnd);
    // This is the message view's own request for older messages. It carries the id as the view has
    // it, with its fraction, which is why the window's relay skips type 0.
    _check(connect(list, &MsgListDelegate::onLoadMoreMsgAtTop, this, &CIMController::_onLoadMoreMsgListAtTop),
           "delegate onLoadMoreMsgAtTop");
    _check(connect(list, &MsgListDelegate::onLoadMoreMsgAtBottom, this, &CIMController::_onLoadMoreMsgAtBottom),
           "onLoadMoreMsgAtBottom");
    _check(connect(list, &MsgListDelegate::onReceiptDetailBtnClicked, this, &CIMController::_onReceiptDetailBtnClicked),
           "onReceiptDetailBtnClicked");
    _check(connect(list, &MsgListDelegate::onResendMsg, this, &CIMController::_onUiResendMsg), "onResendMsg");
    _check(connect(list, &MsgListDelegate::onDeleteFailedMsg, this, &CIMController::_onUiDeleteFailedMsg),
           "onDeleteFailedMsg");
    _check(connect(list, &MsgListDelegate::onDeleteLocalMsgList, this, &CIMController::_onDeleteLocalMsgList),
           "onDeleteLocalMsgList");
    // The connection lives as long as the controller and the delegate, so the window is held by a
    // guarded pointer that turns null once the window is gone.
    const QPointer<CIMWnd> guarded(wnd);
    _check(connect(list, &MsgListDelegate::onDropFileUrl, this,
                   [guarded](const QMimeData* mimeData) {
                       // Data marked isFromInner is not inserted, nor is anything when the window
                       // or the data is missing.
                       if (!guarded || !mimeData || mimeData->property("isFromInner").toBool()) {
                           return;
                       }
                       guarded->InsertDropMimeData(mimeData);
                   }),
           "onDropFileUrl");
}

// --- caches and small services

template <class Map, class Value>
static bool lookUpCache(const Map& cache, const QString& sessId, Value& out)
{
    // An empty id is a caller's mistake and is logged; a session that is simply not cached is a
    // normal miss and returns false in silence.
    if (sessId.isEmpty()) {
        ZLOG_ERROR << "SessId empty!";
        return false;
    }
    const auto it = cache.find(sessId);
    if (it == cache.end()) {
        return false;
    }
    // The caller gets a copy, so changing it leaves the cache as it was. On a miss the output
    // keeps its former content, so the result must be tested first.
    out = it->second;
    return true;
}

bool CIMController::_getCacheSessInfo(const QString& sessId, CSessionInfo& out) const
{
    return lookUpCache(m_sessInfoCache, sessId, out);
}

bool CIMController::_getCacheImShowInfo(const QString& sessId, IMShowInfo& out) const
{
    return lookUpCache(m_imShowInfoCache, sessId, out);
}

// Returns 0 for a session with no entry, so 0 has to be read as "not known".
qint64 CIMController::SessNewestMsgId(const QString& sessId) const
{
    const auto it = m_sessNewestMsgId.find(sessId);
    return it == m_sessNewestMsgId.end() ? 0 : it->second;
}

void CIMController::InsertAtParticipant(const QString& sessId, const ParticipantItemInfo& row,
                                        const QString& filterText)
{
    // A member picked from another session's list is no member to mention here.
    if (_isAnswerForShownSess(sessId)) {
        // The check above has just found the window, so the pointer is not null here.
        _imWnd()->InsertAtObject(QStringLiteral("@") + row.name, row.userId, filterText);
    }
}

// Compares ids and does not ask whether the window is visible, so an answer is still taken in
// while the chat is hidden. An empty id matches nothing, not even a window without a session.
bool CIMController::_isAnswerForShownSess(const QString& askedSessId)
{
    const CIMWnd* wnd = _imWnd();
    return wnd && !askedSessId.isEmpty() && wnd->GetSessionId() == askedSessId;
}

// Each request id can be redeemed once. A second answer with the same id, or one nobody asked for,
// gives an empty string, which _isAnswerForShownSess then turns down.
QString CIMController::_takeAskedSess(const QString& reqId)
{
    const auto asked = m_reqSessIdMap.find(reqId);
    if (asked == m_reqSessIdMap.end()) {
        return QString();
    }
    // Copied before the erase, which destroys the entry it comes from.
    QString sessId = asked->second;
    m_reqSessIdMap.erase(asked);
    return sessId;
}

// Stricter than _isAnswerForShownSess: the window must be visible as well. It uses the window
// found so far, so before the first _imWnd lookup the answer is false.
bool CIMController::IsSessShown(const QString& sessId) const
{
    return !sessId.isEmpty() && m_imWnd && m_imWnd->GetSessionId() == sessId && m_imWnd->isVisible();
}

// Adds one condition to IsSessShown: the top-level window is not minimised. A window covered by
// others still counts as in sight.
bool CIMController::IsSessInSight(const QString& sessId) const
{
    return IsSessShown(sessId) && !m_imWnd->window()->isMinimized();
}

bool CIMController::_isSessWndVisible(const QString& sessId) const
{
    return IsSessShown(sessId);
}

// True for the main window itself only. While a dialog or another top-level window is active the
// result is false, even if the main window can be seen behind it.
bool CIMController::_isMainWndActive() const
{
    QWidget* main = _mainWnd();
    return main && QApplication::activeWindow() == main;
}

int CIMController::GetMemberRole(const QString& sessId, qint64 gid) const
{
    // 2 owner, 1 administrator, 0 member, -1 not (or no longer) a member.
    const auto it = m_sessInfoCache.find(sessId);
    // A session that is not cached also gives -1, so -1 does not prove that the user has left.
    if (it == m_sessInfoCache.end()) {
        return -1;
    }
    const CSessionInfo& sess = it->second;
    // The owner is tested first, so an owner who is also in the administrator list still gets 2.
    // Neither of these two roles is checked against the member list.
    if (sess.initiator == gid) {
        return 2;
    }
    if (sess.adminList.count(gid) != 0) {
        return 1;
    }
    return sess.members.count(gid) != 0 ? 0 : -1;
}

bool CIMController::_isDeletedMember(const QString& sessId, int sessType) const
{
    // A one-to-one session always lists both users: the peer's own record says whether it is gone.
    if (!ClientUtils::IsSingleSessType(sessType)) {
        // For a group the answer is false here whatever its members are; GetMemberRole tells
        // whether someone still belongs to it.
        return false;
    }
    // m_myGid is set on login. Before that the application's own value is used, because the peer
    // is found by telling the two users in the session id apart.
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    const auto peer = m_userInfoCache.find(ClientUtils::GetPeerGidFromSessId(sessId, myGid));
    // A peer with no cached record counts as not deleted.
    return peer != m_userInfoCache.end() && peer->second.isDeleted;
}

// --- login

void CIMController::_onLoginDone(qint64 gid)
{
    // Stored first, because finding the peer of a one-to-one session depends on it.
    m_myGid = gid;
    if (CIMWnd* wnd = _imWnd()) {
        wnd->SetMyGid(gid);
    }
    if (m_settingModel) {
        m_settingModel->LoadAllSettings();
    }
    if (m_sessionModel) {
        // Rows an earlier run left "sending" can no longer be sent by it: show them failed, once
        // per user and run; a relogin of this run leaves its own sends in flight alone.
        if (!m_unsentFailedFor.contains(gid)) {
            // Marked before the update starts, so a relogin while it is still running does not
            // start a second one that could fail messages now being sent.
            m_unsentFailedFor.insert(gid);
            m_sessionModel->UpdateAllUnsendMsgInfoToFail().then(this, [this](const QStringList& sessions) {
                // A chat opened meanwhile showed those rows still sending: it reads them again.
                CSessionInfo shown;
                // The answer comes later, so all three are tested then: the session now open had
                // rows changed, its record is cached, and the window still shows it.
                if (sessions.contains(m_curSessId) && _getCacheSessInfo(m_curSessId, shown) &&
                    _isAnswerForShownSess(m_curSessId)) {
                    GetLastMsgList(shown, false, true, QString());
                }
            });
        }
        m_sessionModel->GetSentiveWords();
    }
    // The kit's instance is a QObject of the GUI thread: made here, never on a worker queue.
    CNiuNiuScreenshotInstance::GetInstance();
    m_isLogin = true;
}

void CIMController::_onDisconnect()
{
    // Only the flag falls. The user's id and the caches stay, so titles and roles can still be
    // worked out while disconnected.
    m_isLogin = false;
}

void CIMController::_onSetMyStateRsqDone(int32_t myState)
{
    ZLOG_INFO << "Set my state:" << myState;
    // 0 is offline, while 1 and 7 both count as online. Any other value is logged and leaves
    // m_myStateOnline as it was.
    if (myState == 0) {
        ZLOG_INFO << "To set my state is offline.";
        m_myStateOnline = false;
    } else if (myState == 1 || myState == 7) {
        m_myStateOnline = true;
    }
}

void CIMController::_onSetScreenShotKeySequenceSucc()
{
    CIMWnd* wnd = _imWnd();
    // The values come from the setting model and go to the window, so both are needed. If either
    // is missing, m_sendKeyMode keeps its former value too.
    if (!wnd || !m_settingModel) {
        return;
    }
    wnd->SetScreenShotKeyTip(m_settingModel->GetHotKeyScreenShot());
    // The send key is read again along with the screenshot key; the controller keeps the mode as
    // well as passing it to the window.
    m_sendKeyMode = m_settingModel->GetSendMsgHotKey();
    wnd->SetSendKeyMode(m_sendKeyMode);
}

// --- tips

CTipWnd* CIMController::_newTip(const char* styleSheet, int margin, const QString& iconPath)
{
    CIMWnd* wnd = _imWnd();
    // Without a message view there is nothing to lay the tip over, so callers must be ready for
    // null.
    if (!wnd || !wnd->GetMsgListWidget()) {
        return nullptr;
    }
    auto* tip = new CTipWnd();
    // A child of the message view, not a window of its own: it moves and hides with the view.
    tip->setParent(wnd->GetMsgListWidget(), Qt::Widget);
    tip->setContentsMargins(margin, margin, margin, margin);
    tip->setStyleSheet(QString::fromLatin1(styleSheet));
    tip->SetIcon(iconPath);
    // The tip is still hidden here, since setParent hides a widget. The caller gives it text,
    // width and place and then shows it through _keepTip.
    return tip;
}

void CIMController::_keepTip(CTipWnd* tip, int durationMs)
{
    tip->show();
    // A duration of 0 means a waiting tip: no timer is started, and it is remembered in m_tipWnd
    // until _hideWaitingTip takes it away.
    if (durationMs == 0) {
        m_tipWnd = tip;
        return;
    }
    // The tip is a child of the message view and may be deleted with it before the time is up; the
    // guarded pointer is null then. The timer has the controller as its context, so it does not
    // fire after the controller is gone.
    const QPointer<CTipWnd> guarded(tip);
    QTimer::singleShot(durationMs, this, [guarded] {
        if (guarded) {
            guarded->hide();
            guarded->deleteLater();
        }
    });
}

// Like _keepTip, a duration of 0 makes the toast the waiting tip. The result can be null, which
// _showSendFailedTip uses to fall back to a message box.
CTipWnd* CIMController::_showTipWnd(const QString& text, const QString& iconPath, int durationMs)
{
    CIMWnd* wnd = _imWnd();
    CTipWnd* tip = ShowToast(wnd ? wnd->GetMsgListWidget() : nullptr, text, iconPath, durationMs);
    if (tip && durationMs == 0) {
        m_tipWnd = tip;
    }
    return tip;
}

// Tries the sources in order and takes the first that is not blank: the title shown in the chat,
// the assistant's title, the session's own title, then the peer's name. The result is empty when
// none of them has one.
QString CIMController::_sessTitleOf(const QString& sessId) const
{
    const auto shown = m_imShowInfoCache.find(sessId);
    // A title of spaces alone counts as missing, so the search goes on.
    if (shown != m_imShowInfoCache.end() && !shown->second.title.trimmed().isEmpty()) {
        return shown->second.title.trimmed();
    }
    CSessionInfo sess;
    if (_getCacheSessInfo(sessId, sess)) {
        const QString assistant = CSessionModel::AssistantTitle(sess);
        // The assistant's title comes before the stored one, so a session of that kind is named by
        // it even if its record holds another title.
        if (!assistant.isEmpty()) {
            return assistant;
        }
        if (!sess.title.trimmed().isEmpty()) {
            return sess.title.trimmed();
        }
    }
    {
        const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
        const qint64 peerGid = ClientUtils::GetPeerGidFromSessId(sessId, myGid);
        // An id of 0 or less stands for no peer and is not looked up.
        const auto peer = peerGid > 0 ? m_userInfoCache.find(peerGid) : m_userInfoCache.end();
        if (peer != m_userInfoCache.end()) {
            const QString name = ClientUtils::FormatUserName(m_nameDisplayMode, peer->second.account, peer->second.chsName);
            if (!name.trimmed().isEmpty()) {
                return name.trimmed();
            }
        }
    }
    // The empty result makes _showSendFailedTip speak of "another chat" without a name.
    return QString();
}

// Builds the message from two facts: whether there is a reason, and whether the failure belongs to
// the chat on screen. For a session titled Sales that is not shown and the reason "timeout", it
// reads: Failed to send to "Sales": timeout.
void CIMController::_showSendFailedTip(const QString& errText, const QString& sessId)
{
    const QString reason = errText.trimmed();
    QString text = reason.isEmpty() ? tr("Failed to send") : tr("Failed to send: %1").arg(reason);
    CIMWnd* wnd = _imWnd();
    // With no window or no session id the short wording stays, as there is nothing to compare.
    if (wnd && !sessId.isEmpty() && wnd->GetSessionId() != sessId) {
        // Told over another chat than its own: it says which one.
        const QString title = _sessTitleOf(sessId);
        if (title.isEmpty()) {
            text = reason.isEmpty() ? tr("Failed to send to another chat")
                                    : tr("Failed to send to another chat: %1").arg(reason);
        } else {
            // Title and reason go into one arg call, which fills both places in a single pass.
            // Chained calls would put the reason into a title that itself contains "%2".
            text = reason.isEmpty() ? tr("Failed to send to \"%1\"").arg(title)
                                    : tr("Failed to send to \"%1\": %2").arg(title, reason);
        }
    }
    ZLOG_INFO << "send failed tip:" << text;
    // Failures of one forward to many come together: one tip says the latest.
    if (m_sendFailedTip && m_sendFailedTip->isVisible()) {
        // The visible tip takes the new text and is resized to fit it, so tips do not pile up over
        // the view.
        m_sendFailedTip->SetText(text, 0);
        m_sendFailedTip->adjustSize();
        return;
    }
    m_sendFailedTip = _showTipWnd(text, QStringLiteral(":/common_res/10000_001.png"), 3000);
    // No toast could be made, so the failure is told in a message box and is not lost.
    if (!m_sendFailedTip) {
        // Escaped so that a title or reason containing "<" is not taken for markup.
        CCustomMessageBox::showWarning(_mainWnd(), tr("Tip"), text.toHtmlEscaped(), QMessageBox::Ok, QMessageBox::NoButton);
    }
}

void CIMController::_showTopTipWnd(const QString& text, const QString& iconPath, int durationMs)
{
    CTipWnd* tip = _newTip(kTopTipStyle, 0, iconPath);
    if (!tip) {
        return;
    }
    // The banner takes the width the view has now. The text gets the same width, and it must be
    // set before the tip is shown by _keepTip below.
    const int width = tip->parentWidget()->width();
    tip->SetText(text, width);
    tip->setFixedWidth(width);
    tip->move(0, 0);
    _keepTip(tip, durationMs);
}

// Does nothing when no tip is waiting, so it may be called at the end of an operation whether or
// not a tip was shown.
void CIMController::_hideWaitingTip()
{
    if (m_tipWnd) {
        m_tipWnd->hide();
        // Hidden at once but deleted from the event loop, so a call made from within one of the
        // tip's own handlers does not destroy it while it is running.
        m_tipWnd->deleteLater();
    }
    // Cleared now and not when the deletion happens, so a second call before then leaves the old
    // tip alone.
    m_tipWnd = nullptr;
}

void CIMController::_onGetBackDefaultDialog()
{
    // The input is cached before the draft is read, so that what was just typed can be part of it.
    _cacheInputDraft();
    CMsgInfo draft;
    const QString sessId = m_imWnd ? m_imWnd->GetSessionId() : QString();
    // Nothing is emitted without a session or a draft, so receivers are not told of an empty one
    // in those cases.
    if (!sessId.isEmpty() && GetSessDraft(sessId, draft)) {
        emit onShowDraftIfNeed(sessId, draft.text, false);
    }
}
