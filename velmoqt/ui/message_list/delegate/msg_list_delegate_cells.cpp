// The delegate's cells: one item class and reuse identifier per message kind and the common set-up
// every item gets. Kinds whose items are not built yet show as text. Row heights are in
// msg_list_delegate_heights.cpp.

#include "msg_list_delegate.h"

#include "msg_content_kinds.h"
#include "msg_list_cell_kinds.h"
#include "msg_list_rules.h"

#include "client_utils/gui/widget_helpers.h"
#include "ui/message_list/items/msg_center.h"
#include "ui/message_list/items/msg_file.h"
#include "ui/message_list/items/msg_audio.h"
#include "ui/message_list/items/msg_history_tip.h"
#include "ui/message_list/items/msg_media.h"
#include "ui/message_list/items/msg_net_disk.h"
#include "ui/message_list/items/msg_news.h"
#include "ui/message_list/items/msg_online_doc.h"
#include "ui/message_list/items/msg_rdp.h"
#include "ui/message_list/items/msg_record.h"
#include "ui/message_list/items/msg_sys_item.h"
#include "ui/message_list/items/msg_text_item.h"
#include "ui/message_list/items/msg_vote.h"
#include "ui/message_list/table_view/table_view.h"

#include "client_utils/app_context.h"
#include "client_utils/gui/image_reader.h"
#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "client_utils/display_text.h"
#include "data/json_read.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/datamgr/session_data_mgr.h"
#include "model/avatar_model.h"
#include "model/file_model.h"
#include "model/file_names.h"
#include "model/model_hub.h"
#include "model/model_tasks.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "client_utils/time_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonObject>

using namespace msg_list_rules;

namespace {

// Caps the bubble width worked out in _cellForAudio: a 90-second recording counts as 60, so it is
// 60 * 4 + 60 = 300 wide.
constexpr int kLongestVoiceBubbleSeconds = 60;

// Fills rows from the table's pool first. The cast gives null both for an empty pool and for a
// cell of another class, and a new item is made in either case. Item has to be the class KindOf
// pairs with the identifier, because NewCellForRowAtIndexPath makes cells under the same names.
template <typename Item>
Item* Dequeue(CTableView* table, const QString& identifier)
{
    if (auto* cell = qobject_cast<Item*>(table->DequeueReusableCell(identifier))) {
        return cell;
    }
    return new Item(table, identifier);
}

} // namespace

// Item signals go to the delegate's signals of the same names, once per item however often the
// item is reused.
static void ConnectItem(IMsgBaseItem* item, MsgListDelegate* list)
{
    // Qt refuses a unique connection when the same signal, receiver and member function are
    // already joined, which is what lets this run on each fill. It can't recognise lambdas, so a
    // relay added here has to name a member function.
    constexpr auto unique = Qt::UniqueConnection;
    QObject::connect(item, &IMsgBaseItem::onResendMsg, list, &MsgListDelegate::onResendMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onUICopy, list, &MsgListDelegate::onUICopy, unique);
    // Runs again whenever a reused item is filled, so whatever an item connects in it has to
    // withstand repeated calls.
    item->InitItemConnections();
    QObject::connect(item, &IMsgBaseItem::onMsgSelectStateChange, list, &MsgListDelegate::_onMsgSelectStateChange,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onVoteWidgetClick, list, &MsgListDelegate::onVoteWidgetClick, unique);
    QObject::connect(item, &IMsgBaseItem::onDeleteFailedMsg, list, &MsgListDelegate::onDeleteFailedMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onRevokeSelfMsg, list, &MsgListDelegate::onRevokeSelfMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onDeleteLocalMsgList, list, &MsgListDelegate::onDeleteLocalMsgList, unique);
    QObject::connect(item, &IMsgBaseItem::onForwardOneMsg, list, &MsgListDelegate::onForwardOneMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onUIReDownloadFile, list, &MsgListDelegate::onUIReDownloadFile, unique);
    QObject::connect(item, &IMsgBaseItem::onUserImgClicked, list, &MsgListDelegate::onUserImgClicked, unique);
    QObject::connect(item, &IMsgBaseItem::onMultiSelectAction, list, &MsgListDelegate::onMultiSelectAction, unique);
    QObject::connect(item, qOverload<CMsgInfo, int, QWidget*, QPoint>(&IMsgBaseItem::onShowMsgContextMenu), list,
                     &MsgListDelegate::onShowMsgContextMenu, unique);
    // The delegate declares this signal in two forms, with and without the widget, so the overload
    // is spelled out on both ends. The form without the widget is not fed from here.
    QObject::connect(item, qOverload<CMsgInfo, int, QWidget*>(&IMsgBaseItem::onShowMsgFileWidgetContextMenu), list,
                     qOverload<CMsgInfo, int, QWidget*>(&MsgListDelegate::onShowMsgFileWidgetContextMenu), unique);
    QObject::connect(item, qOverload<CMsgInfo, QWidget*>(&IMsgBaseItem::onUiShowAppLinkWidgetContextMenu), list,
                     qOverload<CMsgInfo, QWidget*>(&MsgListDelegate::onUiShowAppLinkWidgetContextMenu), unique);
    QObject::connect(item, &IMsgBaseItem::onAvatarMenu, list, &MsgListDelegate::onAvatarMenu, unique);
    QObject::connect(item, &IMsgBaseItem::onRelpyMsgClicked, list, &MsgListDelegate::onRelpyMsgClicked, unique);
    QObject::connect(item, &IMsgBaseItem::onUIRelpyBtnClicked, list, &MsgListDelegate::onUIRelpyBtnClicked, unique);
    QObject::connect(item, &IMsgBaseItem::onReceiptDetailBtnClicked, list, &MsgListDelegate::onReceiptDetailBtnClicked,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onUIMsgLinkSingleSignOn, list, &MsgListDelegate::onUIMsgLinkSingleSignOn,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onUIJumpToAppLinkUrl, list, &MsgListDelegate::onUIJumpToAppLinkUrl, unique);
    QObject::connect(item, &IMsgBaseItem::onUiJumpToMpNewsLinkUrl, list, &MsgListDelegate::onUiJumpToMpNewsLinkUrl,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onUIJumpToEntMailUrl, list, &MsgListDelegate::onUIJumpToEntMailUrl, unique);
    QObject::connect(item, &IMsgBaseItem::onUIExlinkClick, list, &MsgListDelegate::onUIExlinkClick, unique);
}

