#include "win_dialog.h"

#include "win_frame.h"
#include "win_titlebar.h"

#include <QEvent>
#include <QIcon>

using namespace velmo::native::win;

CWinDialog::CWinDialog(QWidget* parent)
    : QDialog(parent)
    , m_frame(new CWinFrame(this, CWinFrame::Kind::Dialog,
                            [this](const QByteArray& type, void* msg, long* result) {
                                return nativeEvent(type, msg, result);
                            }))
{
    m_frame->Build();
}

CWinDialog::~CWinDialog() = default;

CWinTitlebar* CWinDialog::titleBar() const { return m_frame->TitleBar(); }
QWidget* CWinDialog::clientWidget() { return m_frame->ClientWidget(); }
void CWinDialog::setClientWidget(QWidget* w) { m_frame->SetClientWidget(w); }
void CWinDialog::addNonClientWidget(QWidget* w) { m_frame->AddNonClientWidget(w); }
void CWinDialog::setResizable(bool resizable) { m_frame->SetResizable(resizable); }
void CWinDialog::setFixedSize(int w, int h) { m_frame->SetFixedSize(w, h); }
void CWinDialog::setFixedSize(const QSize& size) { m_frame->SetFixedSize(size.width(), size.height()); }
void CWinDialog::setTitleBarHeight(int h) { titleBar()->setFixedHeight(h); }
void CWinDialog::setTitleBarVisible(bool visible) { titleBar()->setVisible(visible); }
void CWinDialog::setIconVisible(bool visible) { titleBar()->titleIcon()->setVisible(visible); }
void CWinDialog::setMinimizeButtonVisible(bool visible) { titleBar()->minimizeButton()->setVisible(visible); }
void CWinDialog::setMaximizeButtonVisible(bool visible) { titleBar()->maximizeButton()->setVisible(visible); }
void CWinDialog::setCloseButtonVisible(bool visible) { titleBar()->closeButton()->setVisible(visible); }
void CWinDialog::setWindowIcon(const QString& file) { m_frame->SetWindowIcon(file); }
void CWinDialog::setWindowIcon(const QIcon& icon) { QWidget::setWindowIcon(icon); }
QString CWinDialog::iconFileName() const { return m_frame->IconFileName(); }
void CWinDialog::setWindowTitle(const QString& title) { m_frame->SetWindowTitle(title); }
bool CWinDialog::isMaximized() const { return m_frame->IsMaximized(); }
void CWinDialog::showInTaskbar(bool show) { m_frame->ShowInTaskbar(show); }

bool CWinDialog::mainWindowEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, long* result)
{
    return m_frame->HandleMessage(hwnd, message, wParam, lParam, result);
}

bool CWinDialog::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == this && event->type() == QEvent::WinIdChange) {
        m_frame->OnWinIdChange();
    }
    return false;
}

void CWinDialog::moveEvent(QMoveEvent*)
{
    QScreen* current = screen();
    if (!m_frame->Screen()) {
        m_frame->SetScreen(current);
    } else if (current != m_frame->Screen()) {
        m_frame->SetScreen(current);
        m_frame->RecalcFrame();
    }
}

bool CWinDialog::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const auto* msg = static_cast<const MSG*>(message);
    if (eventType != kGenericMessageType || msg->hwnd != m_frame->Handle()) {
        return false;
    }
    return mainWindowEvent(msg->hwnd, msg->message, msg->wParam, msg->lParam, result);
}

long CWinDialog::hitTest(int x, int y)
{
    return m_frame->HitTest(x, y);
}
