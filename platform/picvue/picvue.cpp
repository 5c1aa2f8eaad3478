#include "picvue.h"

#include "image_event.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class ViewerWindow final : public QWidget {
public:
    ViewerWindow()
    {
        setWindowTitle(QObject::tr("Picture"));
        setAttribute(Qt::WA_DeleteOnClose);
        m_picture = new QLabel(this);
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setMinimumSize(200, 150);
        m_prev = new QPushButton(QObject::tr("Previous"), this);
        m_next = new QPushButton(QObject::tr("Next"), this);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_prev);
        buttons->addWidget(m_next);
        buttons->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_picture, 1);
        layout->addLayout(buttons);
        QObject::connect(m_prev, &QPushButton::clicked, this, [this] { Step(false); });
        QObject::connect(m_next, &QPushButton::clicked, this, [this] { Step(true); });
    }

    void Show(const std::string& path, double msgId, const std::string& sessionId)
    {
        m_path = path;
        m_msgId = msgId;
        m_sessionId = sessionId;
        QPixmap pixmap(QString::fromStdString(path));
        if (!pixmap.isNull()) {
            const QSize room = screen() ? screen()->availableSize() * 0.8 : QSize(1024, 768);
            if (pixmap.width() > room.width() || pixmap.height() > room.height()) {
                pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
        }
        m_picture->setPixmap(pixmap);
        m_picture->setText(pixmap.isNull() ? QObject::tr("The picture cannot be shown") : QString());
    }

    void Step(bool next)
    {
        CImageEvent event(next, m_sessionId, m_msgId);
        Evlane::GetInstance()->FireEvent(event);
    }

    std::string m_path;
    double m_msgId = 0;
    std::string m_sessionId;
    QLabel* m_picture = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
};

QPointer<ViewerWindow>& Viewer()
{
    static QPointer<ViewerWindow> viewer;
    return viewer;
}

} // namespace

void Picvue::showPicture(const std::string& imagePath, double msgId, const std::string& sessionId,
                         bool /*fromMessage*/)
{
    auto& viewer = Viewer();
    if (!viewer) {
        viewer = new ViewerWindow;
    }
    viewer->Show(imagePath, msgId, sessionId);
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

void Picvue::step(bool next)
{
    if (auto& viewer = Viewer()) {
        viewer->Step(next);
    }
}
