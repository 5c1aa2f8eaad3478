/*
 * Keeps the whole title in m_fullTitle while the edit displays a version cut to its width.
 * SetTitle and a resize lead to _showElided, which puts the cut text in place and offers the whole
 * title as a tooltip. In editable mode, gaining focus swaps in the whole title and sets m_editing;
 * losing focus or pressing Enter leads to _finishEdit, which either restores the old title or
 * adopts the new one and emits the change signal. In read-only mode a left press emits the click
 * signal instead.
 */
#include "sess_title_line_edit.h"
#include "ui/shared/view_text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>

namespace {
// The frame the focus style draws (1 pixel).
constexpr int kFrame = 1;
const char* kEditableStyle = "#titleLabel {  font-size: 16px;  font-weight: bold;  border: none;  background: transparent;}"
                             "#titleLabel:hover {  background: #cfd5da;  font-size: 16px;  border: none;}"
                             "#titleLabel:focus {  background: white;  color: black;  border-radius: 2px;  border: 1px solid #e8e8e8;}";
const char* kReadOnlyStyle = "#titleLabel {  font-size: 16px;  font-weight: bold;  border: none;  background: transparent;}"
                             "#titleLabel:hover {  background: white;  font-size: 16px;  border: none;}"
                             "#titleLabel:focus {  background: white;  color: black;  border-radius: 2px;  border: 1px solid #e8e8e8;}";
} // namespace

CSessTitleLineEdit::CSessTitleLineEdit(QWidget* parent) : QLineEdit(parent)
{
    installEventFilter(this);
    setMaximumWidth(kMaxWidth);
    SetEditable(false);
    connect(this, &QLineEdit::editingFinished, this, &CSessTitleLineEdit::_finishEdit);
}

void CSessTitleLineEdit::SetTitle(const QString& title)
{
    m_fullTitle = title;
    _showElided();
    updateGeometry();
}

int CSessTitleLineEdit::_textRoom() const
{
    // QLineEdit keeps 2 pixels of its own on each side of its text, inside its frame.
    const QMargins margins = textMargins();
    // With zero text margins and a contents width of 108 the text gets 108 - 4 - 2 = 102 pixels.
    // qMax keeps the result from going negative on a very narrow edit.
    return qMax(0, contentsRect().width() - margins.left() - margins.right() - 4 - 2 * kFrame);
}

QSize CSessTitleLineEdit::sizeHint() const
{
    QSize hint = QLineEdit::sizeHint();
    // The last 2 pixels are slack: a 100 pixel title asks for 100 + 4 + 2 + 2 = 108, which
    // _textRoom turns back into 102, so a title granted its full hint is not elided.
    const int wanted = fontMetrics().horizontalAdvance(m_fullTitle) + textMargins().left() + textMargins().right() + 4 +
                       2 * kFrame + 2;
    hint.setWidth(qMin(kMaxWidth, qMax(wanted, minimumSizeHint().width())));
    return hint;
}

void CSessTitleLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (!m_editing) {
        _showElided();
    }
}

void CSessTitleLineEdit::_showElided()
{
    // Cut to the room the edit has where it stands, with an ellipsis, never clipped at its edge.
    const int room = isVisible() || testAttribute(Qt::WA_Resized) ? _textRoom() : kMaxWidth - 10;
    m_showTitle = fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, room);
    setText(m_showTitle);
    setCursorPosition(0);
    setToolTip(m_showTitle == m_fullTitle ? QString() : PlainToolTip(m_fullTitle));
}

void CSessTitleLineEdit::SetEditable(bool editable)
{
    m_editable = editable;
    setReadOnly(!editable);
    setFocusPolicy(editable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(editable ? Qt::IBeamCursor : Qt::PointingHandCursor);
    setStyleSheet(QLatin1String(editable ? kEditableStyle : kReadOnlyStyle));
}

void CSessTitleLineEdit::ClearTitles()
{
    m_fullTitle.clear();
    m_showTitle.clear();
    clear();
}

void CSessTitleLineEdit::_finishEdit()
{
    // One edit can arrive here twice, from FocusOut in the filter and from editingFinished; the
    // first call clears m_editing, so the second returns and the signal goes out once.
    if (!m_editing)
        return;
    m_editing = false;
    const QString edited = text().trimmed();
    // Only the user's own edit is held to the limit; an empty or unchanged one keeps the title.
    if (edited.isEmpty() || edited == m_fullTitle || edited.size() > kMaxTitleLength) {
        _showElided();
        return;
    }
    // The title is stored before the signal, so a receiver that reads GetFullTitle sees the new
    // one.
    SetTitle(edited);
    emit onMupltiSessTitleChanged(edited);
}

bool CSessTitleLineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (m_editable) {
                m_editing = true;
                // The elided text must be replaced before typing starts, or _finishEdit would take
                // the ellipsis as part of a new title.
                setText(m_fullTitle);
                selectAll();
            }
            break;
        case QEvent::FocusOut:
            _finishEdit();
            break;
        case QEvent::MouseButtonPress:
            if (!m_editable && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                emit onSessTitleClicked();
            break;
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}
