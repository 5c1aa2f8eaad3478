/*
 * Shows one chat message as read-only rich text and lets a selection run across several messages.
 * Emoticons and the loading picture are images in the document that refer to resources by URL; a
 * running QMovie replaces the resource frame by frame. Mouse presses, releases and drags go out
 * through the CRichEditCenter singleton to all connected edits, and each decides for itself
 * whether it is in the same list and touched by the drag. A press must come first, because it
 * stores the anchor that later moves measure from. The cross-selection flag lives in the center
 * and is shared by all edits.
 */
#include "rich_edit.h"

#include "client_utils/gui/rich_text_render.h"
#include "client_utils/gui/widget_helpers.h"
#include "data/content_segments.h"
#include "data/sys_face_table.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

using namespace ClientUtils;

namespace {

constexpr int kEmoticonSide = 23;
const QLatin1String kSysFacePrefix(":/sysface/");
// Two spellings of one file: QMovie opens the first, while the frames are stored in the document
// under the second. An image must use the "qrc:/" name to be animated.
const QLatin1String kLoadingGif(":/im_wnd/20000_005_s16.gif");
const QLatin1String kLoadingResource("qrc:/im_wnd/20000_005_s16.gif");
const QLatin1String kAnnouncementIcon("qrc:/im_wnd/ic2.png");

QTextImageFormat EmoticonFormat(const QString& name, QTextCharFormat::VerticalAlignment alignment)
{
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(kEmoticonSide);
    format.setHeight(kEmoticonSide);
    format.setProperty(kRichTextProperty1, 1);
    format.setVerticalAlignment(alignment);
    return format;
}

// Every bubble shows the same few pictures: each is read once. An unreadable one stays empty.
QImage SysFacePicture(const QString& name)
{
    static QHash<QString, QImage> pictures;
    auto it = pictures.find(name);
    if (it == pictures.end()) {
        QImageReader reader(name);
        it = pictures.insert(name, reader.read());
    }
    // QImage is implicitly shared, so returning it by value copies no pixels.
    return *it;
}

} // namespace

CRichEditCenter* CRichEditCenter::GetInstance()
{
    static CRichEditCenter center;
    return &center;
}

CRichEdit::CRichEdit(QWidget* parent) : QTextEdit(parent)
{
    // Connected to the center, this edit also hears its own broadcasts; the slots compare the
    // sender with this to tell them apart.
    CRichEditCenter* center = CRichEditCenter::GetInstance();
    connect(center, &CRichEditCenter::textEditFocused, this, &CRichEdit::_onTextEditFocused);
    connect(center, &CRichEditCenter::textEditMoved, this, &CRichEdit::_onTextEditMoved);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { emit onMsgTextItemMenu(pos); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFont(QApplication::font());
    // Moves must arrive without a pressed button too, or the pointer shape would not change over
    // links and images.
    viewport()->setMouseTracking(true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No border, as "border:none;" would give, without a style sheet per bubble: polishing one
    // costs as much as laying out its text.
    setFrameShape(QFrame::NoFrame);
    // A message is shown, never edited; the mouse still selects.
    setReadOnly(true);
}

// Inserts a face at the cursor in one of three ways: as a picture if the code has a file,
// otherwise as grey text if it has a specific name, otherwise as a notice that it is not
// supported. A null segment or one of another type is ignored.
void CRichEdit::InsertSysFace(const std::shared_ptr<UISegment>& segment)
{
    const auto face = std::dynamic_pointer_cast<UISysFaceSegment>(segment);
    if (!face) {
        return;
    }
    const QString file = GetSysFaceFileName(face->code);
    QTextCursor cursor = textCursor();
    if (!file.isEmpty()) {
        AddAnimation(file);
        const QString name = kSysFacePrefix + file;
        // The resource is added before the image that refers to it, so the layout finds it at
        // once. For files that are not gifs this stays the picture, as no movie replaces it.
        document()->addResource(QTextDocument::ImageResource, QUrl(name), SysFacePicture(name));
        cursor.insertImage(EmoticonFormat(name, QTextCharFormat::AlignBottom));
        return;
    }
    const QString text = GetSysFaceText(face->code);
    QTextCharFormat format;
    format.setAnchor(true);
    format.setForeground(QColor(127, 127, 127));
    // The generic "[emoji]" text says nothing about the face, so it is treated like a missing one.
    if (!text.isEmpty() && text != QCoreApplication::translate("QObject", "[emoji]")) {
        cursor.insertText(text, format);
    } else {
        cursor.insertText(tr("[New emoji not supported, please update the current version]"), format);
    }
}

void CRichEdit::AddAnimation(const QString& file)
{
    const QString name = kSysFacePrefix + file;
    const QUrl url(name);
    // One movie per file is enough: all images with the same name share one resource, so a face
    // used three times animates in step.
    if (m_animationNames.contains(url)) {
        return;
    }
    m_animationNames.append(url);
    if (name.contains(QLatin1String("gif"))) {
        auto* movie = new QMovie(name, QByteArray(), this);
        _watchMovie(movie, url);
    }
    updateGeometry();
}

void CRichEdit::StartLoadingAnimation()
{
    if (m_loadingMovie) {
        return;
    }
    m_loadingMovie = new QMovie(kLoadingGif, QByteArray(), this);
    const QUrl url(kLoadingResource);
    m_animationNames.append(url);
    _watchMovie(m_loadingMovie, url);
}

void CRichEdit::_watchMovie(QMovie* movie, const QUrl& name)
{
    // The name is stored before start(), because the frame slot finds the resource to replace by
    // looking up its sender here.
    m_movieNames.insert(movie, name);
    movie->setCacheMode(QMovie::CacheNone);
    connect(movie, &QMovie::frameChanged, this, &CRichEdit::_onEmotionImageFrameChange);
    movie->start();
}

void CRichEdit::_onEmotionImageFrameChange(int)
{
    // sender() is null when the slot is called directly rather than by a signal; nothing happens
    // then.
    auto* movie = qobject_cast<QMovie*>(sender());
    if (!movie) {
        return;
    }
    document()->addResource(QTextDocument::ImageResource, m_movieNames.value(movie), movie->currentPixmap());
    // Re-setting the wrap width lays the document out again, which repaints the new frame.
    setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
}

void CRichEdit::InsertAnnouncementTitle()
{
    QTextCursor cursor = textCursor();
    QImageReader reader(QString(kAnnouncementIcon).mid(3)); // the reader takes ":/", the document "qrc:/"
    document()->addResource(QTextDocument::ImageResource, QUrl(kAnnouncementIcon), reader.read());
    cursor.insertImage(EmoticonFormat(kAnnouncementIcon, QTextCharFormat::AlignMiddle));

    QFont font = QApplication::font();
    font.setPixelSize(16);
    font.setWeight(40);
    font.setHintingPreference(ClientUtils::TextHinting());
    // Changes the default font of the whole edit, so text without a font of its own also takes the
    // 16 px size.
    setFont(font);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor(QStringLiteral("#007fff")));
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor.insertText(QStringLiteral(" ") + tr("Group announcements"), format);
    cursor.insertText(QStringLiteral("\n"));
}

// Moves the caret to the start without keeping the anchor, which drops the selection. The insert
// methods write at textCursor(), so content inserted after this call would land at the front.
void CRichEdit::ResetSelection()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    m_selected = false;
}

