/*
 * Checks which pages may be answered or sent outside, builds script calls from arbitrary text and
 * starts the helper process. The script builders pass their text and JSON arguments through Qt's
 * JSON writer, while function names go in as given. StartPelkinForPage decodes a page's request
 * and checks its address before calling StartPelkin, which makes no such check itself. The only
 * state kept here is the replaceable avatar folder source, read and written without a lock.
 */
#include "web_app_support.h"

#include "ui/shared/application_helpers.h"

#include "address_secrets.h"
#include "browser.h"

#include "ui/web/notify_web_page.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/web_origin.h"
#include "model/app_model.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace WebAppSupport {
namespace {

std::function<QString()>& avatarSource()
{
    // Built on first use, so a setter that runs during static initialisation still finds it ready.
    static std::function<QString()> source;
    return source;
}

QString literal(const QString& text)
{
    // The text is wrapped in an array to get Qt's own escaping, then the brackets are cut off:
    // ["a\"b"] becomes "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

bool IsEnterpriseUrl(const QUrl& url)
{
    return NotifyWebPage::IsEnterpriseOrigin(url);
}

bool StillShows(const PageDocument& asked, const QString& what)
{
    QWebEnginePage* page = asked.page;
    if (!page) {
        ZLOG_INFO << "answer dropped, the page that asked is gone: " << LogForm(what);
        return false;
    }
    // Both tests are needed for an answer that arrives late: the page object can outlive the
    // document that asked and by then show another one.
    if (!asked.IsShown() || ClientUtils::OriginOf(page->url()) != ClientUtils::OriginOf(asked.url)) {
        ZLOG_WARNING << "answer dropped, the page that asked shows another document now: " << LogForm(what) << " for "
                     << LogForm(asked.url) << ", now " << LogForm(page->url());
        return false;
    }
    return true;
}

void InstallBrowserRules()
{
    EntAppChannelObj::SetPageRule([](const QUrl& url) { return IsEnterpriseUrl(url); });
    WebPage::SetDesktopOpener([](QWebEnginePage* page, const QUrl& url) {
        return ClientUtils::OpenOutside(url, page ? page->view() : nullptr) == ClientUtils::HandOff::Opened;
    });
    WebPage::SetRefusalTeller([](QWebEnginePage* page, const QUrl&) { ClientUtils::TellNotShown(page ? page->view() : nullptr); });
}

QString AvatarDir()
{
    // An empty std::function throws when called, hence the test first.
    if (avatarSource()) {
        return avatarSource()();
    }
    return AppModel::GetInstance()->GetAvatarDir();
}

void SetAvatarDirSource(std::function<QString()> source)
{
    avatarSource() = std::move(source);
}

QString JsCall(const QString& function, const QString& textArg)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the text stays as it
    // is.
    return QStringLiteral("%1(%2);").arg(function, literal(textArg));
}

QString JsCall(const QString& function, const QString& textArg, qint64 number)
{
    return QStringLiteral("%1(%2, %3);").arg(function, literal(textArg), QString::number(number));
}

QString JsCallWithJson(const QString& function, const QString& jsonText)
{
    // Parsing and writing again lets only well-formed JSON into the script; text that does not
    // parse becomes f(null).
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText.toUtf8());
    const QString value = doc.isNull() ? QStringLiteral("null") : QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    return QStringLiteral("%1(%2)").arg(function, value);
}

QString LogForm(const QString& script)
{
    const int open = script.indexOf(QLatin1Char('('));
    return (open < 0 ? script : script.left(open)) + QStringLiteral("(...)");
}

QString LogForm(const QUrl& url)
{
    return BrovixSecrets::LogForm(url);
}

QString PelkinArgument(const QString& url, const QString& avatarDir)
{
    // A comma is not in the Base64 alphabet, so it separates the parts unambiguously: "a" and "b"
    // give "YQ==,Yg==".
    return QString::fromLatin1(url.toUtf8().toBase64()) + QLatin1Char(',')
        + QString::fromLatin1(avatarDir.toUtf8().toBase64());
}

bool StartPelkin(const QString& url, const QString& avatarDir)
{
    const QString program = getProcessPath(QStringLiteral("pelkin"));
    const QStringList arguments{PelkinArgument(url, avatarDir)};
    ZLOG_INFO << "start process path: " << program << " with " << LogForm(QUrl(url));
    const bool started = QProcess::startDetached(program, arguments);
    if (!started) {
        ZLOG_ERROR << "the outside browser did not start: " << program;
    }
    return started;
}

bool StartPelkinForPage(const QString& json, const QString& avatarDir)
{
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString url =
        QString::fromUtf8(QByteArray::fromBase64(request.value(QStringLiteral("url")).toString().toLatin1()));
    ZLOG_INFO << "appId: " << request.value(QStringLiteral("appId")).toString();
    // The decoded address is checked, and that same string is started.
    if (!IsEnterpriseUrl(QUrl(url))) {
        ZLOG_WARNING << "the outside browser opens only the enterprise's pages: " << LogForm(QUrl(url));
        return false;
    }
    return StartPelkin(url, avatarDir);
}

} // namespace WebAppSupport
