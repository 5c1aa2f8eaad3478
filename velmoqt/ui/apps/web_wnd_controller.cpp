/*
 * Opens, reuses and closes stand-alone web windows, keyed by string in m_mapWnd. A file space or
 * net-disk request first asks the workspace model for an address and builds its window in the
 * asynchronous answer; a pop-up brings its address along and opens at once. The windows delete
 * themselves on close, so the map holds QPointers, and a stored window is looked up through
 * _isWndExist before use. Net-disk windows also have a file record under the same key, read when
 * the page asks for the move.
 */
#include "web_wnd_controller.h"

#include "data/json_read.h"

#include "ent_app_mgr_sub_controller.h"

#include "ui/web/notify_web_page.h"
#include "web_app_support.h"
#include "web_view_containter.h"

#include "browser.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "custom_message_box.h"
#include "data/net/client_cipher_http.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/workspace_model.h"
#include "platform/localization.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Appends the items to whatever query the address already has. Values are percent-encoded first,
// so characters with a meaning in a query stay inside their value: "a&b" goes in as "a%26b" and
// cannot start a new item. Item names are not encoded here.
QString withQueryItems(const QString& url, const QList<QPair<QString, QString>>& items)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    for (const auto& item : items) {
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    }
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

} // namespace

WebWndController::WebWndController() = default;

WebWndController::~WebWndController()
{
    // The default timers are made without a parent, so they have to be deleted here. A timer
    // already gone leaves a null QPointer, and deleting null does nothing.
    for (auto& [id, timer] : m_mapPopWndTimer) {
        delete timer.data();
    }
}

std::shared_ptr<CWorkspaceModel> WebWndController::_workspaceModel() const
{
    return m_hooks.workspaceModel ? m_hooks.workspaceModel() : AppModel::GetInstance()->GetWorkspaceModel();
}

std::shared_ptr<CEntAppMgrSubController> WebWndController::_entAppMgr() const
{
    return m_hooks.entAppMgr ? m_hooks.entAppMgr() : CEntAppMgrSubController::GetInstance();
}

bool WebWndController::_ask(QWidget* parent, const QString& title, const QString& text) const
{
    // Any answer but OK counts as a refusal, so a caller can take false as leaving everything as
    // it is.
    if (m_hooks.askQuestion) {
        return m_hooks.askQuestion(parent, title, text);
    }
    return CCustomMessageBox::showQuestion(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                           QMessageBox::NoButton)
        == QMessageBox::Ok;
}

// Null stands for an unknown key and for a window already destroyed. In the second case the stale
// entry is erased too, so this is more than a lookup: an iterator to that entry does not survive
// the call.
CWebViewContainter* WebWndController::_isWndExist(const QString& key)
{
    const auto it = m_mapWnd.find(key);
    if (it == m_mapWnd.end()) {
        return nullptr;
    }
    if (!it->second) {
        m_mapWnd.erase(it);
        ZLOG_ERROR << "SessId exist, but PWnd is nullptr, id:" << key;
        return nullptr;
    }
    return it->second;
}

void WebWndController::_forget(const QString& key)
{
    // Only the entry goes; the window itself is not closed. An absent key does no harm.
    m_mapWnd.erase(key);
}

// --- group file space

QString WebWndController::GroupFileSpaceUrl(const QString& appUrl, const QString& sessId, const QString& lang)
{
    return withQueryItems(appUrl, {{QStringLiteral("sessionId"), sessId}, {QStringLiteral("lang"), lang}});
}

void WebWndController::ShowSessGroupFileSpace(const QString& sessId)
{
    // An open window is reloaded instead of asking for the address again.
    if (CWebViewContainter* window = _isWndExist(sessId)) {
        ClientUtils::ShowInFront(window);
        window->Reload();
        return;
    }
    const auto model = _workspaceModel();
    if (!model) {
        return;
    }
    // The answer may come after the controller is destroyed, so the callback checks a QPointer
    // instead of relying on this.
    QPointer<WebWndController> self(this);
    model->GetCEntAppUrl(QStringLiteral("sysSessionFileSpace"))
        .then([self, sessId](const std::pair<bool, QString>& answer) {
            if (!self) {
                return;
            }
            if (!answer.first) {
                ZLOG_ERROR << "GetCEntAppUrl fail.";
                return;
            }
            self->_openGroupFileSpaceWnd(sessId, answer.second);
        })
        .fail([] { ZLOG_ERROR << "GetCEntAppUrl fail."; });
}

