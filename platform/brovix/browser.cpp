/*
 * Builds the client's web windows on Qt WebEngine: tabs and views, the pages in them, and the web
 * channel by which a page's script calls the client. A DocumentTracker hangs on each tracked page
 * and numbers its documents; user actions and page calls are tied to that number, so they lapse
 * when the page moves on. A main-frame navigation goes through MayShow, FollowChannelRule and
 * NoteNavigation in that order, and the window and tab code calls PrepareLoad before its own
 * loads. A call from a page reaches the page's relay, which hands it to the shared target object
 * to be emitted as a signal. The rules and openers are process-wide functions held without a lock.
 */
#include "browser.h"

#include "address_secrets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaMethod>
#include <QTabBar>
#include <QUuid>
#include <QVBoxLayout>
#include <QSet>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

using TextSignal = void (EntAppChannelObj::*)(const QString&);
using ByValueSignal = void (EntAppChannelObj::*)(QString);

// Two pointer types are needed because a signal taking const QString& and one taking QString by
// value have different member pointer types. Each row sets exactly one; _deliver tries text first
// and calls byValue unchecked, so a row with neither would call through a null pointer.
struct EventEntry {
    const char* name;
    TextSignal text = nullptr;
    ByValueSignal byValue = nullptr;
};

// The page-side names; each is its signal's name.
const std::vector<EventEntry>& eventTable()
{
    // One row is enough to connect a page-side name: _deliver searches this table and EventNames
    // lists it. A leading nullptr leaves text empty, so onWebReady goes out through byValue.
    static const std::vector<EventEntry> table = {
        {"onWebReady", nullptr, &EntAppChannelObj::onWebReady},
        {"onEntAppMgrJsOpenSess", nullptr, &EntAppChannelObj::onEntAppMgrJsOpenSess},
        {"onUIJsOpenUserChooser", nullptr, &EntAppChannelObj::onUIJsOpenUserChooser},
        {"onUIJsGetUserAvatar", &EntAppChannelObj::onUIJsGetUserAvatar},
        {"onUIJSStartUploadFileReq", &EntAppChannelObj::onUIJSStartUploadFileReq},
        {"onUIJSStartUploadFolderReq", &EntAppChannelObj::onUIJSStartUploadFolderReq},
        {"onUIJSStartUploadAttached", &EntAppChannelObj::onUIJSStartUploadAttached},
        {"onUIJSStartDownloadFileReq", &EntAppChannelObj::onUIJSStartDownloadFileReq},
        {"onUIJSStartBatchDownloadFileReq", &EntAppChannelObj::onUIJSStartBatchDownloadFileReq},
        {"onUIJSNetdiskShareReq", &EntAppChannelObj::onUIJSNetdiskShareReq},
        {"onUIStartForwardDocument", &EntAppChannelObj::onUIStartForwardDocument},
        {"onUIForwardDocumentDone", &EntAppChannelObj::onUIForwardDocumentDone},
        {"onUIJSOpenFileReq", &EntAppChannelObj::onUIJSOpenFileReq},
        {"onUIJSCancelDownloadFileReq", &EntAppChannelObj::onUIJSCancelDownloadFileReq},
        {"onUIJSCancelUploadFileReq", &EntAppChannelObj::onUIJSCancelUploadFileReq},
        {"onUIJsDeleteFileReq", &EntAppChannelObj::onUIJsDeleteFileReq},
        {"onJSGetIdentifyToken", nullptr, &EntAppChannelObj::onJSGetIdentifyToken},
        {"onUIJSGetClientVersion", &EntAppChannelObj::onUIJSGetClientVersion},
        {"onUIJSSetVMNeedAskBack", &EntAppChannelObj::onUIJSSetVMNeedAskBack},
        {"onUIJSVmCloseWebWindow", &EntAppChannelObj::onUIJSVmCloseWebWindow},
        {"onUiJsGetFileDownloadState", &EntAppChannelObj::onUiJsGetFileDownloadState},
        {"openUrlWithPelkin", &EntAppChannelObj::openUrlWithPelkin},
        {"onUIJSStartUploadFileToUrlReq", &EntAppChannelObj::onUIJSStartUploadFileToUrlReq},
        {"onUIJSCancelUploadFileToUrlReq", &EntAppChannelObj::onUIJSCancelUploadFileToUrlReq},
        {"onUIJSReadyForAddTodo", &EntAppChannelObj::onUIJSReadyForAddTodo},
        {"onUIJSAddTodoSucc", &EntAppChannelObj::onUIJSAddTodoSucc},
        {"onPostCustomCloseBrowser", &EntAppChannelObj::onPostCustomCloseBrowser},
        {"onPostCustomMenuRetry", &EntAppChannelObj::onPostCustomMenuRetry},
        {"onUIJSNetDiskTranslateReq", &EntAppChannelObj::onUIJSNetDiskTranslateReq},
        {"onUIJSCloseWindow", &EntAppChannelObj::onUIJSCloseWindow},
        {"onUIJSShowMessageBox", &EntAppChannelObj::onUIJSShowMessageBox},
        {"onJSOpenForgotPwd", &EntAppChannelObj::onJSOpenForgotPwd},
        {"onGoBackToLoginTab", &EntAppChannelObj::onGoBackToLoginTab},
    };
    return table;
}

