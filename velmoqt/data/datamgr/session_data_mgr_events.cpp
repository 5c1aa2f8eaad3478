// Group announcements and their modifiers (configuration values with local copies), their
// confirmations, and the server events that waited while the client was away.

#include "session_data_mgr.h"

#include "data/net/info_service.h"
#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <algorithm>

// Keeps announcements and their modifiers in step between the server and the local store, and asks
// the server directly about confirmations and waiting events. Fetching and writing each go through
// one shared helper, in which CfgFile selects the matching store functions. Both helpers load the
// stored version first, because the server call takes it, and then store the new value under the
// version the server gave back. They run on kConfigQueue, so the steps of one fetch or write stay
// together there. The confirmation methods keep no local copy.
bool CSessionDataMgr::_fetchWithLocalCopy(CfgFile file, const QString& key, QString& value, ErrInfo& error)
{
    // The lambda holds references to the caller's key, value and error, so these must stay alive
    // until it has run.
    return _runOnQueue(kConfigQueue, [this, file, &key, &value, &error] {
        qint64 storedVersion = 0;
        // The stored text goes straight into value, so the paths that keep the copy have nothing
        // more to assign. With no stored copy, storedVersion normally stays 0 and that is what the
        // server is told.
        const bool read = file == CfgFile::Announcement ? m_store->GetAnnouncement(key, value, storedVersion)
                                                        : m_store->GetAnnouncementModifiers(key, value, storedVersion);
        // The answer goes into its own string, so a failed call cannot spoil the stored text
        // already in value.
        QString fetched = value;
        int64_t version = 0;
        const bool ok = m_info->GetCommonCfg(key, storedVersion, version, fetched, error);
        switch (session_data::ClassifyCfgAnswer(ok, error.code, version)) {
        case session_data::CfgAnswer::Fresh:
            value = fetched;
            if (file == CfgFile::Announcement) {
                m_store->SetAnnouncement(key, value, version);
            } else {
                m_store->SetAnnouncementModifiers(key, value, version);
            }
            return true;
        case session_data::CfgAnswer::KeepStored:
            // The server has nothing newer, so the result depends on whether there was a stored
            // copy to hand out.
            return read;
        case session_data::CfgAnswer::Failed:
            break;
        }
        // The modifiers fall back on the stored copy whatever the failure; the announcement only
        // when the server said its copy stands.
        return file == CfgFile::Modifiers && read;
    });
}

bool CSessionDataMgr::_writeWithLocalCopy(CfgFile file, const QString& key, const QString& value,
                                          const QString& sessionId, ErrInfo& error)
{
    // The stored text is read only to get at its version; the text itself is dropped.
    return _runOnQueue(kConfigQueue, [this, file, &key, &value, &sessionId, &error] {
        QString stored;
        qint64 storedVersion = 0;
        if (file == CfgFile::Announcement) {
            m_store->GetAnnouncement(key, stored, storedVersion);
        } else {
            m_store->GetAnnouncementModifiers(key, stored, storedVersion);
        }
        int64_t version = 0;
        // The stored version goes along as the one this write is based on. The server's new
        // version comes back in version and is what the local copy is saved under.
        const bool ok = m_info->SetCommonCfg(key, storedVersion, value, sessionId, 0, version, error);
        if (file == CfgFile::Announcement) {
            ZLOG_INFO << "SetAnnouncement  result:" << ok << "  err:" << error.message;
        }
        // The local copy is left alone when the server refuses, so it never holds a value the
        // server did not accept.
        if (!ok) {
            return false;
        }
        if (file == CfgFile::Announcement) {
            m_store->SetAnnouncement(key, value, version);
        } else {
            m_store->SetAnnouncementModifiers(key, value, version);
        }
        return true;
    });
}

bool CSessionDataMgr::GetAnnouncement(const QString& key, QString& value, ErrInfo& error)
{
    return _fetchWithLocalCopy(CfgFile::Announcement, key, value, error);
}

