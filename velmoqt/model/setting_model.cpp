// CSettingModel: the settings copy with its defaults, writing settings and the loads after sign-in.

#include "setting_model.h"

#include "client_utils/untrusted_json.h"
#include "autostart.h"
#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// Keeps the settings as text in m_settings and answers the getters from there, with a default for
// an absent key. A setter changes the copy first and then has SetField store the text on the pool.
// The loads overwrite the copy with the manager's rows, and LoadAllSettings goes on to the menus,
// relay data, document buttons and cache order. A server notice can trigger the document buttons
// again later. All of this shares m_mutex, which is not recursive, so no method may call another
// locking one while holding it.
const char* const CSettingModel::kAutoDownFileSize = "kSettingAutoDownFileSize";
const char* const CSettingModel::kAwayTime = "kSettingAwayTime";
const char* const CSettingModel::kDocFileSendMode = "kSettingDocFileSendMode";
const char* const CSettingModel::kHotKeyActiveWnd = "kSettingHotKeyActiveWnd";
const char* const CSettingModel::kHotKeyScreenShot = "kSettingHotKeyScreenShotLinux";
const char* const CSettingModel::kHotKeySendMsg = "kSettingHotKeySendMsg";
const char* const CSettingModel::kAllowRecvWinShake = "kSettingAllowRecvWinShake";
const char* const CSettingModel::kAutoStartup = "kSettingAutoStartup";
const char* const CSettingModel::kPlayMessgaeTone = "kSettingPlayMessgaeTone";
const char* const CSettingModel::kPopupCard = "kSettingPopupCard";
const char* const CSettingModel::kPopupWindow = "kSettingPopupWindow";
const char* const CSettingModel::kUseFreeType = "kSettingUseFreeType";
const char* const CSettingModel::kMarkDateForUploadServerData = "kSettingMarkDateForUploadServerData";
const char* const CSettingModel::kImOpenReceiptList = "kSettingImOpenReceiptList";
const char* const CSettingModel::kRecvFilePath = "kSettingRecvFilePath";
const char* const CSettingModel::kMenuChatMsg = "chatMsgMenuCfg";
const char* const CSettingModel::kMenuChatToolbar = "chatToolbarCfg";
const char* const CSettingModel::kMenuUserInfo = "userInfoMenuCfg";
const char* const CSettingModel::kOnlineDocBtnCfg = "onlineDocBtnCfg";

namespace {

const char kBrowserCacheKey[] = "browserCacheNeedClean";

// Takes qint64 so that both int and uint settings fit: -1 gives "-1", and a large uint does not
// turn negative.
QString Number(qint64 value)
{
    return QStringLiteral("%1").arg(value);
}

// Writes the form that _bool reads back: "1" is true and "0" is false.
QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

std::shared_ptr<CSettingModel> CSettingModel::GetInstance()
{
    return model_tasks::ProcessWide<CSettingModel>();
}

CSettingModel::CSettingModel()
{
    RegisterModelMetaTypes();
    // Registered under the type as onLoadAllSettingsSucc spells it, in Qt's normalised form
    // without the space. The loads emit from a worker, and queued delivery needs the argument
    // types to be registered.
    qRegisterMetaType<SettingKeyValueList>("std::vector<std::tuple<QString,QString>>");
    qRegisterMetaType<CGlobalTranslator>("CGlobalTranslator");
    qRegisterMetaType<DisplayUserInfoAttrList>("DisplayUserInfoAttrList");
    qRegisterMetaType<OnlineDocBtnInfoList>("OnlineDocBtnInfoList");
}

CSettingModel::~CSettingModel() = default;

// To be called once: a second call would connect the slot again, and every notice would then be
// handled twice.
void CSettingModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onNoticeSvrPush, this, &CSettingModel::_onNoticeSucc);
}

// Takes m_mutex itself, so the caller must not hold it. Callers have to expect null.
std::shared_ptr<CSettingDataMgr> CSettingModel::_ensureDataMgr()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a manager that was found is kept. While there is no context the member stays null, and
    // the next call tries again.
    if (!m_settingDataMgr) {
        const auto context = GetModelContext();
        m_settingDataMgr = context ? context->SettingDataMgr() : nullptr;
    }
    return m_settingDataMgr;
}