// Empty until SetCertificateRule is called, and certificateError answers false while it is empty:
// without a rule no bad certificate is accepted.
WebPage::CertificateRule& certificateRule()
{
    static WebPage::CertificateRule rule;
    return rule;
}

QString& avatarPath()
{
    static QString path;
    return path;
}

// Empty means the opposite of an empty certificate rule: PageMayCall then lets every page call the
// client.
EntAppChannelObj::PageRule& pageRule()
{
    static EntAppChannelObj::PageRule rule;
    return rule;
}

// While this is empty, OpenExternally returns false, though the user's action has already been
// spent by then.
WebPage::DesktopOpener& desktopOpener()
{
    static WebPage::DesktopOpener opener;
    return opener;
}

// Optional: the callers test it first, and a refusal is still logged when none is set.
WebPage::RefusalTeller& refusalTeller()
{
    static WebPage::RefusalTeller teller;
    return teller;
}

// Chromium 87 sends a page's whole address to other origins by default, and a page may ask for it
// to go anywhere (its own referrer policy). These cap the referrer to the origin on every request to
// another origin, whatever the page asked, in the header and in the other document's
// document.referrer alike. Read once, when the engine starts, so set with the application.
void AddReferrerFeatures()
{
    static const char* const kFeatures[] = {"CapReferrerToOriginOnCrossOrigin", "ReducedReferrerGranularity"};
    const QString prefix = QStringLiteral("--enable-features=");
    // Flags already in the environment are kept, so the user or a launcher can still pass their
    // own.
    QStringList flags =
        QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int at = -1;
    for (int i = 0; i < flags.size(); ++i) {
        if (flags.at(i).startsWith(prefix)) {
            at = i; // the engine takes the last one
        }
    }
    // The features join the list that counts instead of starting another, which would make the
    // engine drop the earlier one. Example: "--enable-features=A --x" becomes
    // "--enable-features=A,CapReferrerToOriginOnCrossOrigin,ReducedReferrerGranularity --x".
    QStringList features =
        at < 0 ? QStringList() : flags.at(at).mid(prefix.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const char* feature : kFeatures) {
        if (!features.contains(QLatin1String(feature))) {
            features << QLatin1String(feature);
        }
    }
    const QString flag = prefix + features.join(QLatin1Char(','));
    if (at < 0) {
        flags << flag;
    } else {
        flags[at] = flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());
}
// The macro runs the function from the QCoreApplication constructor, ahead of the profiles and
// pages the application creates afterwards.
Q_COREAPP_STARTUP_FUNCTION(AddReferrerFeatures)

// The engine caps the referrer to other origins at the origin; a page whose address holds a
// secret gives them not even that, and no request takes a secret to an origin it was not given to
// (a redirect's target comes here as a request of its own). Runs on the main thread for each
// request of the profile.
class ReferrerGuard final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl top = info.firstPartyUrl();
        const QUrl target = info.requestUrl();
        if (!BrovixSecrets::MayGoTo(target)) {
            // The address itself is the secret's way out: the log names the origin only, once, as a
            // page may ask again and again.
            const QString origin = target.scheme() + QStringLiteral("://") + target.host();
            // The set keeps one entry for each origin for the guard's lifetime, so a second
            // blocked request to the same host is still blocked but no longer logged.
            if (!m_told.contains(origin)) {
                m_told.insert(origin);
                qWarning("brovix: requests that would carry a token elsewhere are blocked: %s", qPrintable(origin));
            }
            info.block(true);
            return;
        }
        const QUrl initiator = info.initiator();
        // Both comparisons are needed. A page on origin A fetching from B differs at the top; a
        // frame of B inside that page fetching from A has the same top as its target and differs
        // only by its initiator. An empty initiator says nothing, so the top alone decides then.
        const bool elsewhere = !BrovixSecrets::SameOrigin(top, target)
            || (!initiator.isEmpty() && !BrovixSecrets::SameOrigin(initiator, target));
        if (elsewhere && BrovixSecrets::CarriedBy(top)) {
            // An empty value takes the place of the origin the engine would send. The secret is
            // looked up only for requests to another origin, which spares the others the search
            // through the store.
            info.setHttpHeader(QByteArrayLiteral("Referer"), QByteArray());
        }
    }

private:
    QSet<QString> m_told;
};

// document.referrer is given by the browser, past the request guard: a document whose address
// holds a secret sets its own policy to "same-origin" the moment it is created, before its markup
// can make a frame or a link. A referrer meta element given to the still empty document sets the
// policy at once; taken out again, it leaves the parser nothing to trip over.
const char kNoReferrerScript[] = "brovixNoReferrer";
const char kNoReferrerSource[] = R"((function () {
  try {
    var meta = document.createElement("meta");
    meta.name = "referrer";
    meta.content = "same-origin";
    if (document.documentElement) {
      document.documentElement.appendChild(meta);
    } else {
      document.appendChild(meta);
      document.removeChild(meta);
    }
  } catch (e) {}
})();)";

