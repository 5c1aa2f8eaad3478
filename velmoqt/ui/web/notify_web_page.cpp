/*
 * Guards what an embedded web page may open, use and trust. A navigation passes
 * acceptNavigationRequest, where a page with an allowed origin is held to that origin, while a
 * page without one keeps to the client's loads, its own origin and the enterprise's, and clicked
 * links elsewhere go to the desktop's browser. New windows are caught and either loaded in the
 * same page or handed over the same way. Capture permissions and certificate errors are decided
 * here too. Enterprise origins, permission answers and the CA path are shared by all pages of the
 * process; the allowed origin and first URL belong to one page and should be set before loading.
 */
#include "notify_web_page.h"

#include "address_secrets.h"
#include "browser.h"

#include "client_utils/gui/link_helpers.h"
#include "core/log_message.h"
#include "data/net/info_service.h"
#include "client_utils/web_origin.h"
#include "custom_message_box.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

const char kResourceScheme[] = "qrc";

// The folder of a resource path, with its closing slash.
QString FolderOf(const QString& path)
{
    // "/web/notice/index.html" gives "/web/notice/". The closing slash matters to the prefix test
    // in Allows: without it "/web/notice2/x.html" would pass as well.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// For the log: server pages carry tokens in their queries.
QString Loggable(const QUrl& url)
{
    return BrovixSecrets::LogForm(url);
}

// The features a user can be asked about. Others, such as geolocation or notifications, fall to
// the default and are refused without a question.
bool IsCaptureFeature(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioVideoCapture:
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
        return true;
    default:
        return false;
    }
}

// Built on first use and empty until SetEnterpriseOrigins fills it; until then IsEnterpriseOrigin
// rests on the identity token rule alone.
QList<QUrl>& EnterpriseOrigins()
{
    static QList<QUrl> origins;
    return origins;
}

// The user's answer per origin ("https://host:port"), asked once.
QHash<QString, bool>& PermissionAnswers()
{
    static QHash<QString, bool> answers;
    return answers;
}

QString& CaPathSetting()
{
    static QString path;
    return path;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
// Frees the stack together with the certificates in it, so whatever is pushed must be handed over
// with release().
struct StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

// Null when OpenSSL cannot parse the certificate. d2i_X509 moves the pointer it is given, hence
// the local copy instead of the array's own pointer.
std::unique_ptr<X509, X509Free> ToX509(const QSslCertificate& cert)
{
    const QByteArray der = cert.toDer();
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    return std::unique_ptr<X509, X509Free>(d2i_X509(nullptr, &data, der.size()));
}

} // namespace

NotifyWebPage::NotifyWebPage(QObject* parent) : NotifyWebPage(nullptr, parent) {}

// A null profile means the default one, so pages made without a profile share its cookies and
// cache. The other constructor delegates here, which keeps the signal connections in one place.
NotifyWebPage::NotifyWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile ? profile : QWebEngineProfile::defaultProfile(), parent)
{
    connect(this, &QWebEnginePage::linkHovered, this, &NotifyWebPage::slot_LinkHovered);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            &NotifyWebPage::handleFeaturePermissionRequested);
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            &NotifyWebPage::handleRegisterProtocolHandlerRequested);
    connect(this, &QWebEnginePage::authenticationRequired, this, &NotifyWebPage::handleAuthenticationRequired);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            &NotifyWebPage::handleProxyAuthenticationRequired);
    WebPage::TrackDocuments(this);
}

NotifyWebPage::~NotifyWebPage() = default;

void NotifyWebPage::SetOpenLinksExternally(bool external)
{
    m_openLinksExternally = external;
}

void NotifyWebPage::SetAllowedOrigin(const QUrl& url)
{
    m_origin = url;
}