void WebWndController::_openGroupFileSpaceWnd(const QString& sessId, const QString& appUrl)
{
    // Until a window is stored, a second request for the same session also goes out for an
    // address. Whichever answer comes later finds the window here and leaves it alone.
    if (_isWndExist(sessId)) {
        return;
    }
    const QString url = GroupFileSpaceUrl(appUrl, sessId, CLocalization::GetLangLocaleName());
    auto* window = new CWebViewContainter();
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<WebWndController> self(this);
    connect(
        window, &CWebViewContainter::onUiWebWndCloseOptAbort, this,
        [self, sessId](const QString&) {
            if (self) {
                self->_forget(sessId);
            }
        },
        Qt::UniqueConnection);
    window->setWindowTitle(tr("Group files"));
    window->SetReqId(sessId);
    // In this mode the close button depends on the onUICloseNeedConfirm handler connected below;
    // without it a press would not close the window.
    window->SetCloseMode(1);
    window->LoadUrl(QUrl(url));
    connect(window, &CWebViewContainter::onUICloseNeedConfirm, this,
            [self, sessId] {
                if (self) {
                    self->_confirmGroupFileWndClose(sessId);
                }
            });
    if (const auto mgr = _entAppMgr()) {
        mgr->ConnectEntAppChannelFileSignals(window->GetChannelObj());
    }
    window->resize(650, 520);
    m_mapWnd[sessId] = window;
    ClientUtils::MoveToCursorScreenCenter(window);
    window->show();
}

// With no transfer listed for this window it closes at once. Otherwise the user must agree, and
// each listed request is removed from the manager and cancelled before the window closes. A
// refusal leaves both window and transfers running.
void WebWndController::_confirmGroupFileWndClose(const QString& sessId)
{
    // The question box can run its own event loop, in which the window may be destroyed. The
    // QPointer turns null then, which is why it is tested again before close().
    QPointer<CWebViewContainter> window = _isWndExist(sessId);
    if (!window) {
        return;
    }
    const auto mgr = _entAppMgr();
    const QStringList ids = mgr ? mgr->GetReqIdListBySender(window) : QStringList();
    if (!ids.isEmpty()) {
        if (!_ask(window, tr("Tip"), tr("Closing the window will terminate the file transmission,proceed?"))) {
            return;
        }
        for (const QString& reqId : ids) {
            if (mgr) {
                mgr->RemoveReqId(reqId);
            }
            if (m_hooks.cancelRequest) {
                m_hooks.cancelRequest(reqId);
            } else {
                CCipherHttp::CancelRequest(reqId);
            }
        }
    }
    if (window) {
        window->close();
    }
}

// --- save to the net disk

QString WebWndController::MoveToNetDiskUrl(const QString& fullUrl, const QString& clientGuid, const QString& fileName,
                                           qint64 fileSize)
{
    return withQueryItems(fullUrl, {{QStringLiteral("clientGuid"), clientGuid},
                                    {QStringLiteral("fileName"), fileName},
                                    {QStringLiteral("fileSize"), QString::number(fileSize)},
                                    {QStringLiteral("key"), QStringLiteral("netdisk_translate")}});
}

