/*
 * Lets the user pick a picture, zoom and drag it inside a fixed square, and emits the visible part
 * as a pixmap. A chosen picture goes through SetAvatarPixmap, which keeps the full-size original,
 * works out the size that just fills the square and sets the slider range from it. The slider is
 * hidden but still holds the zoom: the wheel changes its value, and _onScaledChanged redraws the
 * label from the original and centres the view. _onOk then cuts the square out by the scroll
 * positions, so slider, label and scroll bars have to stay in step.
 */
#include "avatar_select_wnd.h"
#include "ui/dialogs/named_widget.h"

#include "drag_scroll_area.h"
#include "ui/shared/application_helpers.h"
#include "ui/shared/styled_buttons.h"

#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/image_reader.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

AvatarSelectWnd::AvatarSelectWnd(QWidget* parent) : CCustomDialog(parent)
{
    // Has to run first, as the lines below use the slider, the scroll area and the buttons it
    // creates.
    _buildForm();
    clientWidget()->setStyleSheet(
        QStringLiteral("#ChangeHeaderWnd {background:white;} #label {font-size:13px;color:#7f7f7f;}"));
    setIconVisible(false);
    setWndTitle(tr("Profile Photo Setting"));
    setWindowTitle(tr("Profile Photo Setting"));
    m_slider->setEnabled(false);
    m_overlay = new QWidget(m_scrollArea);
    m_overlay->setAttribute(Qt::WA_TranslucentBackground);
    // The overlay lies on top of the scroll area, so it has to let mouse events through; otherwise
    // neither the drag nor the wheel would reach the picture.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->hide();
    m_overlay->installEventFilter(this);
    m_scrollArea->installEventFilter(this);
    // The filter is needed on the viewport as well as on the area, because the viewport gets the
    // wheel event first and would scroll with it. Qt runs the filter installed last first, so this
    // one comes before the scroll area's own.
    m_scrollArea->viewport()->installEventFilter(this);
    m_slider->installEventFilter(this);
    // Hidden, but still the holder of the zoom value: its range limits the zoom, and its
    // valueChanged signal triggers the redraw.
    m_slider->hide();
    connect(m_upload, &QPushButton::clicked, this, &AvatarSelectWnd::_onAvatarChange);
    connect(m_default, &QPushButton::clicked, this, &AvatarSelectWnd::_onAvatarDefault);
    connect(m_slider, &QSlider::valueChanged, this, &AvatarSelectWnd::_onScaledChanged);
    connect(m_ok, &QPushButton::clicked, this, &AvatarSelectWnd::_onOk);
    connect(m_cancel, &QPushButton::clicked, this, &AvatarSelectWnd::_onCancel);
    // Stays disabled until a picture has been loaded by _onAvatarChange or _onAvatarDefault.
    m_ok->setEnabled(false);
    m_default->setEnabled(!getDefaultAvatar());
    adjustSize();
    // Hidden after adjustSize, so the size computed there still counts this button.
    m_default->hide();
}

AvatarSelectWnd::~AvatarSelectWnd() = default;

