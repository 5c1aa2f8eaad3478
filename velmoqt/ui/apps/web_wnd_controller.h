#pragma once

// The client's stand-alone web windows: the group file space of a session, the save-to-net-disk
// page of a message's file and the pop-up pages of app notices. One window per key (session id,
// client guid, notice id); an existing window is brought back instead of a second one. Main thread.

#include "ui/shared/if_utils_singleton.h"

#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class HookReport;
class CWebViewContainter;
struct PageDocument;
class CWorkspaceModel;
class CFileModel;
class CEntAppMgrSubController;
class QTimer;

// One file offered to the save-to-net-disk page.
struct NetDiskTranslateInfo {
    int isLocalFile = 0;
    qint64 fileSize = 0;
    QString fileId;
    QString fileName;
    QString filePath;
    QString reserved;
};

// A pop-up page of an app notice.
struct WebPopWndInfo {
    int position = 0; // 1 top left, 2 top right, 3 above the tray on the right, 4 on the left; else centred
    int width = 0;
    int height = 0;
    int durationSec = 0; // -1: stays until closed; 0: 5 s
    QString id;
    QString title;
    QString url;
};

class WebWndController final : public QObject,
                               public ifUtils::Singleton<WebWndController>,
                               public std::enable_shared_from_this<WebWndController> {
    Q_OBJECT

public:
    struct Hooks {
        // own: the application model's when empty
        std::function<std::shared_ptr<CWorkspaceModel>()> workspaceModel;
        // own: the application model's when empty
        std::function<std::shared_ptr<CFileModel>()> fileModel;
        // own: the main window controller's when empty
        std::function<std::shared_ptr<CEntAppMgrSubController>()> entAppMgr;
        // The tray icon's rectangle on screen; empty when the tray gives none.
        std::function<QRect()> trayRect;
        // Screen 0's geometry and available geometry.
        // own: the primary screen's when empty; tests set theirs
        std::function<QRect()> screenRect;
        // own: the primary screen's when empty; tests set theirs
        std::function<QRect()> availableRect;
        // Makes the single-shot timer of a pop-up (tests drive it themselves).
        // own: a timer when empty; tests step it
        std::function<QTimer*()> makeTimer;
        // Asks (parent, title, text) whether to go on; true for OK.
        // own: a question box when empty; tests answer it
        std::function<bool(QWidget*, const QString&, const QString&)> askQuestion;
        // Cancels a transfer of the cipher HTTP door by its request id.
        // own: the cipher HTTP door when empty; tests record it
        std::function<void(const QString&)> cancelRequest;
        // own: the wall clock when empty; tests set their own
        std::function<qint64()> nowMs;
        // Moves a file to the net disk: (bucket id, file id, file name, callback(ok, message)).
        // own: the file model when empty; tests answer it
        std::function<void(const QString&, const QString&, const QString&, std::function<void(bool, const QString&)>)>
            moveToNetDisk;
    };

    WebWndController();
    ~WebWndController() override;
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void ShowSessGroupFileSpace(const QString& sessId);
    void OpenMoveToNetDiskWnd(const QString& fileId, const QString& filePath, const QString& fileName, qint64 fileSize,
                              int isLocalFile);
    void ShowPopWnd(const WebPopWndInfo& info, bool isShowOnTop);
    [[nodiscard]] CWebViewContainter* _isWndExist(const QString& key);

    // --- rules, apart for tests
    // The pop-up's rectangle; a tray without a rectangle puts positions 3 and 4 on the bottom of
    // the available area.
    static QRect CalcPopWndRect(int position, int w, int h, const QRect& screen, const QRect& available,
                                const QRect& tray);
    static QString MakeTranslateResultJson(const QString& clientGuid, const NetDiskTranslateInfo& info, int state,
                                           int errCode, qint64 nowMs);
    // The group file space's address: the app address with sessionId and lang added.
    static QString GroupFileSpaceUrl(const QString& appUrl, const QString& sessId, const QString& lang);
    static QString MoveToNetDiskUrl(const QString& fullUrl, const QString& clientGuid, const QString& fileName,
                                    qint64 fileSize);

    [[nodiscard]] QTimer* PopTimer(const QString& id) const;
    [[nodiscard]] bool HasTranslateInfo(const QString& clientGuid) const { return m_mapTranslateInfo.count(clientGuid) > 0; }

private:
    void _openGroupFileSpaceWnd(const QString& sessId, const QString& appUrl);
    void _confirmGroupFileWndClose(const QString& sessId);
    // asked: the document that sent the request; its answer goes there only.
    void _onUIJSNetDiskTranslateReq(const QString& clientGuid, const QString& json, const PageDocument& asked);
    void _forget(const QString& key);
    [[nodiscard]] std::shared_ptr<CWorkspaceModel> _workspaceModel() const;
    [[nodiscard]] std::shared_ptr<CEntAppMgrSubController> _entAppMgr() const;
    [[nodiscard]] bool _ask(QWidget* parent, const QString& title, const QString& text) const;

    std::map<QString, NetDiskTranslateInfo> m_mapTranslateInfo;
    std::map<QString, QPointer<CWebViewContainter>> m_mapWnd;
    std::map<QString, QPointer<QTimer>> m_mapPopWndTimer;
    Hooks m_hooks;
};
