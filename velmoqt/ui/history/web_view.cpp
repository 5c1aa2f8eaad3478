/*
 * Shows a web page and a native message table in one window and carries data between them and the
 * owner. Page events arrive through the web channel object and leave as signals of the window, the
 * search ones within a session with the current session id added. Calls to the page are built as
 * JavaScript text in BuildCall and run by _runScript. Files that pass through the window are
 * collected in m_knownFiles, and a page's request to open a file is checked against that set. The
 * table draws from its delegate, so message changes go to the delegate first and to the table
 * after.
 */
#include "web_view.h"

#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/link_helpers.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "data/json_read.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "history_msg_js_channel.h"
#include "ui/message_list/items/file_widget.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "model/workspace_model.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/shared/popup_menu.h"
#include "ui/web/notify_web_page.h"
#include "win_titlebar.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineSettings>

#include <memory>

namespace {

// The two heights apply while the table is shown: the page shrinks to a strip of 90 and the table
// takes 578, together 668.
const int kWebStripHeight = 90;
const int kTableHeight = 578;
const int kFileStateReceiving = 5;

// A JSON value as JavaScript source: JSON is a subset of the language once the two line
// separators that older engines refuse inside strings are escaped.
QString JsLiteral(const QJsonValue& value)
{
    // QJsonDocument takes only an array or an object at its top, so the value is wrapped in an
    // array and the brackets are cut off again: the text abc becomes ["abc"] and then "abc",
    // quotes kept.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

} // namespace

SimpleWebEngineView::SimpleWebEngineView(QWidget* parent) : QWebEngineView(parent)
{
    // A filter on the object itself sees its events before QWebEngineView's own handlers do.
    installEventFilter(this);
}

bool SimpleWebEngineView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        // Returning true keeps the event from this view, while ignore() leaves it unaccepted, so
        // Qt can still offer it to the parent widget.
        event->ignore();
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}