void AvatarSelectWnd::_buildForm()
{
    m_form = MakeNamed<QWidget>(clientWidget(), "ChangeHeaderWnd");
    auto* host = new QVBoxLayout(clientWidget());
    host->setContentsMargins(0, 0, 0, 0);
    host->addWidget(m_form);
    m_form->resize(360, 390);
    m_form->setMinimumSize(360, 390);
    auto* column = new QVBoxLayout(m_form);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto* squareRow = new QHBoxLayout();
    squareRow->setObjectName(QStringLiteral("horizontalLayout"));
    squareRow->setSpacing(6);
    const QMargins defaults = m_form->style() ? QMargins(9, 10, 9, 15) : QMargins();
    squareRow->setContentsMargins(defaults);
    m_scrollArea = MakeNamed<DragScrollArea>(m_form, "scrollArea");
    m_scrollArea->setFixedSize(kSquare, kSquare);
    m_scrollArea->setWidgetResizable(true);
    m_contents = MakeNamed<QWidget>(m_scrollArea, "scrollAreaWidgetContents");
    m_contents->setGeometry(0, 0, 278, 278);
    auto* inner = new QVBoxLayout(m_contents);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    m_header = MakeNamed<QLabel>(m_contents, "label_header");
    m_header->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_header);
    m_scrollArea->setWidget(m_contents);
    // The zoom sizes the picture itself; the area only scrolls it.
    m_scrollArea->setWidgetResizable(false);
    squareRow->addWidget(m_scrollArea);
    column->addLayout(squareRow);

    auto* sliderWidget = MakeNamed<QWidget>(m_form, "sliderWidget");
    auto* hintRow = new QHBoxLayout(sliderWidget);
    hintRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    hintRow->setSpacing(0);
    hintRow->setContentsMargins(10, 0, 10, 0);
    m_hint = MakeNamed<QLabel>(sliderWidget, "label");
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_hint->setWordWrap(true);
    m_hint->setText(tr("You can zoom in/out the picture with the mouse wheel"));
    hintRow->addWidget(m_hint);
    column->addWidget(sliderWidget);
    m_slider = MakeNamed<QSlider>(m_form, "horizontalSlider");
    m_slider->setOrientation(Qt::Horizontal);
    // Only a starting value: SetAvatarPixmap multiplies the current maximum by the fit ratio to
    // get the minimum and then replaces both limits.
    m_slider->setMaximum(500);
    column->addWidget(m_slider);
    column->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* status = MakeNamed<QWidget>(m_form, "widget_status");
    status->setFixedHeight(40);
    auto* buttons = new QHBoxLayout(status);
    buttons->setObjectName(QStringLiteral("horizontalLayout_4"));
    buttons->setSpacing(5);
    buttons->setContentsMargins(10, 0, 10, 10);
    m_upload = MakeNamed<CButtonType2>(status, "pushButton_upload");
    m_upload->setText(tr("Upload"));
    m_default = MakeNamed<CButtonType2>(status, "pushButton_default");
    m_default->setText(tr("Default"));
    m_ok = MakeNamed<CButtonType1>(status, "pushButton_ok");
    m_ok->setText(tr("OK"));
    m_ok->setFixedHeight(28);
    m_cancel = MakeNamed<CButtonType2>(status, "pushButton_cancel");
    m_cancel->setText(tr("Cancel"));
    // The list type is spelled out because the buttons belong to two classes, from which a plain
    // braced list could not deduce one element type.
    for (QPushButton* button : std::initializer_list<QPushButton*>{m_upload, m_default, m_ok, m_cancel}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Keeps Enter from pressing whichever button has the focus, as a QDialog does with
        // auto-default buttons.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    column->addWidget(status);
}

// Fits the shorter side to the square, so the picture covers it fully and the longer side can be
// dragged. With a maximum of 500, a 1120 x 560 picture is fitted to 560 x 280 and start becomes
// 500 * 280 / 560 = 250. The slider then runs from 250 to 1250, which stands for 1 to 5 times the
// fitted size.
void AvatarSelectWnd::SetAvatarPixmap(const QPixmap& image)
{
    if (image.isNull()) {
        return;
    }
    // The original is kept because each zoom step scales from it; scaling the last result again
    // would lose detail with every step.
    m_fullImage = image;
    const bool wide = image.height() < image.width();
    const QPixmap fitted = wide ? image.scaledToHeight(kSquare, Qt::SmoothTransformation)
                                : image.scaledToWidth(kSquare, Qt::SmoothTransformation);
    const int m = m_slider->maximum();
    int start = 0;
    if (wide) {
        start = image.height() ? m * fitted.height() / image.height() : 0;
    } else {
        start = image.width() ? m * fitted.width() / image.width() : 0;
    }
    // Has to be set before the slider limits: changing them can move the value, which runs
    // _onScaledChanged at once, and that reads m_baseSize.
    m_baseSize = fitted.size();
    m_contents->resize(image.size());
    m_slider->setEnabled(true);
    m_slider->setMinimum(start);
    m_slider->setMaximum(5 * start);
    m_slider->setValue(start);
    // The value may have stayed where it was; show the fitted picture in any case.
    _onScaledChanged(m_slider->value());
    m_overlay->show();
}

// Turns the slider value into a factor relative to the minimum, where the picture just fits. With
// a minimum of 250 and a base size of 560 x 280, the value 500 gives factor 2 and a picture of
// 1120 x 560.
void AvatarSelectWnd::_onScaledChanged(int nValue)
{
    // Until a picture is set, the slider can still be moved by the wheel; there is nothing to draw
    // then, and the minimum of 0 must not become a divisor below.
    if (m_fullImage.isNull() || m_slider->minimum() <= 0) {
        return;
    }
    const double factor = static_cast<double>(nValue) / m_slider->minimum();
    const QSize target(qRound(m_baseSize.width() * factor), qRound(m_baseSize.height() * factor));
    const QPixmap scaled = m_fullImage.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_contents->resize(scaled.size());
    m_header->setPixmap(scaled);
    // The ranges are set after the resize, which lets the scroll area compute its own. They are
    // measured against kSquare, the same size _onOk cuts out: 1120 x 560 gives 0 to 840 across and
    // 0 to 280 down.
    m_scrollArea->horizontalScrollBar()->setRange(0, qMax(0, scaled.width() - kSquare));
    m_scrollArea->verticalScrollBar()->setRange(0, qMax(0, scaled.height() - kSquare));
    // Each zoom step returns to the middle, here 420 and 140, so an earlier drag is not kept.
    m_scrollArea->horizontalScrollBar()->setValue((scaled.width() - kSquare) / 2);
    m_scrollArea->verticalScrollBar()->setValue((scaled.height() - kSquare) / 2);
}