bool NotifyWebPage::Allows(const QUrl& url) const
{
    // No limit is set, so this test passes everything; acceptNavigationRequest then applies its
    // narrower rules for unlimited pages.
    if (m_origin.isEmpty()) {
        return true;
    }
    if (m_origin.scheme() == QLatin1String(kResourceScheme)) {
        // "qrc:" URLs have no host: the folder stands for the origin. A path that climbs out of
        // it is not in it.
        const QString path = url.path(QUrl::FullyDecoded);
        // The path is compared decoded, so dots written as percent escapes are seen as dots by the
        // "/../" test.
        return url.scheme() == QLatin1String(kResourceScheme) && url.host().isEmpty() &&
               !path.contains(QLatin1String("/../")) && path.startsWith(FolderOf(m_origin.path()));
    }
    return ClientUtils::SameOrigin(url, m_origin);
}

// Replaces the whole list for all pages. Pages already open are measured against the new list from
// their next request on.
void NotifyWebPage::SetEnterpriseOrigins(const QList<QUrl>& origins)
{
    EnterpriseOrigins() = origins;
}

bool NotifyWebPage::IsEnterpriseOrigin(const QUrl& url)
{
    for (const QUrl& known : EnterpriseOrigins()) {
        if (ClientUtils::SameOrigin(url, known)) {
            return true;
        }
    }
    // The origins the signed-in enterprise trusts with its identity token: its servers and apps.
    return CInfoService::MayCarryIdentityToken(url.toString(QUrl::FullyEncoded));
}

// Clears refusals as well as grants: the next capture request of an enterprise origin asks the
// user again.
void NotifyWebPage::ForgetPermissionAnswers()
{
    PermissionAnswers().clear();
}

void NotifyWebPage::SetCaBundlePath(const QString& path)
{
    CaPathSetting() = path;
}

// An empty setting falls back to the bundle beside the executable. The path is worked out on each
// call, so a change takes effect with the next certificate error.
QString NotifyWebPage::CaBundlePath()
{
    if (!CaPathSetting().isEmpty()) {
        return CaPathSetting();
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ca-bundle.crt");
}

// Verifies the chain a server sent, leaf first, against the certificates of caFile alone; the
// system's store is not consulted. Any failure along the way, from parsing to the host name, gives
// false.
bool NotifyWebPage::ChainTrustedBy(const QList<QSslCertificate>& chain, const QString& host, const QString& caFile)
{
    // A missing CA file is an ordinary case and gives false without a log line; one that exists
    // but does not load is logged below.
    if (chain.isEmpty() || host.isEmpty() || !QFile::exists(caFile)) {
        return false;
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), QFile::encodeName(caFile).constData()) != 1) {
        ZLOG_WARNING << "CA file not loaded: " << caFile;
        return false;
    }
    auto leaf = ToX509(chain.first());
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    if (!leaf || !untrusted) {
        return false;
    }
    // Starts at 1 because 0 is the leaf. These certificates only help to build a path and grant no
    // trust themselves; one that cannot be parsed is left out, and verification fails if the path
    // needed it.
    for (int i = 1; i < chain.size(); ++i) {
        if (auto cert = ToX509(chain.at(i))) {
            sk_X509_push(untrusted.get(), cert.release());
        }
    }
    // The context borrows the store, the leaf and the stack. It is declared last so that it is
    // destroyed first, while they still exist.
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
        return false;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    // The leaf must be fit for a TLS server; a certificate issued for another purpose fails even
    // under the right CA.
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    const QByteArray name = host.toUtf8();
    const bool named = QHostAddress(host).isNull() ? X509_VERIFY_PARAM_set1_host(param, name.constData(), 0) == 1
                                                   : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
    // Compared with 1 because X509_verify_cert can also return a negative value on an error, which
    // would count as true.
    return named && X509_verify_cert(ctx.get()) == 1;
}