// Each answered call creates a fresh guid, so offering the same file twice gives two windows with
// separate records. The guid ties together the record, the window entry and the clientGuid in the
// page's address, which the page must send back when it asks for the move.
void WebWndController::OpenMoveToNetDiskWnd(const QString& fileId, const QString& filePath, const QString& fileName,
                                            qint64 fileSize, int isLocalFile)
{
    ZLOG_INFO << "fileId:" << fileId;
    const auto model = _workspaceModel();
    if (!model) {
        return;
    }
    QPointer<WebWndController> self(this);
    model->GetEntFullUrl(QStringLiteral("/v3/api/zrapp/app.redirect?token=$Token$"))
        .then([self, fileId, filePath, fileName, fileSize, isLocalFile](const QString& fullUrl) {
            if (!self) {
                return;
            }
            const QString clientGuid = ClientUtils::CreateUuid();
            NetDiskTranslateInfo info;
            info.isLocalFile = isLocalFile;
            info.fileSize = fileSize;
            info.fileId = fileId;
            info.fileName = fileName;
            info.filePath = filePath;
            // Stored before the window loads anything, so the record is in place when the page's
            // request arrives.
            self->m_mapTranslateInfo[clientGuid] = info;
            const QString url = MoveToNetDiskUrl(fullUrl, clientGuid, fileName, fileSize);

            ZLOG_INFO << "Begin to show web wnd.";
            auto* window = new CWebViewContainter();
            window->setAttribute(Qt::WA_DeleteOnClose);
            EntAppChannelObj* channel = window->GetChannelObj();
            WebWndController* controller = self.data();
            connect(channel, &EntAppChannelObj::onUIJSNetDiskTranslateReq, controller,
                    [self, clientGuid, channel](const QString& json) {
                        // callingDocument() is read while the signal is being handled, because the
                        // move ends later, when the window may show another document.
                        if (self) {
                            self->_onUIJSNetDiskTranslateReq(clientGuid, json, channel->callingDocument());
                        }
                    });
            connect(channel, &EntAppChannelObj::onUIJSCloseWindow, controller, [self, clientGuid](const QString&) {
                if (!self) {
                    return;
                }
                // With WA_DeleteOnClose, close() schedules the deletion through the event loop, so
                // the window outlives this handler. The file record stays until the destroyed
                // signal.
                if (CWebViewContainter* wnd = self->_isWndExist(clientGuid)) {
                    wnd->close();
                }
                self->_forget(clientGuid);
            });
            connect(channel, &EntAppChannelObj::onUIJSShowMessageBox, controller, [self, clientGuid](const QString& json) {
                if (!self) {
                    return;
                }
                const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
                const QString tip = JsonText(request.value(QStringLiteral("showTip")), ClientUtils::OutsideField::Text);
                QPointer<CWebViewContainter> wnd = self->_isWndExist(clientGuid);
                CCustomMessageBox::showInformation(wnd, tr("Tip"), tip);
            });
            // The record goes with its window.
            connect(window, &QObject::destroyed, controller, [self, clientGuid] {
                // This also covers a window that goes away without the page asking for it. A move
                // that finishes afterwards finds no window and sends no answer.
                if (self) {
                    self->m_mapTranslateInfo.erase(clientGuid);
                    self->m_mapWnd.erase(clientGuid);
                }
            });
            window->setWindowTitle(tr("Save to Velmo drive"));
            window->setMaximizeButtonVisible(false);
            window->setMinimizeButtonVisible(false);
            window->LoadUrl(QUrl(url));
            window->setFixedSize(680, 610);
            self->m_mapWnd[clientGuid] = window;
            ClientUtils::MoveToCursorScreenCenter(window);
            window->show();
        })
        .fail([] { ZLOG_ERROR << "GetEntFullUrl fail."; });
}

