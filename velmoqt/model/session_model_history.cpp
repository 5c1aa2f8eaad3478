// The searches of the history pages and the JSON documents the pages read. The work runs on
// "process_gsearch_thread"; the per-message conversion spreads over Qt's global pool.

#include "session_model.h"
#include "session_model_history_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/sms_history.h"
#include "core/log_message.h"
#include "data/store/session_store_proxy.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include "crashdump/qt_thread_start.h"

namespace {

const char kSearchQueue[] = "process_gsearch_thread";

// Converts the messages on Qt's global pool; the array holds the results in the order the
// conversions finish, nulls left out.
template <class Convert>
QJsonArray ConvertUnordered(const CMsgInfoList& msgs, Convert convert)
{
    // The std::function fixes the result type as QJsonValue, whatever convert returns.
    // SequentialReduce lets one thread at a time append, so the array needs no lock of its own.
    return crashdump::BlockingMappedReduced<QJsonArray>(
        msgs, std::function<QJsonValue(const CMsgInfo&)>(convert), ClientUtils::AppendNonNullJsonValue,
        QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
}

QJsonArray ToJsonArray(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts) {
        array.append(text);
    }
    return array;
}

} // namespace

// Gives null when there is no session manager; the search tasks test for that before reading.
std::shared_ptr<CSessionStoreProxy> CSessionModel::_sessionStore() const
{
    const auto sessions = _sessionDataMgr();
    return sessions ? sessions->GetStoreProxy() : nullptr;
}

// True means only that the search was queued; the result comes by signal. The keywords are
// captured for the store query and also passed on to be repeated in the document.
bool CSessionModel::GetMsgInfoListByKeyWord(const QString& sessId, const QStringList& keywords, int unused)
{
    Q_UNUSED(unused)
    auto self = shared_from_this();
    model_tasks::PostToQueue(kSearchQueue, [self, sessId, keywords] {
        self->_keywordSearchTask(sessId, [sessId, keywords](CSessionStoreProxy& store, std::vector<CMsgInfo>& msgs) {
            return store.GetHistoryMsgInfoListByKeyWord(sessId, keywords, msgs);
        }, keywords);
    });
    return true;
}

// The JSON is parsed on the calling thread, before queuing. The search itself uses the gid, while
// the sender's show name takes the place of the keywords in the answer.
bool CSessionModel::GetMsgInfoListBySender(const QString& sessId, const QString& senderJson, int unused)
{
    Q_UNUSED(unused)
    auto self = shared_from_this();
    const session_rules::HistorySender sender = session_rules::ParseHistorySender(senderJson);
    model_tasks::PostToQueue(kSearchQueue, [self, sessId, sender] {
        self->_keywordSearchTask(sessId, [sessId, sender](CSessionStoreProxy& store, std::vector<CMsgInfo>& msgs) {
            return store.GetHistoryMsgInfoListBySender(sessId, sender.gid, msgs);
        }, {sender.showName});
    });
    return true;
}

// The args parsed from the JSON serve both as the search words and as the keywords returned to the
// page.
bool CSessionModel::GetMsgInfoListBySenderAndKeyWord(const QString& sessId, const QString& senderJson, int unused)
{
    Q_UNUSED(unused)
    auto self = shared_from_this();
    const session_rules::HistorySender sender = session_rules::ParseHistorySender(senderJson);
    model_tasks::PostToQueue(kSearchQueue, [self, sessId, sender] {
        self->_keywordSearchTask(sessId, [sessId, sender](CSessionStoreProxy& store, std::vector<CMsgInfo>& msgs) {
            return store.GetHistoryMsgInfoListBySenderAndKeyWord(sessId, sender.gid, sender.args, msgs);
        }, sender.args);
    });
    return true;
}

// Common end of the three searches within a session: run the given query, complete the senders,
// filter by message type, convert to JSON and emit one document.
void CSessionModel::_keywordSearchTask(const QString& sessId, const StoreSearch& search, const QStringList& keywords)
{
    CMsgInfoList found;
    const auto store = _sessionStore();
    // Without a store the query is skipped and found stays empty, so the page still receives a
    // document with no messages and is not left waiting.
    if (store && !search(*store, found)) {
        found.clear(); // a failed read answers an empty document
    }
    // Has to come before the conversion, whose workers see each message as const and get nothing
    // from the model but the captured values.
    _fillMsgSenderInfo(found);
    const CMsgInfoList kept = crashdump::BlockingFiltered(
        found, [](const CMsgInfo& msg) { return session_rules::KeptInKeywordSearch(msg.msgType); });
    // Rule and time are read once, so all messages of one answer are formatted alike and the
    // workers never touch the model.
    const int rule = _nameRule(true);
    const qint64 now = _nowMs();
    const QJsonArray msgs = ConvertUnordered(kept, [rule, now](const CMsgInfo& msg) -> QJsonValue {
        return session_rules::HistoryMsgJson(msg, rule, now);
    });
    const QJsonObject document{{QStringLiteral("sessionId"), sessId},
                               {QStringLiteral("title"), QString()},
                               {QStringLiteral("msgs"), msgs},
                               {QStringLiteral("keywords"), ToJsonArray(keywords)}};
    // Emitted on the search thread. The order of msgs may differ from run to run, so a page that
    // needs an order has to sort them itself.
    emit onGetSessHistoryMsgInfoListByKeyWordSucc(document);
}

