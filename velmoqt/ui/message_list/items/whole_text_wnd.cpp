/*
 * Shows a message's full text in a separate window and supplies the link that leads there. A view
 * that cut a text calls AppendLink to end its document, recognises the click with IsLink and joins
 * the text with TextOf for the constructor. The window holds the text twice: split into blocks for
 * display, and unchanged in m_text for copying.
 */
#include "whole_text_wnd.h"

#include "client_utils/display_text.h"
#include "data/msg_info.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Shared by AppendLink and IsLink; the link stops working if the two use different values.
const QLatin1String kLinkAnchor("velmo-whole-text:");

} // namespace

CWholeTextWnd::CWholeTextWnd(const QString& text, QWidget* parent) : QWidget(parent, Qt::Window), m_text(text)
{
    setObjectName(QStringLiteral("CWholeTextWnd"));
    // Closing deletes the object, so it has to be created with new and no pointer to it may be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Whole message"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("wholeText"));
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont font = m_view->font();
    font.setPixelSize(14);
    m_view->setFont(font);
    m_view->setPlainText(ClientUtils::SplitIntoViewerBlocks(text));
    layout->addWidget(m_view);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_copy = new QPushButton(tr("Copy"), this);
    m_copy->setObjectName(QStringLiteral("copyWholeText"));
    buttons->addWidget(m_copy);
    layout->addLayout(buttons);
    // Copies m_text and not the view's content, whose block breaks are not part of the message.
    connect(m_copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_text); });
    // Over the window it was opened from, not where the window manager happens to put it.
    if (parent != nullptr) {
        // Both points are centres, so their difference is the top left corner: a parent centred at
        // (1000, 600) puts this 640 by 520 window at (681, 341).
        move(parent->window()->frameGeometry().center() - rect().center());
    }
}

void CWholeTextWnd::AppendLink(QTextCursor& cursor, const QFont& font)
{
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat plain;
    plain.setFont(font);
    cursor.insertText(QString(QChar(0x2026)), plain);
    cursor.insertBlock();
    QTextCharFormat link = plain;
    // Making text an anchor does not change its look, so colour and underline are set by hand.
    const QColor colour = QGuiApplication::palette().color(QPalette::Link);
    link.setAnchor(true);
    link.setAnchorHref(kLinkAnchor);
    link.setForeground(colour);
    link.setFontUnderline(true);
    cursor.insertText(tr("Show the whole message"), link);
}

bool CWholeTextWnd::IsLink(const QString& anchor)
{
    // The whole anchor must match; an address that merely begins with it counts as an ordinary
    // link.
    return anchor == kLinkAnchor;
}

QString CWholeTextWnd::TextOf(const CMsgInfo& msg)
{
    QString text;
    for (const UISegmentPtr& segment : msg.segments) {
        // Segments of other kinds are skipped without a trace: "ab", a picture and "cd" give
        // "abcd".
        if (const auto run = SegmentAs<UITxtSegment>(segment)) {
            text += run->text;
        }
    }
    return text;
}

void CWholeTextWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
