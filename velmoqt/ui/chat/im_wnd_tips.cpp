// The chat window's floating tips: mentions, unread messages above, new messages below.

#include "im_wnd.h"

#include "at_tip.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/shared/tip_wnd.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QTimer>

#include <algorithm>

namespace {
constexpr int kTipMargin = 10;
constexpr int kTipTop = 30;
const char* kTipIcon = ":/common_res/10000_001.png";
} // namespace

void CIMWnd::SetAtMsgList(const QList<qint64>& ids, const QString& sessId)
{
    if (sessId == m_sessionId)
        m_atMsgIds = ids;
}

void CIMWnd::ClearAtMsgList()
{
    m_atMsgIds.clear();
    if (m_atTip)
        m_atTip->hide();
}

void CIMWnd::SetUnreadMsgList(const QList<qint64>& ids, const QString& sessId)
{
    if (sessId == m_sessionId)
        m_unreadMsgIds = ids;
}

void CIMWnd::ClearUnreadMsgList()
{
    m_unreadMsgIds.clear();
    m_topTip->hide();
}

void CIMWnd::AddNewMsgList(const QString& /*sessId*/, qint64 msgId)
{
    m_newMsgIds.append(msgId);
    _refreshUnreadTip(m_bottomTip, false);
}

void CIMWnd::ClearNewMsgList()
{
    m_newMsgIds.clear();
    m_bottomTip->hide();
}

void CIMWnd::RemoveAtMsgId(qint64 msgId, const QString& sessId)
{
    if (sessId == m_sessionId)
        m_atMsgIds.removeAll(msgId);
}

void CIMWnd::_createAtTip()
{
    m_atTip = new CAtTip(0, m_msgView);
    connect(m_atTip, &CAtTip::onAtButtonClicked, this, &CIMWnd::_onAtButtonClicked);
}

void CIMWnd::ShowAtTip(const QString& sessId)
{
    if (sessId != m_sessionId || m_atMsgIds.isEmpty()) {
        if (m_atTip)
            m_atTip->hide();
        return;
    }
    if (!m_atTip)
        _createAtTip();
    m_atTip->raise();
    _showAtTipText();
    _moveAtTip();
}

void CIMWnd::_showAtTipText()
{
    if (!m_atTip)
        return;
    if (m_atMsgIds.isEmpty()) {
        m_atTip->hide();
        return;
    }
    m_atTip->SetText(QString::number(m_atMsgIds.size()) + tr(" Messages"), m_atMsgIds.size());
    m_atTip->show();
}

void CIMWnd::_moveAtTip()
{
    if (!m_atTip || m_atMsgIds.isEmpty())
        return;
    m_atTip->move(_tipX(m_atTip), kTipTop);
    m_atTip->raise();
}

void CIMWnd::_refreshAtTip()
{
    if (m_atMsgIds.isEmpty()) {
        if (m_atTip)
            m_atTip->hide();
        return;
    }
    if (m_atTip) {
        if (m_atTip->isHidden())
            m_atTip->show();
        return;
    }
    _createAtTip();
    m_atTip->raise();
    _showAtTipText();
    _moveAtTip();
}

void CIMWnd::_refreshUnreadTipTexts()
{
    const std::pair<CAtTip*, const QList<qint64>*> tips[] = {{m_topTip, &m_unreadMsgIds}, {m_bottomTip, &m_newMsgIds}};
    for (const auto& [tip, ids] : tips) {
        if (ids->isEmpty()) {
            tip->hide();
            continue;
        }
        tip->SetText(tr("%1 unread messages").arg(ids->size()), ids->size());
        tip->show();
    }
}

int CIMWnd::_tipX(const QWidget* tip) const
{
    // Over the avatar column of own messages, clear of every message's text.
    return m_msgView->width() - CAtTip::kRightGap - tip->width();
}

void CIMWnd::_moveUnreadTip(CAtTip* tip, bool top)
{
    int y = m_msgView->height() - tip->height() - kTipMargin;
    if (top)
        y = (m_atTip && m_atTip->isVisible()) ? kTipTop + m_atTip->height() + kTipMargin : kTipTop;
    tip->move(_tipX(tip), y);
    tip->raise();
}

void CIMWnd::_refreshUnreadTip(CAtTip* tip, bool top)
{
    const QList<qint64>& ids = top ? m_unreadMsgIds : m_newMsgIds;
    if (ids.isEmpty()) {
        tip->hide();
        return;
    }
    _refreshUnreadTipTexts();
    _moveUnreadTip(tip, top);
    tip->raise();
}

