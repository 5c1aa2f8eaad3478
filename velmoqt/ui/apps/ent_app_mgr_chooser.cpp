// What app pages borrow of the client's own interface: the member picker, colleagues' avatar
// pictures, the document forward and the net-disk share of the chat controller.

#include "ent_app_mgr_sub_controller.h"

#include "data/json_read.h"
#include "ui/pickers/org_select_user_controller.h"
#include "web_app_support.h"

#include "client_utils/gui/image_helpers.h"
#include "model/org_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString Compact(const QJsonObject& obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// Keeps the order of the given users. A user without an entry in depts still gets a fromDept key,
// holding an empty array, so a page can read it without testing for it.
QJsonArray UsersArray(const CUserInfoList& users, const std::map<qint64, CDeptInfoList>& depts)
{
    QJsonArray list;
    for (const CUserInfo& user : users) {
        QJsonArray fromDept;
        const auto it = depts.find(user.gid);
        if (it != depts.end()) {
            for (const CDeptInfo& dept : it->second) {
                fromDept.append(QJsonObject{{QStringLiteral("deptId"), dept.deptId},
                                            {QStringLiteral("deptName"), dept.deptName}});
            }
        }
        list.append(QJsonObject{{QStringLiteral("gid"), user.gid},
                                {QStringLiteral("chsName"), CEntAppMgrSubController::_stripJsQuotes(user.chsName)},
                                {QStringLiteral("account"), CEntAppMgrSubController::_stripJsQuotes(user.account)},
                                {QStringLiteral("gender"), user.gender},
                                {QStringLiteral("fromDept"), fromDept}});
    }
    return list;
}

} // namespace

// Adds to sets without clearing it, so the caller passes a fresh one. Text that is not a JSON
// object yields type 0 and no ids; a type that is not a number also reads as 0. Other numbers pass
// through here and are judged by _onUIJsOpenUserChooser.
void CEntAppMgrSubController::_parseUserChooserReq(const QString& json, int& type, ChooserSets& sets)
{
    type = 0;
    const QJsonObject obj = QJsonDocument::fromJson(json.toUtf8()).object();
    if (obj.contains(QStringLiteral("type"))) {
        type = obj.value(QStringLiteral("type")).toInt();
    }
    // User ids are 64-bit, so they go through QVariant: toInt() would turn an id beyond the int
    // range into 0. This way an id written as text counts too: 12 and "12" both give 12, which the
    // set holds once.
    const auto users = [&obj](const char* key, std::set<qint64>& out) {
        for (const QJsonValue& v : JsonArray(obj.value(QLatin1String(key)))) {
            out.insert(v.toVariant().toLongLong());
        }
    };
    const auto depts = [&obj](const char* key, std::set<int32_t>& out) {
        for (const QJsonValue& v : JsonArray(obj.value(QLatin1String(key)))) {
            out.insert(v.toInt());
        }
    };
    // Two keys feed the same preselected set: users [5,7] with modifySeledUsers [7,9] gives
    // {5,7,9}. The fixed ids stay in a set of their own, and an id named in both lists lands in
    // both sets.
    users("users", sets.selectedUsers);
    users("modifySeledUsers", sets.selectedUsers);
    users("notModifySeledUsers", sets.fixedUsers);
    depts("modifySeledDepts", sets.selectedDepts);
    depts("notModifySeledDepts", sets.fixedDepts);
}

// Drops the characters instead of escaping them, so the page gets an altered spelling: O'Neil
// arrives as ONeil. Use it for text to display, not for values that must be matched exactly later.
QString CEntAppMgrSubController::_stripJsQuotes(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\\'));
    out.remove(QLatin1Char('\''));
    out.remove(QLatin1Char('"'));
    return out;
}

QString CEntAppMgrSubController::_makeSelectedUsersJson(const CUserInfoList& users,
                                                        const std::map<qint64, CDeptInfoList>& depts)
{
    return Compact(QJsonObject{{QStringLiteral("users"), UsersArray(users, depts)}});
}

