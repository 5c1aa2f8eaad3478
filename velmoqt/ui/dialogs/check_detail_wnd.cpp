/*
 * Wraps a ReceiptMemberTabs in a custom window and feeds it from two stored maps. The setters
 * change nothing on screen until Refresh passes both maps on, so a caller sets them first and
 * refreshes last. Closing reports the session id, by which the keeper of the windows finds the one
 * to let go.
 */
#include "check_detail_wnd.h"

#include "ui/message_list/items/flow_layout_list_view.h"
#include "ui/shared/styled_buttons.h"

#include "client_utils/gui/widget_helpers.h"

#include "win_titlebar.h"

#include <QCloseEvent>
#include <QVBoxLayout>

CCheckDetailWnd::CCheckDetailWnd(const QString& sessId, QWidget* parent) : CCustomWindow(parent), m_sessId(sessId)
{
    QWidget* client = clientWidget();
    client->setObjectName(QStringLiteral("CCheckDetailWnd"));
    setIconVisible(false);
    setWindowTitle(tr("Announcement confirmations"));
    setMinimumSize(410, 560);
    setWindowModality(Qt::WindowModal);
    client->setStyleSheet(QStringLiteral("background:#f1f4f7;"));
    titleBar()->setStyleSheet(
        QStringLiteral("QWidget {background:#f1f4f7;}QLabel {color:black;font-size:12px;font-weight:400;}"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    // The texts and object names go in pairs with the unconfirmed side first; the names are fixed
    // strings, so a style sheet can address the widgets by them.
    m_tabs = new ReceiptMemberTabs({"uncheckTabBtn", "checkedTabBtn", "uncheckUserListView", "checkedUserListView",
                                    tr("UnCheck"), tr("Checked"), tr("All members have checked"), tr("No member check")},
                                   client);
    // This list offers no way to start a chat.
    m_tabs->CreateSessionButton()->hide();
    column->addWidget(m_tabs);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/checkdetailwnd.qss"), client);
    connect(m_tabs, &ReceiptMemberTabs::onUserItemClicked, this, &CCheckDetailWnd::_onUserItemClicked);
}

void CCheckDetailWnd::Refresh() { m_tabs->Refresh(m_checkMap, m_names, 0); }
void CCheckDetailWnd::_onReadBtnClicked() { m_tabs->ShowDone(); }
void CCheckDetailWnd::_onUnReadBtnClicked() { m_tabs->ShowNotDone(); }

void CCheckDetailWnd::_onUserItemClicked(const QModelIndex& index)
{
    // Only read: whether a click should open a chat is left open.
    (void)index.data(CFlowLayoutListView::kDataRole).value<ReceiptItemData>();
}

void CCheckDetailWnd::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class handles the close, so receivers still find a whole window;
    // they must not delete it directly, as the next line uses it.
    emit onCheckedDetailWndClose(m_sessId);
    CCustomWindow::closeEvent(event);
}
