#pragma once
// The page of the client's embedded web views. With its default settings every navigation is
// accepted; SetAllowedOrigin keeps a page on the place it was made for: a server's page on that
// server, a page of the program's resources in its own resource folder. Main thread.
#include <QUrl>
#include <QWebEnginePage>

class NotifyWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit NotifyWebPage(QObject* parent = nullptr);

    // Only URLs of this scheme, host and port may be shown; for a "qrc:" URL, only the resources
    // in its folder. An empty URL lifts the limit.
    void SetAllowedOrigin(const QUrl& url);
    [[nodiscard]] bool Allows(const QUrl& url) const;
    [[nodiscard]] static bool SameOrigin(const QUrl& a, const QUrl& b);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QUrl m_origin;
};