// Brings the page's script collection in line with the next document's address. The script stays
// in the collection from one document to the next, so it has to be taken out again when an address
// without a secret follows.
void giveNoReferrer(QWebEnginePage* page, bool secret)
{
    QWebEngineScriptCollection& scripts = page->scripts();
    const QWebEngineScript present = scripts.findScript(QLatin1String(kNoReferrerScript));
    // True when the wanted state is already there: a secret with the script present, or no secret
    // with it absent. Without this return a second secret address would insert a second copy.
    if (secret == !present.isNull()) {
        return;
    }
    if (!secret) {
        scripts.remove(present);
        return;
    }
    QWebEngineScript script;
    script.setName(QLatin1String(kNoReferrerScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Documents in frames get the same policy, so one that is created inside the page does not
    // pass on its own address to another origin either.
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QLatin1String(kNoReferrerSource));
    scripts.insert(script);
}

// Set on a profile once its guard is installed, so GuardProfile does its work once for each
// profile however many pages share it.
const char kGuardedProperty[] = "brovixReferrerGuard";

// The page property under which BindPage stores the relay and RelayOf finds it again.
const char kRelayProperty[] = "brovixChannelRelay";
// DocumentTracker has no Q_OBJECT, so findChild cannot tell it from another QObject by type: the
// name alone identifies it before the cast. No other direct child of a page may bear this name.
const char kTrackerName[] = "brovixDocuments";

// Starts at the first call and does not follow changes of the system clock. The moment of an
// action and its age must both be read from here, or their difference means nothing.
QElapsedTimer& monotonic()
{
    static QElapsedTimer timer;
    if (!timer.isValid()) {
        timer.start();
    }
    return timer;
}

// What brovix keeps of one page: which document it shows, the channel held back from a document
// that may not have it, and the user's last action in its view.
class DocumentTracker : public QObject {
public:
    // The page owns the tracker, and the document already shown gets a number at once. Example
    // with no other page moving: from number 4, navigating() makes 5, loadStarted 6, and
    // urlChanged to the pending address 7, which ends the pending; a later history.pushState
    // leaves 7 alone.
    explicit DocumentTracker(QWebEnginePage* page) : QObject(page), number(next())
    {
        setObjectName(QLatin1String(kTrackerName));
        // A navigation to another document is pending from its start to its commit (the address
        // shown becomes its address) or its end. Every address change while one is pending may be
        // its commit, a change inside the old document (history.pushState, a fragment) included:
        // each ends the document's number, and only the commit ends the pending.
        connect(page, &QWebEnginePage::loadStarted, this, [this] {
            number = next();
            pending = true;
        });
        connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            if (!pending) {
                return;
            }
            number = next();
            // With an unknown target no address can be recognised as the commit, so the navigation
            // stays pending until loadFinished and each address change until then takes a new
            // number.
            if (!pendingUrl.isEmpty() && url == pendingUrl) {
                pending = false;
                pendingUrl.clear();
            }
        });
        // The number stays: the document that was committed keeps the one it got, and only the
        // waiting ends, for a failed load too.
        connect(page, &QWebEnginePage::loadFinished, this, [this] {
            pending = false;
            pendingUrl.clear();
        });
    }
    // Called for an accepted main-frame navigation, before the new document exists. From here on
    // the old document's number is void, although the view may still show it.
    void navigating(const QUrl& url)
    {
        number = next();
        pending = true;
        pendingUrl = url;
    }
    // One counter serves all pages, so two documents never share a number, not even on different
    // pages. The first value is 1, which leaves 0 to mean no document.
    static quint64 next()
    {
        static quint64 last = 0;
        return ++last;
    }

    quint64 number;
    bool pending = false;
    // Where the pending navigation goes, redirects followed; empty when unknown.
    QUrl pendingUrl;
    // The next data: document is the client's own content (WebPage::AllowOwnContent).
    bool ownHtml = false;
    // The channel taken from a page that may not use it, kept to be given back. It is a QPointer
    // because the channel may be deleted meanwhile; the tracker does not own it.
    QPointer<QWebChannel> withdrawn;
    // Reading of monotonic() at the last action. None is -1 and not 0, because 0 is a valid
    // reading just after the clock has started.
    qint64 actionAt = -1;
    // The document that received the action.
    quint64 actionNumber = 0;
};

// Returns null only for a null page: a page not tracked yet gets its tracker here, along with the
// guard on its profile and the pop-up setting. TrackDocuments returns nothing, hence the second
// search.
DocumentTracker* trackerOf(QWebEnginePage* page)
{
    if (!page) {
        return nullptr;
    }
    if (auto* tracker = page->findChild<DocumentTracker*>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly)) {
        return tracker;
    }
    WebPage::TrackDocuments(page);
    return page->findChild<DocumentTracker*>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly);
}