QWebEnginePage* NotifyWebPage::createWindow(WebWindowType)
{
    if (!m_origin.isEmpty()) {
        // A limited page opens no pop-ups that would escape the limit.
        return nullptr;
    }
    // Each page keeps its own first URL.
    if (m_firstUrl.isEmpty()) {
        m_firstUrl = url();
    }
    ZLOG_INFO << "NotifyWebPage createWindow firstUrl:" << Loggable(m_firstUrl) << " now url:" << Loggable(url());
    // The target opens in this page when the page may go there, else in the desktop's browser; the
    // page itself is never handed over to the new window.
    QPointer<NotifyWebPage> self(this);
    // The target becomes known only after this function has returned, and the page may be gone by
    // then; the guarded pointer covers that.
    return WebPage::NewWindowCatcher(profile(), this, [self](const QUrl& target) {
        if (!self) {
            return;
        }
        // Must be asked before load(): a load by the client arrives in acceptNavigationRequest as
        // a typed navigation, which the rule for unlimited pages lets through without looking at
        // the origin.
        if (self->_mayGo(target)) {
            self->load(target);
            return;
        }
        ZLOG_INFO << "NotifyWebPage new window to the desktop: " << Loggable(target);
        self->_handToDesktop(target);
    });
}

bool NotifyWebPage::PrepareLoad(const QUrl& url)
{
    // A limited page holds no channel of the rule's.
    return m_origin.isEmpty() ? WebPage::PrepareLoad(this, url)
                              : url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) != 0;
}

// Without a page rule only enterprise origins qualify; a rule can add further addresses but takes
// none of those away.
bool NotifyWebPage::MayHave(const QUrl& url)
{
    return IsEnterpriseOrigin(url) || (EntAppChannelObj::HasPageRule() && EntAppChannelObj::PageMayCall(url));
}

bool NotifyWebPage::_mayGo(const QUrl& target) const
{
    const QUrl now = url();
    return ClientUtils::SameOrigin(target, now) || MayHave(target);
}

// Reached only after the web engine has rejected the certificate; true overrides that. Errors the
// engine marks as not overridable are refused before the CA file is read.
bool NotifyWebPage::certificateError(const QWebEngineCertificateError& error)
{
    const QString host = error.url().host();
    if (error.isOverridable() && ChainTrustedBy(error.certificateChain(), host, CaBundlePath())) {
        ZLOG_INFO << "certificate of " << host << " accepted: it chains to the configured CA";
        return true;
    }
    ZLOG_WARNING << "certificate of " << host << " refused: " << error.errorDescription();
    return false;
}

// The checks run from the strictest limit to the loosest, and the first refusal ends them. The
// channel rule and the navigation note come last, so a refused navigation leaves both untouched.
bool NotifyWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!Allows(url)) {
        ZLOG_WARNING << "navigation refused (" << (isMainFrame ? "page" : "frame") << "): " << Loggable(url);
        return false;
    }
    if (!WebPage::MayShow(this, url, type, isMainFrame)) {
        return false;
    }
    if (m_keepsItsPage) {
        // Only the client's own load (a typed navigation, which no page can make) names the page.
        const QUrl page = url.adjusted(QUrl::RemoveFragment);
        // Fragments are ignored, so with "/a" as the own page a jump to "/a#part2" passes and "/b"
        // is refused. Frames are held to the same address.
        if (type == NavigationTypeTyped && isMainFrame) {
            m_ownPage = page;
        } else if (page != m_ownPage) {
            ZLOG_WARNING << "navigation refused, the page keeps to itself: " << Loggable(url);
            return false;
        }
    }
    // Holds for links in frames too, and even for links within the page's own origin: with this
    // setting no clicked link is followed here.
    if (type == NavigationTypeLinkClicked && m_openLinksExternally) {
        ZLOG_INFO << "NotifyWebPage request open url:" << Loggable(url) << " old url:" << Loggable(this->url())
                  << " firstUrl:" << Loggable(m_firstUrl);
        _handToDesktop(url);
        // A new-window request gave this page a fresh document: show the first URL again.
        if (!m_firstUrl.isEmpty() && this->url() != m_firstUrl) {
            const QUrl first = m_firstUrl;
            // Deferred to the event loop so that the load does not start inside the engine's
            // navigation callback. The page is the timer's context, so its destruction cancels the
            // load.
            QTimer::singleShot(0, this, [this, first] { load(first); });
        }
        return false;
    }
    if (m_origin.isEmpty() && isMainFrame) {
        // Without a limit the page keeps to its own: the client's loads, its first document, its
        // origin and the enterprise's; links elsewhere go to the desktop, the rest is refused.
        const QUrl now = this->url();
        const bool first = now.isEmpty() || now == QUrl(QStringLiteral("about:blank"));
        // Script redirects, form posts and history steps are not in the list and must pass _mayGo.
        // From host a to host b, a clicked link is refused here but offered to the desktop, while
        // a redirect is just refused.
        const bool own = type == NavigationTypeTyped || type == NavigationTypeReload || first || _mayGo(url);
        if (!own) {
            ZLOG_WARNING << "navigation refused: " << Loggable(url) << " from " << Loggable(now);
            if (type == NavigationTypeLinkClicked) {
                _handToDesktop(url);
            }
            return false;
        }
    }
    // A page that goes where it may not call the client loses its channel before the document runs.
    const bool accepted = !m_origin.isEmpty() || WebPage::FollowChannelRule(this, url, type, isMainFrame);
    if (accepted && isMainFrame) {
        WebPage::NoteNavigation(this, url);
    }
    return accepted;
}