void AvatarSelectWnd::_onAvatarChange()
{
    QString path;
    if (m_chooseFile) {
        path = m_chooseFile();
    } else {
        const QList<QUrl> files = ClientUtils::ShowFileDialog(tr("Change Profile Photo"),
            tr("Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)"), QString(), QFileDialog::ExistingFile);
        // A URL that is not a local file gives an empty path and ends like a cancelled dialog.
        path = files.isEmpty() ? QString() : files.first().toLocalFile();
    }
    if (path.isEmpty()) {
        return;
    }
    const QImage image = ClientUtils::CImageReader(path);
    if (image.isNull()) {
        // Keep what is shown, and keep "OK" as it was, so nothing unreadable is handed out.
        m_hint->setText(tr("The picture \"%1\" cannot be read. Please choose another one.")
                            .arg(QFileInfo(path).fileName()));
        ZLOG_WARNING << "avatar picture cannot be read:" << path;
        return;
    }
    m_hint->setText(tr("You can zoom in/out the picture with the mouse wheel"));
    SetAvatarPixmap(QPixmap::fromImage(image));
    setDefaultAvatar(false);
    m_ok->setEnabled(true);
}

void AvatarSelectWnd::_onAvatarDefault()
{
    setDefaultAvatar(true);
    SetAvatarPixmap(QPixmap(QStringLiteral(":/common_res/200_001.png")));
    m_default->setEnabled(false);
    m_ok->setEnabled(true);
}

// Emits the cut-out and leaves the dialog open. The check for an empty pixmap is needed because
// "OK" can be enabled without a picture having reached the label.
void AvatarSelectWnd::_onOk()
{
    const QPixmap* shown = m_header->pixmap();
    if (!shown || shown->isNull()) {
        ZLOG_WARNING << "AvatarSelectWnd::_onOk change avatar pixmap is empty!";
        return;
    }
    QPixmap square(kSquare, kSquare);
    // White shows wherever the picture is transparent or does not reach.
    square.fill(Qt::white);
    // The label centres a picture smaller than the square; take what the square shows.
    const QPoint offset = m_header->contentsRect().center() - shown->rect().center();
    // The scroll value is the left or top edge of the visible part. A 200 px picture in a 280 px
    // label has centres 99 and 139, so the offset is 40 and the source starts at -40; the painter
    // then places the picture 40 px into the square.
    const QRect source(m_scrollArea->horizontalScrollBar()->value() - qMax(0, offset.x()),
                       m_scrollArea->verticalScrollBar()->value() - qMax(0, offset.y()), kSquare, kSquare);
    QPainter painter(&square);
    painter.drawPixmap(QPoint(0, 0), *shown, source);
    painter.end();
    emit onUiUpdateAvatar(square);
}

void AvatarSelectWnd::_onCancel() { close(); }

bool AvatarSelectWnd::eventFilter(QObject* obj, QEvent* event)
{
    // The overlay takes the area's size whenever it is painted; the event still goes on, so the
    // painting itself is not held up.
    if (obj == m_overlay && event->type() == QEvent::Paint) {
        m_overlay->resize(m_scrollArea->size());
    } else if ((obj == m_scrollArea || obj == m_scrollArea->viewport()) && event->type() == QEvent::Wheel) {
        // A usual mouse notch is 120 units, so it moves the slider by 240. With limits of 250 and
        // 1250 the first notch goes from 250 to 490, nearly twice the fitted size; setValue clamps
        // at both ends.
        m_slider->setValue(m_slider->value() + 2 * static_cast<QWheelEvent*>(event)->angleDelta().y());
        // The wheel zooms; it must not also scroll the view away from the centre.
        if (obj != m_scrollArea) {
            return true;
        }
    } else if (obj == m_slider && event->type() == QEvent::MouseButtonRelease) {
        auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton && m_slider->width() > 0) {
            m_slider->setValue(m_slider->minimum() +
                               (m_slider->maximum() - m_slider->minimum()) * release->pos().x() / m_slider->width());
            event->accept();
        }
    }
    return CCustomDialog::eventFilter(obj, event);
}

void AvatarSelectWnd::closeEvent(QCloseEvent* event)
{
    // Cancel ends up here too, through close(), so the owner gets the same signal however the
    // window is closed.
    emit onClose();
    CCustomDialog::closeEvent(event);
}
