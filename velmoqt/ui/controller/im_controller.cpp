/*
 * Keeps each session's drafts in memory, replaced as a whole map and read back by copying out one
 * message.
 */
#include "controller/im_controller.h"

CIMController::CIMController() = default;
CIMController::~CIMController() = default;

void CIMController::SaveDraft() {}

void CIMController::SetSessDraftList(std::map<QString, CMsgInfoList>&& drafts)
{
    m_sessDraftMap = std::move(drafts);
}

bool CIMController::GetSessDraft(const QString& sessId, CMsgInfo& out) const
{
    const auto it = m_sessDraftMap.find(sessId);
    // An entry may hold an empty list, where front() would be undefined; on false, out stays
    // untouched.
    if (it == m_sessDraftMap.end() || it->second.empty()) {
        return false;
    }
    out = it->second.front();
    return true;
}

bool CIMController::IsSessShown(const QString& /*sessId*/) const
{
    return false;
}

void CIMController::_onSendMsg(qint64 /*gid*/) {}