namespace msg_list_cells {

// Rows of these types pass through _checkFileState before they are shown. KindOf and
// CellForRowAtIndexPath both ask this function, so a type added here changes the identifier and
// the filling together.
bool IsFileKind(int32_t type)
{
    return type == kMsgTypeFile || type == 18 || type == 29;
}

// KindOf has no test for these types, so they take the text item's identifier.
// CellForRowAtIndexPath then fills them with the bare content string and uses neither prepared
// cells nor stored fits.
bool IsRichTextKind(int32_t type)
{
    return type == kMsgTypeFileAlt || type == kMsgTypeCall || type == 24 || type == kMsgTypeLocation;
}

// A picture message gets the media cell only when it has exactly one segment. With two segments,
// say words and a picture, or with none, it goes on to the text item. A video qualifies whatever
// its segments are.
bool IsMediaKind(const CMsgInfo& msg)
{
    return ((msg.msgType == kMsgTypeTextImage || msg.msgType == kMsgTypeImage) && msg.segments.size() == 1)
           || msg.msgType == kMsgTypeVideo;
}

// Gives the size the media cell is drawn at, scaled to the thumbnail box. The pixel size comes
// from a leading image segment if there is one, else from a video's file record. A message with
// neither gets 0 by 0 without any scaling.
QSize MediaThumbnail(const CMsgInfo& msg)
{
    QSize size;
    const auto image = msg.segments.empty() ? nullptr : SegmentAs<UIImageSegment>(msg.segments.front());
    if (image) {
        // One missing side is enough to read both from the file. The result is written through the
        // segment pointer even though msg is const, so a later call on that segment need not open
        // the file again once both sides are known.
        if (image->width == 0 || image->height == 0) {
            const QSize read = ClientUtils::GetImageSize(msg.fileInfo.filePath);
            image->width = read.width();
            image->height = read.height();
        }
        size = QSize(image->width, image->height);
    } else if (msg.msgType == kMsgTypeVideo) {
        size = QSize(msg.fileInfo.imgWidth, msg.fileInfo.imgHeight);
        // For a video the file read here has to be the cover picture. _cellForMedia therefore puts
        // the cover's path into filePath before it asks for the size.
        if (size.width() == 0 || size.height() == 0) {
            size = ClientUtils::GetImageSize(msg.fileInfo.filePath);
        }
    } else {
        return {0, 0};
    }
    // Each side is replaced on its own when it is not above zero, so 0 by 300 becomes 100 by 300
    // and an unreadable picture becomes 100 by 100. The scaling never receives a zero side.
    size = QSize(size.width() > 0 ? size.width() : 100, size.height() > 0 ? size.height() : 100);
    return ClientUtils::CalcThumbnailSize(size, CMsgMedia::kThumbnailBox);
}

// The cover lies in the image folder under the video's own name. Only the last suffix is dropped,
// so clip.v2.mp4 leads to clip.v2.png. Without a model context the folder is passed on empty.
QString VideoCoverPath(const CMsgInfo& msg)
{
    const auto context = GetModelContext();
    const QString folder = context ? context->GetImageDir() : QString();
    const QString base = QFileInfo(file_names::SafeBaseName(msg.fileInfo.fileName)).completeBaseName();
    return file_names::PathInFolder(folder, base + QStringLiteral(".png"));
}

} // namespace msg_list_cells

using namespace msg_list_cells;

namespace {

// Where received voice files are kept: the user's data folder + "/audio".
QString AudioDir()
{
    const auto app = ClientUtils::GetAppContext();
    const QString data = app ? app->GetUserDataDir() : QString();
    // An unknown data folder gives an empty string. Appending regardless would yield "/audio", a
    // path at the root of the file system.
    return data.isEmpty() ? QString() : data + QStringLiteral("/audio");
}

bool IsPopupKind(int32_t type)
{
    return type == kMsgTypeBroadcast || type == kMsgTypeSystem;
}

// These types share one content layout but have two cells: the "exlink" type 5 goes to the online
// document card, the others to the news card.
bool IsLinkCardKind(int32_t type)
{
    return type == kMsgTypeAppNews || type == kMsgTypeLinkCard || type == kMsgTypeEntMail;
}

// Turns a constructor into a plain function with one signature, so KindOf can return it beside the
// identifier and the caller can build the cell without knowing its class.
template <typename Item>
CTableViewCell* MakeCell(CTableView* table, const QString& identifier)
{
    return new Item(table, identifier);
}

} // namespace