CWebView::CWebView(QWidget* parent) : CCustomWindow(parent)
{
    setIconVisible(false);
    setWindowTitle(tr("message record"));
    setContentsMargins(0, 0, 0, 0);
    setMinimizeButtonVisible(false);
    setMaximizeButtonVisible(false);
    titleBar()->setStyleSheet(
        QStringLiteral("QWidget {background: white;} QLabel {color:black;font-size:12px;font-weight:400;}"));
    setResizable(false);
    setWindowIcon(QStringLiteral(":/resources/300_050.ico"));
    // Escape is the owner's to answer (onCloseWnd), not a close of its own.
    titleBar()->closeButton()->setShortcut(QKeySequence());

    m_webView = new SimpleWebEngineView(clientWidget());
    m_webView->setObjectName(QStringLiteral("QtWebEngineViewRecord"));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);

    auto* layout = new QVBoxLayout(clientWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_webView);
    m_totalMsgTableView = new CTableView(clientWidget());
    m_totalMsgTableView->setObjectName(QStringLiteral("toalMsgTableView"));
    m_totalMsgTableView->setStyleSheet(QStringLiteral(
        "background:white;"
        "QLabel#messageLabel{font-size:12px;color:#a0a0a0;border-radius:4px;padding:5px 6px 5px 6px;}"));
    layout->addWidget(m_totalMsgTableView);
    m_msgListDelegate = new MsgListDelegate();
    // Owned by this window, so it is deleted with the window's children, after the destructor has
    // removed the table.
    m_msgListDelegate->setParent(this);
    m_msgListDelegate->hide();
    m_totalMsgTableView->SetDelegate(m_msgListDelegate);

    using D = MsgListDelegate;
    connect(m_msgListDelegate, &D::onLoadMoreMsgAtTop, this, [this](const QString& sessId, double msgId, int from) {
        emit onLoadMoreMsgAtTop(sessId, static_cast<qlonglong>(msgId), from);
    });
    connect(m_msgListDelegate, &D::onLoadMoreMsgAtBottom, this, [this](const QString& sessId, double msgId, int type) {
        emit onLoadMoreMsgAtBottom(sessId, static_cast<qlonglong>(msgId), type);
    });
    connect(m_msgListDelegate, &D::onShowMsgContextMenu, this, &CWebView::_onUiShowMsgContextMenu);
    connect(m_msgListDelegate, qOverload<CMsgInfo, int, QWidget*>(&D::onShowMsgFileWidgetContextMenu), this,
            &CWebView::_onUiShowMsgFileWidgetContextMenu);
    connect(m_msgListDelegate, qOverload<CMsgInfo, QWidget*>(&D::onUiShowAppLinkWidgetContextMenu), this,
            &CWebView::_onUiShowAppLinkWidgetContextMenu);
    connect(m_msgListDelegate, &D::onTotalMsgViewWndClicked, this, [this](const CMsgInfo& msg) {
        const QJsonObject key{{QStringLiteral("msgId"), static_cast<double>(static_cast<qint64>(msg.msgId))},
                              {QStringLiteral("sessionId"), msg.sessionId}};
        emit onOpenMsgRecordWnd(QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact)));
    });
    m_totalMsgTableView->show();

    // The pages show other people's text: they get no remote access, plug-ins, windows or
    // clipboard scripting, and stay on the page their owner loaded.
    auto* page = new NotifyWebPage(this);
    page->SetAllowedOrigin(QUrl(QString::fromLatin1(kPagesFolder) + QStringLiteral("index.html")));
    // Each page keeps to itself: the global search cannot become the history page with its channel.
    page->SetKeepsItsPage(true);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, true);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_webView->setPage(page);
    m_webView->setAcceptDrops(false);
    // Each load starts with the table hidden and the page at full height; a page that wants the
    // table asks for it with showTotalMsgViewWndState.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        ZLOG_DEBUG << "CWebView Loading statared";
        _showTotalMsgViewWndState(QStringLiteral("0"));
    });
    connect(page, &QWebEnginePage::loadProgress, this, [] { ZLOG_DEBUG << "CWebView Loading progress"; });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        ZLOG_DEBUG << "CWebView loadFinished";
        // Emitted before m_isPageLoaded is set: a keyword that a directly connected slot sets now
        // is still stored as pending and goes out just below.
        emit onPageLoadFinished();
        m_isPageLoaded = true;
        if (!m_pendingKeyword.isEmpty()) {
            const QString keyword = m_pendingKeyword;
            // Cleared so that a later load does not send the same keyword again.
            m_pendingKeyword.clear();
            CallPage(QStringLiteral("setGlobalSearchKeyword"), {keyword});
        }
    });

    m_channel = new HistoryMsgJsChannel(this);
    // The channel object repeats the signal, and the web channel passes signals of registered
    // objects on to the page's script.
    connect(this, &CWebView::onUpdateJson, m_channel, &HistoryMsgJsChannel::onUpdateJson);
    using C = HistoryMsgJsChannel;
    connect(m_channel, &C::onHistoryPageReady, this, [this] {
        // Only a window whose object name contains HistoryMsgView tells the page its session. The
        // session is read when the page reports ready, so SetSessionInfo has to come before that.
        // Types 1 and 11 are passed on as a group.
        if (objectName().contains(QLatin1String("HistoryMsgView"))) {
            const bool group = m_sessionInfo.type == 1 || m_sessionInfo.type == 11;
            CallPage(QStringLiteral("setSessionInfo"), {QJsonObject{{QStringLiteral("isGroup"), group},
                                                                    {QStringLiteral("sessionId"), m_sessionInfo.sessionId}}});
        }
    });
    connect(m_channel, &C::onOpenMsgRecordWnd, this, &CWebView::onOpenMsgRecordWnd);
    connect(m_channel, &C::onShowImageView, this, &CWebView::onShowImageView);
    connect(m_channel, &C::onReqLoadMoreMsg, this, &CWebView::onReqLoadMoreMsg);
    connect(m_channel, &C::onOpenLocalFile, this, &CWebView::_openLocalFile);
    connect(m_channel, &C::searchMessage, this, &CWebView::_onSearchMessageByKeyWord);
    // This search and the ones below read m_sessionInfo when the signal fires, so a search belongs
    // to the session set last.
    connect(m_channel, &C::searchUserByName, this,
            [this](const QString& text) { emit onSearchUserByKeyWord(text, m_sessionInfo.sessionId); });
    connect(m_channel, &C::searchMsgBySender, this,
            [this](const QString& json) { emit onSearchMsgBySender(json, m_sessionInfo.sessionId); });
    connect(m_channel, &C::searchMsgBySenderAndKeys, this,
            [this](const QString& json) { emit onSearchMsgBySenderAndKeys(json, m_sessionInfo.sessionId); });
    connect(m_channel, &C::searchFile, this,
            [this](const QString& keyword) { emit onSearchFileByKeyWord(keyword, m_sessionInfo.sessionId); });
    connect(m_channel, &C::onStartDownloadFile, this, &CWebView::onDownloadFile);
    connect(m_channel, &C::onCancelDownload, this, &CWebView::onCancelDownload);
    connect(m_channel, &C::onStartGSDownloadFile, this, &CWebView::onGsDownloadFile);
    connect(m_channel, &C::onCancelGSDownload, this, &CWebView::onGsCancelDownload);
    connect(m_channel, &C::onOpenSendSMS, this, &CWebView::onOpenSendSMS);
    connect(m_channel, &C::searchGlobalKeyword, this, [this](const QString& keyword) {
        if (!keyword.isEmpty()) {
            emit onSearchGlobalKeyword(keyword);
        }
    });
    connect(m_channel, &C::onConnectRemoteDesktop, this, &CWebView::onConnectRemoteDesktop);
    connect(m_channel, &C::onShowTotalMsgViewWndState, this, &CWebView::_showTotalMsgViewWndState);
    auto* webChannel = new QWebChannel(this);
    // The page's script looks the object up by this name, so the two must agree.
    webChannel->registerObject(QStringLiteral("HistoryMsgObj"), m_channel);
    page->setWebChannel(webChannel);

    if (auto model = CFileModel::GetInstance()) {
        if (CHttpCallback* progress = model->GetHttpCallback()) {
            // Queued, so the slot runs from this window's event loop and not inside the emitter's
            // call. A report emitted on another thread therefore does not touch the page from
            // there.
            connect(progress, &CHttpCallback::onProgress, this, &CWebView::_onFileProgress, Qt::QueuedConnection);
        }
        connect(model.get(), &CFileModel::onFileChanged, this, &CWebView::_onFileChanged, Qt::QueuedConnection);
    }

    installEventFilter(this);
    setMinimumSize(580, 700);
}