bool CSessionModel::GetChatFileAndImageList(const QString& sessId, bool unused)
{
    Q_UNUSED(unused)
    auto self = shared_from_this();
    model_tasks::PostToQueue(kSearchQueue, [self, sessId] { self->_chatFileAndImageTask(sessId); });
    return true;
}

// One store read feeds two answers, files first and images second. Both signals are sent even when
// their arrays are empty.
void CSessionModel::_chatFileAndImageTask(const QString& sessId)
{
    CMsgInfoList files;
    CMsgInfoList images;
    const auto store = _sessionStore();
    // Both lists are emptied together, so a read that fails halfway never shows up as a partial
    // history.
    if (store && !store->GetHistoryMsgInfoFiles(sessId, files, images)) {
        files.clear();
        images.clear();
    }
    _fillMsgSenderInfo(files);
    _fillMsgSenderInfo(images);
    const auto context = GetModelContext();
    const QString recvDir = context ? context->GetDefaultRecvFileDir() : QString();
    const QString imageDir = context ? context->GetImageDir() : QString();
    const int rule = _nameRule(true);
    const qint64 now = _nowMs();

    QJsonArray fileArray;
    CMsgInfoList notOnDisk;
    for (const CMsgInfo& msg : files) {
        // Either dimension being set is enough to leave an entry out of the file list: a width of
        // 640 with a height of 0 is skipped. The sender test relies on the sender info having been
        // filled in above.
        if (msg.fileInfo.imgWidth != 0 || msg.fileInfo.imgHeight != 0 ||
            (msg.senderName.isEmpty() && msg.senderAccount.isEmpty())) {
            continue;
        }
        bool onDisk = false;
        fileArray.append(session_rules::FileHistoryJson(msg, rule, now, recvDir, onDisk));
        // A file that is not on disk appears in both results: in the JSON for the page and as a
        // full message in the second list.
        if (!onDisk) {
            notOnDisk.push_back(msg);
        }
    }
    // Sent before the images are converted, so the file page does not wait for that work.
    emit onGetFileHistoryMsgInfoListSucc(
        QJsonObject{{QStringLiteral("files"), fileArray}, {QStringLiteral("sessionId"), sessId}}, notOnDisk);

    // Images may arrive in any order and null results are dropped, whereas the plain loop above
    // keeps the files in store order and collects notOnDisk without locking.
    const QJsonArray imageArray = ConvertUnordered(images, [rule, now, imageDir](const CMsgInfo& msg) {
        return session_rules::ImageHistoryJson(msg, rule, now, imageDir);
    });
    emit onGetImagesHistoryMsgInfoListSucc(
        QJsonObject{{QStringLiteral("imgs"), imageArray}, {QStringLiteral("sessionId"), sessId}});
}

void CSessionModel::SearchGlobalByKeyWord(const QString& keyword, bool unused)
{
    Q_UNUSED(unused)
    auto self = shared_from_this();
    model_tasks::PostToQueue(kSearchQueue, [self, keyword] { self->_globalSearchTask(keyword); });
}

// Unlike the searches within a session, a failure here is only logged and no signal follows, so
// the page must not count on an answer.
void CSessionModel::_globalSearchTask(const QString& keyword)
{
    const auto store = _sessionStore();
    QJsonObject document;
    if (!store || !store->GetGlobalSearchListByKeyWord(keyword, document)) {
        ZLOG_ERROR << "GetGlobalSearchListByKeyWord failed: " << keyword;
        return;
    }
    // The search goes on without an org manager; the document then simply skips this step.
    if (const auto org = _orgDataMgr()) {
        org->GetUserInfoByGids(document);
    }
    const QJsonArray groups = document.value(QStringLiteral("msgs")).toArray();
    qint64 msgCount = 0;
    for (const QJsonValue& group : groups) {
        // Each entry of msgs stands for one session and holds its hits in "lists": two entries
        // with 3 and 2 hits log as sess 2 and msgs 5. A missing key counts as 0.
        msgCount += group.toObject().value(QStringLiteral("lists")).toArray().size();
    }
    ZLOG_INFO << "Global Search keyword : " << keyword << " Results: sess = " << groups.size()
              << " ,msgs =  " << msgCount << " ,files = " << document.value(QStringLiteral("files")).toArray().size()
              << " ,users = " << document.value(QStringLiteral("users")).toObject().size();
    const auto context = GetModelContext();
    QString avatarDir = context ? context->GetAvatarPath(QString()) : QString();
    if (avatarDir.endsWith(QLatin1Char('/'))) {
        avatarDir.chop(1);
    }
    document.insert(QStringLiteral("avatarPath"),
                    QString::fromUtf8(QUrl::fromLocalFile(avatarDir).toEncoded(QUrl::FullyEncoded)));
    // The explicit load is needed because the atomic does not turn into a JSON value by itself.
    document.insert(QStringLiteral("ourGid"), m_loginUserId.load());
    document.insert(QStringLiteral("keyword"), keyword);
    // This answer travels as compact JSON text, while the other history signals carry a
    // QJsonObject.
    emit onGetGlobalSearchSucc(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
}
