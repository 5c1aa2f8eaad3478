#pragma once

// The entries of the chat window's message menus, decided from the message, its send and file
// state, the session and the enterprise's configuration. The chat controller turns them into a
// menu and binds their actions; tests read them without showing anything.

#include "data/custom_menu_info.h"
#include "data/msg_info.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

class CMsgMenu {
    Q_DECLARE_TR_FUNCTIONS(CMsgMenu)

public:
    enum class Act {
        Copy,
        SaveAs,
        Forward,
        Reply,
        Recall,
        AdminRecall,
        MultiSelect,
        AddTodo,
        Separator,
        Delete,
        SaveToDrive,
        DeleteFailed,
        Resend,
        // The server's words on why a failed row was not sent; shown, never run.
        FailReason,
        Open,
        OpenFolder,
        Custom,
        DisplayAll,
    };

    struct Entry {
        Act act = Act::Separator;
        QString text;
        bool enabled = true;
        CustomMenuInfo custom;        // Act::Custom
        std::vector<Entry> children; // Act::DisplayAll
    };
    using Entries = std::vector<Entry>;

    // What the menus know beside the message.
    struct Context {
        qint64 myGid = 0;
        // Type of the shown session (interconnected sessions have no Reply).
        int sessType = 0;
        // Administrator recall is enabled, the session is a cached group session and the user
        // is its owner or an administrator.
        bool adminRecall = false;
        bool hasTodo = false;
        // The enterprise has the system net-disk (asked ahead, never waited for in a menu).
        bool netdisk = false;
        // The session is muted and the user is not exempt.
        bool replyMuted = false;
        CustomMenuInfoList customItems;
        // own: filled for each menu by the chat controller that asks
        std::function<bool(const QString&)> fileExists;
        // What the server said when it refused a failed row (empty when it said nothing).
        QString failReason;
    };

    // Context menu kinds of the message items.
    enum MenuType { kTextView = 0, kPicture = 1, kRecord = 4, kVoice = 5 };

    // An empty list means no menu at all.
    static Entries TextMenu(const CMsgInfo& msg, int type, const Context& ctx);
    static Entries FileMenu(const CMsgInfo& msg, int fileState, const Context& ctx);
    static Entries PollMenu(const CMsgInfo& msg, const Context& ctx);
    static Entries RdpMenu();
    static Entries RecordTextMenu(int type);
    static Entries RecordFileMenu(const CMsgInfo& msg, int fileState, const Context& ctx);

    // The custom items after a separator: three in the menu, the rest under "Display all".
    static void AppendCustomItems(Entries& menu, const CMsgInfo& msg, const CustomMenuInfoList& items);
    // "text", "complex", "file" or empty; type 10 is "complex" in the one-message menu only.
    static QString KindWord(int msgType, bool multiSelect);
    static bool IsFileMsgType(int msgType);
    // The messages a custom item accepts, in order; returns the names of the refused kinds
    // joined by "/" (empty when every message is accepted or has no name).
    static QString FilterForCustomMenu(const CMsgInfoList& msgs, const CustomMenuInfo& item, CMsgInfoList& accepted,
                                       const std::function<bool(const QString&)>& fileExists);
    // The administrator may recall a message of that sender (else "Can't revoke ...").
    static bool AdminMayRecall(int myRole, int senderRole, bool senderIsMe)
    {
        return senderIsMe || senderRole < myRole;
    }
    // Message types Add-todo takes.
    static bool IsTodoMsgType(int msgType);

    // Entries flattened for logs and tests: texts, "-" for separators, "[...]" around a submenu,
    // "(off)" after a disabled entry.
    static QStringList Describe(const Entries& menu);
};