namespace msg_list_cells {

// Maps a message to its reuse identifier and the function that makes its cell; the first test that
// matches wins. CellForRowAtIndexPath walks through the same tests to fill the cell, so a new kind
// or a changed order has to be made in both. Otherwise a row would be announced under one
// identifier and filled as another class.
CellKind KindOf(const CMsgInfo& msg, bool own)
{
    // Kinds with a side in their identifier are pooled apart for own and received messages, so a
    // cell built for one side is not handed to a row of the other.
    const QString side = own ? QStringLiteral("Right") : QStringLiteral("Left");
    if (IsDivider(msg)) {
        return {QStringLiteral("CMsgCenter"), &MakeCell<CMsgCenter>};
    }
    if (IsMediaKind(msg)) {
        return {QStringLiteral("CMsgImg") + side, &MakeCell<CMsgMedia>};
    }
    if (msg.msgType == kMsgTypeVoice) {
        return {QStringLiteral("CMsgAudio") + side, &MakeCell<CMsgAudio>};
    }
    // Has to come before the plain link card test, which is true for these messages as well and
    // would take them all.
    if (IsLinkCardKind(msg.msgType) && ExlinkType(msg.content) == 5) {
        return {QStringLiteral("CMsgOnlineDocNews"), &MakeCell<CMsgOnlineDocNews>};
    }
    if (IsLinkCardKind(msg.msgType)) {
        return {QStringLiteral("CMsgMpNews"), &MakeCell<CMsgMpNews>};
    }
    switch (msg.msgType) {
    case kMsgTypeNetDisk:
        return {QStringLiteral("CMsgNetDisk") + side, &MakeCell<CMsgNetDisk>};
    case kMsgTypeOnlineDoc:
        return {QStringLiteral("CMsgOnlineDoc") + side, &MakeCell<CMsgOnlineDoc>};
    case kMsgTypeRdp:
        return {QStringLiteral("CMsgRdp") + side, &MakeCell<CMsgRdp>};
    case kMsgTypeHistoryTip:
        return {QStringLiteral("CMsgHistoryTip"), &MakeCell<CMsgHistoryTip>};
    default:
        break;
    }
    if (IsFileKind(msg.msgType)) {
        return {QStringLiteral("CMsgFile") + side, &MakeCell<CMsgFile>};
    }
    if (msg.msgType == kMsgTypePoll) {
        return {QStringLiteral("CMsgVote") + side, &MakeCell<CMsgVote>};
    }
    if (IsPopupKind(msg.msgType)) {
        return {QStringLiteral("CMsgSysItem"), &MakeCell<CMsgSysItem>};
    }
    if (msg.msgType == kMsgTypeChatRecord) {
        return {QStringLiteral("CMsgRecord") + side, &MakeCell<CMsgRecord>};
    }
    // The same class as a time divider, but pooled under its own name. Cells that had the re-edit
    // signal connected for a recall are not handed to dividers or notices.
    if (msg.msgType == kMsgTypeRecall) {
        return {QStringLiteral("CMsgCenterRevoke"), &MakeCell<CMsgCenter>};
    }
    // Notices share the dividers' identifier, so a cell may come back from either use. Both
    // branches of CellForRowAtIndexPath therefore put the button into a known state before the row
    // is shown.
    if (msg.msgType == kMsgTypeOptNotice || msg.msgType == kMsgTypeLocalOptNotice) {
        return {QStringLiteral("CMsgCenter"), &MakeCell<CMsgCenter>};
    }
    // Takes whatever no test above has claimed, including pictures that don't have exactly one
    // segment and the types IsRichTextKind names. The identifiers are CMsgTextLeftItem and
    // CMsgTextRightItem.
    return {QStringLiteral("CMsgText") + side + QStringLiteral("Item"), &MakeCell<CMsgTextItem>};
}

} // namespace msg_list_cells

namespace {

// The sender as the list shows it: the name rule's text without the empty "()" a missing second
// name leaves.
QString ShownSenderName(const CMsgInfo& msg, int nameMode)
{
    QString name = ClientUtils::FormatUserName(nameMode, msg.senderAccount, msg.senderName);
    name.remove(QStringLiteral("()"));
    // If nothing is left once the empty brackets are gone, the plain sender name is shown, so the
    // row does not lose a name it has.
    return name.isEmpty() ? msg.senderName : name;
}

// The sender's own picture: an application's messages carry its icon, a person's comes from the
// avatar model, which asks for it when it is not here yet.
QString SenderAvatar(const CMsgInfo& msg)
{
    // Sender 1 keeps whatever picture the message carries, even none, and the avatar model is not
    // asked for it. For the others a picture in the message wins over the model's.
    if (msg.sender == 1 || !msg.senderAvatar.isEmpty()) {
        return msg.senderAvatar;
    }
    const auto avatars = CAvatarSubModel::GetInstance();
    return avatars ? avatars->GetSingleAvatar(msg.sender, true) : QString();
}

// The store is written on its message queue: building a row never waits for the disk.
void SaveFileFacts(const std::shared_ptr<CSessionDataMgr>& store, const LocalFileInfo& file)
{
    // The task holds its own copies of the store pointer and the file record, so it can run after
    // the caller's row copy is gone, and it keeps the store alive until then. Without a store
    // nothing is saved.
    if (store) {
        model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [store, file] { store->UpdateLocalFileInfo(file); });
    }
}

} // namespace