// Needs the model to be owned by a shared_ptr already, because shared_from_this throws otherwise;
// the constructor therefore cannot use it.
void CSettingModel::_onMain(std::function<void(CSettingModel&)> fn)
{
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, fn = std::move(fn)] { fn(*self); });
}

// --- The settings copy -------------------------------------------------------------------------

bool CSettingModel::_value(const char* key, QString& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_settings.find(QLatin1String(key));
    // Absent and empty are different: a stored empty text counts as found, and _text returns it in
    // place of the fallback. GetRecvFilePath therefore tests for empty itself.
    if (found == m_settings.end()) {
        return false;
    }
    value = found->second;
    return true;
}

int CSettingModel::_int(const char* key, int fallback) const
{
    QString value;
    // Text that is not a decimal number reads as 0, not as the default.
    return _value(key, value) ? value.toInt(nullptr, 10) : fallback;
}

// Any number other than 0 is true, so "1" and "2" both give true. The word "true" is not a number,
// reads as 0 and gives false.
bool CSettingModel::_bool(const char* key, bool fallback) const
{
    QString value;
    return _value(key, value) ? value.toInt(nullptr, 10) != 0 : fallback;
}

QString CSettingModel::_text(const char* key, const QString& fallback) const
{
    QString value;
    return _value(key, value) ? value : fallback;
}

int CSettingModel::GetAutoDownFileSize() const { return _int(kAutoDownFileSize, 5); }
int CSettingModel::GetAwayTime() const { return _int(kAwayTime, 5); }
int CSettingModel::GetDocFileSendMode() const { return _int(kDocFileSendMode, -1); }
QString CSettingModel::GetHotKeyActiveWnd() const { return _text(kHotKeyActiveWnd, QStringLiteral("Alt+1")); }
QString CSettingModel::GetHotKeyScreenShot() const { return _text(kHotKeyScreenShot, QStringLiteral("Alt+2")); }
int CSettingModel::GetSendMsgHotKey() const { return _int(kHotKeySendMsg, 0); }
bool CSettingModel::GetIsAllowRecvWinShake() const { return _bool(kAllowRecvWinShake, true); }
bool CSettingModel::GetIsAutoStartup() const { return _bool(kAutoStartup, false); }
bool CSettingModel::GetIsPlayMessgaeTone() const { return _bool(kPlayMessgaeTone, false); }
bool CSettingModel::GetIsPopupCard() const { return _bool(kPopupCard, true); }
bool CSettingModel::GetIsPopupWindow() const { return _bool(kPopupWindow, false); }
QString CSettingModel::GetMarkDateForUploadServerData() const { return _text(kMarkDateForUploadServerData, {}); }
QString CSettingModel::GetReceiptOpenSessList() const { return _text(kImOpenReceiptList, {}); }

// Not const, unlike the other getters, because the first call without a stored path writes the
// default folder into the copy. Later calls find it there and do not ask the context again.
QString CSettingModel::GetRecvFilePath()
{
    const QString stored = _text(kRecvFilePath, {});
    if (!stored.isEmpty()) {
        return stored;
    }
    const auto context = GetModelContext();
    const QString folder = context ? context->GetDefaultRecvFileDir() : QString();
    // An empty folder is returned but not kept, so a later call can still pick up the default once
    // a context exists.
    if (!folder.isEmpty()) {
        // There is no caller's request to name, so a refused write is announced by
        // onSetFieldFailed with an empty reqId.
        _set(QString(), kRecvFilePath, folder, false);
    }
    return folder;
}

// The copy changes before the method returns, so a getter called right after a setter sees the new
// value while the store is still being written.
void CSettingModel::_set(const QString& reqId, const char* key, const QString& value, bool sync)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings[QLatin1String(key)] = value;
    }
    // Outside the locked block on purpose: SetField calls _ensureDataMgr, which locks m_mutex
    // again, and holding the lock here would deadlock.
    SetField(reqId, QLatin1String(key), value, sync);
}

void CSettingModel::SetAutoDownFileSize(const QString& reqId, int size)
{
    _set(reqId, kAutoDownFileSize, Number(size), true);
}

