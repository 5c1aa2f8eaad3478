// CSettingModel: the own profile, password and avatars, group avatars, the cloud DNS address and
// the enterprise switches.

#include "setting_model.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/file_helpers.h"
#include "core/crypto_util.h"
#include "core/log_message.h"
#include "info_service.h"
#include "platform/app_paths.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"
#include "zr_gen/api.h"

namespace {

// Codes that the two error texts below tell apart. Any other value takes the default branch of
// either function.
enum ErrorCode : int { kUserMissing = 1026, kWrongPassword = 1043, kNotModifiable = 1045 };

QString HexDigest(const std::vector<uint8_t>& digest)
{
    return QString::fromStdString(zr::HexEncode(digest));
}

} // namespace

// Turns the code left in ErrInfo by a failed password change into translated text. Codes without a
// case get the general message, so the failure signal carries a text for unknown codes too.
QString CSettingModel::PwdErrorText(int code)
{
    switch (code) {
    case kUserMissing:
        return tr("The user does not exist or has been deleted");
    case kWrongPassword:
        return tr("Password Error");
    case kNotModifiable:
        return tr("Can't be modified");
    default:
        return tr("Failed to change password");
    }
}

// The same mapping for profile edits. There is no case for kWrongPassword, so 1043 gives the
// general text here.
QString CSettingModel::SelfInfoErrorText(int code)
{
    switch (code) {
    case kUserMissing:
        return tr("The user does not exist or has been deleted");
    case kNotModifiable:
        return tr("Can't be modified");
    default:
        return tr("Failed to modify personal information");
    }
}

// Builds the request from hex digests, not the typed texts. The old password goes in twice, as a
// plain and as a padded MD5, the new one just as a plain MD5. The digests cover the local 8-bit
// bytes, so another encoding would change them for passwords with non-ASCII characters.
AuthChangeInfo CSettingModel::MakeAuthRequest(const UserAuthInfo& info)
{
    const QByteArray oldPwd = info.oldPwd.toLocal8Bit();
    const QByteArray newPwd = info.newPwd.toLocal8Bit();
    AuthChangeInfo request;
    request.gid = info.gid;
    request.oldStdPwd = HexDigest(zr::Md5(oldPwd.constData(), std::size_t(oldPwd.size())));
    request.oldVezPwd = HexDigest(zr::Md5Padded(oldPwd.constData(), std::size_t(oldPwd.size())));
    request.newStdPwd = HexDigest(zr::Md5(newPwd.constData(), std::size_t(newPwd.size())));
    return request;
}

// Shows the pattern of the asynchronous methods here: the data manager is fetched on the calling
// thread, the job holds it and the model by shared_ptr so both outlive the call, and the outcome
// returns as a signal through _onMain.
void CSettingModel::UpdateSelfInfo(const DisplayUserInfoAttrList& attributes)
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings, attributes] {
        // The gid is read when the job runs, not when it is posted; without a context it is 0.
        const auto context = GetModelContext();
        ErrInfo err;
        if (settings && settings->UpdateSelfInfo(context ? context->GetGid() : 0, attributes, err)) {
            self->_onMain([attributes](CSettingModel& model) { emit model.onUpdateSelfInfoSucc(attributes); });
            return;
        }
        // Reached after a refused call and also when there is no data manager; in that case err is
        // still as constructed.
        const QString message = SelfInfoErrorText(err.code);
        self->_onMain([message](CSettingModel& model) { emit model.onUpdateSelfInfoFailed(message); });
    });
}

void CSettingModel::UpdateSelfPwd(const UserAuthInfo& info)
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    // info is copied into the job, so the hashing in MakeAuthRequest happens on the worker.
    model_tasks::PostToPool([self, settings, info] {
        ErrInfo err;
        if (settings && settings->UpdateUserAuthInfo(MakeAuthRequest(info), err)) {
            self->_onMain([](CSettingModel& model) { emit model.onUpdateSelfPwd(); });
            return;
        }
        const QString message = PwdErrorText(err.code);
        self->_onMain([message](CSettingModel& model) { emit model.onUpdateSelfPwdFailed(message); });
    });
}

void CSettingModel::IsAllowedModifyAvatar()
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings] {
        bool allowed = false;
        const bool answered = settings && settings->IsAllowedModifyAvatar(allowed);
        // A query that could not be answered counts as a refusal, so the signal below goes out in
        // both cases and false covers both.
        const bool answer = answered && allowed;
        if (!answer) {
            // The code in the log separates the two cases: 0 means the query was answered with no,
            // -1 that it was not answered.
            ZLOG_WARNING << "m_settingDataMgr->IsAllowedModifyAvatar fail," << "errMsg:" << ""
                         << ",errCode:" << (answered ? 0 : -1);
        }
        self->_onMain([answer](CSettingModel& model) { emit model.onAllowedModifyAvatar(answer); });
    });
}

void CSettingModel::UploadSelfAvatar(const QString& path)
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings, path] {
        ErrInfo err;
        // The file key is made inside the job, off the caller's thread, and not at all when
        // settings is null.
        if (settings && settings->UploadSelfAvatar(path, ClientUtils::GetFileMd5SizeKey(path), err)) {
            self->_onMain([path](CSettingModel& model) { emit model.onUploadSelfAvatarSucc(path); });
            return;
        }
        ZLOG_WARNING << "m_settingDataMgr->UploadSelfAvatar fail," << "errMsg:" << err.message
                     << ",errCode:" << err.code;
        // Receivers get the fixed value 1 for any failure; the real code and message go to the
        // log.
        self->_onMain([](CSettingModel& model) { emit model.onUploadSelfAvatarFail(1); });
    });
}

