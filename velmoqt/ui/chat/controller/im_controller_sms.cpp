// The chat controller's SMS side: the send-SMS window with its recipient picker, and the SMS
// records page fed with JSON.

#include "im_controller.h"

#include "data/json_read.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/pickers/org_select_user_controller.h"
#include "ui/application/application.h"
#include "ui/chat/im_wnd.h"
#include "ui/main_window/main_wnd.h"
#include "ui/history/sms_wnd.h"
#include "ui/history/web_view.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/untrusted_json.h"
#include "crashdump/qt_thread_start.h"
#include "model/session_model.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>

// Turns one stored message into the record the page shows. The message text is itself a JSON
// object whose "text" field is a list of parts; their "txt" strings are joined in order, so parts
// "Hel" and "lo" become "Hello". Other fields of the object pass through unchanged. It runs on a
// pool thread from _onShowSMSHistroy, so it must not touch controller state.
QJsonObject CIMController::SmsRecord(const CMsgInfo& msg)
{
    QJsonObject record = ClientUtils::ParseUntrustedJson(msg.text.toUtf8()).object();
    QString text;
    for (const QJsonValue& part : JsonArray(record.value(QStringLiteral("text")))) {
        text += part.toObject().value(QStringLiteral("txt")).toString();
    }
    // The division drops the milliseconds: 1700000000999 becomes second 1700000000, which is then
    // written in local time.
    record.insert(QStringLiteral("sendTime"), QDateTime::fromSecsSinceEpoch(msg.sendTime / 1000)
                                                  .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // This replaces the list of parts under the same key, so the parts have to be joined before
    // this point.
    record.insert(QStringLiteral("text"), text);
    // A JSON number here is a double, which holds whole numbers exactly up to 2^53.
    record.insert(QStringLiteral("msgId"), static_cast<double>(msg.msgId));
    return record;
}

CSMSWnd* CIMController::SmsWnd() const
{
    return m_smsWnd;
}

CWebView* CIMController::SmsRecordsView() const
{
    return m_smsRecordsView;
}

// Permission is only refused by an existing main window. With no application object, controller or
// window yet, the answer is true.
bool CIMController::_smsPermission() const
{
    if (auto* app = CApplication::Instance()) {
        if (const auto main = app->GetMainWndController(); main && main->GetMainWnd()) {
            return main->GetMainWnd()->IsSmsEnabled();
        }
    }
    return true;
}

// Needs m_sessionModel to be set beforehand: without it nothing is connected, and this method does
// not try again.
void CIMController::_connectSmsSide()
{
    if (!m_sessionModel) {
        return;
    }
    _check(connect(m_sessionModel.get(), &CSessionModel::onOpenSMSSucc, this, &CIMController::_onOpenSendSMSWnd),
           "onOpenSMSSucc");
    _check(connect(m_sessionModel.get(), &CSessionModel::onGetSMSHistoryMsgInfoListSucc, this,
                   [this](const CMsgInfoList& list, bool isToShow) { _onShowSMSHistroy(list, isToShow); }),
           "onGetSMSHistoryMsgInfoListSucc");
}

// Shows the picker with the session's members as fixed users and returns the chosen users known to
// m_userInfoCache. Ids missing from the cache are dropped, so three picked ids with two cached
// give two users. If the callback never runs, the result is empty.
QVector<CUserInfo> CIMController::_pickSmsRecipients(const CSessionInfo& session)
{
    auto picker = std::make_shared<COrgSelectUserController>();
    picker->SetFixedUserGids(std::set<qint64>(session.members.begin(), session.members.end()));
    std::vector<qint64> chosen;
    // The callback writes to a local by reference and the result is read right after
    // ShowSelectWnd, so the selection must be finished before that call returns.
    picker->SetSelectDoneCallback([&chosen](const std::vector<qint64>& gids, bool) { chosen = gids; });
    picker->ShowSelectWnd();
    QVector<CUserInfo> users;
    for (const qint64 gid : chosen) {
        const auto user = m_userInfoCache.find(gid);
        if (user != m_userInfoCache.end()) {
            users.push_back(user->second);
        }
    }
    return users;
}

// Serves both the model's signal and the records page, which passes an empty session and no users.
// An existing window is reset and reused; wiring and centring happen only at creation, since
// connecting again on reuse would send one message several times.
void CIMController::_onOpenSendSMSWnd(QString /*reqId*/, CSessionInfo sessInfo, CUserInfoList userInfoList)
{
    const QVector<CUserInfo> users(userInfoList.begin(), userInfoList.end());
    if (m_smsWnd) {
        m_smsWnd->ResetWindow(sessInfo, users);
    } else {
        m_smsWnd = new CSMSWnd(sessInfo, users, nullptr, m_nameDisplayMode);
        // The window is created without a parent and can outlive the controller, so the picker
        // callback checks a guarded pointer and returns no recipients once the controller is gone.
        const QPointer<CIMController> self(this);
        m_smsWnd->SetRecipientPicker([self](const CSessionInfo& session) {
            return self ? self->_pickSmsRecipients(session) : QVector<CUserInfo>();
        });
        if (m_sessionModel) {
            connect(m_sessionModel.get(), &CSessionModel::onSendSMSResult, m_smsWnd.data(),
                    &CSMSWnd::showSendSMSResult);
            connect(m_smsWnd.data(), &CSMSWnd::onSendSMS, this, [this](const CMsgInfo& msg, const QSet<QString>& phones) {
                if (m_sessionModel) {
                    m_sessionModel->ToSendSMS(msg, phones);
                }
            });
        }
        if (_imWnd()) {
            ClientUtils::MoveToParentCenter(m_smsWnd, m_imWnd);
        }
    }
    m_smsWnd->raise();
    m_smsWnd->activateWindow();
    m_smsWnd->show();
}

void CIMController::_onShowSMSHistroy(CMsgInfoList msgList, bool isTopShow)
{
    // The records are converted on the pool; the page gets them when that is done.
    const std::vector<CMsgInfo> records(msgList.begin(), msgList.end());
    auto* watcher = new QFutureWatcher<QJsonArray>(this);
    const QPointer<CIMController> self(this);
    // Read here, before the work moves to the pool, because it goes through window objects that
    // belong to the GUI thread.
    const bool hasPerm = _smsPermission();
    // Connected before setFuture, so a conversion that finishes at once cannot be missed. With the
    // controller as context, the handler runs on the controller's thread, not on the pool.
    connect(watcher, &QFutureWatcher<QJsonArray>::finished, this, [self, watcher, hasPerm, isTopShow] {
        const QJsonArray list = watcher->result();
        watcher->deleteLater();
        if (self) {
            self->_showSmsRecords(QJsonObject{{QStringLiteral("hasPerm"), hasPerm}, {QStringLiteral("list"), list}},
                                  isTopShow);
        }
    });
    watcher->setFuture(crashdump::RunConcurrently([records] {
        QJsonArray list;
        for (const CMsgInfo& record : records) {
            list.append(SmsRecord(record));
        }
        return list;
    }));
}

// Stores the payload first, then either hands it to a loaded page or creates the view, whose load
// handler reads the stored payload.
void CIMController::_showSmsRecords(const QJsonObject& payload, bool isTopShow)
{
    const QString function = QStringLiteral("updateSmsList");
    m_smsRecordsPayload = payload;
    if (m_smsRecordsView) {
        // A page still loading has no function to call yet: it gets the newest list when ready.
        if (m_smsRecordsReady) {
            m_smsRecordsView->CallPage(function, QJsonArray{payload});
        }
    } else {
        // A new view starts with an unloaded page, so a ready flag left from an earlier view must
        // be cleared or CallPage would run too early.
        m_smsRecordsReady = false;
        m_smsRecordsView = new CWebView(nullptr);
        CWebView* view = m_smsRecordsView;
        view->setWindowTitle(tr("SMS records"));
        view->adjustSize();
        const QPointer<CIMController> self(this);
        connect(view, &CWebView::onPageLoadFinished, view, [self, view, function] {
            if (self) {
                self->m_smsRecordsReady = true;
                // Reads the member rather than a captured copy: if list A starts the load and list
                // B arrives before it ends, only B is sent.
                view->CallPage(function, QJsonArray{self->m_smsRecordsPayload});
            }
        });
        // Escape comes as this request; the window is kept for the next records.
        connect(view, &CWebView::onCloseWnd, view, &QWidget::hide);
        connect(view, &CWebView::onOpenSendSMS, this,
                [this] { _onOpenSendSMSWnd(QString(), CSessionInfo(), CUserInfoList()); });
        view->GetWebView()->load(QUrl(QStringLiteral("qrc:/historymsg/smslist.html")));
        connect(view->GetWebView(), &QWebEngineView::loadFinished, view, [view](bool ok) {
            if (ok) {
                view->SetPageLanguage();
            }
        });
        if (_imWnd()) {
            ClientUtils::MoveToParentCenter(view, m_imWnd);
        }
    }
    // When this is false, a newly created view loads its page but is not shown here.
    if (isTopShow) {
        ClientUtils::ShowInFront(m_smsRecordsView);
    }
}
