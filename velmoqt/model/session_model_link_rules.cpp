/*
 * Builds article and poll addresses, decides whether a link may receive the token, sorts links
 * into web and local ones, finds the folder a local path may reveal, and runs an external program
 * to its end. For a link from a message ClassifyLink comes first: web links go on to
 * ReplaceTokenIfAllowed, local paths to FolderToReveal.
 */
#include "session_model_link_rules.h"

#include "client_utils/file_text_helpers.h"
#include "client_utils/url_token.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

namespace link_rules {

namespace {

// Reserved characters are encoded as well: "a&b=c" becomes "a%26b%3Dc", so a value cannot end its
// parameter or start another.
QString Encode(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool IsInside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

QString MakeArticleUrl(const QUrl& server, const QString& token, const QString& sessionId, const QString& articleId)
{
    QUrl url;
    url.setScheme(server.scheme().isEmpty() ? QStringLiteral("https") : server.scheme());
    url.setHost(server.host());
    // port() is -1 when the server address names none, and setting -1 leaves the port out again.
    url.setPort(server.port());
    url.setPath(QString::fromLatin1(kArticlePath));
    url.setQuery(QStringLiteral("token=%1&sessionId=%2&articleId=%3")
                     .arg(Encode(token), Encode(sessionId), Encode(articleId)),
                 QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString MakeVoteUrl(const QString& entrance, const QString& token, const QString& sessionId, const QString& lang,
                    int voteType)
{
    // One-pass filling: a value containing "%1" is never filled again.
    QString url = QStringLiteral("%1?token=%2&sessId=%3&lang=%4")
                      .arg(entrance, Encode(token), Encode(sessionId), Encode(lang));
    if (voteType == 1) {
        url += QStringLiteral("&add=1");
    }
    return url;
}

QString ReplaceTokenIfAllowed(const QString& link, const QString& token,
                              const std::function<bool(const QUrl&)>& isEnterpriseUrl)
{
    const QString placeholder = QString::fromLatin1(kTokenPlaceholder);
    // An empty callback counts as a refusal; calling it would throw.
    if (!link.contains(placeholder) || !isEnterpriseUrl) {
        return link;
    }
    // The host is judged without the placeholder, so "$TOKEN$" cannot hide in it.
    QString probe = link;
    probe.replace(placeholder, QStringLiteral("x"));
    const QUrl url(probe, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !isEnterpriseUrl(url)) {
        return link;
    }
    // The original link is filled, not the probe, and the token goes in percent-encoded.
    return FillStandingTokenPlaceholders(link, Encode(token));
}

QString RedactToken(const QString& text, const QString& token)
{
    // Replacing an empty text would insert the mask between all characters.
    if (token.isEmpty()) {
        return text;
    }
    QString redacted = text;
    redacted.replace(token, QStringLiteral("***"));
    // The token also occurs in encoded form inside addresses: "a+b" appears there as "a%2Bb",
    // which the first replacement misses.
    redacted.replace(Encode(token), QStringLiteral("***"));
    return redacted;
}

LinkKind ClassifyLink(const QString& link)
{
    if (link.isEmpty() || link.startsWith(QLatin1String("file:///"))) {
        return LinkKind::Ignored;
    }
    if (link.startsWith(QLatin1String("http://")) || link.startsWith(QLatin1String("https://"))) {
        return LinkKind::Web;
    }
    return LinkKind::LocalPath;
}

QString FolderToReveal(const QString& path, const QStringList& roots)
{
    const QString normal = QDir::fromNativeSeparators(path);
    if (normal.startsWith(QLatin1String("//")) || normal.contains(QLatin1String("://")) || !QDir::isAbsolutePath(normal)) {
        return {};
    }
    const QFileInfo info(normal);
    // Folders commonly carry the execute permission too, so the flag counts only for files.
    if (!info.exists() || (info.isFile() && info.isExecutable())) {
        return {};
    }
    // For a link to a file this is the folder of its target, so the root test below judges the
    // real place.
    const QString folder = info.isDir() ? info.canonicalFilePath() : QFileInfo(info.canonicalFilePath()).absolutePath();
    for (const QString& root : roots) {
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (!canonicalRoot.isEmpty() && IsInside(folder, canonicalRoot)) {
            return folder;
        }
    }
    return {};
}

CaptureResult RunCaptureProgram(const QString& program, const QStringList& arguments, const QString& replyFile,
                                int timeoutMs)
{
    CaptureResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    result.started = process.waitForStarted();
    if (result.started) {
        if (!process.waitForFinished(timeoutMs)) {
            result.timedOut = true;
            process.kill();
            // Waits for the killed process to end, so that the QProcess object is not destroyed
            // while it still runs.
            process.waitForFinished();
        } else if (process.exitStatus() == QProcess::NormalExit) {
            // Set only after a normal exit; a crash, a timeout or a failed start leaves exitCode
            // at -1.
            result.exitCode = process.exitCode();
        }
    }
    const QJsonObject reply = ::ReadJsonFile(replyFile);
    result.resultType = reply.value(QStringLiteral("Type")).toInt(0);
    result.imagePath = reply.value(QStringLiteral("LocalPath")).toString();
    return result;
}

} // namespace link_rules