// Notes every press, key and touch that reaches a web view, for the page the view shows.
class UserInputWatch : public QObject {
public:
    // Installs one filter on the application object, whatever the number of pages. Without an
    // application object it does nothing, and the next tracked page tries again.
    static void install()
    {
        static UserInputWatch* watch = nullptr;
        if (!watch && QCoreApplication::instance()) {
            watch = new UserInputWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

protected:
    // Only watches: it returns false on every path, so the event goes on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            break;
        default:
            return false;
        }
        // The engine receives input in a child widget of the view, so the search climbs from the
        // receiver to the view around it. Events sent to a QWindow end the loop at once, since a
        // window is no widget.
        for (QObject* up = watched; up && up->isWidgetType(); up = up->parent()) {
            if (auto* view = qobject_cast<QWebEngineView*>(up)) {
                // Looks the tracker up directly and not through trackerOf, so that a mere key
                // press never starts tracking a page.
                if (auto* tracker = view->page() ? view->page()->findChild<DocumentTracker*>(
                                                       QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly)
                                                 : nullptr) {
                    tracker->actionAt = monotonic().elapsed();
                    // Ties the action to the document shown at this moment. Once a navigation
                    // starts, the numbers differ and the click cannot be spent by the document
                    // that follows.
                    tracker->actionNumber = tracker->number;
                }
                break;
            }
        }
        return false;
    }

private:
    using QObject::QObject;
};

bool isBlank(const QUrl& url)
{
    return url.isEmpty() || url == QUrl(QStringLiteral("about:blank"));
}

// Takes the address of the first navigation of a new-window request and goes.
class CatcherPage : public QWebEnginePage {
public:
    CatcherPage(QWebEngineProfile* profile, QObject* parent, WebPage::Opener take)
        : QWebEnginePage(profile, parent), m_take(std::move(take))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_take) {
            // The function is moved out and the member cleared before the call, so a second
            // navigation finds nothing to run, and the local copy outlives the page if that is
            // deleted meanwhile.
            const WebPage::Opener take = std::move(m_take);
            m_take = nullptr;
            // Deletion has to wait for the event loop because the engine is still inside this
            // page's own method.
            deleteLater();
            take(url);
        }
        return false;
    }

private:
    WebPage::Opener m_take;
};

} // namespace

EntAppChannelObj::EntAppChannelObj(QObject* parent) : QObject(parent) {}

// Entry for calls from page script, on a relay or on a target bound to a page itself. A relay
// emits nothing of its own: it passes the call on together with its page, so that a target shared
// by several tabs knows who called.
void EntAppChannelObj::HandleJsEvent(const QString& name, const QString& json)
{
    // Asked again at every call with the address shown now, not only when the channel was
    // attached. An object without a page is not judged.
    if (m_page && !PageMayCall(m_page->url())) {
        qWarning("brovix: a call refused for a page the channel rule does not allow");
        return;
    }
    if (m_isRelay) {
        if (m_target) {
            m_target->_deliver(name, json, m_page);
        }
        return;
    }
    _deliver(name, json, m_page);
}

// Runs on the target. While the signal's slots run, m_calling names the document that called, or
// an empty one when no page is known; a name missing from the table goes out as onJsEvent.
void EntAppChannelObj::_deliver(const QString& name, const QString& json, QWebEnginePage* from)
{
    // Restored afterwards: a slot may run a nested event loop in which another page calls.
    const PageDocument outer = m_calling;
    // A slot may delete this object. After the emit no member may be touched unless self is still
    // set; the loop itself goes on only with the static table.
    const QPointer<EntAppChannelObj> self(this);
    m_calling = from ? PageDocument::Of(from) : PageDocument();
    bool known = false;
    for (const EventEntry& entry : eventTable()) {
        if (name == QLatin1String(entry.name)) {
            if (entry.text) {
                emit(this->*entry.text)(json);
            } else {
                emit(this->*entry.byValue)(json);
            }
            known = true;
            break;
        }
    }
    if (!known && self) {
        emit onJsEvent(name, json);
    }
    if (self) {
        m_calling = outer;
    }
}

void EntAppChannelObj::SetPageRule(PageRule rule)
{
    pageRule() = std::move(rule);
}

bool EntAppChannelObj::PageMayCall(const QUrl& url)
{
    return !pageRule() || pageRule()(url);
}

bool EntAppChannelObj::HasPageRule()
{
    return static_cast<bool>(pageRule());
}

void EntAppChannelObj::setPage(QWebEnginePage* page)
{
    m_page = page;
    WebPage::TrackDocuments(page);
}

