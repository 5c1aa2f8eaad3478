// Feeds arbitrary bytes as the server's reply to the services' own requests: organisation sync
// and queries, sessions and their messages, enterprise apps and their notices, events and
// receipts, custom menus and settings. Every path answers with the bytes; the first byte picks the
// group of requests. Anything but a clean return (a crash, a leak, an out-of-bounds access, a
// hang) is a finding.
#include "canned_api.h"

#include "info_service.h"
#include "org_service.h"
#include "session_service.h"
#include "workspace_service.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Hands out one server for the whole process, built on the first call. Whatever is set on it stays
// until changed, so each input has to set its own reply before a service asks.
velmo::net_test::CannedServer* Server()
{
    static velmo::net_test::CannedServer server;
    return &server;
}

// Sends one reply through unrelated readers, so most of them meet JSON of the wrong shape. Results
// are dropped, because returning at all is the test. The containers are shared on purpose of
// reuse: a later call gets whatever an earlier one left in them.
void Organisation()
{
    COrgService org;
    CServiceError error;
    (void)org.GetOrgDbInfo(1, 5, error);
    int32_t nested = 0;
    QVector<CDeptInfo> depts;
    QVector<CUserInfo> users;
    QVector<CUserInfo> deleted;
    QVector<CDeptUser> relations;
    (void)org.GetChildUserAndDepts(1, 0, nested, depts, users, relations, error);
    (void)org.GetChildRcaUserAndDepts(2, 1, depts, users, relations, error);
    (void)org.GetDeptInfoList({1, 2}, depts, error);
    // The user ids below exceed 4294967295, so they fit only in 64 bits; an id cut to 32 bits
    // would be a different one.
    std::vector<qint64> absent;
    (void)org.GetUserInfoList({5000000001, 5000000002}, users, deleted, absent, error);
    (void)org.GetRcaUserInfoList({5000000003}, users, deleted, absent, error);
    std::list<ClientUtils::RcaInfo> rcas;
    (void)org.GetRcaList(rcas, error);
    CUserInfo user;
    QVector<CDeptUser> positions;
    (void)org.GetUserInfoWithDept(5000000001, user, positions, error);
}

// The service is local, so none of its own members carry over to the next input.
void Sessions()
{
    CSessionService sessions;
    CServiceError error;
    std::vector<CMsgInfo> msgs;
    (void)sessions.GetMsgInfoList(QStringLiteral("s"), 1, 9, msgs, error);
    std::vector<QString> absent;
    (void)sessions.GetSessLastestMsg({QStringLiteral("s")}, msgs, absent, error);
    CSessionInfo session;
    (void)sessions.GetSessInfo(QStringLiteral("s"), session, error);
    // Goes on to the snippet request with whatever the call before it left there, possibly
    // nothing.
    QVector<CSessionInfo> list;
    (void)sessions.GetSessInfoList({QStringLiteral("s")}, list);
    (void)sessions.GetHistorySnippetList(list, 0, 20, error);
    (void)sessions.CreateSingleSession(5000000002, session, error);
    std::set<qint64> gids;
    (void)sessions.GetAnnouncementCheckedList(QStringLiteral("s"), gids);
    int32_t count = 0;
    (void)sessions.GetAnnouncementConfirmCount(QStringLiteral("s"), count);
    // Chains two requests in the same way: the to-do call comes first, and its ids are then the
    // sessions asked about.
    std::vector<QString> ids;
    (void)sessions.GetAnnouncementTodoList(5000000001, ids);
    (void)sessions.GetSessNoDisturb(ids, error);
}

void NoticesAndEvents()
{
    CSessionService sessions;
    CServiceError error;
    QVector<EventInfo> events;
    (void)sessions.GetAllEventInfoList(events, error);
    std::vector<qint64> readers;
    (void)sessions.GetReceiptStatus(QStringLiteral("s"), 7, readers);
    qint64 version = 0;
    std::vector<MsgReceiptState> states;
    (void)sessions.GetNewReceiptList(version, states);
    std::vector<std::pair<double, int32_t>> msgStates;
    (void)sessions.GetMultiMsgState(QStringLiteral("s"), {7, 8}, msgStates, error);
    CInfoService info;
    QMap<QString, int32_t> counts;
    EntAppWebpageWndInfoList popups;
    (void)info.GetEntAppNotice(counts, popups, error);
}

// One version and one value serve the calls in turn, so their order matters: a call that changes
// either changes what the next one starts from.
void AppsMenusAndSettings()
{
    CInfoService info;
    CServiceError error;
    int64_t version = 0;
    QString value;
    EntAppInfoList apps;
    (void)info.GetCommonCfgEntApps(QStringLiteral("entAppList:1"), 0, version, value, apps, error);
    (void)info.GetAppMenuCfg(QStringLiteral("app"), 0, version, value, error);
    CustomMenuInfoList menus;
    (void)info.GetEntCustomMenuList(QStringLiteral("menus"), 0, version, value, menus, error);
    OnlineDocBtnInfoList buttons;
    int32_t mode = 0;
    QString preview;
    (void)info.GetOnlineDocBtnCfg(QStringLiteral("doc"), 0, version, value, buttons, mode, preview, error);
    std::vector<SettingPair> pairs;
    (void)info.GetAllSettings(pairs, version, error);
    EntComCfgMap limits;
    std::vector<CustomAttrSwitch> attrs;
    (void)info.GetEntComCfgLimit(limits, attrs, error);
    QString entrance;
    (void)info.GetChatExt(0, version, entrance, error);
    (void)info.GetAppUrl(QStringLiteral("app"), QString(), error);
    CWorkspaceService workspace;
    QVector<int> depts;
    (void)workspace.GetFavoriteDepts(version, depts, error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // Built here, after the application object, so that static destruction, which runs in reverse,
    // takes the server down first.
    Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The length is passed explicitly, so zero bytes inside the input stay in the reply. A
    // one-byte input gives an empty reply.
    Server()->api->ReplyToAll(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    Server()->api->ClearPosted();
    // The remainder picks the group: a first byte of 6 gives 2 and runs NoticesAndEvents, while 3
    // or 7 falls to the default.
    switch (data[0] % 4) {
    case 0:
        Organisation();
        break;
    case 1:
        Sessions();
        break;
    case 2:
        NoticesAndEvents();
        break;
    default:
        AppsMenusAndSettings();
        break;
    }
    return 0;
}
