#pragma once

// Custom menus of enterprise apps: one web window per pick (a chat message's entry, a user card's
// attribute entry or a chat window's top button), the data the pick concerns handed to the app,
// the app's answer relayed to the page, the page's archive upload, and which windows are still
// busy. Made once by the application; main thread.

#include "ui/shared/if_utils_singleton.h"

#include "data/custom_menu_info.h"
#include "data/display_user_info_attr.h"
#include "data/msg_info.h"

#include <QStringList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class HookReport;
class CFileModel;
class CSessionModel;
class CWebViewContainter;
class CWorkspaceModel;
class QWebEngineHttpRequest;

class CCustomMenuOptController final : public QObject,
                                       public ifUtils::Singleton<CCustomMenuOptController>,
                                       public std::enable_shared_from_this<CCustomMenuOptController> {
    Q_OBJECT

public:
    static const QString kAppId;
    static const QString kLoadingPage;

    // Any may be null (tests): what needs a missing one does nothing.
    struct Models {
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CFileModel> file;
        std::shared_ptr<CWorkspaceModel> workspace;
    };
    using Answer = std::function<void(bool ok, const QString& text)>;
    // What the controller asks of the program around it; each left empty takes the program's own part.
    struct Hooks {
        // The app address of a menu (app id, Base64 parameters).
        // own: the workspace model's answer when empty
        std::function<void(const QString& appId, const QString& params, Answer)> getAppUrl;
        // own: the workspace model's answer when empty
        std::function<void(Answer)> getToken;
        // own: the signed-in account's when empty
        std::function<qint64()> buin;
        // own: the user's folder when empty
        std::function<QString()> customMenuDir;
        // An error box (title, text).
        // own: a message box when empty; tests read it
        std::function<void(const QString&, const QString&)> showError;
    };

    CCustomMenuOptController();
    ~CCustomMenuOptController() override;

    // Takes the models from the application's model hub.
    void Init();
    void Init(const Models& models);
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void OpenCustomMenuWebWnd(CustomMenuInfo entry, CMsgInfoList msgs, const QString& reqId);
    void HandleCustomMenu(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& entry);
    void OpenTopButtonMenuWnd(const CustomMenuInfo& entry, const QString& sessId, const QString& reqId);
    void HandleTopButtonMenu(const QString& reqId, const QString& sessId, const CustomMenuInfo& entry);
    void OpenUserInfoMenuWnd(const CustomMenuInfo& entry, const DisplayUserInfoAttr& attr, const QString& reqId);
    void HandleUserInfoCustomMenu(const QString& reqId, const DisplayUserInfoAttr& attr, const CustomMenuInfo& entry,
                                  const QString& account);
    // The first window, by request id, whose operation has not reached the user yet; null when none.
    [[nodiscard]] QWidget* GetActiveMenuWnd() const;
    [[nodiscard]] QString GetActiveMenuSessId() const;
    void CancelCustomMenuPost(const QString& reqId);

    // --- rules and state, apart for tests
    // The user-information form: later keys replace earlier ones, the attribute's own last.
    static QMap<QString, QString> UserInfoFields(const CustomMenuInfo& entry, qint64 buin, const QString& account,
                                                 const DisplayUserInfoAttr& attr);
    // The plug-in address with id, paramsStr, token (enterprise hosts only) and devtype appended.
    static QUrl PluginUrl(const QString& pluginUrl, const QString& reqId, const QString& filesJson,
                          const QString& token);
    [[nodiscard]] CWebViewContainter* MenuWnd(const QString& reqId) const;
    // Whether the page a window shows now may take the answer of a post for the menu's address
    // (the same origin; an enterprise page when the address is not known).
    static bool MayTakeAnswer(const QUrl& shown, const QString& menuUrl);
    [[nodiscard]] QStringList MenuReqIds() const { return m_menuWnds.keys(); }
    [[nodiscard]] QMap<QString, QString> UploadFiles() const { return m_uploadFiles; }
    // Progress connections made by custom-menu uploads that are still running.
    [[nodiscard]] int ProgressConnectionCount() const { return m_progress.size(); }

public slots:
    void _onPrepareCustomMenuDataDone(QString reqId, QString url, CustomMenuInfo itemInfo, QString compressedPath);
    void _onPrepareCustomMenuDataNewDone(QString reqId, QString url, CustomMenuInfo itemInfo, QString compressedPath,
                                         QString filesJson);
    void _onPostCustomMenuSuccAndLoadResponse(QString reqId, CustomMenuInfo menuInfo, QByteArray response,
                                              QString url);
    void _onPostCustomMenuFailed(QString reqId, int errCode, QString errTipStr);
    void _onUploadFileToUrlDone(QString reqId);
    void _onUploadFileToUrlFailed(QString reqId);
    void _onUIJSStartUploadFileToUrlReq(const QString& json, const QString& reqId);
    // reqId: the request of the window whose page asks.
    void _onUIJSCancelUploadFileToUrlReq(const QString& json, const QString& reqId);

private:
    enum class Kind { ChatMsg, TopButton, UserInfo };

    CWebViewContainter* _openWnd(const CustomMenuInfo& entry, const QString& reqId, Kind kind,
                                 std::function<void()> restart);
    void _handleCustomMenuNew(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& entry);
    void _handleCustomMenuOld(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& entry);
    // Gets the app address of the entry, loads it into the request's window and calls loaded on
    // every successful load of that very address.
    void _loadAppUrl(const QString& reqId, const CustomMenuInfo& entry,
                     std::function<void(CWebViewContainter*, const QString&)> loaded);
    void _closeForRetry(CWebViewContainter* window);
    void _deleteCustomMenuZipIfNeed();
    // The window of a request, when it is still shown; logs why not otherwise.
    [[nodiscard]] CWebViewContainter* _liveWnd(const QString& reqId) const;
    void _getAppUrl(const CustomMenuInfo& entry, Answer answer);
    void _getToken(Answer answer);
    void _endUpload(const QString& reqId);
    static QString JsCall(const QString& function, const QString& text);

    QMap<QString, QPointer<CWebViewContainter>> m_menuWnds;
    QMap<QString, QString> m_uploadFiles;
    // Custom-menu upload id to its progress connection.
    QMap<QString, QMetaObject::Connection> m_progress;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CFileModel> m_fileModel;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    Hooks m_hooks;
};
