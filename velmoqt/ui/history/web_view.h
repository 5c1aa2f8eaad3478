#pragma once

// The history folder (ui/history/): the history pages' window and channel, and the SMS window.

// The window of a history page (a session's history, the global search, SMS records and results):
// the page above the session's complete message list, which the page switches on and off. It
// speaks the pages' protocol: their events arrive through "HistoryMsgObj" and come out as this
// window's signals; the owners' data goes into the pages as JSON literals. The pages stay in the
// program's own "qrc:/historymsg/" folder. Owners make it without a parent, load the page into
// GetWebView()->page() and delete it. Main thread.
#include "custom_window.h"

#include "data/msg_info.h"
#include "data/session_info.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QSet>
#include <QWebEngineView>

#include <functional>
#include <vector>

class CTableView;
class HistoryMsgJsChannel;
class MsgListDelegate;
class QWebChannel;

// A web view that never shows the engine's context menu.
class SimpleWebEngineView : public QWebEngineView {
    Q_OBJECT

public:
    explicit SimpleWebEngineView(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CWebView : public CCustomWindow {
    Q_OBJECT

public:
    static constexpr char kPagesFolder[] = "qrc:/historymsg/";

    explicit CWebView(QWidget* parent = nullptr);
    ~CWebView() override;

    [[nodiscard]] SimpleWebEngineView* GetWebView() const { return m_webView; }
    [[nodiscard]] HistoryMsgJsChannel* Channel() const { return m_channel; }
    [[nodiscard]] CTableView* GetTableView() const { return m_totalMsgTableView; }
    [[nodiscard]] MsgListDelegate* GetMsgListDelegate() const { return m_msgListDelegate; }
    [[nodiscard]] bool IsPageLoaded() const { return m_isPageLoaded; }
    [[nodiscard]] const CSessionInfo& SessionInfo() const { return m_sessionInfo; }

    void SetSessionInfo(const CSessionInfo& session);
    void SetGlobalSearchKeyword(const QString& keyword);
    // json: the session model's global-search answer; text that is not a JSON object is dropped.
    void UpdateGlobalResults(const QString& json);
    void ResetPage();
    // "setLanguage" with the client's language code ("zh-cn", "en-us", ...).
    void SetPageLanguage();
    // Calls function in the page with args, each passed as a JSON value.
    void CallPage(const QString& function, const QJsonArray& args = {});
    // Tests: sees every script the window runs in its page.
    // own: nothing watches when empty; tests read the scripts run
    void SetScriptObserver(std::function<void(const QString&)> observer) { m_scriptObserver = std::move(observer); }

    void InsertMsgList(const std::vector<CMsgInfo>& msgs, bool atTop);
    void ClearMsgList();
    void SetMsgList(const std::vector<CMsgInfo>& msgs);

    // The script text of a call; every argument a JSON literal (keywords and codes included).
    [[nodiscard]] static QString BuildCall(const QString& function, const QJsonArray& args);
    // Whether the page may open path: a file this window was told the client holds for its messages.
    [[nodiscard]] bool IsKnownLocalFile(const QString& path) const;
    // Files that run when opened (programs, scripts, installers) are opened only after a question.
    [[nodiscard]] static bool IsRunnableFile(const QString& path);

signals:
    void onUpdateJson(QString json);
    void sendText(QString text);
    void onOpenMsgRecordWnd(QString json);
    void onShowImageView(QString json);
    void onReqLoadMoreMsg(QString json);
    void onOpenLocalFile(QString filePath);
    void onSearchMessageByKeyWords(QStringList keywords, QString sessId);
    void onSearchUserByKeyWord(QString keyword, QString sessId);
    void onSearchMsgBySenderAndKeys(QString json, QString sessId);
    // own: the page lists its files without a search of the client's
    void onSearchFileByKeyWord(QString keyword, QString sessId);
    void onSearchMsgBySender(QString keyword, QString sessId);
    void onSearchGlobalKeyword(QString keyword);
    void onDownloadFile(qlonglong msgId);
    void onCancelDownload(qlonglong msgId);
    void onGsDownloadFile(QString json);
    void onGsCancelDownload(QString json);
    void onCloseWnd();
    void onPageLoadFinished();
    void onOpenSendSMS();
    void onConnectRemoteDesktop(QString json); // own: the history pages offer no remote desktop
    void onWebViewMovePos(QPoint pos); // own: nothing follows the history window
    void onLoadMoreMsgAtTop(QString sessId, qlonglong msgId, int fromType);
    void onLoadMoreMsgAtBottom(QString sessId, qlonglong fromMsgId, int type);
    void onMenuOpenFile(CMsgInfo msg);
    void onMenuSaveAsImg(CMsgInfo msg);
    void onMenuSaveAsFile(CMsgInfo msg);
    void onMenuCopyFile(CMsgInfo msg);
    void onMenuOpenFileFolder(CMsgInfo msg);
    void onMenuSaveAsNetDiskLink(CMsgInfo msg);

public slots:
    void getJsonData(const QJsonObject& json);
    void onUpdateFileState(qlonglong msgId, qlonglong state);
    // The file model's reports (connected when the window is made).
    void _onFileProgress(const QString& reqId, const QString& fileId, int percent, const QString& speedSize,
                         const QString& spentTime, bool isUpload, int state);
    void _onFileChanged(const QString& sessId, qint64 msgId, qint64 subMsgId, const QString& fileId,
                        const QString& filePath, int state, const QString& reqId, qint64 fileSize);

private slots:
    void _showTotalMsgViewWndState(const QString& state);
    void _initReady();
    void _onSearchMessageByKeyWord(const QString& keyword);
    void _onUiShowMsgContextMenu(const CMsgInfo& msg, int type, QWidget* msgWidget, QPoint pos);
    void _onUiShowMsgFileWidgetContextMenu(const CMsgInfo& msg, int fileState, QWidget* msgWidget);
    void _onUiShowAppLinkWidgetContextMenu(const CMsgInfo&, QWidget*) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _runScript(const QString& script);
    void _rememberFiles(const QJsonArray& items);
    void _openLocalFile(const QString& path);
    // Whether the enterprise has its net drive (asked of the workspace model; events run meanwhile).
    bool _hasNetDisk();

    SimpleWebEngineView* m_webView = nullptr;
    QJsonObject m_filesJson;
    QString m_pendingKeyword;
    CSessionInfo m_sessionInfo;
    bool m_isPageLoaded = false;
    MsgListDelegate* m_msgListDelegate = nullptr;
    CTableView* m_totalMsgTableView = nullptr;
    HistoryMsgJsChannel* m_channel = nullptr;
    QSet<QString> m_knownFiles;
    std::function<void(const QString&)> m_scriptObserver;
};
