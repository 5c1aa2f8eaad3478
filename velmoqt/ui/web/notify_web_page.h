#pragma once
// The page of the client's embedded web views that show the enterprise server's pages (and the
// login window's own). It decides where clicked links and new-window requests go, which
// certificates pass and who may use the camera, microphone or screen. With its default settings
// the page keeps to its own: the client's loads, its first document, its own origin and the
// enterprise's (MayHave); links elsewhere go to the desktop's browser, new windows open in the page
// when it may go there and in the desktop's browser otherwise (each only on an action of the user in
// the page), and a page holding a web channel loses it on the way to an address the channel rule
// refuses. SetAllowedOrigin keeps a page on the
// place it was made for: a server's page on that server, a page of the program's resources in its
// own resource folder.
// Main thread.
#include <QAuthenticator>
#include <QList>
#include <QPointer>
#include <QWebChannel>
#include <QSslCertificate>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>


class NotifyWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit NotifyWebPage(QObject* parent = nullptr);
    NotifyWebPage(QWebEngineProfile* profile, QObject* parent);
    ~NotifyWebPage() override;

    // Clicked links go to the desktop's browser through the client's one hand-off
    // (ClientUtils::OpenOutside, which refuses what is not a web address) and the page stays.
    void SetOpenLinksExternally(bool external);
    [[nodiscard]] bool OpenLinksExternally() const { return m_openLinksExternally; }

    // Only URLs of this scheme, host and port may be shown; for a "qrc:" URL, only the resources
    // in its folder. An empty URL lifts the limit.
    void SetAllowedOrigin(const QUrl& url);
    [[nodiscard]] bool Allows(const QUrl& url) const;
    // With an allowed origin: the page keeps to the one document of it that the client loaded last
    // (its fragment may change); it cannot move itself to another page of the same place.
    void SetKeepsItsPage(bool keeps) { m_keepsItsPage = keeps; }

    // The URL the page returns to after a link left for the desktop: the page's URL at its first
    // new-window request. Empty until then.
    [[nodiscard]] QUrl FirstUrl() const { return m_firstUrl; }
    // Before the client loads url into the page: a page without a limit that holds a web channel
    // keeps it only for an address the channel rule allows. False for an address the page never
    // loads (WebPage::PrepareLoad); the caller then loads nothing.
    [[nodiscard]] bool PrepareLoad(const QUrl& url);
    [[nodiscard]] QUrl HoveredUrl() const { return m_hoveredUrl; }

    // The enterprise's own origins: only their pages may ask for the camera, the microphone or the
    // screen, hold the client's channel or get its answers. Besides the origins set here (tests set
    // their loopback pages' origins) the signed-in enterprise's count: its servers and its apps'
    // hosts, those the identity token may go to. Judged by origin: scheme, host and port.
    // Process-wide.
    static void SetEnterpriseOrigins(const QList<QUrl>& origins);
    [[nodiscard]] static bool IsEnterpriseOrigin(const QUrl& url);
    // Where a page without a limit may go besides its own origin: the enterprise's origins and the
    // addresses the channel rule lets call the client.
    [[nodiscard]] static bool MayHave(const QUrl& url);
    // Forgets the users' answers about device access (a new sign-in; tests).
    static void ForgetPermissionAnswers();

    // The CA file a server certificate the engine does not trust may chain to; by default the
    // core library's ("ca-bundle.crt" beside the program).
    static void SetCaBundlePath(const QString& path);
    [[nodiscard]] static QString CaBundlePath();
    // Whether chain (server certificate first) ends in a CA of caFile, is valid now and names host.
    [[nodiscard]] static bool ChainTrustedBy(const QList<QSslCertificate>& chain, const QString& host,
                                             const QString& caFile);

public slots:
    void handleAuthenticationRequired(const QUrl& requestUrl, QAuthenticator* auth);
    void handleFeaturePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature);
    void slot_LinkHovered(const QString& url);
    void handleProxyAuthenticationRequired(const QUrl& requestUrl, QAuthenticator* auth, const QString& proxyHost);
    void handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    [[nodiscard]] bool _mayGo(const QUrl& target) const;
    void _handToDesktop(const QUrl& url);

    QUrl m_hoveredUrl;
    QUrl m_firstUrl;
    bool m_openLinksExternally = false;
    QUrl m_origin;
    bool m_keepsItsPage = false;
    QUrl m_ownPage;
};