void CSettingModel::UploadGroupAvatar(const QString& path, const QString& sessId)
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings, path, sessId] {
        ErrInfo err;
        // The data manager takes the session id first and the path second, the reverse of this
        // method's parameters.
        if (settings && settings->UploadGroupAvatar(sessId, path, ClientUtils::GetFileMd5SizeKey(path), err)) {
            // The signal names the path and not the session, so a receiver with several uploads
            // running can match them by path alone.
            self->_onMain([path](CSettingModel& model) { emit model.onUploadGroupAvatarSucc(path); });
            return;
        }
        ZLOG_WARNING << "m_settingDataMgr->UploadGroupAvatar fail," << "errMsg:" << err.message
                     << ",errCode:" << err.code;
        self->_onMain([](CSettingModel& model) { emit model.onUploadGroupAvatarFail(1); });
    });
}

// Unlike the uploads, this calls the core library on the caller's own thread and uses _onMain just
// for the signal. The outputs start empty and zero, so values the call leaves untouched are still
// defined.
void CSettingModel::GetCloudDnsAddressFromFile()
{
    const QString path = GetCurrentUserCloudDnsStorePath();
    std::string outer;
    std::string inner;
    int32_t port = 0;
    int32_t buin = 0;
    zr_gen::Api::GetCloudDnsAddressFromFile(path.toStdString(), outer, inner, port, buin);
    const QString outerHost = QString::fromStdString(outer);
    const QString innerHost = QString::fromStdString(inner);
    ZLOG_INFO << "dnsFilePath:" << path << ", outerHost:" << outerHost << ", innerHost:" << innerHost;
    _onMain([outerHost, innerHost, port, buin](CSettingModel& model) {
        emit model.onGetCloudDnsAddressFromFileSucc(outerHost, innerHost, port, buin);
    });
}

// Answers through the callback rather than a signal. A missing data manager or a failed query both
// arrive as false.
void CSettingModel::GetModifyPwdSwitch(const QString& buin, qint64 gid, std::function<void(bool)> callback)
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings, buin, gid, callback = std::move(callback)] {
        bool on = false;
        ErrInfo err;
        if (!settings || !settings->GetModifyPwdSwitch(gid, buin, on, err)) {
            // Resets the flag because a failing call may already have written to it.
            on = false;
        }
        self->_onMain([callback, on](CSettingModel&) {
            // Calling an empty std::function throws, so a caller that passes none is tolerated
            // here.
            if (callback) {
                callback(on);
            }
        });
    });
}

// Asks on the calling thread and returns directly; false when there is no data manager.
bool CSettingModel::GetEntReceiptSwitch()
{
    const auto settings = _ensureDataMgr();
    return settings && settings->GetEntReceiptSwitch();
}

// Also synchronous; -1 stands for no data manager.
int CSettingModel::GetPwdModifyMode()
{
    const auto settings = _ensureDataMgr();
    return settings ? settings->GetPwdModifyCfg() : -1;
}

// Runs fn on a pool worker and resolves the promise with its result. The fallback replaces the
// result just when the data manager is missing; what fn returns on its own failure passes through
// unchanged. T cannot be deduced from a lambda, so callers spell it out, as in _onPool<int>.
template <class T>
QtPromise::QPromise<T> CSettingModel::_onPool(std::function<T(CSettingDataMgr&)> fn, T fallback)
{
    const auto settings = _ensureDataMgr();
    using Resolve = QtPromise::QPromiseResolve<T>;
    return QtPromise::QPromise<T>([settings, fn = std::move(fn), fallback](const Resolve& resolve) {
        model_tasks::PostToPool([settings, fn, fallback, resolve] { resolve(settings ? fn(*settings) : fallback); });
    });
}

QtPromise::QPromise<int> CSettingModel::GetOrgSortRule()
{
    // If the fallback -1 is handed to SortOrgUsers as its sort rule, presence is left out of the
    // order, since 0 alone turns it on.
    return _onPool<int>([](CSettingDataMgr& settings) { return settings.GetOrgSortRule(); }, -1);
}

QtPromise::QPromise<int> CSettingModel::GetUserDisplaySortRule()
{
    // CStateModel::_onNoticeSucc reads the same setting with its own literal fallback, so a change
    // of the default has to look at both places.
    return _onPool<int>([](CSettingDataMgr& settings) { return settings.GetEntComCfgLimit(false); },
                        CSettingDataMgr::kDefaultNameRule);
}

QtPromise::QPromise<bool> CSettingModel::GetWaterMarkSwitch()
{
    return _onPool<bool>([](CSettingDataMgr& settings) { return settings.IsWaterMarkShown(); }, false);
}

QtPromise::QPromise<bool> CSettingModel::GetEntCommonCfgSwitch()
{
    return _onPool<bool>([](CSettingDataMgr& settings) {
        EntComCfgItem item;
        // True needs both a found item and an onoff of exactly 1; an absent item, 0 or 2 gives
        // false.
        return settings.GetEntComCfgItem(CSettingDataMgr::kItemOutsideNetDownload, item) && item.onoff == 1;
    }, false);
}