// Recall texts are put together from who sent the message and who withdrew it. For the other
// notices the stored text comes first, and the content is turned into words of the current
// language only when that text is empty.
QString MsgListDelegate::_noticeText(const CMsgInfo& msg) const
{
    if (msg.msgType == kMsgTypeRecall) {
        const bool own = msg.sender != 0 && msg.sender == SelfGid();
        // Holds only when this user has a role above 0 in the list's context and the message was
        // not withdrawn by an administrator.
        const bool managerView = m_context.selfRole > 0 && !msg.adminRevoke;
        return ClientUtils::MakeRecallTipText(own, ShownSenderName(msg, m_context.nameMode), msg.adminRevoke,
                                              managerView);
    }
    if (msg.text.isEmpty() && !msg.content.isEmpty()) {
        return NoticeTextByLanguage(msg.content, CLocalization::GetLangCode());
    }
    return msg.text;
}

// Works on the caller's copy of the row: the corrected state reaches the cell and, through
// SaveFileFacts, the store, while m_msgInfoList keeps its old values. It runs each time a file
// cell is filled, so a file removed from disk is noticed the next time its row is built.
void MsgListDelegate::_checkFileState(CMsgInfo& msg)
{
    LocalFileInfo& file = msg.fileInfo;
    const QString path = file.isFolder ? file.folderPath : file.filePath;
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    // A negative size means it is not known yet. It is read from disk, or set to 0 when the file
    // isn't there, before any comparison with the limit.
    if (file.fileSize < 0) {
        file.fileSize = exists ? QFileInfo(path).size() : 0;
    }
    const auto settings = CSettingModel::GetInstance();
    // The setting is in megabytes: 20 gives 20 * 1048576 = 20971520 bytes. Widening before the
    // multiplication matters, since 2048 megabytes would already overflow 32 bits. Without a
    // setting model the limit is 0.
    const qint64 limit = static_cast<qint64>(settings ? settings->GetAutoDownFileSize() : 0) * 1048576;
    // A message with a file id has its size taken from that id; the recorded file size counts only
    // while there is no id.
    const qint64 size = file.fileId.isEmpty() ? file.fileSize : ClientUtils::GetIdFromSessId(file.fileId);
    const FileCheck check = CheckFileState(file.fileState, msg.sendState, exists, size, limit);
    file.fileState = check.fileState;
    const auto context = GetModelContext();
    const auto store = context ? context->SessionDataMgr() : nullptr;
    if (check.save) {
        SaveFileFacts(store, file);
    }
    // This condition only decides whether a log line is written. Whether the download starts is
    // CheckFileState's answer, used just below.
    if (!exists && size < limit && msg.sendState != 1 && file.fileState != kFileExpired
        && file.fileState != kFileRecvFailed) {
        ZLOG_INFO << "2 onAutoDownloadFile  fileName " << file.fileName << " fileId: " << file.fileId
                   << " fileSize: " << size << " autoDownload Limit size: " << limit << " fileState: "
                   << file.fileState << " hasdown " << file.hasDown << " path " << path << " msg.sendState "
                   << msg.sendState;
    }
    if (check.download) {
        emit onAutoDownloadFile(msg);
    }
    // Folders get their state here, over what CheckFileState gave. One that was downloaded and has
    // since gone from disk becomes locally deleted, unless it has expired; otherwise it is set to
    // succeeded. The record is then saved whether or not the check asked for it.
    if (file.isFolder) {
        if (file.hasDown && !exists) {
            file.filePath.clear();
            if (file.fileState != kFileExpired) {
                file.fileState = kFileLocalDeleted;
            }
        } else {
            file.fileState = kFileSucc;
        }
        SaveFileFacts(store, file);
    }
}

IMsgBaseItem* MsgListDelegate::_cellForRdp(CTableView* table, CMsgInfo& msg, bool own, const QString& identifier)
{
    // These two calls act on the whole table, not on this row: filling a single remote-help cell
    // turns selection off for the list.
    table->SetSelectionEnabled(false);
    table->SetMultiSelectEnabled(false);
    auto* rdp = Dequeue<CMsgRdp>(table, identifier);
    if (own) {
        // The invited user's id is 64-bit like every user id.
        const qint64 accept = JsonToInt64(msg.ContentObject().value(QLatin1String("accept")));
        rdp->SetRequestText(CMsgRdp::tr("You invite %1 for remote help "), ClientUtils::GetUserNameByGid(accept));
    } else {
        rdp->SetRequestText(CMsgRdp::tr("%1 Request remote help"), ClientUtils::GetUserNameByGid(msg.sender));
    }
    // A request already used says so in place of the invitation to click. The state is read from
    // the message content at each fill.
    rdp->SetStateText(CMsgRdp::IsUsed(msg.content) ? CMsgRdp::tr("This message has invalid")
                                                   : CMsgRdp::tr("Click to open remote Desktop"));
    rdp->SetMsgInfo(msg);
    rdp->SetReqId(msg.reqId);
    rdp->UpdateSize(table->size());
    connect(rdp, &CMsgRdp::onConnectRemoteDesktop, this, &MsgListDelegate::onConnectRemoteDesktop, Qt::UniqueConnection);
    // This one runs the other way, from the delegate to the item. Each remote-help cell filled
    // here receives every update, including updates for other rows' messages.
    connect(this, &MsgListDelegate::onUpdateRdpMsgState, rdp, &CMsgRdp::_onUpdateRdpMsg, Qt::UniqueConnection);
    connect(rdp, &CMsgRdp::onShowMsgRdpWidgetContextMenu, this, &MsgListDelegate::onShowMsgRdpWidgetContextMenu,
            Qt::UniqueConnection);
    return rdp;
}

