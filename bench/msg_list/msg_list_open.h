#pragma once

// The message list as the chat window holds it, shown at a size: a chat opens into it as the chat
// window opens one (rows set, loaded, scrolled to the newest, painted).

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"

#include <QApplication>
#include <QFile>

#include <unistd.h>

#include <vector>

struct MsgList {
    MsgList(int sessType, qint64 self, const QSize& size)
    {
        delegate.SetListContext({sessType, 0, 0, self});
        table.resize(size);
        table.SetDelegate(&delegate);
        table.show();
        QApplication::processEvents();
    }
    void Open(const std::vector<CMsgInfo>& messages)
    {
        delegate.SetMsgInfoList(messages, false);
        table.ReloadData();
        table.ScrollToBottom();
        table.repaint();
    }
    MsgListDelegate delegate;
    CTableView table{nullptr};
};

// The process's resident memory in KiB.
inline long ResidentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
