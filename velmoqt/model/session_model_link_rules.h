#pragma once

// Pure rules of the chat window's links: the article and poll page addresses, where the user's
// identity token may go, which local paths a link may reveal, and running the capture program.
// Stateless: any thread (RunCaptureProgram blocks its caller until the program ends or times out).

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace link_rules {

inline constexpr char kTokenPlaceholder[] = "$TOKEN$";
inline constexpr char kArticlePath[] = "/v3/api/zrapp/get.mpnews.article";
inline constexpr int kCaptureTimeoutMs = 120000;

// The article page on the server's own scheme, host and port; every query value percent-encoded.
[[nodiscard]] QString MakeArticleUrl(const QUrl& server, const QString& token, const QString& sessionId,
                                     const QString& articleId);

// The poll page: the entrance followed by the token, session and language, each percent-encoded;
// vote type 1 adds "&add=1".
[[nodiscard]] QString MakeVoteUrl(const QString& entrance, const QString& token, const QString& sessionId,
                                  const QString& lang, int voteType);

// The link with the placeholder replaced by the token, only when isEnterpriseUrl accepts the
// link's address; any other link is returned unchanged, so a link a sender wrote never carries
// the token away.
[[nodiscard]] QString ReplaceTokenIfAllowed(const QString& link, const QString& token,
                                            const std::function<bool(const QUrl&)>& isEnterpriseUrl);

// The text with every occurrence of the token masked, for log lines.
[[nodiscard]] QString RedactToken(const QString& text, const QString& token);

enum class LinkKind {
    Ignored,   // empty, "file:///" or of no known form
    Web,       // "http://" or "https://"
    LocalPath, // anything else: a path on this computer, still to be checked
};
[[nodiscard]] LinkKind ClassifyLink(const QString& link);

// The folder that a local path may reveal: an existing folder, or the folder of an existing
// non-executable file, inside one of the roots after resolving links and "..". Empty when the
// path is remote (UNC or a URL), outside the roots, missing, or an executable.
[[nodiscard]] QString FolderToReveal(const QString& path, const QStringList& roots);

struct CaptureResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    int resultType = 0;  // the reply file's "Type"; 0 when absent
    QString imagePath;   // the reply file's "LocalPath"
};

// Runs the program with its argument list (no shell), killing it after timeoutMs, then reads the
// reply file whatever happened.
[[nodiscard]] CaptureResult RunCaptureProgram(const QString& program, const QStringList& arguments,
                                              const QString& replyFile, int timeoutMs = kCaptureTimeoutMs);

} // namespace link_rules