void CSettingModel::SetAwayTime(int minutes)
{
    // The caller gives no request id, so a fresh one is made; a caller that must recognise its own
    // failed write needs a setter that takes reqId.
    _set(ClientUtils::CreateUuid(), kAwayTime, Number(minutes), true);
}

void CSettingModel::SetDocFileSendMode(int mode)
{
    _set(ClientUtils::CreateUuid(), kDocFileSendMode, Number(mode), true);
}

void CSettingModel::SetHotKeyActiveWnd(const QString& reqId, const QString& keys)
{
    _set(reqId, kHotKeyActiveWnd, keys, true);
}

void CSettingModel::SetHotKeyScreenShot(const QString& reqId, const QString& keys)
{
    _set(reqId, kHotKeyScreenShot, keys, true);
}

void CSettingModel::SetHotKeySendMsg(uint mode)
{
    _set(ClientUtils::CreateUuid(), kHotKeySendMsg, Number(mode), true);
}

void CSettingModel::SetAllowRecvWinShake(bool on)
{
    _set(ClientUtils::CreateUuid(), kAllowRecvWinShake, Flag(on), true);
}

void CSettingModel::SetPlayMessgaeTone(bool on)
{
    _set(ClientUtils::CreateUuid(), kPlayMessgaeTone, Flag(on), true);
}

void CSettingModel::SetPopupCard(bool on)
{
    _set(ClientUtils::CreateUuid(), kPopupCard, Flag(on), true);
}

void CSettingModel::SetPopupWindow(bool on)
{
    _set(ClientUtils::CreateUuid(), kPopupWindow, Flag(on), true);
}

void CSettingModel::SetUseFreeType(bool on)
{
    _set(ClientUtils::CreateUuid(), kUseFreeType, Flag(on), true);
}

void CSettingModel::SetMarkDateForUploadServerData(const QString& date)
{
    _set(ClientUtils::CreateUuid(), kMarkDateForUploadServerData, date, true);
}

void CSettingModel::SetReceiptOpenSessList(const QString& sessions)
{
    // Passes sync as false, as SetRecvFilePath does, so the list is stored without being sent to
    // the server.
    _set(ClientUtils::CreateUuid(), kImOpenReceiptList, sessions, false);
}

void CSettingModel::SetRecvFilePath(const QString& reqId, const QString& path)
{
    _set(reqId, kRecvFilePath, path, false);
}

void CSettingModel::SetAutoStartup(bool on)
{
    // The entry first; the setting is stored whether or not the desktop took it.
    SetAutoRunLink(on, 0, kCsidlStartup, QStringLiteral("-autostart"), QString::fromUtf8(kAutoRunLinkDescription));
    _set(ClientUtils::CreateUuid(), kAutoStartup, Flag(on), true);
}

// Stores only and does not touch the copy: code that calls it directly leaves the getters at their
// old answer, which is why the setters go through _set.
void CSettingModel::SetField(const QString& reqId, const QString& key, const QString& value, bool sync)
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings, reqId, key, value, sync] {
        ErrInfo err;
        // A missing manager counts as a refused write and is answered the same way.
        const bool stored = settings && settings->SetField(key, value, sync, err);
        if (!stored) {
            ZLOG_WARNING << "SetField failed, key:" << key << ", reqId:" << reqId;
        }
        self->_onMain([reqId, key, stored](CSettingModel& model) {
            if (!stored) {
                emit model.onSetFieldFailed(reqId, key);
            } else if (key == QLatin1String(kHotKeyScreenShot)) {
                // The screenshot key is the one setting whose success is announced; for other keys
                // a successful write gives no signal.
                emit model.onSetScreenShotKeySequenceSucc();
            }
        });
    });
}

// --- Loads -------------------------------------------------------------------------------------

void CSettingModel::LoadLocalSettings()
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToPool([self, settings] {
        SettingPairList pairs;
        if (!settings || !settings->LoadLocalSettings(pairs)) {
            ZLOG_WARNING << "m_settingDataMgr->LoadLocalSettings failed," << "errMsg:" << "" << ",errCode:" << -1;
            return;
        }
        // Locked only now, after the manager has answered, so getters on other threads do not wait
        // for the store.
        std::lock_guard<std::mutex> lock(self->m_mutex);
        // The pairs come with the value first and the key second, the reverse of
        // SettingKeyValueList. Swapping the two names would compile, since both are text, and fill
        // the map with values as keys.
        for (const auto& [value, key] : pairs) {
            self->m_settings[key] = value;
        }
    });
}

