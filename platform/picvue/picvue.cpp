#include "picvue.h"

#include "image_event.h"
#include "picture_reader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Translated in the program's own dictionary, under this context.
QString Text(const char* source)
{
    return QCoreApplication::translate("Picvue", source);
}

// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

const char kStyle[] =
    "QWidget#pictureViewer {background: #F5F6F7;}"
    "QLabel#picture {background: white; border: 1px solid #E3E5E8; color: #666666; font-size: 14px;}"
    "QPushButton {min-width: 80px; height: 28px; padding: 0 12px; font-size: 13px; border-radius: 2px;"
    " background: #1E83E9; color: white; border: none;}"
    "QPushButton:hover {background: #3497FB;}"
    "QPushButton:disabled {background: #B3D9FF;}";

const QSize kLeast(200, 150);

class ViewerWindow final : public QWidget {
public:
    ViewerWindow()
    {
        setObjectName(QStringLiteral("pictureViewer"));
        setWindowTitle(Text("Picture"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QString::fromLatin1(kStyle));
        m_picture = new QLabel(this);
        m_picture->setObjectName(QStringLiteral("picture"));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setMinimumSize(kLeast);
        m_prev = new QPushButton(Text("Previous"), this);
        m_prev->setObjectName(QStringLiteral("previousButton"));
        m_next = new QPushButton(Text("Next"), this);
        m_next->setObjectName(QStringLiteral("nextButton"));
        // A way out for a mouse without a window manager's frame or the Escape key.
        m_close = new QPushButton(Text("Close"), this);
        m_close->setObjectName(QStringLiteral("closeButton"));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addStretch();
        buttons->addWidget(m_prev);
        buttons->addWidget(m_next);
        buttons->addStretch();
        buttons->addWidget(m_close);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        layout->addWidget(m_picture, 1);
        layout->addLayout(buttons);
        QObject::connect(m_prev, &QPushButton::clicked, this, [this] { Step(false); });
        QObject::connect(m_next, &QPushButton::clicked, this, [this] { Step(true); });
        QObject::connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    }

    // The wheel turns the pages as the buttons do: away from the user is back, towards is on.
    void wheelEvent(QWheelEvent* event) override
    {
        m_wheel += event->angleDelta().y();
        event->accept();
        while (qAbs(m_wheel) >= kWheelStep) {
            const bool next = m_wheel < 0;
            m_wheel += next ? kWheelStep : -kWheelStep;
            if ((next ? m_next : m_prev)->isEnabled()) {
                Step(next);
            }
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // Opened in the middle of the screen the user works on, within its work area.
    void Centre()
    {
        adjustSize();
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (QWidget* active = QApplication::activeWindow(); active && active != this) {
            screen = active->screen();
        }
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        if (!screen) {
            return;
        }
        const QRect work = screen->availableGeometry();
        resize(size().boundedTo(work.size()));
        move(work.center() - QPoint(width() / 2, height() / 2));
    }

    void Show(const std::string& path, double msgId, const std::string& sessionId)
    {
        m_path = path;
        m_msgId = msgId;
        m_sessionId = sessionId;
        // Read off the interface thread at the size it is shown at: a picture larger than the screen
        // (a picture bomb too) is never decoded whole here.
        const QString file = QString::fromStdString(path);
        const QSize room = screen() ? screen()->availableSize() * 0.8 : QSize(1024, 768);
        const picvue::PictureFacts facts = picvue::ReadPictureFacts(file);
        const int shown = ++m_shown;
        m_picture->setPixmap(QPixmap());
        // The label takes the picture's shown size now, so that the window is sized and placed for
        // it before the picture is there.
        const QSize fitted = facts.size.width() > room.width() || facts.size.height() > room.height()
                                 ? facts.size.scaled(room, Qt::KeepAspectRatio)
                                 : facts.size;
        const bool readable = facts.IsReadable() && (!facts.IsOverBudget() || facts.scalesWhileReading);
        m_picture->setMinimumSize(readable ? fitted.expandedTo(kLeast) : kLeast);
        if (facts.IsOverBudget() && !facts.scalesWhileReading) {
            m_picture->setText(Text("The picture is too large to show (%1 x %2)")
                                   .arg(facts.size.width())
                                   .arg(facts.size.height()));
            return;
        }
        m_picture->setText(facts.IsReadable() ? Text("Loading...") : Text("The picture cannot be shown"));
        if (!facts.IsReadable()) {
            return;
        }
        picvue::ReadPictureLater(file, room, this, [this, shown](const QImage& image) {
            if (shown != m_shown) {
                return; // another picture was asked for meanwhile
            }
            m_picture->setPixmap(QPixmap::fromImage(image));
            m_picture->setText(image.isNull() ? Text("The picture cannot be shown") : QString());
        });
    }

    void Step(bool next)
    {
        CImageEvent event(next, m_sessionId, m_msgId);
        Evlane::GetInstance()->FireEvent(event);
    }

    std::string m_path;
    int m_shown = 0; // the picture asked for last
    double m_msgId = 0;
    std::string m_sessionId;
    QLabel* m_picture = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    int m_wheel = 0;
};

QPointer<ViewerWindow>& Viewer()
{
    static QPointer<ViewerWindow> viewer;
    return viewer;
}

} // namespace

void Picvue::showPicture(const std::string& imagePath, double msgId, const std::string& sessionId,
                         bool fromMessage)
{
    auto& viewer = Viewer();
    const bool opening = !viewer;
    if (opening) {
        viewer = new ViewerWindow;
    }
    viewer->Show(imagePath, msgId, sessionId);
    if (opening) {
        viewer->Centre();
    }
    // The buttons say what lies either side of the picture once the pictures' owner answers the
    // probe; a picture of no session (the input's, a page's) has nothing to step to.
    if (sessionId.empty()) {
        viewer->m_prev->setEnabled(false);
        viewer->m_next->setEnabled(false);
    } else {
        if (fromMessage) {
            viewer->m_prev->setEnabled(true);
            viewer->m_next->setEnabled(true);
        }
        CImageEvent probe(false, sessionId, msgId, true);
        Evlane::GetInstance()->FireEvent(probe);
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void Picvue::setPreBtnEnable(bool enable)
{
    if (auto& viewer = Viewer()) {
        viewer->m_prev->setEnabled(enable);
    }
}

void Picvue::setNextBtnEnable(bool enable)
{
    if (auto& viewer = Viewer()) {
        viewer->m_next->setEnabled(enable);
    }
}

QWidget* Picvue::window()
{
    return Viewer().data();
}

std::string Picvue::currentPath()
{
    return Viewer() ? Viewer()->m_path : std::string();
}

double Picvue::currentMsgId()
{
    return Viewer() ? Viewer()->m_msgId : 0;
}

void Picvue::step(bool next)
{
    if (auto& viewer = Viewer()) {
        viewer->Step(next);
    }
}