// Departments come out in ascending id order, because the map is sorted by id, not in the order
// they were picked. The depts key is present even when no department was chosen.
QString CEntAppMgrSubController::_makeSelectedUsersAndDeptsJson(const CUserInfoList& users,
                                                                const std::map<qint64, CDeptInfoList>& depts,
                                                                const std::map<int32_t, QString>& deptNames)
{
    QJsonArray list;
    for (const auto& [id, name] : deptNames) {
        list.append(QJsonObject{{QStringLiteral("deptId"), id}, {QStringLiteral("deptName"), name}});
    }
    return Compact(QJsonObject{{QStringLiteral("users"), UsersArray(users, depts)}, {QStringLiteral("depts"), list}});
}

// A picture is a file named by the bare id, without an extension: gid 42 is looked up as
// avatarDir/42. Ids without such a file are left out, so the page recognises a missing picture by
// its missing key.
QString CEntAppMgrSubController::_makeUserAvatarJson(const QString& avatarDir, const std::vector<qint64>& gids)
{
    QJsonObject avatars;
    // With an empty directory the paths below would start at the file system's root, such as /42;
    // this flag keeps them from being read.
    const bool dirExists = !avatarDir.isEmpty() && QFileInfo(avatarDir).isDir();
    for (const qint64 gid : gids) {
        const QString path = avatarDir + QLatin1Char('/') + QString::number(gid);
        if (dirExists && QFileInfo(path).isFile()) {
            avatars.insert(QString::number(gid), ClientUtils::ImageToBase64Png(path));
        }
    }
    return Compact(QJsonObject{{QStringLiteral("avatars"), avatars}});
}

void CEntAppMgrSubController::_jsUserChooserResult(const QString& json, const Requester& target)
{
    _jsToRequester(WebAppSupport::JsCall(QStringLiteral("onUserChooserResult"), json), target);
}

void CEntAppMgrSubController::_onUIJsOpenUserChooser(const QString& json)
{
    const Requester target = _fileRequester("user chooser");
    if (!target.IsValid()) {
        return;
    }
    int type = 0;
    ChooserSets sets;
    _parseUserChooserReq(json, type, sets);
    // Type 0 picks users only, type 1 users and departments. Any other type ends here with a log
    // line, and the page gets no result call.
    if (type != 0 && type != 1) {
        ZLOG_ERROR << "Type is error, type:" << type;
        return;
    }
    // The callback owns a share of the controller, so the controller outlives a picker that stays
    // open for long. This needs the controller itself to be held by a shared_ptr.
    auto self = shared_from_this();
    // The document that asked, whatever tab is current when the choice comes back; the picker
    // stands over its tab.
    _frontOf(target);
    auto done = [self, type, target](const std::vector<qint64>& gids, const std::vector<int32_t>& deptIds) {
        self->_usersChosen(type, gids, deptIds, target);
    };
    // The hook replaces the whole picker but gets the same callback, so its choice takes the same
    // path through _usersChosen to the page.
    if (m_hooks.chooseUsers) {
        m_hooks.chooseUsers(type, sets, done);
        return;
    }
    auto picker = std::make_shared<COrgSelectUserController>(QString(), 6, nullptr);
    // A users-only choice passes on an empty department list, which lets _usersChosen serve both
    // types with one signature.
    if (type == 0) {
        picker->SetSelectDoneCallback([done](const std::vector<qint64>& gids, bool) { done(gids, {}); });
    } else {
        picker->SetUserAndDeptSelectDoneCallback(
            [done](const std::vector<qint64>& gids, const std::vector<int32_t>& deptIds, bool) { done(gids, deptIds); });
    }
    picker->SetFixedUserGids(sets.fixedUsers);
    picker->SetSelectedUserGids(sets.selectedUsers);
    // Department sets count for type 1 only; in a type 0 request they are parsed but not used by
    // the picker.
    if (type == 1) {
        picker->SetFixedDeptIds(sets.fixedDepts);
        picker->SetSelectedDeptIds(sets.selectedDepts);
    }
    picker->ShowSelectWnd();
}