// Each page gets a relay of its own, created once and owned by the page; binding again only
// changes its target. Returns the channel in use, or null when either argument is null.
QWebChannel* EntAppChannelObj::BindPage(QWebEnginePage* page, EntAppChannelObj* target)
{
    if (!page || !target) {
        return nullptr;
    }
    EntAppChannelObj* relay = RelayOf(page);
    if (!relay) {
        relay = new EntAppChannelObj(page);
        relay->m_isRelay = true;
        relay->m_page = page;
        relay->m_text = QStringLiteral("relay of ") + target->m_text;
        page->setProperty(kRelayProperty, QVariant::fromValue(static_cast<QObject*>(relay)));
    }
    relay->m_target = target;
    QWebChannel* current = WebPage::ChannelOf(page);
    // ChannelOf also finds a withdrawn channel, so a page barred at the moment keeps its channel
    // and relay instead of getting new ones.
    if (current && current->registeredObjects().value(QStringLiteral("EntChannelObj")) == relay) {
        // Bound again: judged again for the document the page shows now.
        WebPage::SetChannel(page, current);
        return current;
    }
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("EntChannelObj"), relay);
    WebPage::SetChannel(page, channel);
    // Only a channel the page owns is deleted; one that was passed in with another parent stays
    // its owner's business. The new channel is already in place at this point.
    if (current && current->parent() == page) {
        current->deleteLater();
    }
    return channel;
}

EntAppChannelObj* EntAppChannelObj::RelayOf(QWebEnginePage* page)
{
    return page ? qobject_cast<EntAppChannelObj*>(page->property(kRelayProperty).value<QObject*>()) : nullptr;
}

QStringList EntAppChannelObj::EventNames()
{
    QStringList names;
    for (const EventEntry& entry : eventTable()) {
        names << QString::fromLatin1(entry.name);
    }
    return names;
}

// A snapshot to be checked later with IsShown or TakeUserAction. A null page gives a default
// document.
PageDocument PageDocument::Of(QWebEnginePage* page)
{
    PageDocument document;
    if (DocumentTracker* tracker = trackerOf(page)) {
        document.page = page;
        document.number = tracker->number;
        document.url = page->url();
    }
    return document;
}

// Turns false as soon as a navigation begins, not when the new page appears, so an answer meant
// for the old document is not given to the next one.
bool PageDocument::IsShown() const
{
    DocumentTracker* tracker = trackerOf(page);
    return tracker && tracker->number == number;
}

WebPage::WebPage(QObject* parent) : QWebEnginePage(parent)
{
    TrackDocuments(this);
}

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    TrackDocuments(this);
}

// Safe to repeat: a page that has its tracker is left alone, and its settings are not touched
// again.
void WebPage::TrackDocuments(QWebEnginePage* page)
{
    if (!page || page->findChild<DocumentTracker*>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new DocumentTracker(page);
    UserInputWatch::install();
    GuardProfile(page->profile());
    // The engine's own pop-up rule: window.open needs an action of the user in the very frame that
    // asks, so a frame of another origin cannot spend a click on the page around it, nor a new
    // document one on the old.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void WebPage::GuardProfile(QWebEngineProfile* profile)
{
    if (!profile || profile->property(kGuardedProperty).toBool()) {
        return;
    }
    profile->setProperty(kGuardedProperty, true);
    // A profile holds a single interceptor of this kind, so setting another one later would push
    // out the guard while the property still says it is there.
    profile->setUrlRequestInterceptor(new ReferrerGuard(profile));
}

void WebPage::NoteNavigation(QWebEnginePage* page, const QUrl& url)
{
    if (DocumentTracker* tracker = trackerOf(page)) {
        tracker->navigating(url);
        // The script must be in the collection before the new document is created, which is why
        // this happens when the navigation is accepted and not when it commits.
        giveNoReferrer(page, BrovixSecrets::CarriedBy(url));
    }
}

// Decides by scheme whether a navigation may go on. A main frame may show http, https, qrc,
// about:blank and, once after AllowOwnContent, a data: document; a frame may show anything except
// file.
bool WebPage::MayShow(QWebEnginePage* page, const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    bool allowed = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!isMainFrame) {
        // Frames keep the engine's rules, which give a web page no local file.
        allowed = allowed || scheme != QLatin1String("file");
    } else {
        DocumentTracker* tracker = trackerOf(page);
        const bool own = tracker && tracker->ownHtml;
        if (tracker) {
            // Every main-frame navigation uses up the permission, whatever its scheme. A page
            // reached after the client's own content cannot go to a data: address on the strength
            // of it.
            tracker->ownHtml = false;
        }
        allowed = allowed || (own && scheme == QLatin1String("data")) || scheme == QLatin1String("qrc")
            || url == QUrl(QStringLiteral("about:blank"));
    }
    if (allowed) {
        return true;
    }
    // The page chooses the scheme, so its length in the log is limited to 40 characters.
    qWarning("brovix: a page of scheme %s was not shown", qPrintable(scheme.left(40)));
    // Told where the client or the user asked for it; a page's own tries are only logged.
    if ((type == NavigationTypeTyped || type == NavigationTypeLinkClicked) && refusalTeller()) {
        refusalTeller()(page, url);
    }
    return false;
}

// Call it directly before loading the content: any other main-frame navigation in between takes
// the permission away.
void WebPage::AllowOwnContent(QWebEnginePage* page)
{
    if (DocumentTracker* tracker = trackerOf(page)) {
        tracker->ownHtml = true;
    }
}

void WebPage::SetRefusalTeller(RefusalTeller teller)
{
    refusalTeller() = std::move(teller);
}

// True when the document now shown received an action at most kUserActionMs ago. Success spends
// the action, so one click pays for one thing; a failed attempt changes nothing.
bool WebPage::TakeUserAction(QWebEnginePage* page)
{
    DocumentTracker* tracker = trackerOf(page);
    if (!tracker || tracker->actionAt < 0 || monotonic().elapsed() - tracker->actionAt > kUserActionMs
        || tracker->actionNumber != tracker->number) {
        return false;
    }
    tracker->actionAt = -1;
    return true;
}

// Compares the number first, so a request from a document already left cannot spend the action
// that belongs to the one now shown.
bool WebPage::TakeUserAction(const PageDocument& document)
{
    DocumentTracker* tracker = trackerOf(document.page);
    return tracker && tracker->number == document.number && TakeUserAction(document.page);
}

void WebPage::SetCertificateRule(CertificateRule rule)
{
    certificateRule() = std::move(rule);
}

bool WebPage::certificateError(const QWebEngineCertificateError& error)
{
    return certificateRule() && certificateRule()(error);
}

void WebPage::SetDesktopOpener(DesktopOpener opener)
{
    desktopOpener() = std::move(opener);
}

// Opens the address outside only on a fresh action of the user in this page. Returns what the
// opener answers, or false when there was no action or no opener.
bool WebPage::OpenExternally(QWebEnginePage* page, const QUrl& url)
{
    if (!TakeUserAction(page)) {
        qWarning("brovix: the desktop's browser refused to a page the user did not act on");
        return false;
    }
    if (!desktopOpener()) {
        qWarning("brovix: no way to the desktop is set");
        return false;
    }
    return desktopOpener()(page, url);
}

// Returns whether the page itself goes on with the navigation. Frames and pages without a channel,
// active or withdrawn, always do.
bool WebPage::FollowChannelRule(QWebEnginePage* page, const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame || !ChannelOf(page)) {
        return true;
    }
    // A clicked link to an address the rule excludes goes to the desktop and never loads here,
    // even when OpenExternally refuses it. Other kinds of navigation continue in the page, which
    // loses its channel below.
    if (type == NavigationTypeLinkClicked && !EntAppChannelObj::PageMayCall(url)) {
        OpenExternally(page, url);
        return false;
    }
    ApplyChannelRule(page, url);
    return true;
}

