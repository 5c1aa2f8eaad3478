// App-session article links, poll pages, sensitive words, the remote-assistance switch, the
// capture program and links opened from messages.

#include "session_model.h"
#include "session_model_link_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "core/log_message.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "platform/thread_pool.h"
#include "session_data_mgr.h"
#include "workspace_data_mgr.h"

#include "zr_gen/api.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// Callers get an empty text when there is no workspace manager or it cannot supply the token.
// Clearing the text drops anything a failed call may have left in it.
QString IdentityToken(const std::shared_ptr<CWorkspaceDataMgr>& workspace)
{
    QString token;
    if (!workspace || !workspace->GetEntIdentifyToken(token)) {
        ZLOG_ERROR << "get the ent identify token failed.";
        token.clear();
    }
    return token;
}

} // namespace

void CSessionModel::GetAppSessLinkPicUrl(const QString& reqId, const QString& sessId, const QString& articleId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId, articleId] {
        const auto context = GetModelContext();
        const auto api = context ? context->Api() : nullptr;
        // Only the scheme, host and port of this address are used; MakeArticleUrl sets the path
        // and the query itself. Without an API object the address is empty and the scheme falls
        // back to https.
        const QUrl server = api ? QUrl(QString::fromStdString(api->GetFullUrl(link_rules::kArticlePath))) : QUrl();
        const QString linkUrl =
            link_rules::MakeArticleUrl(server, IdentityToken(self->_workspaceDataMgr()), sessId, articleId);
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, linkUrl] {
            emit self->onGetAppSessLinkPicUrlSucc(reqId, linkUrl);
        });
    });
}

// Works in two steps: the entrance is read on the pool, then the address is put together on the
// model's thread just before the signal. The token is the API object's HTTP token, not the one
// IdentityToken supplies for article links.
void CSessionModel::GetChatExtVote(const QString& reqId, const QString& sessId, int32_t voteType)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId, voteType] {
        QString entrance;
        ErrInfo error;
        const auto workspace = self->_workspaceDataMgr();
        if (!workspace || !workspace->GetChatExtVote(entrance, error)) {
            ZLOG_ERROR << "errorCode:" << error.code << "Get chat ext vote fail.";
        }
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, sessId, voteType, entrance] {
            // Logged before the token is joined to it, so this line does not print the token.
            ZLOG_INFO << "Entrance:" << entrance;
            const auto context = GetModelContext();
            const auto api = context ? context->Api() : nullptr;
            const QString token = api ? QString::fromStdString(api->GetHttpToken()) : QString();
            emit self->onGetChatExtVoteSucc(
                reqId, link_rules::MakeVoteUrl(entrance, token, sessId, CLocalization::GetLangLocaleName(), voteType));
        });
    });
}

void CSessionModel::GetSentiveWords()
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self] {
        SentiveWordsInfo info;
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->GetSentiveWords(QStringLiteral("sensitiveWordCfg"), info, error)) {
            ZLOG_ERROR << "Get sentiveWords error code:" << error.code << " errorMsg:" << error.message;
            // On failure no signal is sent and the word list loaded earlier stays in use.
            return;
        }
        model_tasks::RunOnObjectThread(self.get(), [self, info] {
            // The list is replaced on the model's thread and without a lock, so other code should
            // touch it on that thread only. It is stored before the signal, so a slot that asks
            // for the copy already gets the new words.
            self->m_sentiveWords = info;
            emit self->onGetSentiveWordsSuccess(info);
        });
    });
}

// Returns a copy that later reloads do not change; it holds no loaded words until GetSentiveWords
// has succeeded once. Call it on the model's thread, where the list is written.
SentiveWordsInfo CSessionModel::GetSentiveWordsCopy() const
{
    return m_sentiveWords;
}