CWebView::~CWebView()
{
    // The table asks its delegate while it goes: it goes first.
    delete m_totalMsgTableView;
    m_totalMsgTableView = nullptr;
}

// Gives the source of one call: the function setX with the arguments "a" and 1 becomes
// setX("a",1); and no arguments give setX();. The arguments are escaped as JSON, but the function
// name goes in as it is, so callers pass fixed names and put variable text into args.
QString CWebView::BuildCall(const QString& function, const QJsonArray& args)
{
    QStringList literals;
    for (const QJsonValue& arg : args) {
        literals.append(JsLiteral(arg));
    }
    return function + QLatin1Char('(') + literals.join(QLatin1Char(',')) + QStringLiteral(");");
}

void CWebView::CallPage(const QString& function, const QJsonArray& args)
{
    _runScript(BuildCall(function, args));
}

void CWebView::_runScript(const QString& script)
{
    // The observer, when set, gets the script before it is handed to the page. runJavaScript does
    // not wait, so no result comes back here.
    if (m_scriptObserver) {
        m_scriptObserver(script);
    }
    m_webView->page()->runJavaScript(script);
}

void CWebView::SetSessionInfo(const CSessionInfo& session)
{
    // Compared before m_sessionInfo is replaced, or the ids would always be equal. Setting the
    // same session again keeps what the page shows, and a page not loaded yet has nothing to
    // reset.
    if (m_isPageLoaded && session.sessionId != m_sessionInfo.sessionId) {
        ResetPage();
    }
    m_sessionInfo = session;
}