// Works through its steps one after the other and emits each signal directly from the queue's
// thread. A failed step is at most logged and does not stop those after it; only a missing manager
// ends the task early.
void CSettingModel::LoadAllSettings()
{
    const auto settings = _ensureDataMgr();
    auto self = shared_from_this();
    model_tasks::PostToQueue("default", [self, settings] {
        SettingPairList pairs;
        ErrInfo err;
        if (!settings || !settings->LoadAllSettings(pairs, err)) {
            ZLOG_WARNING << "m_settingDataMgr->LoadAllSettings failed," << "errMsg:" << err.message
                         << ",errCode:" << err.code;
        }
        SettingKeyValueList rows;
        rows.reserve(pairs.size());
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            for (const auto& [value, key] : pairs) {
                // Merges into the copy: a key that is in the rows is overwritten, and one that is
                // not keeps its value.
                self->m_settings[key] = value;
                rows.emplace_back(key, value);
            }
        }
        // Sent after a failed load as well, with the rows that did arrive, possibly none. Emitted
        // after the lock is released, so a directly connected receiver can call the getters.
        emit self->onLoadAllSettingsSucc(rows);
        // Everything below dereferences settings, so a missing manager ends the task here, after
        // the settings signal.
        if (!settings) {
            return;
        }

        // Ties each menu type to the member that holds its list. GetCustomMenuInfoList has the
        // same mapping written out, so a new type has to be added in both places.
        const std::pair<const char*, CustomMenuInfoList CSettingModel::*> menus[] = {
            {kMenuChatMsg, &CSettingModel::m_chatMsgMenus},
            {kMenuChatToolbar, &CSettingModel::m_chatToolbarMenus},
            {kMenuUserInfo, &CSettingModel::m_userInfoMenus},
        };
        for (const auto& [type, member] : menus) {
            // Version and list start fresh for each type, so nothing carries over from the
            // previous one. The member is replaced as a whole, and a fetch that fills nothing
            // leaves it empty.
            qint64 version = 0;
            CustomMenuInfoList list;
            ErrInfo menuErr;
            settings->GetCustomMenuInfoList(QLatin1String(type), version, list, menuErr);
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                (*self).*member = list;
            }
            emit self->onGetCustomMenuInfoListSucc(QLatin1String(type), version, list);
        }

        QString frp;
        if (!settings->GetFrpServerAuthInfo(frp)) {
            ZLOG_WARNING << "m_settingDataMgr->GetFrpServerAuthInfo fail," << "errMsg:" << "" << ",errCode:" << -1;
        }
        emit self->onGetFrpServerAuthInfo(frp);

        self->_loadOnlineDocBtnCfg(*settings);

        // Both stay 0 if the read fills nothing, and the request below then goes out with version
        // 0.
        qint64 storedVersion = 0;
        qint64 storedTime = 0;
        settings->ReadClearCacheCfgVersion(storedVersion, storedTime);
        // Measures the request for the log line only.
        QElapsedTimer watch;
        watch.start();
        bool needClear = false;
        qint64 newVersion = 0;
        ErrInfo cacheErr;
        settings->GetNeedToClearCacheCfgFromNet(QLatin1String(kBrowserCacheKey), storedVersion, needClear, newVersion,
                                                cacheErr);
        if (cacheErr.code != 0) {
            ZLOG_WARNING << "m_settingDataMgr->GetVelmoDocVersionFromNet fail," << "time:" << watch.elapsed()
                         << "ms, errMsg:" << cacheErr.message << ", errCode:" << cacheErr.code;
        }
        if (needClear) {
            ZLOG_INFO << "isNeedClear is true.";
            // Written before the signal, so the next load asks with the new version. With 3 stored
            // and an answer of 4 that orders clearing, 4 is stored and the signal follows. The
            // time read above is written back unchanged.
            settings->WriteClearCacheCfgVersion(newVersion, storedTime);
            emit self->onClearWebEngineCache();
        }
    });
}