QtPromise::QPromise<bool> CSessionModel::GetRemoteAssistanceDisplay()
{
    auto self = shared_from_this();
    return QtPromise::QPromise<bool>([self](const QtPromise::QPromiseResolve<bool>& resolve) {
        (void)GetGlobalThreadPool()->enqueue([self, resolve] {
            // Filled by the call below and read only after it, since && works from left to right.
            // No manager, a failed read and a switch that is off all resolve to false.
            bool shown = false;
            ErrInfo error;
            const auto sessions = self->_sessionDataMgr();
            // A switch that cannot be read answers "hidden" rather than leaving the caller waiting.
            resolve(sessions && sessions->GetRemoteAssistanceDisplay(shown, error) && shown);
        });
    });
}

// Occupies one pool thread until the program ends or the default limit of 120000 ms, two minutes,
// runs out. The signal follows in each case, also when the program did not start.
void CSessionModel::StartCaptureProcess(const QString& redId, const QString& sessId, const QString& program,
                                        const QStringList& args, const QString& replyFile)
{
    Q_UNUSED(sessId)
    auto self = shared_from_this();
    model_tasks::PostToPool([self, redId, program, args, replyFile] {
        QElapsedTimer timer;
        timer.start();
        const link_rules::CaptureResult result = link_rules::RunCaptureProgram(program, args, replyFile);
        ZLOG_INFO << "capture process, spent:" << timer.elapsed() << "ms, started:" << result.started
                  << ", timed out:" << result.timedOut << ", exit code:" << result.exitCode;
        ZLOG_INFO << "capture_response Type:" << result.resultType;
        // Sent from the pool thread, not the model's. The time is taken after the run, so it marks
        // the end of the capture, not its start.
        emit self->onCaptureDone(redId, result.resultType, result.imagePath, QDateTime::currentMSecsSinceEpoch());
    });
}

QStringList CSessionModel::_revealRoots() const
{
    const auto context = GetModelContext();
    // Without a context there are no roots, and FolderToReveal then refuses any path.
    if (!context) {
        return {};
    }
    QStringList roots;
    // One matching root is enough, so it does no harm if two of these settings name the same
    // folder.
    for (const QString& root : {context->GetRecvFilePath(), context->GetDefaultRecvFileDir(), context->GetImageDir()}) {
        if (!root.isEmpty()) {
            roots << root;
        }
    }
    return roots;
}

// Web links are passed on as addresses, local paths only as the folder that holds them, and
// ignored links end without a signal. All of this, signals included, happens on the pool thread.
void CSessionModel::OpenExternalLink(const QString& link)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, link] {
        switch (link_rules::ClassifyLink(link)) {
        case link_rules::LinkKind::Web: {
            const auto context = GetModelContext();
            QString token;
            // The token is fetched only when the link has a place for it; ordinary links skip the
            // lookup and its error log.
            if (link.contains(QLatin1String(link_rules::kTokenPlaceholder)) && context) {
                token = IdentityToken(self->_workspaceDataMgr());
            }
            // The token alone decides nothing: the context must recognise the address as the
            // enterprise's, or the link comes back unchanged with its placeholder. Without a
            // context the answer is no.
            const QString url = link_rules::ReplaceTokenIfAllowed(
                link, token, [context](const QUrl& u) { return context && context->IsEnterpriseUrl(u); });
            // Tolerant parsing accepts addresses typed by hand, for example with a blank in the
            // path, which strict parsing would reject.
            emit self->onOpenExternalLink(QUrl(url, QUrl::TolerantMode));
            return;
        }
        case link_rules::LinkKind::LocalPath: {
            // Even when the link names a file, the signal carries its folder, so the file itself
            // is not handed on for opening.
            const QString folder = link_rules::FolderToReveal(link, self->_revealRoots());
            if (folder.isEmpty()) {
                ZLOG_WARNING << "a link to a local path outside the user's folders was refused";
                return;
            }
            emit self->onOpenExternalLink(QUrl::fromLocalFile(folder));
            return;
        }
        case link_rules::LinkKind::Ignored:
            return;
        }
    });
}