bool CSessionDataMgr::GetAnnouncementModifiers(const QString& key, QString& value, ErrInfo& error)
{
    return _fetchWithLocalCopy(CfgFile::Modifiers, key, value, error);
}

// Returns the stored copy without asking the server. It runs on the same queue as the fetch and
// write helpers, so it does not read in the middle of one of them.
bool CSessionDataMgr::GetAnnouncementFromLocal(const QString& key, QString& value)
{
    return _runOnQueue(kConfigQueue, [this, &key, &value] {
        qint64 version = 0;
        return m_store->GetAnnouncement(key, value, version);
    });
}

bool CSessionDataMgr::GetAnnouncementModifiersFromLocal(const QString& key, QString& value)
{
    qint64 version = 0;
    return m_store->GetAnnouncementModifiers(key, value, version);
}

bool CSessionDataMgr::SetAnnouncement(const QString& key, const QString& value, const QString& sessionId,
                                      ErrInfo& error)
{
    return _writeWithLocalCopy(CfgFile::Announcement, key, value, sessionId, error);
}

bool CSessionDataMgr::SetAnnouncementModifiers(const QString& key, const QString& value, const QString& sessionId,
                                               ErrInfo& error)
{
    return _writeWithLocalCopy(CfgFile::Modifiers, key, value, sessionId, error);
}

// Goes the same way as SetAnnouncement: the entry is not removed, but replaced on the server and
// in the store by the value the caller passes.
bool CSessionDataMgr::DeleteAnnouncement(const QString& key, const QString& value, const QString& sessionId,
                                         ErrInfo& error)
{
    return _writeWithLocalCopy(CfgFile::Announcement, key, value, sessionId, error);
}

bool CSessionDataMgr::SetAnnouncementChecked(const QString& sessionId, qint64 gid)
{
    return m_service->SetAnnouncementChecked(sessionId, gid);
}

bool CSessionDataMgr::GetAnnouncementCheckStatus(const QString& sessionId, qint64 gid, bool& isConfirm)
{
    return m_service->GetAnnouncementCheckStatus(sessionId, gid, isConfirm);
}

bool CSessionDataMgr::GetAnnouncementTodoList(qint64 gid, std::vector<QString>& sessionIds)
{
    return m_service->GetAnnouncementTodoList(gid, sessionIds);
}

bool CSessionDataMgr::GetAnnouncementCheckedList(const QString& sessionId, std::set<qint64>& gids)
{
    return m_service->GetAnnouncementCheckedList(sessionId, gids);
}

bool CSessionDataMgr::GetAnnouncementConfirmCount(const QString& sessionId, int32_t& count)
{
    return m_service->GetAnnouncementConfirmCount(sessionId, count);
}

// Fetches the waiting events and then reports the largest id as read, so one call both delivers
// and acknowledges them. A false result can mean that the acknowledgement failed, in which case
// events is already filled.
bool CSessionDataMgr::GetEventInfoListFromNet(QVector<EventInfo>& events, ErrInfo& error)
{
    if (!m_service->GetAllEventInfoList(events, error)) {
        // Nothing was seen, so nothing may be marked read.
        ZLOG_ERROR << " get event info from net failed.";
        return false;
    }
    // An empty list is not an error: the method goes on, reports 0 as the largest id and can still
    // return true.
    if (events.isEmpty()) {
        ZLOG_WARNING << " get event info list from net empty.";
    }
    // The maximum is searched for because the order of the list is not relied on: ids 7, 12, 9
    // report 12, not the last one.
    qint64 largest = 0;
    for (const EventInfo& event : events) {
        largest = std::max(largest, event.id);
    }
    // A separate error object keeps the caller's error as the fetch left it unless the
    // acknowledgement itself fails.
    ErrInfo readError;
    if (!m_service->SetHasReadEventInfo(largest, readError)) {
        ZLOG_ERROR << "set event info to sever failed";
        error = readError;
        return false;
    }
    return true;
}