// Shared by the load after sign-in and the server notice, both on a worker. The caller must keep
// the manager alive for the call, since only a reference comes in.
void CSettingModel::_loadOnlineDocBtnCfg(CSettingDataMgr& settings)
{
    qint64 version = 0;
    OnlineDocBtnInfoList buttons;
    // This 1, together with version 0 and the empty list and address, is what the signal announces
    // if the request fills nothing.
    int32_t docSendMode = 1;
    QString previewUrl;
    ErrInfo err;
    QString cfgJson;
    settings.GetOnlineDocBtnCfg(QLatin1String(kOnlineDocBtnCfg), version, buttons, docSendMode, previewUrl, err,
                                cfgJson);
    QSet<QString> suffixes;
    // Text that does not hold a JSON object gives an empty object here, and so an empty set of
    // suffixes.
    const QJsonObject cfg = ClientUtils::ParseUntrustedJson(cfgJson.toUtf8()).object();
    for (const QJsonValue suffix : cfg.value(QLatin1String("onlineDocSuffix")).toArray()) {
        // Goes through QVariant so that a number in the array becomes text as well: 7 gives "7",
        // where QJsonValue's own toString would give an empty text.
        suffixes.insert(suffix.toVariant().toString());
    }
    {
        // Suffixes and buttons are swapped under one lock, so they change together; the signal
        // waits until the lock is released.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onlineDocSuffixes = suffixes;
        m_onlineDocBtns = buttons;
    }
    emit onGetOnlineDocBtnInfoListSucc(version, buttons, docSendMode, previewUrl);
}

// Uses the notice only as a trigger: its content names the changed entry, and the configuration
// itself is then fetched through the manager. Other notice types, unreadable content and other
// keys are ignored without a signal.
void CSettingModel::_onNoticeSucc(const zr_gen::NoticeInfo& noticeInfo)
{
    if (noticeInfo.dataType != kSettingNoticeType) {
        return;
    }
    // This constructor copies the given number of bytes, so the content needs no terminating zero.
    const QByteArray content(reinterpret_cast<const char*>(noticeInfo.content.data()), int(noticeInfo.content.size()));
    QJsonParseError error{};
    const QJsonDocument doc = ClientUtils::ParseUntrustedJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return;
    }
    const QJsonValue key = doc.object().value(QLatin1String("key"));
    // A content of {"key":"onlineDocBtnCfg"} passes and starts the reload, while
    // {"key":"chatMsgMenuCfg"} ends here. A key that is not a string reads as empty text and does
    // not match.
    if (key.isUndefined() || key.toString() != QLatin1String(kOnlineDocBtnCfg)) {
        return;
    }
    const auto settings = _ensureDataMgr();
    if (!settings) {
        return;
    }
    auto self = shared_from_this();
    // Moved to the pool because the fetch would otherwise block the thread that delivers the
    // notice. The captured shared_ptr keeps the manager alive while the task uses the reference.
    model_tasks::PostToPool([self, settings] { self->_loadOnlineDocBtnCfg(*settings); });
}

// Returns a copy made under the lock, so the caller can go on using it while a load replaces the
// member. An unknown type gives an empty list, just like a type that is not loaded yet.
CustomMenuInfoList CSettingModel::GetCustomMenuInfoList(const QString& menuType) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (menuType == QLatin1String(kMenuChatMsg)) {
        return m_chatMsgMenus;
    }
    if (menuType == QLatin1String(kMenuChatToolbar)) {
        return m_chatToolbarMenus;
    }
    if (menuType == QLatin1String(kMenuUserInfo)) {
        return m_userInfoMenus;
    }
    return {};
}

OnlineDocBtnInfoList CSettingModel::GetOnlineDocBtnInfoList() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_onlineDocBtns;
}

// Filled together with the buttons by _loadOnlineDocBtnCfg and replaced by each reload, so a
// caller that keeps the returned copy should ask again after onGetOnlineDocBtnInfoListSucc.
QSet<QString> CSettingModel::GetOnlineDocSuffixes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_onlineDocSuffixes;
}