// Callers do not load the address in this page either way, so without a user action to spend it
// opens nowhere.
void NotifyWebPage::_handToDesktop(const QUrl& url)
{
    // As browsers block pop-ups: one address for each action of the user in the document shown.
    if (!WebPage::TakeUserAction(this)) {
        ZLOG_WARNING << "the desktop's browser refused: the user did not act on the page, " << Loggable(url);
        return;
    }
    ClientUtils::OpenOutside(url, view());
}

void NotifyWebPage::handleAuthenticationRequired(const QUrl&, QAuthenticator*)
{
    // Left unanswered: the request fails.
}

// Refuses at once unless a capture feature is asked for by an enterprise origin; then a stored
// answer decides, and only without one is the user asked.
void NotifyWebPage::handleFeaturePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature)
{
    if (!IsCaptureFeature(feature) || !IsEnterpriseOrigin(securityOrigin)) {
        ZLOG_WARNING << "permission " << int(feature) << " refused to " << Loggable(securityOrigin);
        setFeaturePermission(securityOrigin, feature, PermissionDeniedByUser);
        return;
    }
    const QString key = ClientUtils::OriginOf(securityOrigin).ToString();
    auto known = PermissionAnswers().constFind(key);
    bool granted = false;
    if (known != PermissionAnswers().constEnd()) {
        granted = *known;
    } else {
        QPointer<NotifyWebPage> self(this);
        const QString text = feature == DesktopVideoCapture || feature == DesktopAudioVideoCapture
                                 ? tr("Allow %1 to share your screen?")
                                 : tr("Allow %1 to use your camera and microphone?");
        const auto answer = CCustomMessageBox::showQuestion(
            view() ? view()->window() : nullptr, tr("Permission Request"),
            text.arg(key), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but Yes counts as a refusal, including a closed dialog.
        granted = answer == QMessageBox::Yes;
        // Stored before the page is checked: the question runs its own event loop, in which the
        // page can be destroyed, and the user's answer still counts for other pages of that
        // origin.
        PermissionAnswers().insert(key, granted);
        if (!self) {
            return;
        }
    }
    setFeaturePermission(securityOrigin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
}

// The engine sends an empty string when the pointer leaves a link, which empties the stored URL
// too.
void NotifyWebPage::slot_LinkHovered(const QString& url)
{
    m_hoveredUrl = QUrl(url, QUrl::TolerantMode);
}

void NotifyWebPage::handleProxyAuthenticationRequired(const QUrl&, QAuthenticator*, const QString&)
{
    // Left unanswered: the request fails.
}

// The answer is not remembered, so each request asks again; anything but Yes rejects it.
void NotifyWebPage::handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request)
{
    const auto answer = CCustomMessageBox::showQuestion(
        view() ? view()->window() : nullptr, tr("Permission Request"),
        tr("Allow %1 to open all %2 links?").arg(ClientUtils::OriginOf(request.origin()).ToString(), request.scheme()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        request.accept();
    } else {
        request.reject();
    }
}
