// The chat window's multi-select mode: check boxes on the rows, the action bar with its pages of
// custom actions, copying the selections of several messages and scrolling while a selection is
// dragged past the list's edge.

#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/shared/small_widgets.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/widgets/rich_edit.h"

#include "model/app_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// The bar: a 12-pixel top margin, the 28-pixel cancel row, a 3-pixel gap and the 100-pixel buttons.
constexpr int kMultiSelectHeight = 143;
// The range the bottom area gets back on leaving the mode. The application menu's switch restores
// the same 170 to 250, so change both together.
constexpr int kBottomMinHeight = 170;
constexpr int kBottomMaxHeight = 250;
// With the 15-pixel step this makes one pixel per millisecond, about 1000 pixels a second.
constexpr int kAutoScrollMs = 15;
constexpr int kAutoScrollStep = 15;
const Qt::Alignment kButtonAlign = Qt::Alignment(0x1E0);

// Reaches only the cells now on screen, and skips those that are not message items. State that
// must cover the whole list belongs in the delegate.
template <typename F>
void ForEachVisibleItem(CTableView* view, F f)
{
    if (view == nullptr) {
        return;
    }
    for (CTableViewCell* cell : view->GetVisibleCells()) {
        if (auto* item = dynamic_cast<IMsgBaseItem*>(cell)) {
            f(item);
        }
    }
}

} // namespace

void CIMWnd::_setupMultiSelect()
{
    // Registers the form's own stack so that the next call takes it out of the layout and replaces
    // it. After that the form's pointer no longer names the live stack; go through m_menuStack.
    m_menuStack = ui->menuBtnStackWidget;
    SetMultiSelectMenuList({});
    ui->prePageBtn->setIcon(QIcon(QStringLiteral(":/multiselectforwardmsg/page_pre.png")));
    ui->nextPageBtn->setIcon(QIcon(QStringLiteral(":/multiselectforwardmsg/page_next.png")));
    ui->prePageBtn->setFlat(true);
    ui->nextPageBtn->setFlat(true);
    ui->prePageBtn->setCursor(Qt::PointingHandCursor);
    ui->nextPageBtn->setCursor(Qt::PointingHandCursor);
    connect(ui->prePageBtn, &QPushButton::clicked, this, [this] { ShowActionPage(false); });
    connect(ui->nextPageBtn, &QPushButton::clicked, this, [this] { ShowActionPage(true); });
}

bool CIMWnd::IsMultiSelectMode() const
{
    return m_delegate && m_delegate->IsMultiSelectMode();
}

// Asks the delegate row by row instead of reading check boxes, so checked messages scrolled out of
// view are included, in list order. The result holds copies, each stamped with the window's
// session type. Without a delegate it is empty.
CMsgInfoList CIMWnd::GetSelectedMsgList() const
{
    CMsgInfoList out;
    if (!m_delegate) {
        return out;
    }
    const std::vector<CMsgInfo> all = m_delegate->GetMsgInfoList();
    for (size_t i = 0; i < all.size(); ++i) {
        if (m_delegate->IsRowChecked(static_cast<int>(i))) {
            CMsgInfo msg = all[i];
            msg.sessType = m_sessInfo.type;
            out.push_back(std::move(msg));
        }
    }
    return out;
}

// Puts each message into exactly one of the two lists. It appends without clearing, so callers
// pass empty vectors. A message with id 57 and sendState 2 goes in by its request id, despite the
// positive number.
void CIMWnd::SplitForDelete(const CMsgInfoList& msgs, std::vector<qreal>& ids, std::vector<QString>& reqIds)
{
    for (const CMsgInfo& msg : msgs) {
        // A message not yet on the server (no id, a local negative id, or failed) is known by its request.
        if (msg.msgId <= 0 || msg.sendState == 2) {
            reqIds.push_back(msg.reqId);
        } else {
            ids.push_back(msg.msgId);
        }
    }
}

QWidget* CIMWnd::_newActionPage(QStackedWidget* stack)
{
    auto* page = new QWidget(stack);
    // SetMultiSelectMenuList casts the page's layout to QHBoxLayout without a check, so the kind
    // of layout must not change here alone.
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    stack->addWidget(page);
    return page;
}