// Builds the text sent to the page after a move. State 0 is the success case and the only one that
// carries updateTime; an empty clientGuid is left out instead of being written as an empty string.
QString WebWndController::MakeTranslateResultJson(const QString& clientGuid, const NetDiskTranslateInfo& info,
                                                  int state, int errCode, qint64 nowMs)
{
    QJsonObject answer;
    if (!clientGuid.isEmpty()) {
        answer.insert(QStringLiteral("clientGuid"), clientGuid);
    }
    // The size comes from the second dash-separated part of the file id, not from info.fileSize:
    // "12-3400-x" gives 3400. An id without a dash, or with a second part that is no number, gives
    // 0.
    const QStringList idParts = info.fileId.split(QLatin1Char('-'));
    const qint64 size = idParts.size() > 1 ? idParts.at(1).toLongLong() : 0;
    answer.insert(QStringLiteral("fileId"), info.fileId);
    answer.insert(QStringLiteral("filePath"), QString::fromLatin1(info.filePath.toUtf8().toBase64()));
    // The name is cut from the path, not taken from info.fileName: "/a/b.txt" gives "b.txt".
    // Without a slash lastIndexOf returns -1, so the cut starts at 0 and keeps the whole path.
    answer.insert(QStringLiteral("fileName"), info.filePath.mid(info.filePath.lastIndexOf(QLatin1Char('/')) + 1));
    answer.insert(QStringLiteral("fileSize"), size);
    answer.insert(QStringLiteral("progress"), 0);
    answer.insert(QStringLiteral("fileDir"), QString());
    answer.insert(QStringLiteral("fileLimitSize"), 0);
    if (state == 0) {
        answer.insert(QStringLiteral("updateTime"), nowMs);
    }
    answer.insert(QStringLiteral("state"), state);
    answer.insert(QStringLiteral("errCode"), errCode);
    // QJsonObject sorts its keys: write them in the page's order.
    static const QStringList order = {
        QStringLiteral("clientGuid"), QStringLiteral("fileId"),        QStringLiteral("filePath"),
        QStringLiteral("fileName"),   QStringLiteral("fileSize"),      QStringLiteral("progress"),
        QStringLiteral("fileDir"),    QStringLiteral("fileLimitSize"), QStringLiteral("updateTime"),
        QStringLiteral("state"),      QStringLiteral("errCode")};
    QStringList parts;
    for (const QString& key : order) {
        if (!answer.contains(key)) {
            continue;
        }
        // Serializing an object of one key leaves quoting and escaping to Qt; cutting the outer
        // braces turns {"state":0} into "state":0, ready to be joined. A key inserted above but
        // missing from order would never reach the page.
        const QByteArray pair = QJsonDocument(QJsonObject{{key, answer.value(key)}}).toJson(QJsonDocument::Compact);
        parts << QString::fromUtf8(pair.mid(1, pair.size() - 2));
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

void WebWndController::_onUIJSNetDiskTranslateReq(const QString& clientGuid, const QString& json,
                                                  const PageDocument& asked)
{
    ZLOG_INFO << "begin to upload file";
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString askedGuid = request.value(QStringLiteral("clientGuid")).toString();
    const QString bucketId = request.value(QStringLiteral("bucketId")).toString();
    const int state = request.value(QStringLiteral("state")).toInt();
    // A page acts only for the file of its own window.
    if (askedGuid != clientGuid) {
        ZLOG_WARNING << "a net-disk request for another window's file is ignored";
        return;
    }
    const auto it = m_mapTranslateInfo.find(clientGuid);
    if (it == m_mapTranslateInfo.end()) {
        return;
    }
    // A copy, because the record is erased with its window, possibly before the move reports back.
    const NetDiskTranslateInfo info = it->second;
    QPointer<WebWndController> self(this);
    auto done = [self, clientGuid, info, state, asked](bool ok, const QString&) {
        if (!self) {
            return;
        }
        const qint64 now = self->m_hooks.nowMs ? self->m_hooks.nowMs() : QDateTime::currentMSecsSinceEpoch();
        const QString answer = MakeTranslateResultJson(clientGuid, info, ok ? 0 : 1, state, now);
        // Null when the window was closed during the move; the result is then dropped. A request
        // that carries no page skips the document check below.
        CWebViewContainter* window = self->_isWndExist(clientGuid);
        // The document that asked, not whatever the window shows by the time the move is done.
        if (window && (!asked.page || WebAppSupport::StillShows(asked, QStringLiteral("onUploadFileResult")))) {
            window->SendUploadFileResult(answer);
        }
    };
    if (m_hooks.moveToNetDisk) {
        m_hooks.moveToNetDisk(bucketId, info.fileId, info.fileName, done);
        return;
    }
    const auto fileModel = m_hooks.fileModel ? m_hooks.fileModel() : AppModel::GetInstance()->GetFileModel();
    if (fileModel) {
        fileModel->MoveToNetDisk(bucketId, info.fileId, info.fileName, done);
    }
}

// --- pop-ups

QRect WebWndController::CalcPopWndRect(int position, int w, int h, const QRect& screen, const QRect& available,
                                       const QRect& tray)
{
    // bottom() is the last row inside the rectangle, so 1 is added to reach the edge below it. An
    // available area 1040 high from 0 has bottom() 1039 and trayTop 1040, and a pop-up 200 high
    // starts at y 840.
    const int trayTop = tray.isEmpty() ? available.bottom() + 1 : tray.top();
    QPoint topLeft;
    // Only the screen's size enters the sums: at width 1920 a pop-up 300 wide gets x 1620 on the
    // right and 810 when centred.
    switch (position) {
    case 1:
        topLeft = QPoint(0, 0);
        break;
    case 2:
        topLeft = QPoint(screen.width() - w, 0);
        break;
    case 3:
        topLeft = QPoint(screen.width() - w, trayTop - h);
        break;
    case 4:
        topLeft = QPoint(0, trayTop - h);
        break;
    default:
        topLeft = QPoint((screen.width() - w) / 2, (screen.height() - h) / 2);
        break;
    }
    return QRect(topLeft, QSize(w, h));
}

// Null when this id never had a timed pop-up or its timer was deleted. A timer stays in the map
// after it fires, so a later notice with the same id can start it again.
QTimer* WebWndController::PopTimer(const QString& id) const
{
    const auto it = m_mapPopWndTimer.find(id);
    return it == m_mapPopWndTimer.end() ? nullptr : it->second.data();
}

void WebWndController::ShowPopWnd(const WebPopWndInfo& info, bool isShowOnTop)
{
    // A countdown left from an earlier notice with this id would otherwise close the window while
    // it shows the new page.
    if (QTimer* timer = PopTimer(info.id)) {
        timer->stop();
    }
    CWebViewContainter* window = _isWndExist(info.id);
    if (!window) {
        window = new CWebViewContainter();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->SetReqId(info.id);
        m_mapWnd[info.id] = window;
        QPointer<WebWndController> self(this);
        const QString id = info.id;
        // Connected only for a new window, so showing the same id again does not stack handlers.
        connect(
            window, &CWebViewContainter::onUiWebWndCloseOptAbort, this,
            [self, id](const QString&) {
                if (self) {
                    self->_forget(id);
                }
            },
            Qt::UniqueConnection);
    }
    window->LoadUrl(QUrl(info.url));
    window->GetWebPage()->SetOpenLinksExternally(true);
    window->setWindowTitle(info.title);
    const QRect screen = m_hooks.screenRect ? m_hooks.screenRect() : QGuiApplication::primaryScreen()->geometry();
    const QRect available =
        m_hooks.availableRect ? m_hooks.availableRect() : QGuiApplication::primaryScreen()->availableGeometry();
    const QRect tray = m_hooks.trayRect ? m_hooks.trayRect() : QRect();
    window->setGeometry(CalcPopWndRect(info.position, info.width, info.height, screen, available, tray));
    window->resize(info.width, info.height);
    // Qt hides a visible window when its flags change, so show() has to come after this.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, isShowOnTop);
    window->show();
    // The earlier countdown was already stopped at the top, so nothing closes the window by time.
    if (info.durationSec == -1) {
        return;
    }
    QTimer* timer = PopTimer(info.id);
    // One timer per id is made and connected once; later calls only restart it, so a timeout runs
    // the handler a single time.
    if (!timer) {
        timer = m_hooks.makeTimer ? m_hooks.makeTimer() : new QTimer();
        m_mapPopWndTimer[info.id] = timer;
        QPointer<WebWndController> self(this);
        const QString id = info.id;
        connect(timer, &QTimer::timeout, this, [self, id] {
            if (!self) {
                return;
            }
            // Null if the window was closed before the time ran out, and then there is nothing to
            // do. hide() raises no close event, so the entry is dropped here directly.
            if (CWebViewContainter* wnd = self->_isWndExist(id)) {
                wnd->hide();
                wnd->deleteLater();
                self->_forget(id);
            }
        });
    }
    timer->setSingleShot(true);
    // The duration is in seconds and the timer counts milliseconds: 8 becomes 8000, while 0 takes
    // the default of 5000.
    timer->start(info.durationSec == 0 ? 5000 : info.durationSec * 1000);
}