// Turns the chosen ids into names in up to two asynchronous lookups: the users with their
// departments first, then, for type 1, the names of the chosen departments. The page gets one
// result call at the end of the chain.
void CEntAppMgrSubController::_usersChosen(int type, const std::vector<qint64>& gids,
                                           const std::vector<int32_t>& deptIds, const Requester& target)
{
    auto self = shared_from_this();
    // For type 0 a failure reaches the page as a result call with empty text; for type 1 it is
    // only logged.
    const auto failed = [self, type, target] {
        ZLOG_WARNING << "GetUserInfoList fail.";
        if (type == 0) {
            self->_jsUserChooserResult(QString(), target);
        }
    };
    if (!m_orgModel) {
        failed();
        return;
    }
    // The sets drop repeated ids: [3,3,8] is looked up as {3,8}.
    const std::set<qint64> users(gids.begin(), gids.end());
    const std::set<int32_t> depts(deptIds.begin(), deptIds.end());
    m_orgModel->GetUserInfoListWithDeptList(
        users, [self, type, target, depts, failed](bool ok, CUserInfoList list, std::map<qint64, CDeptInfoList> userDepts) {
            if (!ok) {
                failed();
                return;
            }
            if (type == 0) {
                self->_jsUserChooserResult(_makeSelectedUsersJson(list, userDepts), target);
                return;
            }
            // Runs after the user lookup has succeeded, and copies list and userDepts because the
            // outer callback has returned by the time a later answer arrives. Names come from the
            // answer, not from the request: if 3 and 8 were chosen and only 3 comes back, the page
            // sees only 3.
            self->m_orgModel->GetDeptInfoList(depts).then(
                [self, target, list, userDepts](const CDeptInfoList& infos) {
                    std::map<int32_t, QString> names;
                    for (const CDeptInfo& info : infos) {
                        names[info.deptId] = info.deptName;
                    }
                    self->_jsUserChooserResult(_makeSelectedUsersAndDeptsJson(list, userDepts, names), target);
                });
        });
}

void CEntAppMgrSubController::_onUIJsGetUserAvatar(const QString& json)
{
    const Requester from = _fileRequester("avatars");
    if (!from.IsValid()) {
        return;
    }
    std::vector<qint64> gids;
    // A malformed request gives no ids but is still answered, with an empty avatars object.
    for (const QJsonValue& v : JsonArray(QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("gids")))) {
        gids.push_back(v.toVariant().toLongLong());
    }
    // The directory is looked up once and kept; while it is still empty, each request tries again.
    if (m_avatarDir.isEmpty()) {
        m_avatarDir = WebAppSupport::AvatarDir();
    }
    _jsToRequester(WebAppSupport::JsCall(QStringLiteral("onGetUserAvatarResult"), _makeUserAvatarJson(m_avatarDir, gids)),
                   from);
}

void CEntAppMgrSubController::_onUIStartDocumentForward(const QString& json)
{
    const Requester from = _fileRequester("document forward");
    // Without the hook there is nobody to forward the document, so no picker opens and the page
    // gets no permission list.
    if (!from.IsValid() || !m_hooks.startDocumentForward) {
        return;
    }
    // The forward picker is modal: the page may have moved on when it returns.
    _frontOf(from);
    const QString permissions = m_hooks.startDocumentForward(json);
    _jsToRequester(WebAppSupport::JsCall(QStringLiteral("getPermissionList"), permissions), from);
}

void CEntAppMgrSubController::_onUIDocumentForwardDone(const QString& json)
{
    // The requester serves only as a gate here: nothing is sent back to the page, so it is not
    // kept.
    if (_fileRequester("document forward done").IsValid() && m_hooks.documentForwardDone) {
        m_hooks.documentForwardDone(json);
    }
}

void CEntAppMgrSubController::_onUIJSNetdiskShareReq(const QString& json)
{
    if (_fileRequester("net-disk share").IsValid() && m_hooks.netdiskShare) {
        m_hooks.netdiskShare(json);
    }
}
