/*
 * Builds and takes apart session ids, classifies sessions by id or type, and relates gids to
 * enterprise numbers. Most ids are a word or gid, a dash and a number, so the parsing rests on the
 * position of the dashes. The current enterprise number is one shared atomic that the gid
 * functions read at each call. Until it is set it is 0, and results that depend on it can change
 * afterwards.
 */
#include "session_id.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <atomic>

namespace ClientUtils {
namespace {

// Written on the worker that reads the rca list, read from any thread.
std::atomic<int32_t> g_currentBuin{0};

// The three notice prefixes include the dash, and the assistant names do not, because
// MakeKeyWithId adds it.
const QString kBroadcastPrefix = QStringLiteral("broadcast-");
const QString kSystemPrefix = QStringLiteral("system-");
const QString kSmsPrefix = QStringLiteral("sms-");
const QString kFileAssistant = QStringLiteral("sysFileAssistant");
const QString kExmailAssistant = QStringLiteral("sysExmailAssistant");
const QString kDailyReportAssistant = QStringLiteral("sysDailyReportAssistant");

// Text that is not a number, or is out of range, becomes 0, so callers cannot tell it from a real
// 0.
qint64 ToInt64(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// The smaller gid goes first, so swapping two gids of the same form gives the same id. A local own
// gid is raised to its global form when the peer is global: with enterprise 5, own gid 12 and peer
// 7000000034, the id is "5000000012-7000000034".
QString MakeSingleSessId(qint64 ownGid, qint64 peerGid)
{
    qint64 own = ownGid;
    const int32_t buin = GetCurrentBuin();
    // An own gid already in its global form carries the enterprise number once.
    if (static_cast<double>(peerGid) >= static_cast<double>(kGlobalGidBase) && buin != 0 && !IsGlobalGid(ownGid)) {
        own = ownGid + static_cast<qint64>(static_cast<double>(buin) * static_cast<double>(kGlobalGidBase));
    }
    if (own < peerGid) {
        return QStringLiteral("%1-%2").arg(own).arg(peerGid);
    }
    return QStringLiteral("%1-%2").arg(peerGid).arg(own);
}

// Needs exactly two parts, otherwise the result is 0. The own gid may stand in the id in local or
// global form, so both are compared: for own gid 12 in enterprise 5, "5000000012-7000000034" gives
// 7000000034, and "12-34" gives 34.
qint64 GetPeerGidFromSessId(const QString& sessId, qint64 ownGid)
{
    const QStringList parts = sessId.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        return 0;
    }
    const qint64 first = ToInt64(parts.at(0));
    const double ownGlobal = static_cast<double>(GetCurrentBuin()) * static_cast<double>(kGlobalGidBase)
        + static_cast<double>(ownGid);
    if (first != ownGid && static_cast<double>(first) != ownGlobal) {
        return first;
    }
    return ToInt64(parts.at(1));
}

// Reads the number between the first dash and the second, or up to the end if there is just one:
// "sms-7" and "sms-7-9" both give 7. Without a dash the result is 0.
qint64 GetIdFromSessId(const QString& sessId)
{
    const int dash = sessId.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        return 0;
    }
    const int next = sessId.indexOf(QLatin1Char('-'), dash + 1);
    return ToInt64(sessId.mid(dash + 1, next < 0 ? -1 : next - dash - 1));
}

QString GetSessIdPrefix(const QString& sessId)
{
    const int dash = sessId.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : sessId.left(dash);
}

QString MakeBroadcastSessId(qint64 id) { return kBroadcastPrefix + QString::number(id); }
QString MakeSystemSessId(qint64 id) { return kSystemPrefix + QString::number(id); }
// The literal must stay in step with kSmsPrefix, by which IsSmsSessId recognises the id.
QString MakeSmsSessId(qint64 id) { return QStringLiteral("sms-%1").arg(id); }
QString MakeFileAssistantSessId(qint64 id) { return MakeKeyWithId(kFileAssistant, id); }
QString MakeExmailAssistantSessId(qint64 id) { return MakeKeyWithId(kExmailAssistant, id); }
QString MakeKeyWithId(const QString& text, qint64 id) { return QStringLiteral("%1-%2").arg(text).arg(id); }

bool IsBroadcastSessId(const QString& sessId) { return sessId.contains(kBroadcastPrefix); }
bool IsSmsSessId(const QString& sessId) { return sessId.contains(kSmsPrefix); }
bool IsSystemSessId(const QString& sessId) { return sessId.contains(kSystemPrefix); }

bool IsNoticeSessId(const QString& sessId)
{
    return IsBroadcastSessId(sessId) || IsSmsSessId(sessId) || IsSystemSessId(sessId);
}

bool IsFileAssistantSessId(const QString& sessId) { return sessId.contains(kFileAssistant); }
bool IsExmailAssistantSessId(const QString& sessId) { return sessId.contains(kExmailAssistant); }
bool IsDailyReportAssistantSessId(const QString& sessId) { return sessId.contains(kDailyReportAssistant); }

// Types 10 and 11 are the rca forms of a single and a group session, so they pass two of these
// tests at once.
bool IsSingleSessType(int32_t type) { return type == 0 || type == 10; }
bool IsGroupSessType(int32_t type) { return type == 1 || type == 11; }
bool IsRcaSessType(int32_t type) { return type == 10 || type == 11; }
bool IsEntAppSess(int32_t type, const QString& sessId) { return type == 6 && !IsFileAssistantSessId(sessId); }

bool IsGlobalGid(qint64 gid)
{
    return static_cast<double>(gid) >= static_cast<double>(kGlobalGidBase);
}

bool IsConnectedEnterpriseGid(qint64 gid)
{
    if (!IsGlobalGid(gid)) {
        return false;
    }
    const int32_t own = GetCurrentBuin();
    // Whole division strips the local gid: 5000000012 / 1000000000 is 5, which is not a connected
    // enterprise for a user of enterprise 5.
    return own == 0 || gid / kGlobalGidBase != own;
}

bool HasConnectedEnterpriseGid(const std::vector<qint64>& gids)
{
    return std::any_of(gids.begin(), gids.end(), IsConnectedEnterpriseGid);
}

bool HasGlobalGid(const std::vector<qint64>& gids)
{
    for (const qint64 gid : gids) {
        if (IsGlobalGid(gid)) {
            return true;
        }
    }
    return false;
}

// A gid below the limit carries no enterprise number and is taken as one of the own enterprise;
// 7000000034 gives 7.
int32_t GetBuinFromGid(qint64 gid)
{
    // Below 10^8, not 10^9: gids from 10^8 up to 10^9 - 1 belong to no enterprise (0).
    if (static_cast<double>(gid) < 100000000.0) {
        return GetCurrentBuin();
    }
    return static_cast<int32_t>(gid / kGlobalGidBase);
}

// Relaxed order is enough because the number stands alone and does not announce other data as
// ready.
int32_t GetCurrentBuin() { return g_currentBuin.load(std::memory_order_relaxed); }
void SetCurrentBuin(int32_t buin) { g_currentBuin.store(buin, std::memory_order_relaxed); }

bool IsSpecialMsgType(int32_t msgType)
{
    switch (msgType) {
    case 5:
    case 14:
    case 22:
    case 23:
    case 27:
    case 28:
    case 30:
        return true;
    default:
        return false;
    }
}

bool StartsWithProductInitials(const QString& text)
{
    return text.startsWith(QLatin1String("vm"), Qt::CaseSensitive);
}

QString CreateUuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

} // namespace ClientUtils
