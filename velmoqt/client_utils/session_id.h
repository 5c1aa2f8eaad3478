#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Session identifiers, session and message kinds, global gids and request ids. The forms built
// here are stored in the local databases and exchanged with the server, so they must not drift.
// Any thread.
namespace ClientUtils {

// A gid at or above this is global: enterprise number * kGlobalGidBase + local gid.
constexpr qint64 kGlobalGidBase = 1000000000;

QString MakeSingleSessId(qint64 ownGid, qint64 peerGid);
qint64 GetPeerGidFromSessId(const QString& sessId, qint64 ownGid);
qint64 GetIdFromSessId(const QString& sessId);
QString GetSessIdPrefix(const QString& sessId);

QString MakeBroadcastSessId(qint64 id);
QString MakeSystemSessId(qint64 id);
QString MakeSmsSessId(qint64 id);
QString MakeFileAssistantSessId(qint64 id);
QString MakeExmailAssistantSessId(qint64 id);
QString MakeKeyWithId(const QString& text, qint64 id);

// Substring tests: case-sensitive, anywhere in the id.
bool IsBroadcastSessId(const QString& sessId);
bool IsSmsSessId(const QString& sessId);
bool IsSystemSessId(const QString& sessId);
bool IsNoticeSessId(const QString& sessId);
bool IsFileAssistantSessId(const QString& sessId);
bool IsExmailAssistantSessId(const QString& sessId);
bool IsDailyReportAssistantSessId(const QString& sessId);

bool IsSingleSessType(int32_t type);
bool IsGroupSessType(int32_t type);
bool IsRcaSessType(int32_t type);
// An application session backed by an enterprise app: the file assistant has the application
// session's type but is no app of the enterprise's list.
bool IsEntAppSess(int32_t type, const QString& sessId);

bool IsGlobalGid(qint64 gid);
// A user of a connected enterprise: a global gid whose enterprise number is not the own one. The
// own enterprise's users carry global gids too where the server hands them out so; while the own
// number is unknown (0) every global gid counts as connected.
bool IsConnectedEnterpriseGid(qint64 gid);
bool HasConnectedEnterpriseGid(const std::vector<qint64>& gids);
bool HasGlobalGid(const std::vector<qint64>& gids);
int32_t GetBuinFromGid(qint64 gid);
// The signed-in user's own enterprise number; 0 until the rca enterprise list sets it.
int32_t GetCurrentBuin();
void SetCurrentBuin(int32_t buin);

bool IsSpecialMsgType(int32_t msgType);
bool StartsWithProductInitials(const QString& text);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower-case, version 4.
QString CreateUuid();

} // namespace ClientUtils
