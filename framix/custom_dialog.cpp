#include "custom_dialog.h"

#include "frameless_helper.h"
#include "screen_placement.h"
#include "title_bar.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace {

const char kWhiteTitleStyle[] = "QWidget {background:white;} QLabel {color:black;font-size:12px;font-weight:400;}";

} // namespace

CCustomDialog::CCustomDialog(QWidget* parent)
    : CShadowWindow<QDialog>(parent, false, 15)
{
    if (CFramelessHelper* helper = muFramelesshelper()) {
        helper->setWidgetResizable(false);
    }
    titleBar()->setMinimizeButtonVisible(false);
    titleBar()->setMaximizeButtonVisible(false);
    titleBar()->setStyleSheet(kWhiteTitleStyle);
    setContentsMargins(0, 0, 0, 0);
    setModal(true);
    installEventFilter(this);
}

CCustomDialog::~CCustomDialog() = default;

bool CCustomDialog::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QObject::eventFilter(obj, event);
}

void CCustomDialog::showEvent(QShowEvent* event)
{
    const bool placed = testAttribute(Qt::WA_Moved);
    CShadowWindow<QDialog>::showEvent(event);
    // Centred on the parent window where it really is; Qt centres on where it believes the window
    // is, which is wrong for one the window manager has just placed. An explicit position stays.
    if (!placed && !event->spontaneous() && parentWidget()) {
        move(framix::CentredOver(parentWidget()->window(), size()));
        setAttribute(Qt::WA_Moved, false);
    }
}

void CCustomDialog::reject()
{
    close();
    QDialog::reject();
}