// Moves the channel between the page and the tracker's withdrawn field as the rule allows the
// address. Callers run it before the load, so the new document starts with the right state.
void WebPage::ApplyChannelRule(QWebEnginePage* page, const QUrl& url)
{
    DocumentTracker* tracker = trackerOf(page);
    if (!tracker || (!page->webChannel() && !tracker->withdrawn)) {
        return;
    }
    if (EntAppChannelObj::PageMayCall(url)) {
        // A channel set on the page in the meantime wins; the withdrawn one is then merely
        // forgotten.
        if (tracker->withdrawn && !page->webChannel()) {
            page->setWebChannel(tracker->withdrawn);
        }
        tracker->withdrawn.clear();
    } else if (page->webChannel()) {
        // The channel must be kept first, because webChannel() returns null after the next line.
        tracker->withdrawn = page->webChannel();
        page->setWebChannel(nullptr);
    }
}

// The caller may load only on true. A javascript: address would run in the document now shown,
// with whatever channel that has, instead of opening a new one.
bool WebPage::PrepareLoad(QWebEnginePage* page, const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0) {
        qWarning("brovix: a javascript: address was not loaded");
        if (refusalTeller()) {
            refusalTeller()(page, url);
        }
        return false;
    }
    ApplyChannelRule(page, url);
    return true;
}

void WebPage::SetChannel(QWebEnginePage* page, QWebChannel* channel)
{
    DocumentTracker* tracker = trackerOf(page);
    if (!tracker) {
        return;
    }
    const QUrl shown = page->url();
    // A blank page takes the channel at once, since there is no document to judge yet; the load
    // that follows judges it again through ApplyChannelRule. A null channel clears both the page
    // and the withdrawn field.
    if (!channel || isBlank(shown) || EntAppChannelObj::PageMayCall(shown)) {
        tracker->withdrawn.clear();
        if (page->webChannel() != channel) {
            page->setWebChannel(channel);
        }
        return;
    }
    tracker->withdrawn = channel;
    if (page->webChannel()) {
        page->setWebChannel(nullptr);
    }
}

// Answers for a withdrawn channel too, so a null result means that the page was given none, or
// that a withdrawn one has been deleted. It searches for the tracker without creating it.
QWebChannel* WebPage::ChannelOf(QWebEnginePage* page)
{
    if (!page) {
        return nullptr;
    }
    if (page->webChannel()) {
        return page->webChannel();
    }
    DocumentTracker* tracker = page->findChild<DocumentTracker*>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly);
    return tracker ? tracker->withdrawn.data() : nullptr;
}

