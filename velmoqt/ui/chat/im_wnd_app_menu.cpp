// The menu bar of an application session: its buttons and pop-ups from the application's menu
// list, and the switch between it and the chat tool bar with the input.

#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "ui/shared/popup_menu.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Builds a row of flat buttons from an application's menu list and turns clicks into
// onUIAppMenuClick signals that carry the session id and the chosen entry. An entry with
// sub-entries also gets a pop-up, whose actions emit the same signal. Filling the bar ends in the
// same toggle that swaps the chat tools and the menu bar. That toggle keeps the input area's
// height in m_heightBeforeAppMenu, so the way back relies on the way out having run first.
const char kFirstButtonStyle[] =
    "QPushButton::menu-indicator {subcontrol-position: center center;subcontrol-origin: content;left: %1;"
    "image:url(:/workspace_wnd/19000_011.png);} QPushButton {border:none;border-radius:0px;font-size: 12px;"
    "background:transparent;}";
const char kButtonStyle[] =
    "QPushButton::menu-indicator {subcontrol-position: center center;subcontrol-origin: content;left: %1;"
    "image:url(:/workspace_wnd/19000_011.png);} QPushButton {border:none;border-radius:0px;border-left:1px solid "
    "#F4F4F4; font-size: 12px;background:transparent;}";

constexpr int kButtonHeight = 35;
constexpr int kMenuBarHeight = 44;
constexpr int kInputMinHeight = 170;
constexpr int kInputMaxHeight = 250;

// Decides which entries get a click handler, for bar buttons and pop-up actions alike. An entry of
// another type is still shown but emits nothing.
bool Reports(const AppMenuInfo& entry)
{
    return entry.type == AppMenuInfo::kView || entry.type == AppMenuInfo::kClick || entry.type == AppMenuInfo::kHome;
}

} // namespace

void CIMWnd::SetAppMenuList(const AppMenuInfoList& list)
{
    QWidget* bar = ui->appMenuWidget;
    for (QPushButton* old : bar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->setParent(nullptr);
        delete old;
    }
    auto* layout = qobject_cast<QHBoxLayout*>(bar->layout());
    // A widget that already has a layout does not accept a second one, so a layout of another kind
    // is deleted before the new one is made.
    if (!layout) {
        delete bar->layout();
        layout = new QHBoxLayout(bar);
    }
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont font = QApplication::font();
    // Must match the 12px in the style sheets, or the measured width differs from the drawn
    // caption.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    int index = 0;
    for (const AppMenuInfo& entry : list) {
        auto* button = new QPushButton(bar);
        button->setFixedHeight(kButtonHeight);
        const int width = metrics.horizontalAdvance(entry.name);
        // The indicator's offset follows the caption: a name 48 pixels wide gives "left: -58". The
        // first button's style has no left border, so separators stand only between buttons.
        button->setStyleSheet(
            QString::fromLatin1(index == 0 ? kFirstButtonStyle : kButtonStyle).arg(-(width + 10)));
        button->setText(entry.name);
        if (Reports(entry)) {
            // The entry is captured by value because the list may be gone by the time of the
            // click; m_sessionId is read at the click.
            connect(button, &QPushButton::clicked, this, [this, entry] { emit onUIAppMenuClick(m_sessionId, entry); });
        }
        layout->addWidget(button);
        if (!entry.subButtons.empty()) {
            auto* popup = new CPopupMenu(button, button);
            for (const AppMenuInfo& sub : entry.subButtons) {
                QAction* action = popup->addAction(sub.name);
                action->setShortcut(QKeySequence());
                if (Reports(sub)) {
                    connect(action, &QAction::triggered, this, [this, sub] { emit onUIAppMenuClick(m_sessionId, sub); });
                }
            }
            button->setMenu(popup);
        }
        ++index;
    }
    _onAppToolBtnClicked();
}

void CIMWnd::_onAppToolBtnClicked()
{
    QWidget* input = ui->bottomStackedWidget;
    if (ui->chatToolStackedWidget->currentWidget() == ui->chatToolWidget) {
        // Has to be read before the height is fixed at 44 below, or the way back would restore the
        // menu bar's height.
        m_heightBeforeAppMenu = input->height();
        ui->chatToolStackedWidget->setCurrentWidget(ui->appToolWidget);
        ui->inputTextEdit->hide();
        ui->sendBtn->hide();
        ui->sendWidget->hide();
        input->setFixedHeight(kMenuBarHeight);
        return;
    }
    ui->chatToolStackedWidget->setCurrentWidget(ui->chatToolWidget);
    // Fixing the height forces the saved size; the two limits set further down then reopen the
    // range of 170 to 250, without which the area would stay locked.
    input->setFixedHeight(m_heightBeforeAppMenu);
    ui->inputTextEdit->show();
    ui->sendBtn->show();
    input->setMaximumHeight(kInputMaxHeight);
    input->setMinimumHeight(kInputMinHeight);
    ui->sendWidget->show();
    _onInputTextEditTextChange();
}