void CWebView::SetGlobalSearchKeyword(const QString& keyword)
{
    // Before the page is loaded there is no function to call, so the keyword waits for
    // loadFinished. Only the last one is kept, and an empty one cancels the wait.
    if (!m_isPageLoaded) {
        m_pendingKeyword = keyword;
        return;
    }
    if (keyword.trimmed().isEmpty()) {
        return;
    }
    CallPage(QStringLiteral("setGlobalSearchKeyword"), {keyword});
}

void CWebView::UpdateGlobalResults(const QString& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ZLOG_WARNING << "global search answer is not a JSON object: " << error.errorString();
        return;
    }
    // Remembered before the page gets the results, so that a file the user clicks there is already
    // known to _openLocalFile.
    _rememberFiles(doc.object().value(QStringLiteral("files")).toArray());
    CallPage(QStringLiteral("updateGlobalResults"), {doc.object()});
}

void CWebView::ResetPage()
{
    CallPage(QStringLiteral("resetPage"));
}

void CWebView::SetPageLanguage()
{
    CallPage(QStringLiteral("setLanguage"), {CLocalization::GetLangLocaleName()});
}

void CWebView::getJsonData(const QJsonObject& json)
{
    // The first key that matches decides which page function gets the whole object, so an object
    // with both "imgs" and "files" is handled as images. An object with none of the three keys is
    // taken as messages.
    if (json.contains(QStringLiteral("imgs"))) {
        _rememberFiles(json.value(QStringLiteral("imgs")).toArray());
        CallPage(QStringLiteral("onLoadImages"), {json});
    } else if (json.contains(QStringLiteral("files"))) {
        // Kept because a progress report carries only a file id; _onFileProgress takes the name
        // from here.
        m_filesJson = json;
        _rememberFiles(json.value(QStringLiteral("files")).toArray());
        CallPage(QStringLiteral("updateFile"), {json});
    } else if (json.contains(QStringLiteral("users"))) {
        CallPage(QStringLiteral("searchUserList"), {json});
    } else {
        CallPage(QStringLiteral("updateMsg"), {json});
    }
}

void CWebView::onUpdateFileState(qlonglong msgId, qlonglong state)
{
    CallPage(QStringLiteral("updateFileState"), {static_cast<double>(msgId), static_cast<double>(state)});
}

void CWebView::_onFileProgress(const QString&, const QString& fileId, int percent, const QString& speedSize,
                               const QString&, bool, int)
{
    QString name;
    // The name comes from the last "files" object given to getJsonData. A file that is not in it,
    // such as one from a global search, is reported with an empty name, and the page still gets
    // its id.
    for (const QJsonValue& file : JsonArray(m_filesJson.value(QStringLiteral("files")))) {
        if (file.toObject().value(QStringLiteral("id")).toString() == fileId) {
            name = file.toObject().value(QStringLiteral("name")).toString();
            break;
        }
    }
    const QJsonObject state{{QStringLiteral("errCode"), 0},           {QStringLiteral("fileId"), fileId},
                            {QStringLiteral("fileName"), name},       {QStringLiteral("progress"), percent},
                            {QStringLiteral("speedSize"), speedSize}, {QStringLiteral("state"), kFileStateReceiving}};
    CallPage(QStringLiteral("updateDownloadState"), {state});
}

void CWebView::_onFileChanged(const QString&, qint64 msgId, qint64, const QString&, const QString& filePath, int state,
                              const QString&, qint64)
{
    // A file that has reached state 0 with a path becomes one the page may ask to open. It is
    // added before the page hears of the new state.
    if (state == 0 && !filePath.isEmpty()) {
        m_knownFiles.insert(QFileInfo(filePath).absoluteFilePath());
    }
    onUpdateFileState(msgId, state);
}