// Builds a whole new stack on every call instead of editing the old one. The first page always
// carries the three standard actions; custom entries follow, on further pages as ActionPageOf
// demands. An empty list leaves just the standard buttons.
void CIMWnd::SetMultiSelectMenuList(const CustomMenuInfoList& menus)
{
    auto* stack = new QStackedWidget(ui->multiSelectFixPage);
    stack->setObjectName(QStringLiteral("menuBtnStackWidget"));
    // Tall enough for the buttons: a 40-pixel icon above its caption.
    stack->setFixedSize(400, 100);
    if (m_menuStack != nullptr) {
        ui->toolWidgetHLayout->removeWidget(m_menuStack);
        // Deletion is deferred, so a call that comes from one of the old buttons does not destroy
        // that button while its signal is still being handled.
        m_menuStack->deleteLater();
    }
    ui->toolWidgetHLayout->insertWidget(1, stack);
    m_menuStack = stack;

    QWidget* first = _newActionPage(stack);
    // The table is local, but connect copies each function, so the actions outlive it. They
    // collect the selection when clicked, not now. The flag in the two forwarding signals tells
    // single messages from a combined one.
    const struct {
        const char* text;
        const char* icon;
        std::function<void()> run;
    } standard[] = {
        {QT_TR_NOOP("Forward one by one"), ":/multiselectforwardmsg/17000_109.png",
         [this] { emit onForwardMsgList(m_sessionId, GetSelectedMsgList(), false); }},
        {QT_TR_NOOP("Combine and forward"), ":/multiselectforwardmsg/17000_111.png",
         [this] { emit onForwardMsgList(m_sessionId, GetSelectedMsgList(), true); }},
        {QT_TR_NOOP("Delete"), ":/multiselectforwardmsg/17000_113.png",
         [this] {
             std::vector<qreal> ids;
             std::vector<QString> reqIds;
             SplitForDelete(GetSelectedMsgList(), ids, reqIds);
             emit onMultiSelDeleteLocalMsgList(m_sessionId, ids, reqIds);
         }},
    };
    for (const auto& b : standard) {
        auto* button = new CCustomMenuToolButton(first);
        // The object name takes the untranslated text and so stays the same in every language;
        // only the caption goes through tr.
        button->setObjectName(QString::fromLatin1(b.text));
        button->SetMenuText(tr(b.text));
        button->SetIconUrl(QString::fromLatin1(b.icon));
        button->setCursor(Qt::PointingHandCursor);
        first->layout()->addWidget(button);
        static_cast<QHBoxLayout*>(first->layout())->setAlignment(button, kButtonAlign);
        connect(button, &QToolButton::clicked, this, b.run);
    }
    const QString dir = AppModel::GetInstance() ? AppModel::GetInstance()->GetCustomMenuDir() : QString();
    // Numbers 1 to 3 belong to the standard buttons, so custom entries count from 4 when their
    // page is worked out.
    int counter = 4;
    for (const CustomMenuInfo& menu : menus) {
        const int pageIndex = ActionPageOf(counter++);
        // Creates every page up to the wanted one, so the widget lookup below cannot come back
        // empty.
        while (stack->count() <= pageIndex) {
            _newActionPage(stack);
        }
        QWidget* page = stack->widget(pageIndex);
        auto* button = new CCustomMenuToolButton(page);
        button->SetMenuText(menu.menuName);
        const QString icon = dir.isEmpty() || menu.logo.isEmpty() ? QString() : dir + QLatin1Char('/') + menu.logo;
        // The custom icon needs a menu directory, a logo name and an existing file; if one is
        // missing, the built-in picture is used.
        button->SetIconUrl(!icon.isEmpty() && QFileInfo::exists(icon)
                               ? icon
                               : QStringLiteral(":/multiselectforwardmsg/17000_075_normal.png"));
        button->setCursor(Qt::PointingHandCursor);
        page->layout()->addWidget(button);
        static_cast<QHBoxLayout*>(page->layout())->setAlignment(button, kButtonAlign);
        connect(button, &QToolButton::clicked, this,
                [this, menu] { emit onCurrentMultiSelectMenuItem(menu, GetSelectedMsgList()); });
    }
    stack->setCurrentIndex(0);
    ui->prePageBtn->setEnabled(false);
    // A new stack starts on its first page: there is no way back, and a way forward only with a
    // second page. With a single page the switch is hidden altogether.
    ui->nextPageBtn->setEnabled(stack->count() >= 2);
    ui->switchPageWidget->setVisible(stack->count() >= 2);
}

