#pragma once

// The client's general top-level web window: one web view whose page reaches one channel object
// under the names "EntChannelObj" and "JsChannelObj". It answers the page's own window requests
// (close, title, avatars, close-button mode), forwards the requests its owners care about, reports
// its going away with onUiWebWndCloseOptAbort, and hands meeting pages of the enterprise to the
// outside browser. Main thread.

#include "custom_window.h"

#include <QString>
#include <QUrl>

class EntAppChannelObj;
class NotifyWebPage;
class QWebChannel;
class QWebEngineHttpRequest;
class QJsonObject;
class QWebEngineView;

class CWebViewContainter : public CCustomWindow {
    Q_OBJECT

public:
    static const QString kMeetingMarker;

    explicit CWebViewContainter(QWidget* parent = nullptr);
    ~CWebViewContainter() override;

    void LoadUrl(const QUrl& url);
    void LoadRequest(const QWebEngineHttpRequest& request);
    void SetHtml(const QString& html);
    void Reload();

    [[nodiscard]] EntAppChannelObj* GetChannelObj() const { return m_channelObj; }
    [[nodiscard]] NotifyWebPage* GetWebPage() const { return m_webPage; }
    [[nodiscard]] QWebEngineView* GetWebView() const { return m_webView; }

    [[nodiscard]] QString GetReqId() const { return m_reqId; }
    void SetReqId(const QString& reqId) { m_reqId = reqId; }
    [[nodiscard]] QString GetSessId() const { return m_sessId; }
    void SetSessId(const QString& sessId) { m_sessId = sessId; }
    [[nodiscard]] bool IsOperDone() const { return m_isOperDone; }
    void SetOperDone(bool done) { m_isOperDone = done; }

    // 1: the close button only emits onUICloseNeedConfirm and the owner decides.
    void SetCloseMode(int mode);
    [[nodiscard]] int GetCloseMode() const { return m_closeMode; }
    void SetContextMenuPolicy(Qt::ContextMenuPolicy policy);

    void SendUploadFileResult(const QString& json);
    void ReportCustomMenuFailed(int code, const QString& message);
    void ShowCenterTip(const QString& text, const QString& icon, int durationMs, int height);
    // Runs the script in the window's page; every script of the window goes through here.
    void RunJavaScript(const QString& script);

    // Whether an address is a meeting page that goes to the outside browser.
    static bool IsMeetingUrl(const QUrl& url);
    // The {"headImg": [...]} answer for these ids from the avatar folder; empty when no id has a file.
    static QString HeadImgJson(const QList<qint64>& gids, const QString& avatarDir);

signals:
    void loadFinished(bool ok);
    void onUiWebWndCloseOptAbort(QString reqId);
    void onJSUICustomMenuOptRetry();
    void onUICloseNeedConfirm();
    void onUiWebWndGetIdentifyToken(QString reqId);
    void onUIJSStartUploadFileToUrlReq(QString json);
    void onUIJSCancelUploadFileToUrlReq(QString json);
    void onUIJSReadyForAddTodo(QString json);
    void onUIJSAddTodoSucc(QString json);
    // A script the window ran (for tests and the log).
    void scriptRun(QString script); // own: only tests and the log read the scripts a page was sent

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void _onJSUIPostCustomCloseBrowser();
    void _onJSGetIdentifyToken();
    void _onUIJSStartUploadFileToUrlReq(QString json);
    void _onUIJSCancelUploadFileToUrlReq(QString json);
    void _onJsEvent(QString eventId, QString json);

private:
    void _openMeetingInPelkin(const QUrl& url);
    void _setCloseButtonMode(int mode, const QString& callback);
    void _getHeadImg(const QJsonObject& request);

    NotifyWebPage* m_webPage = nullptr;
    QWebEngineView* m_webView = nullptr;
    QWebChannel* m_webChannel = nullptr;
    EntAppChannelObj* m_channelObj = nullptr;
    QString m_reqId;
    QString m_sessId;
    bool m_isOperDone = false;
    int m_closeMode = 0;
    bool m_closeNotified = false;
};
