#pragma once
// The history pages' side of the client: the web-channel object "HistoryMsgObj". Each page event
// (HandleJsEvent) becomes one signal; unknown events are ignored. Main thread.
#include <QObject>
#include <QString>

class HistoryMsgJsChannel : public QObject {
    Q_OBJECT

public:
    // parent: the owning view, which relays its onUpdateJson here.
    explicit HistoryMsgJsChannel(QObject* parent = nullptr);

    // A message id as the pages send it: base-10 digits, else 0.
    [[nodiscard]] static qlonglong ParseMsgId(const QString& text);

signals:
    void onUpdateHistoryMsgList(QString json);
    void onHistoryPageReady();
    void onUpdateJson(QString json);
    void onOpenMsgRecordWnd(QString json);
    void onShowImageView(QString json);
    void onReqLoadMoreMsg(QString json);
    void onOpenLocalFile(QString filePath);
    void searchMessage(QString keyword);
    void searchUserByName(QString keyword);
    void searchMsgBySender(QString json);
    void searchMsgBySenderAndKeys(QString json);
    void searchFile(QString keyword);
    void searchGlobalKeyword(QString keyword);
    void onStartDownloadFile(qlonglong msgId);
    void onCancelDownload(qlonglong msgId);
    void findKeyWord(QString keyword); // own: no page sends the event
    void onOpenSendSMS();
    void onConnectRemoteDesktop(QString json);
    void onStartGSDownloadFile(QString json);
    void onCancelGSDownload(QString json);
    void onShowTotalMsgViewWndState(QString json);

public slots:
    void _showImage(const QString&) {}
    void _initReady() {}

public:
    Q_INVOKABLE void HandleJsEvent(const QString& eventId, const QString& json);
};
