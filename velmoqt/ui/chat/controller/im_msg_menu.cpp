/*
 * Builds the context menus for chat messages as plain lists of entries, separate from any widget.
 * Each builder takes its input from the message, a view type or file state and the Context, and
 * adds entries in display order through the small helpers at the top. The text, file and poll
 * builders first replace the whole menu for a failed message, and otherwise end by appending the
 * custom items that match the message's kind. FilterForCustomMenu applies a similar kind match to
 * a selection of several messages, and Describe turns a finished menu into strings.
 */
#include "im_msg_menu.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"

#include <QFileInfo>

namespace {

using Act = CMsgMenu::Act;
using Entry = CMsgMenu::Entry;
using Entries = CMsgMenu::Entries;

// An empty path never exists. When the context supplies fileExists, it decides instead of the
// disk.
bool Exists(const CMsgMenu::Context& ctx, const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    return ctx.fileExists ? ctx.fileExists(path) : QFileInfo::exists(path);
}

void Add(Entries& menu, Act act, const QString& text, bool enabled = true)
{
    Entry e;
    e.act = act;
    e.text = text;
    e.enabled = enabled;
    menu.push_back(std::move(e));
}

void AddSeparator(Entries& menu)
{
    Add(menu, Act::Separator, QString());
}

// Both conditions are needed: msgId 0 with sendState 2 is failed, while msgId 55 with sendState 2
// still gets the normal menu.
bool IsFailed(const CMsgInfo& msg)
{
    return msg.msgId <= 0 && msg.sendState == 2;
}

// A server's text as one short menu line: one line, its "&" shown as such, its length bounded,
// nothing in it turning the menu's text around.
QString MenuLine(const QString& text)
{
    constexpr int kMaxChars = 80;
    QString line = ClientUtils::StripBidiControls(text).simplified();
    if (line.size() > kMaxChars) {
        // One place is kept for the ellipsis, so 100 characters become 79 plus the ellipsis, 80 in
        // all.
        line = line.left(kMaxChars - 1) + QChar(0x2026);
    }
    // Doubling comes after the cut, so a pair is never split; "R&D" becomes "R&&D", and the result
    // may therefore exceed kMaxChars.
    return line.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The complete menu for a failed message. The reason is a disabled line, there to be read and not
// chosen, and it is left out with its separator when it is blank.
Entries FailedMenu(const CMsgMenu::Context& ctx)
{
    Entries menu;
    if (!ctx.failReason.trimmed().isEmpty()) {
        Add(menu, Act::FailReason, CMsgMenu::tr("Not sent: %1").arg(MenuLine(ctx.failReason)), false);
        AddSeparator(menu);
    }
    Add(menu, Act::DeleteFailed, CMsgMenu::tr("Delete selected message"));
    Add(menu, Act::Resend, CMsgMenu::tr("Resend selected message"));
    Add(menu, Act::MultiSelect, CMsgMenu::tr("Multi-select"));
    return menu;
}

// The sender's own recall takes precedence, so an administrator gets Act::Recall on their own
// message and Act::AdminRecall on others. Anyone else gets no entry.
void AddRecall(Entries& menu, const CMsgInfo& msg, const CMsgMenu::Context& ctx)
{
    if (msg.sender == ctx.myGid) {
        Add(menu, Act::Recall, CMsgMenu::tr("Recall"));
    } else if (ctx.adminRecall) {
        Add(menu, Act::AdminRecall, CMsgMenu::tr("Recall"));
    }
}

// Muting keeps the entry visible but disabled; callers decide whether it appears at all.
void AddReply(Entries& menu, const CMsgMenu::Context& ctx)
{
    Add(menu, Act::Reply, CMsgMenu::tr("Reply"), !ctx.replyMuted);
}

} // namespace

bool CMsgMenu::IsFileMsgType(int msgType)
{
    return msgType == 3 || msgType == 18 || msgType == 29;
}

bool CMsgMenu::IsTodoMsgType(int msgType)
{
    return msgType == 0 || msgType == 2 || msgType == 10 || msgType == 15;
}

// Gives the word looked up in a custom item's menuType; an empty result means no custom item fits.
// Type 10 counts as "complex" for a single message but has no word in a multi-selection.
QString CMsgMenu::KindWord(int msgType, bool multiSelect)
{
    switch (msgType) {
    case 0:
    case 15:
        return QStringLiteral("text");
    case 1:
    case 16:
        return QStringLiteral("complex");
    case 10:
        return multiSelect ? QString() : QStringLiteral("complex");
    case 3:
    case 18:
    case 29:
        return QStringLiteral("file");
    default:
        return QString();
    }
}

CMsgMenu::Entries CMsgMenu::TextMenu(const CMsgInfo& msg, int type, const Context& ctx)
{
    // An empty list means no menu at all, unlike the failed case below, which has its own entries.
    if (msg.msgId <= 0 && msg.sendState == 1) {
        return {};
    }
    if (IsFailed(msg)) {
        return FailedMenu(ctx);
    }
    Entries menu;
    if (type == kTextView || type == kPicture) {
        Add(menu, Act::Copy, tr("Copy"));
    }
    if (type == kPicture) {
        Add(menu, Act::SaveAs, tr("Save as"));
    }
    if (type != kVoice) {
        Add(menu, Act::Forward, tr("Forward"));
    }
    // Reply is offered on the user's own messages here too, whereas FileMenu and PollMenu leave it
    // out for them.
    if (!ClientUtils::IsRcaSessType(ctx.sessType)) {
        AddReply(menu, ctx);
    }
    AddRecall(menu, msg, ctx);
    if (msg.msgType != 30) {
        Add(menu, Act::MultiSelect, tr("Multi-select"));
    }
    if (IsTodoMsgType(msg.msgType) && ctx.hasTodo) {
        Add(menu, Act::AddTodo, tr("Add-todo"));
    }
    AddSeparator(menu);
    Add(menu, Act::Delete, tr("Delete"));
    if (type == kPicture && ctx.netdisk && msg.fileInfo.fileState != 1 && msg.fileInfo.fileState != 2) {
        Add(menu, Act::SaveToDrive, tr("Save to Velmo drive"));
    }
    AppendCustomItems(menu, msg, ctx.customItems);
    return menu;
}

CMsgMenu::Entries CMsgMenu::FileMenu(const CMsgInfo& msg, int fileState, const Context& ctx)
{
    if (IsFailed(msg)) {
        return FailedMenu(ctx);
    }
    const bool own = msg.sender == ctx.myGid;
    // For the user's own folder only the folder path counts and fileState is ignored. Everything
    // else needs fileState 0 and the file on disk, so a file deleted locally is not present even
    // in state 0.
    const bool present = (own && msg.fileInfo.isFolder) ? Exists(ctx, msg.fileInfo.folderPath)
                                               : (fileState == 0 && Exists(ctx, msg.fileInfo.filePath));
    Entries menu;
    // Open is withheld only when all three tests fail: with hasDown set and the file missing,
    // state 5 hides it but state 4 keeps it.
    if (present || !msg.fileInfo.hasDown || (fileState != 3 && fileState != 5 && fileState != 6)) {
        Add(menu, Act::Open, tr("Open"));
        if (msg.msgType != 28) {
            Add(menu, Act::SaveAs, tr("Save as"));
        }
    }
    if (present) {
        Add(menu, Act::OpenFolder, tr("Open folder"));
        Add(menu, Act::Copy, tr("Copy"));
    }
    // Types 28 and 30 can be forwarded without a local copy; other types need one.
    if (present || msg.msgType == 28 || msg.msgType == 30) {
        Add(menu, Act::Forward, tr("Forward"));
    }
    if (!own && !ClientUtils::IsRcaSessType(ctx.sessType)) {
        AddReply(menu, ctx);
    }
    AddRecall(menu, msg, ctx);
    if (msg.msgType != 30) {
        Add(menu, Act::MultiSelect, tr("Multi-select"));
    }
    AddSeparator(menu);
    Add(menu, Act::Delete, tr("Delete"));
    if (ctx.netdisk && present) {
        Add(menu, Act::SaveToDrive, tr("Save to Velmo drive"));
    }
    AppendCustomItems(menu, msg, ctx.customItems);
    return menu;
}

CMsgMenu::Entries CMsgMenu::PollMenu(const CMsgInfo& msg, const Context& ctx)
{
    if (IsFailed(msg)) {
        return FailedMenu(ctx);
    }
    Entries menu;
    if (msg.sender != ctx.myGid) {
        AddReply(menu, ctx);
    }
    AddRecall(menu, msg, ctx);
    Add(menu, Act::MultiSelect, tr("Multi-select"));
    AddSeparator(menu);
    Add(menu, Act::Delete, tr("Delete"));
    AppendCustomItems(menu, msg, ctx.customItems);
    return menu;
}

CMsgMenu::Entries CMsgMenu::RdpMenu()
{
    Entries menu;
    Add(menu, Act::Recall, tr("Recall"));
    return menu;
}

CMsgMenu::Entries CMsgMenu::RecordTextMenu(int type)
{
    Entries menu;
    Add(menu, Act::Copy, tr("Copy"));
    if (type == kPicture) {
        Add(menu, Act::SaveAs, tr("Save as"));
    }
    return menu;
}

CMsgMenu::Entries CMsgMenu::RecordFileMenu(const CMsgInfo& msg, int fileState, const Context& ctx)
{
    const bool present = fileState == 0 && Exists(ctx, msg.fileInfo.filePath);
    // A message marked hasDown whose file is gone gets no menu. Without that mark the entries are
    // offered even though nothing is on disk.
    if (msg.fileInfo.hasDown && !present) {
        return {};
    }
    Entries menu;
    Add(menu, Act::Open, tr("Open"));
    Add(menu, Act::SaveAs, tr("Save as"));
    if (msg.msgType != 30) {
        Add(menu, Act::OpenFolder, tr("Open folder"));
    }
    Add(menu, Act::Copy, tr("Copy"));
    return menu;
}

// Puts the first three matching items directly in the menu and the rest under "Display all". Five
// matches give three entries plus a submenu of two; exactly three give no submenu.
void CMsgMenu::AppendCustomItems(Entries& menu, const CMsgInfo& msg, const CustomMenuInfoList& items)
{
    AddSeparator(menu);
    const QString word = KindWord(msg.msgType, false);
    Entry more;
    more.act = Act::DisplayAll;
    more.text = tr("Display all");
    int inMenu = 0;
    for (const CustomMenuInfo& item : items) {
        // The empty test comes first, so a message without a kind word takes no custom items
        // whatever menuType holds.
        if (word.isEmpty() || !item.menuType.contains(word)) {
            continue;
        }
        Entry e;
        e.act = Act::Custom;
        e.text = item.menuName;
        e.custom = item;
        if (inMenu < 3) {
            menu.push_back(std::move(e));
            ++inMenu;
        } else {
            more.children.push_back(std::move(e));
        }
    }
    if (!more.children.empty()) {
        menu.push_back(std::move(more));
    }
}

// Splits a selection for one custom item: fitting messages are appended to accepted, which is not
// cleared first, and the distinct kinds of the others are returned joined by "/". For an item
// taking "text", a text, two voice messages and a type 3 file not on disk give one accepted
// message and "Voice/Undownloaded files" in English.
QString CMsgMenu::FilterForCustomMenu(const CMsgInfoList& msgs, const CustomMenuInfo& item, CMsgInfoList& accepted,
                                      const std::function<bool(const QString&)>& fileExists)
{
    const auto exists = [&](const QString& path) {
        return !path.isEmpty() && (fileExists ? fileExists(path) : QFileInfo::exists(path));
    };
    QStringList refused;
    for (const CMsgInfo& msg : msgs) {
        const QString word = KindWord(msg.msgType, true);
        const bool file = IsFileMsgType(msg.msgType);
        const bool hasFile = file && exists(msg.fileInfo.filePath);
        // A file message needs its local file as well as a matching word; other messages need only
        // the word.
        if (!word.isEmpty() && item.menuType.contains(word) && (!file || hasFile)) {
            accepted.push_back(msg);
            continue;
        }
        QString name;
        switch (msg.msgType) {
        case 0:
        case 15:
            name = tr("Text");
            break;
        case 1:
        case 16:
            name = tr("Image");
            break;
        case 3:
        case 18:
        case 29:
            // A file that is on disk was refused for its kind, so it is named plainly; otherwise
            // the missing download is named, even if the item would not take files.
            name = hasFile ? tr("File") : tr("Undownloaded files");
            break;
        case 4:
            name = tr("Voice");
            break;
        case 12:
            name = tr("Chat History");
            break;
        case 13:
            name = tr("Video");
            break;
        case 23:
            name = tr("Voice/Video Call");
            break;
        case 24:
            name = tr("Application links");
            break;
        case 26:
            name = tr("Location");
            break;
        default:
            break;
        }
        // Types with no name here, such as 10, are left out of both accepted and the returned
        // text.
        if (!name.isEmpty() && !refused.contains(name)) {
            refused.push_back(name);
        }
    }
    return refused.join(QLatin1Char('/'));
}

// Gives one string per entry: "-" for a separator, "(off)" after a disabled text, and a submenu as
// "[Display all: A, B]", built by calling itself on the children.
QStringList CMsgMenu::Describe(const Entries& menu)
{
    QStringList out;
    for (const Entry& e : menu) {
        if (e.act == Act::Separator) {
            out << QStringLiteral("-");
        } else if (e.act == Act::DisplayAll) {
            out << QStringLiteral("[%1: %2]").arg(e.text, Describe(e.children).join(QStringLiteral(", ")));
        } else {
            out << (e.enabled ? e.text : e.text + QStringLiteral("(off)"));
        }
    }
    return out;
}