int CIMWnd::ActionPageCount() const
{
    return m_menuStack ? m_menuStack->count() : 0;
}

// Gives -1 without a stack, the value Qt also uses for a stack without pages.
int CIMWnd::CurrentActionPage() const
{
    return m_menuStack ? m_menuStack->currentIndex() : -1;
}

// Sets both arrows for the page being entered, then switches to it; at either end the call does
// nothing. With three pages, going on from index 1 disables the next arrow, since 1 + 2 is not
// below 3. Going back from index 2 keeps the previous arrow enabled, and from index 1 disables it.
void CIMWnd::ShowActionPage(bool next)
{
    if (m_menuStack == nullptr) {
        return;
    }
    const int index = m_menuStack->currentIndex();
    if (next) {
        if (index + 1 >= m_menuStack->count()) {
            return;
        }
        ui->prePageBtn->setEnabled(true);
        ui->nextPageBtn->setEnabled(index + 2 < m_menuStack->count());
        m_menuStack->setCurrentIndex(index + 1);
    } else {
        if (index <= 0) {
            return;
        }
        ui->nextPageBtn->setEnabled(true);
        ui->prePageBtn->setEnabled(index >= 2);
        m_menuStack->setCurrentIndex(index - 1);
    }
}

void CIMWnd::_onMultiSelectAction(QPoint pos)
{
    CTableView* view = ui->messageListWidget;
    // Looked up before the mode changes, while the position still matches the layout that was
    // clicked. An empty result is fine, as the cast below then yields null.
    CTableViewCell* under = view->CellForIndexPath(view->IndexPathAtPoint(view->mapFromGlobal(pos)));
    _onChangeToMultiSelect();
    if (auto* item = dynamic_cast<IMsgBaseItem*>(under); item && item->GetCheckBox()) {
        item->GetCheckBox()->setChecked(true);
    }
    if (m_menuStack) {
        m_menuStack->setCurrentIndex(0);
    }
    ui->prePageBtn->setEnabled(false);
    const bool pages = ActionPageCount() >= 2;
    ui->switchPageWidget->setVisible(pages);
    ui->nextPageBtn->setEnabled(pages);
}

void CIMWnd::_onChangeToMultiSelect()
{
    // The delegate learns of the mode first; cells already on screen are then adjusted by hand. A
    // message with selected text starts out checked.
    m_delegate->SetMultiSelectMode(true);
    ui->messageListWidget->SetMultiSelectEnabled(true);
    ForEachVisibleItem(ui->messageListWidget, [](IMsgBaseItem* item) {
        if (QWidget* area = item->GetMultiSelectWidget()) {
            area->show();
        }
        if (item->HasSelection() && item->GetCheckBox()) {
            item->GetCheckBox()->setChecked(true);
        }
    });
    // Entering twice must not save the bar's own 143 pixels as the height to return to.
    if (ui->bottomStackedWidget->currentWidget() != ui->multiSelectedPage) {
        m_multiSavedHeight = ui->bottomStackedWidget->height();
    }
    ui->bottomStackedWidget->setFixedHeight(kMultiSelectHeight);
    ui->bottomStackedWidget->setCurrentWidget(ui->multiSelectedPage);
}

void CIMWnd::_onExitMultiSelectModel()
{
    // The saved height applies only if the bar is showing and a height was stored. Fixing it first
    // forces that size, and the limits that follow let the area be resized again.
    if (ui->bottomStackedWidget->currentWidget() == ui->multiSelectedPage && m_multiSavedHeight > 0) {
        ui->bottomStackedWidget->setFixedHeight(m_multiSavedHeight);
    }
    ui->bottomStackedWidget->setMaximumHeight(kBottomMaxHeight);
    ui->bottomStackedWidget->setMinimumHeight(kBottomMinHeight);
    ui->bottomStackedWidget->setCurrentWidget(ui->bottomStackedWidgetPage1);
    m_delegate->SetMultiSelectMode(false);
    ui->messageListWidget->SetMultiSelectEnabled(false);
    CRichEditCenter::GetInstance()->SetCrossSelecting(false);
    ForEachVisibleItem(ui->messageListWidget, [](IMsgBaseItem* item) {
        if (QWidget* area = item->GetMultiSelectWidget()) {
            area->hide();
        }
        if (QCheckBox* box = item->GetCheckBox()) {
            box->setChecked(false);
        }
        item->ClearSelection();
    });
    _onInputTextEditTextChange();
}