QWebEnginePage* WebPage::NewWindowCatcher(QWebEngineProfile* profile, QObject* parent, Opener take)
{
    return new CatcherPage(profile, parent, std::move(take));
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The order matters. A scheme refused by MayShow never touches the channel, and
    // FollowChannelRule must come before NoteNavigation, whose new number would void the click
    // that OpenExternally needs.
    const bool accepted = MayShow(this, url, type, isMainFrame) && FollowChannelRule(this, url, type, isMainFrame);
    if (accepted && isMainFrame) {
        NoteNavigation(this, url);
    }
    return accepted;
}

// A page without a channel opens no second window. For one with a channel, the catcher learns the
// address, which then loads in this same page or goes to the desktop if the rule excludes it.
QWebEnginePage* WebPage::createWindow(WebWindowType)
{
    if (!ChannelOf(this)) {
        return nullptr;
    }
    QPointer<WebPage> self(this);
    return NewWindowCatcher(profile(), this, [self](const QUrl& url) {
        if (!self) {
            return;
        }
        if (!EntAppChannelObj::PageMayCall(url)) {
            OpenExternally(self, url);
        } else {
            self->load(url);
        }
    });
}

WebView::WebView(QWidget* parent) : QWebEngineView(parent)
{
    auto* page = new WebPage(this);
    // The hook sees the page before the view takes it over and before anything is loaded into it.
    WebBrowserInstance::GetInstance()->applyPageHook(page);
    setPage(page);
}

WebTab::WebTab(QWidget* parent)
    : QWidget(parent), m_view(new WebView(this)), m_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void WebTab::closeTab()
{
    // The tab widget keeps its pages in an inner stack: the tab's parent is not the widget itself.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<TabWidget*>(up)) {
            tabs->closeTab(tabs->indexOf(this));
            return;
        }
    }
}

// Tells requestCloseTab whether somebody listens to tabShouldBeClose and so takes over the
// closing.
bool WebTab::hasCloseHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&WebTab::tabShouldBeClose));
}

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(true);
    setTabsClosable(true);
    tabBar()->setVisible(false);
    connect(this, &QTabWidget::tabCloseRequested, this, &TabWidget::requestCloseTab);
}

// Null for an index out of range, such as the -1 of an empty widget, so callers can pass
// currentIndex() on directly.
WebTab* TabWidget::webTab(int index) const
{
    return qobject_cast<WebTab*>(widget(index));
}

int TabWidget::addWebTab(const QUrl& url, QWebChannel* channel, const QString& appId)
{
    auto* tab = new WebTab(this);
    tab->setAppId(appId);
    // The channel has to be in place before PrepareLoad below, which withdraws it if the first
    // address may not have it. A channel passed in is used as it is; otherwise the tab is bound to
    // the window's channel object, if there is one.
    if (channel) {
        tab->webView()->page()->setWebChannel(channel);
    } else if (auto* window = qobject_cast<BrowserWindow*>(parentWidget())) {
        if (window->channelObj()) {
            EntAppChannelObj::BindPage(tab->webView()->page(), window->channelObj());
        }
    }
    connect(tab->webView(), &QWebEngineView::titleChanged, this, [this, tab](const QString& title) {
        // Looked up anew for each title, because the index shifts when other tabs close and is -1
        // once this one has been removed.
        const int index = indexOf(tab);
        if (index >= 0) {
            setTabText(index, title);
        }
    });
    // An empty or refused address still leaves a tab, only with nothing loaded in it.
    if (!url.isEmpty() && WebPage::PrepareLoad(tab->webView()->page(), url)) {
        tab->webView()->load(url);
    }
    const int index = addTab(tab, appId);
    _updateTabBar();
    return index;
}

// Closes without asking anyone; requestCloseTab is the way that asks.
void TabWidget::closeTab(int index)
{
    WebTab* tab = webTab(index);
    if (!tab) {
        return;
    }
    removeTab(index);
    // removeTab does not delete the widget, and the call may come from one of the tab's own
    // signals, so the deletion is left to the event loop.
    tab->deleteLater();
    _updateTabBar();
}

WebTab* TabWidget::getWebTabWithUuid(const QString& uuid) const
{
    for (int i = 0; i < count(); ++i) {
        WebTab* tab = webTab(i);
        if (tab && tab->getTabUuid() == uuid) {
            return tab;
        }
    }
    return nullptr;
}

// The first matching case decides: a tab that may not close stays, one that needs asking sends
// tabBeCloseNeedAsk, one with a listener sends tabShouldBeClose, and the rest close here. After
// either signal the tab is still open, and the receiver has to close it.
void TabWidget::requestCloseTab(int index)
{
    WebTab* tab = webTab(index);
    if (!tab || !tab->canClose()) {
        return;
    }
    if (tab->isNeedAskBack()) {
        emit tab->tabBeCloseNeedAsk(this, tab, index);
        return;
    }
    if (tab->hasCloseHandler()) {
        emit tab->tabShouldBeClose(index);
        return;
    }
    closeTab(index);
}

