/*
 * Makes the models' signal and slot argument types known to Qt's meta-type system, which must copy
 * arguments by type when a signal crosses threads through a queued connection. A mutex and a flag
 * make the registration run once, however many callers there are. A new argument type for such a
 * signal needs its own entry here, or Qt cannot queue the call.
 */
#include "model_meta_types.h"

#include "data/record_meta_types.h"

#include <QMutex>

void RegisterModelMetaTypes()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done) {
        return;
    }
    // Set before the work is finished, but the lock is held to the end, so a second caller returns
    // only once all types are registered. The mutex is not recursive: nothing called below may
    // call this function again.
    done = true;
    RegisterRecordMetaTypes();
    // Typedef names used in signatures are registered as aliases, so that queued connections
    // find them by the text moc wrote.
    qRegisterMetaType<int32_t>("int32_t");
    // Binds the spelling "int64_t" to the type id of qint64, so a signature using either name
    // leads to the same type.
    qRegisterMetaType<qint64>("int64_t");
    qRegisterMetaType<qint64>("qint64");
    qRegisterMetaType<qlonglong>("qlonglong");
    qRegisterMetaType<zr_gen::UserState>("zr_gen::UserState");
    qRegisterMetaType<zr_gen::UserStateList>("zr_gen::UserStateList");
    qRegisterMetaType<zr_gen::NoticeInfo>("zr_gen::NoticeInfo");
    qRegisterMetaType<zr_gen::PushSessionInfo>("zr_gen::PushSessionInfo");
    qRegisterMetaType<zr_gen::MsgReadInfo>("zr_gen::MsgReadInfo");
    qRegisterMetaType<IMShowInfo>("IMShowInfo");
    qRegisterMetaType<RecentSessShowInfo>("RecentSessShowInfo");
    qRegisterMetaType<RecentSessShowInfoList>("RecentSessShowInfoList");
    qRegisterMetaType<StickySessInfo>("StickySessInfo");
    qRegisterMetaType<StickySessInfoList>("StickySessInfoList");
    qRegisterMetaType<SessionItemInfo>("SessionItemInfo");
    qRegisterMetaType<MeetingCallTipInfo>("MeetingCallTipInfo");
    qRegisterMetaType<ErrInfo>("ErrInfo");
    qRegisterMetaType<EventInfo>("EventInfo");
    qRegisterMetaType<RevokeMsgShowInfo>("RevokeMsgShowInfo");
    qRegisterMetaType<SentiveWordsInfo>("SentiveWordsInfo");
    qRegisterMetaType<CustomMenuInfo>("CustomMenuInfo");
    qRegisterMetaType<CustomMenuInfoList>("CustomMenuInfoList");
    qRegisterMetaType<CAvatarInfoList>("CAvatarInfoList");
    // Registered under the written-out map type, without a space after the comma, because Qt looks
    // names up in that normalized form.
    qRegisterMetaType<MsgListBySession>("std::map<QString,CMsgInfoList>");
    qRegisterMetaType<QMap<QString, bool>>("QMap<QString,bool>");
    qRegisterMetaType<std::vector<QString>>("std::vector<QString>");
    qRegisterMetaType<std::vector<qreal>>("std::vector<qreal>");
    qRegisterMetaType<std::vector<qint64>>("std::vector<qint64>");
    qRegisterMetaType<std::set<qint64>>("std::set<qint64>");
    // Only the pointer is copied into a queued call, so the event loop object must still exist
    // when the slot runs.
    qRegisterMetaType<CAutoTimeOutEventLoop*>("CAutoTimeOutEventLoop*");
    qRegisterMetaType<zr_gen::TransmitInfo>("zr_gen::TransmitInfo");
}