// The grandparent widget stands for the list and is compared by pointer only. An extra widget
// between the edit and its item would make the edit count as part of another list.
QWidget* CRichEdit::_list() const
{
    QWidget* item = parentWidget();
    return item ? item->parentWidget() : nullptr;
}

bool CRichEdit::_broadcasts() const
{
    // The system-message viewer selects only within itself.
    return objectName() != QLatin1String("msgViewWndtextEdit");
}

// Adds the scroll offset, since the layout works in document coordinates: y 10 in a viewport
// scrolled by 100 is y 110. Returns -1 when no character lies exactly under the point.
int CRichEdit::_hitCharacter(const QPoint& viewportPos) const
{
    const QPointF documentPos =
        viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
}

QTextCharFormat CRichEdit::_formatAt(int position) const
{
    // A cursor reports the format of the character before it: stand after the hit character.
    QTextCursor cursor(document());
    // For a hit on character 4 the cursor ends at position 5, and charFormat() then describes
    // character 4.
    cursor.setPosition(position);
    if (!cursor.atEnd()) {
        cursor.movePosition(QTextCursor::NextCharacter);
    }
    return cursor.charFormat();
}

// Goes through global coordinates because the event may belong to another edit, whose local
// position means nothing here. The result is the nearest text position even when the pointer is
// outside this edit; without an event the current pointer position is used.
int CRichEdit::_positionAtGlobal(const QMouseEvent* event) const
{
    const QPoint global = event ? event->globalPos() : QCursor::pos();
    return cursorForPosition(viewport()->mapFromGlobal(global)).position();
}

void CRichEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTextEdit::mousePressEvent(event);
        return;
    }
    m_leftButtonDown = true;
    if (_broadcasts()) {
        // Sent before any selection is made below: the slot of this same edit runs at once and
        // resets its selection, which would otherwise wipe out the new one.
        emit CRichEditCenter::GetInstance()->textEditFocused(this, true, true, _list(), event);
    }
    const int position = _hitCharacter(event->pos());
    if (position >= 0) {
        const QTextCharFormat format = _formatAt(position);
        if (format.objectType() == kReplyTextObject) {
            emit onReplyMsgClicked();
            return;
        }
        if (format.isImageFormat()) {
            QTextCursor cursor(document());
            cursor.setPosition(position);
            // An image takes up one character, so position to position + 1 selects just the image.
            // mouseReleaseEvent then sees a selection and emits no link signal for this click.
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            emit onImgClicked();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void CRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTextEdit::mouseReleaseEvent(event);
        return;
    }
    m_leftButtonDown = false;
    CRichEditCenter* center = CRichEditCenter::GetInstance();
    if (_broadcasts()) {
        emit center->textEditFocused(this, false, true, _list(), event);
    }
    if (center->IsCrossSelecting()) {
        emit center->onToBeSelectAll();
    }
    const QString url = anchorAt(event->pos());
    ZLOG_INFO << " emit onOpenLinkAction url: " << url;
    const QTextCursor cursor = textCursor();
    // A selection means that the user dragged or clicked an image, so only a plain click goes on
    // to the link signals.
    if (!cursor.hasSelection()) {
        // Link cards carry their kind, open mode and application; a plain link carries none.
        const QTextCharFormat format = cursor.charFormat();
        const uint kind = format.property(kRichTextProperty1).toUInt();
        if (kind != 0) {
            emit onUIMsgLinkSingleSignOn(int(format.property(kRichTextProperty2).toUInt()), url,
                int(format.property(kRichTextLinkAppProperty).toUInt()));
        } else {
            // Emitted for clicks outside links as well, then with an empty url, so receivers must
            // accept that.
            emit onOpenLinkAction(url);
        }
    }
    QTextEdit::mouseReleaseEvent(event);
}

void CRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (m_leftButtonDown) {
        emit CRichEditCenter::GetInstance()->textEditMoved(this, true, _list(), event);
    }
    Qt::CursorShape shape = Qt::IBeamCursor;
    const int position = _hitCharacter(event->pos());
    if (position >= 0) {
        const QTextCharFormat format = _formatAt(position);
        if (format.isImageFormat() || format.objectType() == kReplyTextObject) {
            shape = Qt::PointingHandCursor;
        } else {
            const QString anchor = anchorAt(event->pos());
            // Anchors to local files keep the text cursor and do not look clickable.
            if (!anchor.isEmpty() && !anchor.startsWith(QLatin1String("file:///"))) {
                shape = Qt::PointingHandCursor;
            }
        }
    }
    viewport()->setCursor(shape);
    QTextEdit::mouseMoveEvent(event);
}

void CRichEdit::keyPressEvent(QKeyEvent* event)
{
    // Both signals replace the built-in copy, so their receivers have to fill the clipboard. With
    // nothing selected the key goes to the base class.
    if (event->matches(QKeySequence::Copy)) {
        CRichEditCenter* center = CRichEditCenter::GetInstance();
        if (center->IsCrossSelecting()) {
            emit center->onMultiCopy();
            return;
        }
        if (!textCursor().selectedText().isEmpty()) {
            emit onCopyAction();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// Runs in each connected edit for a press (isIn true) or release anywhere. A press in the same
// list clears the old selection and ends cross-selection; edits in other lists keep theirs.
void CRichEdit::_onTextEditFocused(QTextEdit* textEdit, bool isIn, bool, QWidget* parent, QMouseEvent* event)
{
    CRichEditCenter* center = CRichEditCenter::GetInstance();
    const bool sameList = parent == _list();
    if (isIn && sameList) {
        ResetSelection();
        center->SetCrossSelecting(false);
    }
    // Stored in all edits, not just the pressed one: each notes the position in its own text
    // nearest to the pointer, as the starting point for a drag that may reach it later.
    m_anchor = _positionAtGlobal(event);
    if (!(textEdit == this && sameList) && center->IsCrossSelecting()) {
        emit center->onToBeSelectAll();
    }
}

void CRichEdit::_onTextEditMoved(QTextEdit* textEdit, bool isFromRichEdit, QWidget* parent, QMouseEvent* event)
{
    CRichEditCenter* center = CRichEditCenter::GetInstance();
    const bool sameList = parent == _list();
    // The dragged edit needs no range here, since QTextEdit extends its selection itself.
    if (textEdit == this) {
        if (sameList) {
            m_selected = true;
            if (!isFromRichEdit) {
                selectAll(); // a drag over the bubble outside its text takes the whole text
            }
        } else {
            emit center->onSelectMsgContentMoved(textEdit);
        }
        return;
    }
    if (!sameList) {
        emit center->onSelectMsgContentMoved(textEdit);
        return;
    }
    QTextCursor range(document());
    // The anchor may stem from longer text, so it is clamped. characterCount() includes the final
    // paragraph mark: "abc" counts 4, and its last valid position is 3.
    range.setPosition(qBound(0, m_anchor, document()->characterCount() - 1));
    range.setPosition(_positionAtGlobal(event), QTextCursor::KeepAnchor);
    // The range only tests whether the pointer has moved over this text since the press. Until the
    // drag reaches the edit, both ends fall on the same nearest position and the range is empty.
    // Once it is not, the whole message is selected rather than the range.
    if (range.hasSelection()) {
        m_selected = true;
        center->SetCrossSelecting(true);
        emit center->onChangeToMultiSelect();
        selectAll();
    } else {
        // Dragging back to where the range is empty again takes this message out of the selection.
        ResetSelection();
    }
    emit center->onSelectMsgContentMoved(textEdit);
}