// Settles where the recording lies on disk, starts the download if it is missing, and sizes the
// bubble by its length. Changes to the file path are made on the caller's copy of the row.
IMsgBaseItem* MsgListDelegate::_cellForAudio(CTableView* table, CMsgInfo& msg, const QString& identifier)
{
    auto* audio = Dequeue<CMsgAudio>(table, identifier);
    audio->SetMsgInfo(msg);
    const QString expected = file_names::PathInFolder(AudioDir(), msg.fileInfo.fileName, msg.fileInfo.fileId);
    // Three outcomes: a recording missing from its expected place and not expired is pointed there
    // and downloaded; otherwise an empty path is filled with the expected one; a path already set
    // is left alone.
    if (!expected.isEmpty() && !QFileInfo(expected).isFile() && msg.fileInfo.fileState != kFileExpired) {
        msg.fileInfo.filePath = expected;
        if (const auto model = CFileModel::GetInstance()) {
            model->DownloadFile(msg, false, true);
        }
    } else if (msg.fileInfo.filePath.isEmpty()) {
        msg.fileInfo.filePath = expected;
    }
    // An expired recording is drawn as if it lasted 10 seconds, which makes the bubble 10 * 4 + 60
    // = 100 wide whatever its real length.
    const int seconds = msg.fileInfo.fileState == kFileExpired ? 10 : msg.fileInfo.time;
    // The bubble grows with the recording up to a minute's length: a longer one stays in the list.
    audio->UpdateSize(QSize(qBound(0, seconds, kLongestVoiceBubbleSeconds) * 4 + 60, 42));
    // Set a second time because the file path may have been filled in since the first call, and
    // the item has to hold the final one.
    audio->SetMsgInfo(msg);
    audio->SetMsgId(static_cast<qint64>(msg.msgId));
    audio->SetReqId(msg.reqId);
    audio->SetSenderId(msg.sender);
    audio->SetAudioPlayed(msg.readState != 0);
    connect(audio, &CMsgAudio::onAudioPlayed, this, &MsgListDelegate::_onAudioPlayed, Qt::UniqueConnection);
    return audio;
}

void MsgListDelegate::_onAudioPlayed(QString reqId, QString sessionId, qint64 msgId)
{
    // The list's own row is marked first, because _cellForAudio reads readState from it: without
    // this a cell recycled and filled again would show the voice as unplayed. Both the message id
    // and the request id have to match.
    for (CMsgInfo& row : m_msgInfoList) {
        if (row.msgType == kMsgTypeVoice && static_cast<qint64>(row.msgId) == msgId && row.reqId == reqId) {
            row.readState = 1;
        }
    }
    emit onAudioMsgPlayed(reqId, sessionId, msgId);
    // The session store is told only when both the session model and the model context exist; the
    // row and the signal above do not depend on them.
    if (const auto model = CSessionModel::GetInstance(); model && GetModelContext()) {
        model->UpdateSpecialMsgHasRead(reqId, sessionId, msgId);
    }
}

IMsgBaseItem* MsgListDelegate::_cellForMedia(CTableView* table, CMsgInfo& msg, const QString& identifier)
{
    auto* media = Dequeue<CMsgMedia>(table, identifier);
    const bool video = msg.msgType == kMsgTypeVideo;
    // The row copy's path is switched from the video to its cover before the item receives the
    // message, so the existence check, the size and the picture below all refer to the cover.
    if (video) {
        msg.fileInfo.filePath = VideoCoverPath(msg);
    }
    media->SetMsgInfo(msg);
    const bool exists = !msg.fileInfo.filePath.isEmpty() && QFileInfo(msg.fileInfo.filePath).isFile();
    // An expired picture with no local file can't be fetched, so the failed picture is shown and
    // the download is skipped. The caller still applies the common set-up to the returned item.
    if (msg.fileInfo.fileState == kFileExpired && !exists) {
        media->ShowImageFailed();
        return media;
    }
    media->UpdateSize(MediaThumbnail(msg));
    media->SetMsgId(static_cast<qint64>(msg.msgId));
    media->SetReqId(msg.reqId);
    media->SetSenderId(msg.sender);
    if (video) {
        disconnect(media, &IMsgBaseItem::onUIReDownloadFile, this, &MsgListDelegate::onUIReDownloadFile);
    } else {
        connect(media, &IMsgBaseItem::onUIReDownloadFile, this, &MsgListDelegate::onUIReDownloadFile,
                Qt::UniqueConnection);
    }
    if (exists) {
        media->SetImagePath(msg.fileInfo.filePath);
    } else {
        // The download is requested each time the cell is filled while the file is missing. The
        // loading picture appears only if the message is already marked as being received.
        if (const auto model = CFileModel::GetInstance()) {
            model->DownloadImg(msg, false);
        }
        if (msg.fileInfo.fileState == kFileRecving) {
            media->ShowImageLoading();
        }
    }
    return media;
}