void TabWidget::_updateTabBar()
{
    tabBar()->setVisible(count() > 1);
}

BrowserWindow::BrowserWindow(const QUrl& url, QWidget* parent) : QWidget(parent), m_tabs(new TabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    // Every window starts with one tab, even for an empty address. In a fresh main window the
    // first addNewTab therefore returns index 1, and with two tabs the tab bar appears.
    m_tabs->addWebTab(url);
}

WebView* BrowserWindow::weView() const
{
    WebTab* tab = m_tabs->webTab(m_tabs->currentIndex());
    return tab ? tab->webView() : nullptr;
}

void BrowserWindow::loadAddress(const QUrl& url)
{
    if (WebView* view = weView(); view && WebPage::PrepareLoad(view->page(), url)) {
        view->load(url);
    }
}

// Binds the tabs already there; those added later find the object through channelObj() in
// addWebTab. The loop uses webTab(i) unchecked, so the widget may hold nothing but WebTabs.
void BrowserWindow::setChannelObj(EntAppChannelObj* channelObj)
{
    m_channelObj = channelObj;
    for (int i = 0; i < m_tabs->count(); ++i) {
        EntAppChannelObj::BindPage(m_tabs->webTab(i)->webView()->page(), channelObj);
    }
}

void BrowserWindow::closeEvent(QCloseEvent* event)
{
    // The window stays open and the listener of needAskBackWndClose decides; closing it afterwards
    // needs the flag cleared, or this branch is taken again.
    if (m_needAskBack) {
        event->ignore();
        emit WebBrowserInstance::GetInstance()->needAskBackWndClose(this);
        return;
    }
    // Sent before the base class handles the event, so listeners still find the window and its
    // tabs.
    emit WebBrowserInstance::GetInstance()->activeWindowClose(this);
    QWidget::closeEvent(event);
}

BrowserWndCtr::BrowserWndCtr() = default;

BrowserWndCtr::~BrowserWndCtr()
{
    delete m_mainWindow.data();
}

// Makes the main window on first use, and a new one if the earlier one has been deleted, since the
// QPointer is null then.
BrowserWindow* BrowserWndCtr::getWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new BrowserWindow(QUrl());
    }
    return m_mainWindow;
}

BrowserWindow* BrowserWndCtr::getWindowByName(const QString& name) const
{
    // Windows without a name have an empty objectName, so an empty search would match the first of
    // them.
    if (name.isEmpty()) {
        return nullptr;
    }
    if (m_mainWindow && m_mainWindow->objectName() == name) {
        return m_mainWindow;
    }
    for (const QPointer<BrowserWindow>& window : m_windows) {
        if (window && window->objectName() == name) {
            return window;
        }
    }
    return nullptr;
}

// An empty name means the main window, created if need be. An unknown name creates nothing and
// gives -1; otherwise the new tab becomes the current one and its index is returned.
int BrowserWndCtr::addNewTab(const QUrl& url, const QString& appId, QWebChannel* channel, const QString& windowName)
{
    BrowserWindow* window = windowName.isEmpty() ? getWindow() : getWindowByName(windowName);
    if (!window) {
        return -1;
    }
    const int index = window->tabWidget()->addWebTab(url, channel, appId);
    window->tabWidget()->setCurrentIndex(index);
    return index;
}

BrowserWindow* BrowserWndCtr::createWindow(int type, const QUrl& url)
{
    auto* window = new BrowserWindow(url);
    // Such a window is deleted when closed, which leaves a null pointer in m_windows; the next
    // createWindow sweeps those out. Windows of other types are only hidden by closing and stay in
    // the list.
    if (type == Qz::BW_NewWindow) {
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_windows.removeAll(QPointer<BrowserWindow>());
    m_windows.append(window);
    return window;
}

QWebEngineProfile* BrowserWndCtr::webProfile() const
{
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // Done before the profile is handed out, so pages made with it are guarded from their first
    // request.
    WebPage::GuardProfile(profile);
    return profile;
}

void BrowserWndCtr::applyPageHook(QWebEnginePage* page) const
{
    if (m_pageHook && page) {
        m_pageHook(page);
    }
}

QString BrowserWndCtr::AvatarPath()
{
    return avatarPath();
}

void BrowserWndCtr::SetAvatarPath(const QString& path)
{
    avatarPath() = path;
}

// Created on first use and deleted by the post routine while the application object is being
// destroyed. The pointer is not reset, so nothing may ask for the instance after that.
BrowserWndCtr* WebBrowserInstance::GetInstance()
{
    // Its own main window goes with the application object, before the web engine's profile.
    static auto* instance = [] {
        auto* ctr = new BrowserWndCtr();
        qAddPostRoutine([] { delete WebBrowserInstance::GetInstance(); });
        return ctr;
    }();
    return instance;
}
