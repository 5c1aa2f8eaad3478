/*
 * Turns an event name and its text, as sent by a page, into one signal of the channel object.
 * HandleJsEvent looks the name up in a fixed table, and the handler found there emits the signal
 * or, for the clipboard event, fills the clipboard itself. The text goes on as the page wrote it,
 * except for message ids, which ParseMsgId turns into numbers first. A new page event needs an
 * entry in the table besides its signal in the class.
 */
#include "history_msg_js_channel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>

#include <functional>

namespace {

const char kRemoteDesktopMime[] = "application/remote-desktop";

using Handler = std::function<void(HistoryMsgJsChannel*, const QString&)>;

// Event name -> what it emits.
const QHash<QString, Handler>& Handlers()
{
    using C = HistoryMsgJsChannel;
    // Built on the first call and shared by all channel objects after that, which is why a handler
    // takes the channel as an argument instead of capturing one. The keys must match the page's
    // event names exactly, case included.
    static const QHash<QString, Handler> handlers{
        {QStringLiteral("webPageReady"), [](C* c, const QString&) { emit c->onHistoryPageReady(); }},
        {QStringLiteral("openMsgRecordWnd"), [](C* c, const QString& j) { emit c->onOpenMsgRecordWnd(j); }},
        {QStringLiteral("openImageView"), [](C* c, const QString& j) { emit c->onShowImageView(j); }},
        {QStringLiteral("onReqLoadMoreMsg"), [](C* c, const QString& j) { emit c->onReqLoadMoreMsg(j); }},
        {QStringLiteral("openLocalFile"), [](C* c, const QString& j) { emit c->onOpenLocalFile(j); }},
        {QStringLiteral("searchMessage"), [](C* c, const QString& j) { emit c->searchMessage(j); }},
        {QStringLiteral("searchUserByName"), [](C* c, const QString& j) { emit c->searchUserByName(j); }},
        {QStringLiteral("searchMsgBySender"), [](C* c, const QString& j) { emit c->searchMsgBySender(j); }},
        {QStringLiteral("searchMsgBySenderAndKeys"),
         [](C* c, const QString& j) { emit c->searchMsgBySenderAndKeys(j); }},
        {QStringLiteral("searchFile"), [](C* c, const QString& j) { emit c->searchFile(j); }},
        {QStringLiteral("searchGlobalKeyword"), [](C* c, const QString& j) { emit c->searchGlobalKeyword(j); }},
        {QStringLiteral("downloadFile"),
         [](C* c, const QString& j) { emit c->onStartDownloadFile(HistoryMsgJsChannel::ParseMsgId(j)); }},
        {QStringLiteral("gsDownloadFile"), [](C* c, const QString& j) { emit c->onStartGSDownloadFile(j); }},
        {QStringLiteral("gsCancelDownloadFile"), [](C* c, const QString& j) { emit c->onCancelGSDownload(j); }},
        {QStringLiteral("findKeyWord"), [](C* c, const QString& j) { emit c->findKeyWord(j); }},
        {QStringLiteral("cancelDownloadFile"),
         [](C* c, const QString& j) { emit c->onCancelDownload(HistoryMsgJsChannel::ParseMsgId(j)); }},
        {QStringLiteral("onOpenSendSMS"), [](C* c, const QString&) { emit c->onOpenSendSMS(); }},
        {QStringLiteral("onConnectRemoteDesktop"), [](C* c, const QString& j) { emit c->onConnectRemoteDesktop(j); }},
        {QStringLiteral("onCopyCustomMimeData"),
         [](C*, const QString& j) {
             // A page cannot put a type of its own on the clipboard: the client does it for it.
             if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                 clipboard->clear();
                 // The clipboard takes ownership of the data in setMimeData, so it is not deleted
                 // here.
                 auto* data = new QMimeData;
                 data->setData(QString::fromLatin1(kRemoteDesktopMime), j.toUtf8());
                 clipboard->setMimeData(data);
             }
         }},
        {QStringLiteral("showTotalMsgViewWndState"),
         [](C* c, const QString& j) { emit c->onShowTotalMsgViewWndState(j); }},
    };
    return handlers;
}

} // namespace

HistoryMsgJsChannel::HistoryMsgJsChannel(QObject* parent) : QObject(parent) {}

// An empty text, trailing letters and a number beyond 64 bits all count as a failed parse: "42"
// gives 42, "42a" gives 0. A receiver cannot tell such a 0 from a page that sent "0".
qlonglong HistoryMsgJsChannel::ParseMsgId(const QString& text)
{
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok, 10);
    return ok ? id : 0;
}

void HistoryMsgJsChannel::HandleJsEvent(const QString& eventId, const QString& json)
{
    const auto handler = Handlers().constFind(eventId);
    if (handler != Handlers().constEnd()) {
        (*handler)(this, json);
    }
}
