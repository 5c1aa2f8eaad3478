#include "win_titlebar.h"

#include "title_glyphs.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QStyle>
#include <QVariant>

namespace {

constexpr int kButtonSize = 30;
constexpr int kLogoSize = 20;
const char kMaximizeProperty[] = "maximizeProperty";

bool IsZoomedWidget(const QWidget* w)
{
    // Only a window with a native window of its own can be maximised. Its requested state counts:
    // the resize that maximising causes may arrive before the platform window reports the state.
    return w->internalWinId() != 0 && w->isWindow() && (w->windowState() & Qt::WindowMaximized);
}

} // namespace

CWinTitlebar::CWinTitlebar(QWidget* parent)
    : QWidget(parent)
    , m_minimizeButton(this)
    , m_maximizeButton(this)
    , m_closeButton(this)
    , m_logoLabel(this)
    , m_titleLabel(this)
{
    m_maximizeButton.setCheckable(true);

    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(QColor("#F5F6F7")));
    setAutoFillBackground(true);
    setPalette(pal);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("background-color: #F5F6F7");

    setContentsMargins(0, 0, 0, 0);
    setLayout(&m_layout);

    m_logoLabel.setFixedSize(kLogoSize, kLogoSize);
    m_logoLabel.setWindowIcon(QIcon(":/images/logo.jpg"));
    m_logoLabel.setScaledContents(true);
    m_logoLabel.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logoLabel.setPalette(pal);

    m_titleLabel.setText("Velmo");
    m_titleLabel.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_titleLabel.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel.setPalette(pal);

    m_layout.addWidget(&m_logoLabel);
    m_layout.addSpacing(5);
    m_layout.addWidget(&m_titleLabel);
    m_layout.addWidget(&m_minimizeButton);
    m_layout.addWidget(&m_maximizeButton);
    m_layout.addWidget(&m_closeButton);
    m_layout.setSpacing(0);
    m_layout.setContentsMargins(5, 0, 0, 0);

    m_minimizeButton.setObjectName("minimizeButton");
    m_maximizeButton.setObjectName("maximizeButton");
    m_closeButton.setObjectName("closeButton");
    m_maximizeButton.setProperty(kMaximizeProperty, "maximize");

    m_minimizeButton.setFixedSize(kButtonSize, kButtonSize);
    m_maximizeButton.setFixedSize(kButtonSize, kButtonSize);
    m_closeButton.setFixedSize(kButtonSize, kButtonSize);

    connect(&m_minimizeButton, &QPushButton::clicked, this, &CWinTitlebar::showMinimized);
    connect(&m_closeButton, &QPushButton::clicked, this, &CWinTitlebar::close);
    connect(&m_maximizeButton, &QPushButton::clicked, this, [this](bool checked) {
        if (checked) {
            Q_EMIT showMaximized();
        } else {
            Q_EMIT showNormal();
        }
    });

    for (QPushButton* button : {&m_minimizeButton, &m_maximizeButton, &m_closeButton}) {
        button->setFlat(true);
        // Clicked, never focused: a window's first key must not minimise or close it.
        button->setFocusPolicy(Qt::NoFocus);
    }
    _applyGlyphs();
    installEventFilter(this);
}

CWinTitlebar::~CWinTitlebar() = default;

QPushButton* CWinTitlebar::minimizeButton() const { return &m_minimizeButton; }
QPushButton* CWinTitlebar::maximizeButton() const { return &m_maximizeButton; }
QPushButton* CWinTitlebar::closeButton() const { return &m_closeButton; }
QLabel* CWinTitlebar::titleIcon() const { return &m_logoLabel; }
QLabel* CWinTitlebar::titleLabel() const { return &m_titleLabel; }

void CWinTitlebar::setWndTitle(QString title)
{
    m_titleText = std::move(title);
    m_titleLabel.setText(m_titleText);
}

void CWinTitlebar::setTitleLabelCenter() const
{
    m_titleLabel.setAlignment(Qt::AlignCenter);
}

void CWinTitlebar::updateMaximizeButton()
{
    _showZoomed(IsZoomedWidget(window()));
}

void CWinTitlebar::_showZoomed(bool zoomed)
{
    m_maximizeButton.setChecked(zoomed);
    const char* value = zoomed ? "restore" : "maximize";
    if (m_maximizeButton.property(kMaximizeProperty).toString() != QLatin1String(value)) {
        m_maximizeButton.setProperty(kMaximizeProperty, value);
        // Re-polish so that style-sheet rules keyed on the property apply.
        m_maximizeButton.setStyle(QApplication::style());
        _applyGlyphs();
    }
}

void CWinTitlebar::_applyGlyphs()
{
    const bool restore = m_maximizeButton.property(kMaximizeProperty).toString() == QLatin1String("restore");
    framix_detail::ApplyTitleGlyphs(&m_minimizeButton, &m_maximizeButton, &m_closeButton, restore);
}

bool CWinTitlebar::eventFilter(QObject* obj, QEvent* event)
{
    if (!obj || !obj->isWidgetType()) {
        return false;
    }
    auto* watched = static_cast<QWidget*>(obj);
    switch (event->type()) {
    case QEvent::Resize:
        // The bar's own resize follows its window's: the window's state is the one to show.
        _showZoomed(IsZoomedWidget(watched == this ? window() : watched));
        return true;
    case QEvent::StyleChange:
        if (watched == this) {
            _applyGlyphs();
        }
        return false;
    case QEvent::WindowIconChange:
        m_logoLabel.setPixmap(watched->windowIcon().pixmap(m_logoLabel.size(), QIcon::Normal, QIcon::Off));
        return true;
    default:
        return false;
    }
}