// Picks and fills the item for a row in two stages: a branch for the message kind, then the set-up
// shared by all items. A row that _shownRow does not return gets null. Since items are reused,
// whatever one row sets has to be set or cleared for the next.
CTableViewCell* MsgListDelegate::CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    const CMsgInfo* shown = _shownRow(indexPath);
    if (!shown) {
        return nullptr;
    }
    // The branches change this copy, for instance the file state or the cover path, so the listed
    // row stays as it was.
    CMsgInfo msg = *shown;
    const bool own = msg.sender != 0 && msg.sender == SelfGid();
    const QString identifier = KindOf(msg, own).identifier;
    IMsgBaseItem* item = nullptr;
    if (IsDivider(msg)) {
        auto* center = Dequeue<CMsgCenter>(table, identifier);
        center->SetMsgInfo(msg);
        // The cell may last have served a notice with a visible vote button, as both use the same
        // identifier.
        center->GetReEditButton()->hide();
        center->SetNoticeText(ClientUtils::FormatMsgTime(msg.sendTime));
        item = center;
    } else if (IsMediaKind(msg)) {
        item = _cellForMedia(table, msg, identifier);
    } else if (msg.msgType == kMsgTypeVoice) {
        item = _cellForAudio(table, msg, identifier);
    } else if (IsLinkCardKind(msg.msgType) && ExlinkType(msg.content) == 5) {
        auto* doc = Dequeue<CMsgOnlineDocNews>(table, identifier);
        doc->SetMsgInfo(msg);
        // The card of any of these kinds is described by its first "exlink" entry.
        const QJsonObject link = msg.ContentObject().value(QLatin1String("exlink")).toArray().at(0).toObject();
        const QString fullTitle = JsonToName(link.value(QLatin1String("title")));
        doc->SetTitle(CMsgMpNews::TitleWithoutExtension(fullTitle));
        doc->SetSubTitle(JsonText(link.value(QLatin1String("digest"))));
        doc->SetIconPath(CMsgOnlineDocNews::IconForTitle(fullTitle));
        item = doc;
    } else if (IsLinkCardKind(msg.msgType)) {
        auto* news = Dequeue<CMsgMpNews>(table, identifier);
        if (!msg.segments.empty()) {
            if (const auto segment = SegmentAs<UINewsSegment>(msg.segments.front())) {
                for (const NewsItem& article : segment->items) {
                    const QString cover = CMsgMpNews::CoverPath(article.mediaId);
                    // A cover is fetched only if the article names a picture, a path for it is
                    // known, the message has not expired and the file is not there yet. One
                    // article that fails this does not stop the others.
                    if (article.mediaId.isEmpty() || cover.isEmpty() || msg.fileInfo.fileState == kFileExpired
                        || QFileInfo(cover).isFile()) {
                        continue;
                    }
                    // The target path goes into a copy, so the article held by the message's
                    // segment keeps its own extraText.
                    NewsItem fetch = article;
                    fetch.extraText = cover; // where the download puts it
                    if (const auto model = CFileModel::GetInstance()) {
                        model->DownloadNewsImg(msg.reqId, fetch, [](bool) {});
                    }
                }
            }
        }
        news->SetNewsInfo(msg);
        news->SetMsgInfo(msg);
        item = news;
    } else if (msg.msgType == kMsgTypeNetDisk) {
        auto* disk = Dequeue<CMsgNetDisk>(table, identifier);
        disk->SetMsgInfo(msg);
        disk->SetFileInfo(msg);
        disk->UpdateSize(table->size());
        connect(disk, &CMsgNetDisk::onDownloadBtnClicked, this, &MsgListDelegate::onDownloadBtnClicked,
                Qt::UniqueConnection);
        connect(disk, &CMsgNetDisk::onOpenNetDiskShareLink, this, &MsgListDelegate::onOpenNetDiskShareLink,
                Qt::UniqueConnection);
        connect(disk, &CMsgNetDisk::onCancelBtnClicked, this, &MsgListDelegate::onCancelBtnClicked,
                Qt::UniqueConnection);
        connect(disk, &CMsgNetDisk::onSaveAsBtnClicked, this, &MsgListDelegate::onSaveAsBtnClicked,
                Qt::UniqueConnection);
        item = disk;
    } else if (msg.msgType == kMsgTypeOnlineDoc) {
        auto* doc = Dequeue<CMsgOnlineDoc>(table, identifier);
        doc->SetMsgInfo(msg);
        doc->SetOnlineDocBtnInfoList(m_onlineDocBtnInfoList);
        doc->UpdateSize(table->size());
        connect(doc, &CMsgOnlineDoc::onOpenOnlineDocLink, this, &MsgListDelegate::onOpenOnlineDocLink,
                Qt::UniqueConnection);
        connect(doc, &CMsgOnlineDoc::onCancelBtnClicked, this, &MsgListDelegate::onCancelBtnClicked,
                Qt::UniqueConnection);
        connect(doc, &CMsgOnlineDoc::onFirstBtnClicked, this, &MsgListDelegate::onOnlineDocFirstBtnClicked,
                Qt::UniqueConnection);
        connect(doc, &CMsgOnlineDoc::onSecondBtnClicked, this, &MsgListDelegate::onOnlineDocSecondBtnClicked,
                Qt::UniqueConnection);
        connect(doc, &CMsgOnlineDoc::onThirdBtnClicked, this, &MsgListDelegate::onOnlineDocThirdBtnClicked,
                Qt::UniqueConnection);
        item = doc;
    } else if (msg.msgType == kMsgTypeRdp) {
        item = _cellForRdp(table, msg, own, identifier);
    } else if (msg.msgType == kMsgTypeHistoryTip) {
        item = Dequeue<CMsgHistoryTip>(table, identifier);
        item->SetMsgInfo(msg);
    } else if (IsFileKind(msg.msgType)) {
        // Has to run before the item is filled: it corrects the state in msg, and the item would
        // otherwise show the old one.
        _checkFileState(msg);
        auto* file = Dequeue<CMsgFile>(table, identifier);
        file->SetFileMsgInfo(msg);
        file->UpdateFileMsgInfo(msg);
        file->UpdateSize(table->size());
        connect(file, &CMsgFile::onDownloadBtnClicked, this, &MsgListDelegate::onDownloadBtnClicked,
                Qt::UniqueConnection);
        connect(file, &CMsgFile::onCancelBtnClicked, this, &MsgListDelegate::onCancelBtnClicked, Qt::UniqueConnection);
        item = file;
    } else if (msg.msgType == kMsgTypePoll) {
        auto* vote = Dequeue<CMsgVote>(table, identifier);
        vote->SetTitle(CMsgVote::TitleFromSummary(ClientUtils::ShownText(msg.ContentString())));
        if (!msg.segments.empty()) {
            if (const auto segment = SegmentAs<UIVoteSegment>(msg.segments.front())) {
                // The deadline is kept in seconds, so the factor 1000 brings it to milliseconds,
                // the unit sendTime uses in the other calls of this function.
                vote->SetDeadline(ClientUtils::FormatDateTimeMinutes(segment->deadLine * 1000));
            }
        }
        vote->SetSenderId(msg.sender);
        vote->SetMsgInfo(msg);
        vote->SetReqId(msg.reqId);
        vote->UpdateSize(table->size());
        item = vote;
    } else if (IsPopupKind(msg.msgType)) {
        auto* sys = Dequeue<CMsgSysItem>(table, identifier);
        sys->SetMsgInfo(msg);
        sys->SetTitle(ClientUtils::ShownText(msg.ContentString()));
        // Clears the mark a reused item may still carry from its last row; the row's real read
        // state follows once the message is set.
        sys->SetReadState(false);
        sys->SetSysMsgInfo(msg);
        connect(sys, &CMsgSysItem::onOpenSysMessageWnd, this, &MsgListDelegate::onOpenSysMessageWnd,
                Qt::UniqueConnection);
        sys->SetReceiversVisible(false);
        sys->SetReadState(msg.readState != 0);
        item = sys;
    } else if (msg.msgType == kMsgTypeChatRecord) {
        auto* record = Dequeue<CMsgRecord>(table, identifier);
        record->SetMsgInfo(msg);
        record->SetSenderId(msg.sender);
        if (!msg.segments.empty()) {
            if (const auto segment = SegmentAs<UIRecordSegment>(msg.segments.front())) {
                record->SetTitle(segment->title + tr("'s chats record"));
                record->SetSummary(msg);
                record->SetReqId(msg.reqId);
            }
        }
        connect(record, &CMsgRecord::onShowMsgListRecordDetailWnd, this,
                &MsgListDelegate::onShowMsgListRecordDetailWnd, Qt::UniqueConnection);
        item = record;
    } else if (msg.msgType == kMsgTypeRecall) {
        auto* center = Dequeue<CMsgCenter>(table, identifier);
        const QString tip = _noticeText(msg);
        // The answer depends on the current time, so it is worked out at each fill and not stored
        // with the row.
        const bool reEdit = CanReEdit(own, msg.sendTime, ClientUtils::GetCurrentMSecsSinceEpoch(), msg.content,
                                      msg.adminRevoke, msg.isMyselfAdmin);
        center->GetReEditButton()->setVisible(reEdit);
        center->SetMsgInfo(msg);
        center->SetNoticeText(tip);
        center->SetNoticeBubble(tip, reEdit);
        connect(center, &CMsgCenter::onReEditMsg, this, &MsgListDelegate::onReEditMsg, Qt::UniqueConnection);
        item = center;
    } else if (msg.msgType == kMsgTypeOptNotice || msg.msgType == kMsgTypeLocalOptNotice) {
        auto* center = Dequeue<CMsgCenter>(table, identifier);
        center->SetMsgInfo(msg);
        QAbstractButton* button = center->GetReEditButton();
        // The button is reset completely before the segment is looked at, because a notice without
        // a vote would otherwise keep the text and vote id of the row the cell showed before.
        button->setText(QString());
        button->setProperty("voteId", 0);
        button->hide();
        if (!msg.segments.empty()) {
            if (const auto segment = SegmentAs<UIOptSegment>(msg.segments.front())) {
                if (segment->voteId != 0) {
                    button->setText(segment->text);
                    button->setProperty("voteId", segment->voteId);
                    button->show();
                }
            }
        }
        const QString text = _noticeText(msg);
        center->SetNoticeText(text);
        // Asks whether the button would show inside the cell. A plain visibility check would
        // answer no as long as the cell itself is not on screen, even for a button just switched
        // on.
        center->SetNoticeBubble(text, button->isVisibleTo(center));
        item = center;
    } else if (IsRichTextKind(msg.msgType)) {
        auto* text = Dequeue<CMsgTextItem>(table, identifier);
        text->SetMsgInfo(msg);
        text->SetPlainText(msg.ContentString());
        text->SetReqId(msg.reqId);
        text->SetSenderId(msg.sender);
        text->SetSimpleText(msg.ContentString());
        text->UpdateSize(table->size());
        item = text;
    } else {
        // Receives the message the prepared cell was filled from. The picture fetch below uses
        // that one, while the text fields and the common set-up use the current row.
        CMsgInfo filledFrom;
        CMsgTextItem* text = _takePrepared(table, msg, &filledFrom);
        if (text) {
            // Its text was laid out as the row came near the view; the rest is set from the row
            // as it is now.
            _setTextFields(text, msg);
            text->UpdateSize(table->size());
            text->FetchMissingPicture(filledFrom);
        } else {
            text = Dequeue<CMsgTextItem>(table, identifier);
            // The row was measured on the same text a moment ago, as it came near the view.
            CMsgTextItem::Fit measured;
            const auto cached = m_heights.constFind(_heightKey(msg));
            // The stored fit is used only if the content, the states and the table width are all
            // unchanged since it was measured. Otherwise the fit stays at its default, so a line
            // break found for another width is not applied.
            if (cached != m_heights.constEnd() && cached->key == _heightKeyOf(msg, table->width())) {
                measured = cached->fit;
            }
            _fillText(table, text, msg, measured, false);
        }
        connect(text, &CMsgTextItem::onOpenLinkAction, this, &MsgListDelegate::onOpenLinkAction, Qt::UniqueConnection);
        item = text;
    }
    item->SetTimeText(ClientUtils::FormatDateTimeMinutes(msg.sendTime));
    item->SetNameVisible(_showsName(msg, own));
    item->SetAvatarVisible(true);
    if (QCheckBox* box = item->GetCheckBox()) {
        box->setVisible(true);
    }
    // Not every item has a receipt button. Where there is one, it shows only if the message
    // carries receipts and its session is not a file assistant, broadcast, system or SMS session.
    if (QAbstractButton* receipt = item->GetReceiptButton()) {
        const QString& sessId = msg.sessionId;
        receipt->setVisible(!msg.receiptMap.isEmpty() && !ClientUtils::IsFileAssistantSessId(sessId)
                            && !ClientUtils::IsBroadcastSessId(sessId) && !ClientUtils::IsSystemSessId(sessId)
                            && !ClientUtils::IsSmsSessId(sessId));
    }
    QString suffix;
    // Only sessions of this type add the sender's company after the name, found through the number
    // derived from the sender's id. An unknown company leaves the suffix empty, so no lone
    // separator is shown.
    if (ClientUtils::IsRcaSessType(msg.sessType)) {
        const QString ent = ClientUtils::GetEntNameByBuin(ClientUtils::GetBuinFromGid(msg.sender));
        if (!ent.isEmpty()) {
            suffix = QStringLiteral(" · ") + ent;
        }
    }
    item->SetNameAndTime(ShownSenderName(msg, m_context.nameMode), suffix);
    item->SetAvatar(SenderAvatar(msg));
    if (const auto avatars = CAvatarSubModel::GetInstance()) {
        // The picture asked for above arrives later.
        connect(avatars.get(), &CAvatarSubModel::onAvatarChanged, item, &IMsgBaseItem::UpdateAvatar,
                Qt::UniqueConnection);
    }
    // What the cell shows, for whoever reads the screen (the list itself never reads it back).
    item->setProperty(msg_content_kinds::kContentKindsProperty, msg_content_kinds::KindsOf(msg));
    item->setProperty(msg_content_kinds::kOwnProperty, own);
    // Message ids are held as doubles, and printing one directly would give six significant
    // digits: 1234567 would become 1.23457e+06. Going through a 64-bit integer keeps every digit.
    item->setProperty(msg_content_kinds::kMsgIdProperty, QString::number(static_cast<qint64>(msg.msgId)));
    // The list of kinds is the same for each row, so it is put on the table once, by the first
    // cell filled.
    if (!table->property(msg_content_kinds::kContentKindsProperty).isValid()) {
        table->setProperty(msg_content_kinds::kContentKindsProperty, msg_content_kinds::AllKinds());
    }
    item->SetMultiSelectVisible(m_multiSelectMode);
    // The check mark comes from the delegate's flags for this row, not from the item, which may
    // still show the mark of the row it served before.
    item->SetChecked(IsRowChecked(indexPath.row));
    item->UpdateSendState();
    ConnectItem(item, this);
    return item;
}

// Has to name the same identifier CellForRowAtIndexPath dequeues with, so both take it from KindOf
// with the same test for own messages. A row without a cell gives an empty string.
QString MsgListDelegate::ReuseIdentifierForRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& indexPath)
{
    const CMsgInfo* msg = _shownRow(indexPath);
    return msg ? KindOf(*msg, msg->sender != 0 && msg->sender == SelfGid()).identifier : QString();
}

// Makes a bare cell of the row's kind. Only the constructor runs here; the message, the signals
// and the common set-up come with CellForRowAtIndexPath.
CTableViewCell* MsgListDelegate::NewCellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    const CMsgInfo* msg = _shownRow(indexPath);
    if (!msg || !table) {
        return nullptr;
    }
    const CellKind kind = KindOf(*msg, msg->sender != 0 && msg->sender == SelfGid());
    return kind.make(table, kind.identifier);
}