void CWebView::_rememberFiles(const QJsonArray& items)
{
    for (const QJsonValue& item : items) {
        const QString path = item.toObject().value(QStringLiteral("filePath")).toString();
        if (!path.isEmpty()) {
            // Stored as an absolute path, the form that IsKnownLocalFile looks up.
            m_knownFiles.insert(QFileInfo(path).absoluteFilePath());
        }
    }
}

bool CWebView::IsKnownLocalFile(const QString& path) const
{
    if (path.isEmpty()) {
        return false;
    }
    const QUrl url(path);
    const QString local = url.isLocalFile() ? url.toLocalFile() : path;
    return m_knownFiles.contains(QFileInfo(local).absoluteFilePath());
}

bool CWebView::IsRunnableFile(const QString& path)
{
    static const QStringList kRunnable{
        QStringLiteral("exe"),  QStringLiteral("msi"),      QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("com"),  QStringLiteral("scr"),      QStringLiteral("sh"),  QStringLiteral("bash"),
        QStringLiteral("run"),  QStringLiteral("bin"),      QStringLiteral("jar"), QStringLiteral("py"),
        QStringLiteral("pl"),   QStringLiteral("rb"),       QStringLiteral("js"),  QStringLiteral("vbs"),
        QStringLiteral("ps1"),  QStringLiteral("desktop"),  QStringLiteral("appimage"), QStringLiteral("deb"),
        QStringLiteral("rpm"),  QStringLiteral("apk"),      QStringLiteral("lnk"), QStringLiteral("url")};
    const QFileInfo info(path);
    // suffix() is the part after the last dot, so "report.pdf.EXE" counts as "exe". The permission
    // test adds files that carry no telling name, and isFile() keeps folders out of it, as their
    // execute bit means something else.
    return kRunnable.contains(info.suffix().toLower()) || (info.isFile() && info.isExecutable());
}