void CIMWnd::UpdateMsgTips()
{
    if (m_unreadMsgIds.isEmpty() && m_newMsgIds.isEmpty()) {
        m_topTip->hide();
        m_bottomTip->hide();
        return;
    }
    if (m_unreadMsgIds.isEmpty())
        m_topTip->hide();
    if (m_newMsgIds.isEmpty())
        m_bottomTip->hide();
    qint64 firstShown = 0;
    qint64 lastShown = 0;
    for (CTableViewCell* cell : m_msgView->GetVisibleCells()) {
        auto* item = dynamic_cast<IMsgBaseItem*>(cell);
        if (!item || item->GetMsgId() <= 0)
            continue;
        m_unreadMsgIds.removeOne(item->GetMsgId());
        m_newMsgIds.removeOne(item->GetMsgId());
        firstShown = firstShown == 0 ? item->GetMsgId() : qMin(firstShown, item->GetMsgId());
        lastShown = qMax(lastShown, item->GetMsgId());
    }
    // A tip counts the messages beyond the edge it points to. Those on the other side of the view
    // were passed (a drag of the scroll bar or a key jumps over rows that were never in view).
    if (lastShown > 0) {
        m_unreadMsgIds.erase(std::remove_if(m_unreadMsgIds.begin(), m_unreadMsgIds.end(),
                                            [lastShown](qint64 id) { return id > lastShown; }),
                             m_unreadMsgIds.end());
        m_newMsgIds.erase(std::remove_if(m_newMsgIds.begin(), m_newMsgIds.end(),
                                         [firstShown](qint64 id) { return id < firstShown; }),
                          m_newMsgIds.end());
    }
    _refreshUnreadTip(m_topTip, true);
    _refreshUnreadTip(m_bottomTip, false);
    _refreshUnreadTipTexts();
}

void CIMWnd::_onAtButtonClicked()
{
    if (!m_atTip || m_atMsgIds.isEmpty())
        return;
    const qint64 id = m_atMsgIds.first();
    if (!m_unreadMsgIds.isEmpty() && m_unreadMsgIds.first() > id)
        ClearUnreadMsgList();
    m_atMsgIds.removeFirst();
    CTableIndexPath path;
    int y = 0;
    if (!_locateMsg(id, path, y)) {
        ZLOG_WARNING << "can location at msg";
        ShowTipWnd(tr("Unable to locate @Message"), QLatin1String(kTipIcon), 1500, 40);
    }
    m_msgView->SetScrollValue(y);
    _showAtTipText();
}

void CIMWnd::_onUnreadBtnAtTopClicked()
{
    if (m_unreadMsgIds.isEmpty())
        return;
    CTableIndexPath path;
    int y = 0;
    if (_locateMsg(m_unreadMsgIds.first(), path, y)) {
        m_msgView->SetScrollValue(y);
        m_unreadMsgIds.clear();
        _refreshUnreadTipTexts();
        return;
    }
    ZLOG_WARNING << "can location unread message at top msg";
    m_unreadMsgIds.clear();
    m_topTip->hide();
    ShowTipWnd(QStringLiteral("Unable to locale the unread messages"), QLatin1String(kTipIcon), 1500, 40);
}

void CIMWnd::_onUnreadBtnAtBottomClicked()
{
    if (m_newMsgIds.isEmpty())
        return;
    const qint64 first = m_newMsgIds.first();
    const qint64 last = m_newMsgIds.last();
    qint64 minId = 0;
    qint64 maxId = 0;
    int count = 0;
    GetMsgIdRange(minId, maxId, count);
    if (last - minId >= qint64(count)) {
        emit onUIReLoadUnreadMsgListAtBottom(m_sessionId, first, last, first);
        return;
    }
    m_newMsgIds.clear();
    _refreshUnreadTipTexts();
    ScrollToMsg(first);
}

void CIMWnd::ShowTipWnd(const QString& text, const QString& icon, int ms, int height)
{
    auto* tip = new CTipWnd(nullptr);
    tip->setFixedHeight(height);
    tip->SetIcon(icon);
    tip->SetText(text, 0);
    tip->setParent(m_msgView);
    tip->setWindowFlags(Qt::Widget);
    tip->move((m_msgView->width() - tip->width()) / 2, (m_msgView->height() - tip->height()) / 2);
    tip->show();
    QPointer<CTipWnd> guard(tip);
    QTimer::singleShot(ms, this, [guard] {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    });
}