QString CIMWnd::MultiCopyText(const std::vector<CopyPart>& parts)
{
    QString out;
    for (const CopyPart& part : parts) {
        // Each part is a header line and a text line, both ended by a line break, including the
        // last: sender A at 10:05 with "hi" gives "A 10:05", then "hi". No parts give an empty
        // string.
        out += part.sender + QLatin1Char(' ') + part.time + QLatin1Char('\n') + part.text + QLatin1Char('\n');
    }
    return out;
}

void CIMWnd::_onUiMultiCopy()
{
    std::vector<CopyPart> parts;
    // Takes part only from visible text messages with a selection. If there are none, the text
    // stays empty and the clipboard keeps what it had.
    ForEachVisibleItem(ui->messageListWidget, [&parts](IMsgBaseItem* item) {
        if (!item->IsTextItem()) {
            return;
        }
        const QString selected = item->GetSelectedText();
        if (selected.isEmpty()) {
            return;
        }
        parts.push_back({item->GetSenderName(), item->GetTimeText(),
                         item->IsAllTextSelected() ? item->GetPlainText() : selected});
    });
    const QString text = MultiCopyText(parts);
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

// Decides whether a dragged selection should scroll the list, and how far. With the view from 100
// to 500 and a value of 300, a cursor top of 80 gives target 255 and step -15. A cursor from 470
// to 490 lies within 20 pixels of the lower edge and gives target 705 and step 15. If both
// conditions hold, the lower edge wins; if neither does, target and step are left untouched.
bool CIMWnd::AutoScrollPlan(int cursorTop, int cursorBottom, int viewTop, int viewBottom, int value, int& target,
                            int& step)
{
    bool scroll = false;
    if (cursorTop < viewTop) {
        target = value + (cursorTop - viewTop) - 25;
        step = -kAutoScrollStep;
        scroll = true;
    }
    if (cursorBottom + 20 > viewBottom) {
        target = value + (cursorTop - viewTop) + 35;
        step = kAutoScrollStep;
        scroll = true;
    }
    return scroll;
}

// Stops before a step would pass the target: from 300 towards 255 it allows 285, 270 and 255, then
// refuses 240. A step that would reach 0 or the maximum is refused too. The output is written even
// on refusal, so use it only when the result is true.
bool CIMWnd::AutoScrollNext(int value, int step, int target, int maximum, int& next)
{
    next = value + step;
    if ((step < 0 && next < target) || (step > 0 && next > target) || next >= maximum || next <= 0) {
        return false;
    }
    return true;
}

void CIMWnd::_onSelectMsgContentMoved(QTextEdit* edit)
{
    if (edit == nullptr) {
        return;
    }
    const QRect cursor = edit->cursorRect();
    // The editor and the list are different widgets, so both are compared in screen coordinates.
    const int cursorTop = edit->viewport()->mapToGlobal(cursor.topLeft()).y();
    const int cursorBottom = edit->viewport()->mapToGlobal(cursor.bottomLeft()).y();
    CTableView* view = ui->messageListWidget;
    const int viewTop = view->mapToGlobal(QPoint(0, 0)).y();
    const int viewBottom = viewTop + view->height();
    // Every move plans anew, so scrolling ends as soon as the cursor is back inside the list. The
    // plan is written straight into the members that the timer's handler reads.
    m_autoScrollTimer->stop();
    if (AutoScrollPlan(cursorTop, cursorBottom, viewTop, viewBottom, view->GetScrollValue(), m_autoScrollTarget,
                       m_autoScrollStep)) {
        m_autoScrollTimer->start(kAutoScrollMs);
    }
}

void CIMWnd::_onAutoScollTimerOut()
{
    CTableView* view = ui->messageListWidget;
    int next = 0;
    if (!AutoScrollNext(view->GetScrollValue(), m_autoScrollStep, m_autoScrollTarget, view->GetScrollMaximum(), next)) {
        m_autoScrollTimer->stop();
        return;
    }
    view->SetScrollValue(next);
}
