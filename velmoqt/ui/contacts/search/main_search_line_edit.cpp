/*
 * Turns what happens in a line edit into signals and keeps its two icons and its placeholder
 * fitted to its width. Typing reaches _onTextChanged, which updates the clear button and reports
 * whether the box is empty; presses, keys and focus changes are reported from the event handlers,
 * which also pass each event to QLineEdit. Resizing and painting both lead to _fitPlaceholder,
 * which shortens the placeholder but keeps the full text for later fits.
 */
#include "main_search_line_edit.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

CMainSearchLineEdit::CMainSearchLineEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    searchBtn = new QPushButton(this);
    searchBtn->setObjectName(QStringLiteral("searchBtn"));
    searchBtn->setFixedSize(14, 14);
    searchBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(\":/common/searchbar/02_004@2x.png\");background:transparent;}"));
    // The box keeps the keys: a press on the magnifier starts a search as a press on the box does.
    searchBtn->setFocusPolicy(Qt::NoFocus);
    searchBtn->setCursor(Qt::IBeamCursor);
    connect(searchBtn, &QPushButton::clicked, this, [this] {
        emit onShowSearchDialog(mapToGlobal(searchBtn->geometry().center()));
        setFocus(Qt::MouseFocusReason);
    });
    layout->addWidget(searchBtn);
    layout->addStretch();

    clearBtn = new QPushButton(this);
    clearBtn->setObjectName(QStringLiteral("clearBtn"));
    clearBtn->setFocusPolicy(Qt::NoFocus);
    clearBtn->hide();
    clearBtn->setFixedSize(14, 14);
    clearBtn->setCursor(Qt::ArrowCursor);
    clearBtn->setAutoFillBackground(false);
    // One picture holds the normal, hover and pressed states one above the other.
    clearBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(\":/common/searchbar/20000_027@2x.png\") 0 0 56 0 stretch;"
        "background:transparent;border-radius:4px;}"
        "QPushButton:hover{border-image:url(\":/common/searchbar/20000_027@2x.png\") 28 0 28 0 stretch;}"
        "QPushButton:pressed{border-image:url(\":/common/searchbar/20000_027@2x.png\") 56 0 0 0 stretch;}"));
    connect(clearBtn, &QPushButton::clicked, this, &CMainSearchLineEdit::_onClearText);
    layout->addWidget(clearBtn);

    layout->setContentsMargins(10, 0, 10, 0);
    // The typed text must stay clear of the icons laid over the box: 14 + 20 = 34 pixels on the
    // left, 14 on the right.
    setTextMargins(searchBtn->width() + 20, 0, clearBtn->width(), 0);
    setClearButtonEnabled(false);
    connect(this, &QLineEdit::textChanged, this, &CMainSearchLineEdit::_onTextChanged);
}

CMainSearchLineEdit::~CMainSearchLineEdit() = default;

int CMainSearchLineEdit::TextWidth() const
{
    // QLineEdit keeps 2 pixels of its own on each side inside the margins.
    const QMargins margins = textMargins();
    // A box 200 pixels wide leaves 200 - 34 - 14 - 4 = 148 for text; one of 40 would give -12 and
    // yields 0.
    return qMax(0, contentsRect().width() - margins.left() - margins.right() - 4);
}

void CMainSearchLineEdit::_fitPlaceholder()
{
    // m_shownPlaceholder is the last text written here, so a different placeholder can only be a
    // new one from the owner.
    if (placeholderText() != m_shownPlaceholder) {
        m_fullPlaceholder = placeholderText(); // set from outside since the last fit
    }
    // Eliding starts from the full text, not the shown one, so a box that grows gets its lost
    // letters back.
    m_shownPlaceholder = fontMetrics().elidedText(m_fullPlaceholder, Qt::ElideRight, TextWidth());
    if (placeholderText() != m_shownPlaceholder) {
        setPlaceholderText(m_shownPlaceholder);
    }
    setToolTip(m_shownPlaceholder == m_fullPlaceholder ? QString() : m_fullPlaceholder);
}

void CMainSearchLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    _fitPlaceholder();
}

void CMainSearchLineEdit::paintEvent(QPaintEvent* event)
{
    // setPlaceholderText is not virtual and causes no resize, so a new placeholder is noticed at
    // the next paint. After the fit both texts are equal and the check stays quiet.
    if (placeholderText() != m_shownPlaceholder) {
        _fitPlaceholder();
    }
    QLineEdit::paintEvent(event);
}

void CMainSearchLineEdit::_onClearText()
{
    clear();
}

void CMainSearchLineEdit::_onTextChanged()
{
    clearBtn->setVisible(!text().isEmpty() && !isReadOnly());
    // Text set by the program while the focus is elsewhere is not reported. With focus, typing a
    // first letter sends false and deleting the last one sends true.
    if (hasFocus()) {
        emit onInputShowGlobalSearchEnter(text().isEmpty());
    }
}

void CMainSearchLineEdit::mousePressEvent(QMouseEvent* event)
{
    emit onShowSearchDialog(event->globalPos());
    QLineEdit::mousePressEvent(event);
}

void CMainSearchLineEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit onLineEditKeyPress(2);
        break;
    case Qt::Key_Up:
        emit onLineEditKeyPress(0);
        break;
    case Qt::Key_Down:
        emit onLineEditKeyPress(1);
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

// The placeholder is the one the box's owner set, shown whenever the box is empty, focused or not.
void CMainSearchLineEdit::focusInEvent(QFocusEvent* event)
{
    // Focus gained by Tab or by a plain setFocus call sends nothing, which is why the magnifier's
    // handler passes MouseFocusReason.
    if (event->reason() == Qt::MouseFocusReason) {
        emit onInputShowGlobalSearchEnter(true);
    }
    QLineEdit::focusInEvent(event);
}

void CMainSearchLineEdit::focusOutEvent(QFocusEvent* event)
{
    emit onInputShowGlobalSearchEnter(false);
    QLineEdit::focusOutEvent(event);
    emit onFinshedShowSearchDialog();
}