// The checks run from quiet to loud: a missing file is dropped without a word, one that is not in
// m_knownFiles is logged and refused, and a program or script needs a Yes from the user. Only then
// does the path go to the desktop.
void CWebView::_openLocalFile(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString local = url.isLocalFile() ? url.toLocalFile() : path;
    if (!QFileInfo::exists(local)) {
        return;
    }
    // The page names the file; only files this window was given for its messages are opened.
    if (!IsKnownLocalFile(local)) {
        ZLOG_WARNING << "history page asked to open a file it was not given";
        return;
    }
    if (IsRunnableFile(local)) {
        QPointer<CWebView> self(this);
        const auto answer = CCustomMessageBox::showQuestion(
            this, tr("Tip"), tr("\"%1\" is a program or script. Open it anyway?").arg(QFileInfo(local).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The question runs its own event loop, so the window may be gone when it returns. The
        // default button is No, and whatever is not Yes leaves the file closed.
        if (!self || answer != QMessageBox::Yes) {
            return;
        }
    }
    ClientUtils::OpenDesktopServicesUrl(url);
}

void CWebView::_showTotalMsgViewWndState(const QString& state)
{
    bool ok = false;
    // "0" and text that is not a number both hide the table; any other integer shows it, negative
    // ones included.
    const int value = state.toInt(&ok);
    // Heights only, and the page's without the table is "the rest": the first call comes when the page
    // starts loading, before the owner gave the window its size. Widths follow the window's layout.
    if (ok && value != 0) {
        m_totalMsgTableView->setFixedHeight(kTableHeight);
        m_webView->setFixedHeight(kWebStripHeight);
    } else {
        m_totalMsgTableView->setFixedHeight(0);
        // Undoes setFixedHeight, which had set minimum and maximum to the same value; without this
        // the page would stay a strip after the table is hidden.
        m_webView->setMinimumHeight(0);
        m_webView->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Applies the new heights now instead of at the next layout event.
    clientWidget()->layout()->activate();
}

void CWebView::_initReady()
{
    ZLOG_DEBUG << "QWebChannel ready!!!!!";
}

void CWebView::_onSearchMessageByKeyWord(const QString& keyword)
{
    QStringList keywords;
    // The page sends an object with the keywords under "args": {"args":["red","blue"]} gives the
    // two words red and blue. Elements that are not strings become empty keywords.
    for (const QJsonValue& arg : JsonArray(QJsonDocument::fromJson(keyword.toUtf8()).object().value(QStringLiteral("args")))) {
        keywords.append(arg.toString());
    }
    emit onSearchMessageByKeyWords(keywords, m_sessionInfo.sessionId);
}

// The list runs from the bottom row to the top one in both directions. With messages c, b, a,
// inserting at the top puts each at row 0, and at the bottom the list is walked backwards; both
// end as a, b, c from top to bottom. An empty list changes nothing.
void CWebView::InsertMsgList(const std::vector<CMsgInfo>& msgs, bool atTop)
{
    if (msgs.empty()) {
        return;
    }
    int scroll = m_totalMsgTableView->GetScrollValue();
    if (atTop) {
        for (size_t i = 0; i < msgs.size(); ++i) {
            // The table gets a row only when the delegate took the message; otherwise the two
            // would disagree on the number of rows.
            if (!m_msgListDelegate->AddMsgInfo(msgs[i], true)) {
                continue;
            }
            m_totalMsgTableView->InsertRowAtIndexPath(CTableIndexPath(0, 0));
            // The scroll value grows by the height of the new rows except that of the list's last
            // message. Three new rows of 40 each move it from 0 to 80, while the former first row
            // now starts at 120, so one new row shows above it.
            if (i + 1 < msgs.size()) {
                scroll += m_msgListDelegate->HeightForRowAtIndexPath(m_totalMsgTableView, CTableIndexPath(0, 0));
            }
        }
        m_totalMsgTableView->SetScrollValue(scroll);
    } else {
        for (auto it = msgs.rbegin(); it != msgs.rend(); ++it) {
            // Read before the message is added, so the old row count is the index of the new last
            // row.
            const int row = m_msgListDelegate->NumberOfRowsInSection(m_totalMsgTableView, 0);
            if (m_msgListDelegate->AddMsgInfo(*it, false)) {
                m_totalMsgTableView->InsertRowAtIndexPath(CTableIndexPath(0, row));
            }
        }
    }
    // Done once after the loop, when the rows and the scroll value are settled.
    m_totalMsgTableView->ReloadVisibleCells();
    m_totalMsgTableView->UpdateScrollBar();
}

void CWebView::ClearMsgList()
{
    // The delegate is emptied first, because ReloadData makes the table ask it for its rows.
    m_msgListDelegate->ClearMsgInfoList();
    m_totalMsgTableView->ReloadData();
}

void CWebView::SetMsgList(const std::vector<CMsgInfo>& msgs)
{
    // The table is reloaded while the delegate is empty, so that no old cell is left when the new
    // messages come in. ScrollToBottom is last because it depends on the height of the laid out
    // rows.
    m_msgListDelegate->ClearMsgInfoList();
    m_totalMsgTableView->ReloadData();
    m_msgListDelegate->SetMsgInfoList(msgs, true);
    m_msgListDelegate->SetShowSenderName(true);
    m_totalMsgTableView->LayoutCells();
    m_totalMsgTableView->ReloadData();
    m_totalMsgTableView->ScrollToBottom();
}

// Turns an answer that comes later into a return value by running a local event loop until it is
// there. Other events are handled meanwhile, so the window itself may be gone when this returns. A
// missing model and a failed request both count as no drive.
bool CWebView::_hasNetDisk()
{
    auto model = CWorkspaceModel::GetInstance();
    if (!model) {
        return false;
    }
    // Shared with the callbacks, so the values live as long as the last of them, whichever way
    // this method ends.
    auto answer = std::make_shared<bool>(false);
    auto loop = std::make_shared<QEventLoop>();
    auto done = std::make_shared<bool>(false);
    model->IsSysNetdiskExist()
        .then([answer, loop, done](bool exists) {
            *answer = exists;
            *done = true;
            loop->quit();
        })
        .fail([loop, done] {
            *done = true;
            loop->quit();
        });
    // The answer may be there before then() returns. quit() has no effect on a loop that is not
    // running yet, so exec() would wait for a second quit that does not come.
    if (!*done) {
        loop->exec();
    }
    return *answer;
}

// Type 0 gets a copy of rich text, type 1 copy and save for an image or a video; other types get
// neither.
void CWebView::_onUiShowMsgContextMenu(const CMsgInfo& msg, int type, QWidget* msgWidget, QPoint)
{
    QPointer<CWebView> self(this);
    QPointer<QWidget> widget(msgWidget);
    auto menu = std::make_unique<CMenu>(this);
    if (type == 0) {
        auto* edit = qobject_cast<QTextEdit*>(msgWidget);
        // With nothing selected the whole message is selected, so Copy takes either the user's
        // selection or all of the text.
        if (edit && !edit->textCursor().hasSelection()) {
            edit->selectAll();
        }
        QAction* copy = menu->addAction(tr("Copy"));
        // The action holds a QPointer to the message's widget, since the table can drop the cell
        // while the menu is open; a copy then does nothing.
        connect(copy, &QAction::triggered, this, [widget, msg] {
            if (auto* e = qobject_cast<QTextEdit*>(widget.data())) {
                ClientUtils::CopyRichTextMsgToClipboard(e->textCursor(), msg);
            }
        });
    } else if (type == 1) {
        QAction* copy = menu->addAction(tr("Copy"));
        connect(copy, &QAction::triggered, this, [msg] {
            // For a video, filePath gives only the folder and fileName the file: "/v/x.png" with
            // "clip.mp4" gives "/v/clip.mp4". An image is copied from filePath itself.
            const QString path = msg.msgType == kMsgTypeVideo
                                     ? QFileInfo(msg.fileInfo.filePath).absolutePath() + QLatin1Char('/') +
                                           msg.fileInfo.fileName
                                     : msg.fileInfo.filePath;
            if (QFileInfo::exists(path)) {
                ClientUtils::CopyFileToClipboard(path);
            } else {
                ZLOG_INFO << "image path is exist, msgId: " << static_cast<qint64>(msg.msgId) << " reqId: " << msg.reqId;
            }
        });
        QAction* saveAs = menu->addAction(tr("Save as"));
        connect(saveAs, &QAction::triggered, this, [this, msg] {
            if (msg.msgType == kMsgTypeVideo) {
                emit onMenuSaveAsFile(msg);
            } else {
                emit onMenuSaveAsImg(msg);
            }
        });
    }
    menu->addSeparator();
    const bool netDisk = _hasNetDisk();
    if (!self) {
        return;
    }
    // Offered for images and videos only, and not in the file states 1 and 2.
    if (type == 1 && netDisk && msg.fileInfo.fileState != 1 && msg.fileInfo.fileState != 2) {
        QAction* save = menu->addAction(tr("Save to Velmo drive"));
        connect(save, &QAction::triggered, this, [this, msg] { emit onMenuSaveAsNetDiskLink(msg); });
    }
    for (QAction* action : menu->actions()) {
        action->setShortcut(QKeySequence());
    }
    menu->exec(QCursor::pos());
}

void CWebView::_onUiShowMsgFileWidgetContextMenu(const CMsgInfo& msg, int fileState, QWidget* msgWidget)
{
    // A folder the user sent counts as present as long as it is still on disk, whatever fileState
    // says. Other items need state 0 and a file at filePath.
    const bool ownFolder = msg.sender == m_msgListDelegate->SelfGid() && msg.fileInfo.isFolder &&
                           QFileInfo::exists(msg.fileInfo.folderPath);
    const bool exists = ownFolder || (fileState == 0 && QFileInfo::exists(msg.fileInfo.filePath));
    // State 1 without a local copy gets no menu. The return comes before the highlight is set, so
    // there is none to take back.
    if (!exists && fileState == 1) {
        return;
    }
    QPointer<CWebView> self(this);
    // The widget passed in may be the file widget itself or a parent that contains it; with
    // neither there is no highlight.
    QPointer<CFileWidget> highlighted =
        qobject_cast<CFileWidget*>(msgWidget) ? qobject_cast<CFileWidget*>(msgWidget)
                                              : (msgWidget ? msgWidget->findChild<CFileWidget*>() : nullptr);
    if (highlighted) {
        highlighted->SetMenuHighlight();
    }
    auto menu = std::make_unique<CMenu>(this);
    // Open and the entries after it are left out when a message marked hasDown has no local copy
    // and is in state 3, 5 or 6. With state 5 and the file already on disk as the user's own
    // folder, exists is true and they stay.
    const bool noFileActions = !exists && msg.fileInfo.hasDown && (fileState == 3 || fileState == 5 || fileState == 6);
    if (!noFileActions) {
        ZLOG_DEBUG << " CWebView_onUiShowMsgFileWidgetContextMenu " << fileState << " isExist: " << exists
                   << " file state: " << msg.fileInfo.fileState;
        connect(menu->addAction(tr("Open")), &QAction::triggered, this, [this, msg] { emit onMenuOpenFile(msg); });
        if (msg.msgType != kMsgTypeNetDisk && msg.msgType != kMsgTypeOnlineDoc) {
            connect(menu->addAction(tr("Save as")), &QAction::triggered, this,
                    [this, msg] { emit onMenuSaveAsFile(msg); });
        }
        // Both entries act on a local copy, so they need one; Open and Save as are offered without
        // it.
        if (exists) {
            connect(menu->addAction(tr("Open folder")), &QAction::triggered, this,
                    [this, msg] { emit onMenuOpenFileFolder(msg); });
            connect(menu->addAction(tr("Copy")), &QAction::triggered, this, [this, msg] { emit onMenuCopyFile(msg); });
        }
    }
    menu->addSeparator();
    const bool netDisk = _hasNetDisk();
    if (!self) {
        return;
    }
    if (netDisk && exists) {
        connect(menu->addAction(tr("Save to Velmo drive")), &QAction::triggered, this,
                [this, msg] { emit onMenuSaveAsNetDiskLink(msg); });
    }
    for (QAction* action : menu->actions()) {
        action->setShortcut(QKeySequence());
    }
    menu->exec(QCursor::pos());
    // exec() returns once the menu is closed. The pointer is null by now if the table has dropped
    // the cell.
    if (highlighted) {
        highlighted->ClearMenuHighlight();
    }
}

bool CWebView::eventFilter(QObject* watched, QEvent* event)
{
    // The window filters its own events, and events of other watched objects go straight to the
    // base class. Escape is split in two: the press is swallowed and the release tells the owner
    // through onCloseWnd, which decides whether to close.
    if (watched == this) {
        const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (escape && event->type() == QEvent::KeyPress) {
            return true; // the frame would close the window
        }
        if (escape) {
            emit onCloseWnd();
        } else if (event->type() == QEvent::Move) {
            // Gives the owner the window's top left corner in screen coordinates on each move, so
            // it can keep something placed beside it.
            emit onWebViewMovePos(mapToGlobal(QPoint(0, 0)));
        }
    }
    return CCustomWindow::eventFilter(watched, event);
}

void CWebView::closeEvent(QCloseEvent* event)
{
    // The owner hears of the closing before the base class handles the event, through the same
    // signal as for Escape. A slot should therefore not delete the window at once, as this handler
    // still uses it.
    emit onCloseWnd();
    CCustomWindow::closeEvent(event);
}
