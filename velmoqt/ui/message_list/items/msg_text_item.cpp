/*
 * Puts a message's text, links and pictures into a read-only bubble that shrinks to its widest
 * line, and turns mouse actions on it into signals. New content enters through SetContent or
 * SetSimpleText, which empty the view, insert inside one edit block and void the old fit.
 * UpdateSize then finds the wrap width and fixes the bubble's size; a resize of the cell runs it
 * again. LastFit hands the result to another item's SetContent, which can then skip the search for
 * the width. Clicks on the text pass through the event filter, which tells links, pictures and row
 * selection apart.
 */
#include "msg_text_item.h"

#include "file_msg_forms.h"
#include "whole_text_wnd.h"

#include "ui/message_list/delegate/msg_list_context.h"
#include "ui/message_list/table_view/table_view.h"

#include "ui/shared/avatar_loader.h"
#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/display_text.h"
#include "client_utils/session_id.h"
#include "model/avatar_model.h"
#include "model/file_model.h"
#include "model/model_hub.h"
#include "picvue.h"
#include "ui/shared/small_widgets.h"
#include "ui/chat/widgets/rich_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// The one font for inserted text. UpdateSize sets the same pixel size and hinting on the
// document's default font, so both must change together or the measured lines no longer match the
// painted ones.
QFont ContentFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setHintingPreference(ClientUtils::TextHinting());
    return font;
}

// The rules find their widgets by object name, so the names given in _buildLeft and _buildRight
// must match. Margin and padding of #richedit take 4+6+6+4 = 20 pixels across and 4+6+4+0 = 14
// down; UpdateSize adds 24 and 18 to the document's size to make room for them, so larger values
// here need larger ones there.
const char* const kLeftStyle =
    "#richedit{margin:4px 4px 0px 4px; padding:6px 6px 4px 6px; border-radius:6px; background:#E1E2E3; "
    "selection-background-color:rgb(0,120,215); selection-color:#F5F6F7; outline:none;}"
    "#nameLabel{color:#717B8B; font-size:12px; background:transparent;}"
    "#selectCheckboxWidget,#imgLabel{background:transparent;}";
const char* const kRightStyle =
    "#richedit{margin:4px 4px 0px 4px; padding:6px 6px 4px 6px; border-radius:6px; background:#B9DCFF; "
    "selection-background-color:rgb(0,120,215); selection-color:#F5F6F7; outline:none;}"
    "#richedit:focus{outline:none;}"
    "QPushButton#readStatusBtn{font-size:11px; color:#69b0f8; background:transparent; border:none;}"
    "QPushButton#readStatusBtn:hover{text-decoration:underline;}"
    "#selectCheckboxWidget,#imgLabel{background:transparent;}";

// Creates a child widget and names it in one step. The parent owns the result; the name is what
// the style sheets select on.
template <typename W>
W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Recognises both spellings of a share path, such as //host/share and \\host\share. The event
// filter asks this before it touches the file system, because a mere existence test on a share can
// block the main thread.
bool IsNetworkPath(const QString& anchor)
{
    return anchor.startsWith(QLatin1String("//")) || anchor.startsWith(QLatin1String("\\\\"));
}

// Qt looks for the end of an unbreakable run again for each line it lays out, so a long run costs
// its length squared; past this length every character may end a line.
constexpr int kLongestUnbrokenRun = 1000;

// Measures the gaps between places where a line may break. 1200 letters without a space give a gap
// of 1200 and return true; 1200 characters of ordinary words have short gaps and return false. A
// text of 1000 characters or fewer cannot hold such a run and skips the scan.
bool HasLongUnbrokenRun(const QString& text)
{
    if (text.size() <= kLongestUnbrokenRun) {
        return false;
    }
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int previous = 0;
    for (int at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - previous > kLongestUnbrokenRun) {
            return true;
        }
        previous = at;
    }
    // Covers the tail after the last boundary found, in case the finder stops before the end of
    // the text.
    return text.size() - previous > kLongestUnbrokenRun;
}

} // namespace

CMsgTextItem::CMsgTextItem(QWidget* parent, const QString& reuseIdentifier) : IMsgBaseItem(parent, reuseIdentifier)
{
    // Any identifier other than kLeftId builds the right-hand form. The left form has no receipt
    // button and the right form no name label, so those two pointers stay null and need a check
    // before use.
    if (reuseIdentifier == QLatin1String(kLeftId)) {
        _buildLeft();
    } else {
        _buildRight();
    }
    m_richEdit->setContentsMargins(0, 0, 0, 0);
    // The bubble is sized to its text (UpdateSize): the view never scrolls and has no frame of its
    // own beyond the style sheet's margin and padding.
    m_richEdit->setFrameShape(QFrame::NoFrame);
    m_richEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_richEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view queues a relayout of its scroll bars whenever their range changes, which every new
    // text does; with both bars always off that relayout changes nothing.
    QObject::disconnect(m_richEdit->verticalScrollBar(), &QScrollBar::rangeChanged, m_richEdit, nullptr);
    QObject::disconnect(m_richEdit->horizontalScrollBar(), &QScrollBar::rangeChanged, m_richEdit, nullptr);
    // Wrapped at the width UpdateSize gives. Switched now, while the document is empty: the switch
    // lays the whole text out at width 0 first, a line per character. No page size, as before the
    // switch: nothing is laid out until the first fit.
    m_richEdit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // An invalid size means no page width, so the empty document has nothing to lay out against
    // until _clearText or UpdateSize sets a wrap width.
    m_richEdit->document()->setPageSize(QSizeF());
    m_richEdit->setUndoRedoEnabled(false);
    m_richEdit->setReadOnly(true);
    m_richEdit->setTabStopDistance(50);
    m_richEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    if (m_receiptButton) {
        m_receiptButton->show();
        // The width is fixed to the caption's because UpdateSize subtracts the button's width from
        // the room for the text; a width that followed the layout would make the two depend on
        // each other.
        m_receiptButton->setFixedWidth(QFontMetrics(m_receiptButton->font()).horizontalAdvance(m_receiptButton->text()));
    }
    m_stateLabel->hide();
    // Both are watched because mouse events on the text arrive at the viewport, while those on the
    // frame around it arrive at the view itself. The filter converts the two coordinate systems.
    m_richEdit->installEventFilter(this);
    m_richEdit->viewport()->installEventFilter(this);
    m_richEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // The loader is shared, so a change of any avatar reaches this item; session and gid are
    // passed on to UpdateAvatar for that reason.
    connect(AvatarLoader::GetInstance().get(), &AvatarLoader::onAvatarChanged, this, &CMsgTextItem::_onAvatarChanged);
    connect(m_richEdit, &CRichEdit::onMsgTextItemMenu, this, &CMsgTextItem::_onMsgTextItemMenu);
    connect(m_richEdit, &CRichEdit::onDeleteMsg, this, &CMsgTextItem::_onDeleteMsgAction);
    connect(m_richEdit, &CRichEdit::onImgClicked, this, &CMsgTextItem::_onImgClicked);
    connect(m_richEdit, &CRichEdit::onReplyMsgClicked, this, &CMsgTextItem::_onReplyMsgClicked);
    connect(m_richEdit, &CRichEdit::onDeleteFailedMsg, this, &CMsgTextItem::_onDeleteMsgAction);
    connect(m_richEdit, &CRichEdit::onReSendMsg, this, &CMsgTextItem::_onReSendMsg);
    connect(m_richEdit, &CRichEdit::onCopyAction, this, &CMsgTextItem::_onCopyAction);
}

void CMsgTextItem::_addAvatarColumn(QHBoxLayout* row)
{
    auto* avatarColumn = new QVBoxLayout;
    avatarColumn->setContentsMargins(0, 3, 0, 0);
    m_avatarLabel = BuildAvatarLabel(this);
    avatarColumn->addWidget(m_avatarLabel);
    avatarColumn->addStretch();
    row->addLayout(avatarColumn);
}

void CMsgTextItem::_buildLeft()
{
    setStyleSheet(QString::fromLatin1(kLeftStyle));
    m_topLayout = new QVBoxLayout(this);
    m_topLayout->setSpacing(0);
    m_topLayout->setContentsMargins(20, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_topLayout->addLayout(row);
    m_multiSelectWidget = BuildCheckBoxColumn(this, "selectCheckboxWidget", &m_checkBox);
    row->addWidget(m_multiSelectWidget);
    _addAvatarColumn(row);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(5, 0, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(5, 0, 0, 0);
    m_nameLabel = Named<CNameLabel>(this, "nameLabel");
    m_nameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_nameLabel->setFixedHeight(20);
    m_nameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_nameLabel->setCursor(Qt::IBeamCursor);
    m_nameLabel->setWordWrap(false);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nameRow->addWidget(m_nameLabel);
    content->addLayout(nameRow);
    auto* bubbleRow = new QHBoxLayout;
    m_richEdit = Named<CRichEdit>(this, "richedit");
    bubbleRow->addWidget(m_richEdit);
    auto* stateColumn = new QVBoxLayout;
    stateColumn->setContentsMargins(5, 0, 0, 5);
    stateColumn->addStretch();
    auto* state = Named<CClickableLabel>(this, "sendStatusLabel");
    state->setFixedSize(16, 16);
    state->setCursor(Qt::ArrowCursor);
    state->setContextMenuPolicy(Qt::CustomContextMenu);
    state->setAlignment(Qt::AlignCenter);
    m_stateLabel = state;
    stateColumn->addWidget(state, 0, Qt::AlignBottom);
    bubbleRow->addLayout(stateColumn);
    // The stretch takes the spare width, which keeps the fixed-size bubble and its state icon at
    // the left edge. _buildRight puts its stretch before the bubble instead.
    bubbleRow->addStretch();
    content->addLayout(bubbleRow);
    row->addLayout(content);
    m_topLayout->addStretch();
}

void CMsgTextItem::_buildRight()
{
    setStyleSheet(QString::fromLatin1(kRightStyle));
    m_topLayout = new QVBoxLayout(this);
    m_topLayout->setSpacing(0);
    m_topLayout->setContentsMargins(20, 0, 20, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_topLayout->addLayout(row);
    m_multiSelectWidget = BuildCheckBoxColumn(this, "selectCheckboxWidget", &m_checkBox);
    row->addWidget(m_multiSelectWidget);
    row->addStretch();
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 5, 0);
    auto* bubbleRow = new QHBoxLayout;
    bubbleRow->addStretch();
    auto* side = new QVBoxLayout;
    side->setSpacing(5);
    side->setContentsMargins(0, 0, 5, 0);
    side->addStretch();
    auto* state = Named<CClickableLabel>(this, "sendStatusLabel");
    state->setFixedSize(16, 16);
    state->setAlignment(Qt::AlignCenter);
    m_stateLabel = state;
    side->addWidget(state, 0, Qt::AlignHCenter);
    m_receiptButton = Named<QPushButton>(this, "readStatusBtn");
    m_receiptButton->setFixedWidth(30);
    m_receiptButton->setCursor(Qt::PointingHandCursor);
    side->addWidget(m_receiptButton, 0, Qt::AlignRight);
    bubbleRow->addLayout(side);
    m_richEdit = Named<CRichEdit>(this, "richedit");
    bubbleRow->addWidget(m_richEdit);
    content->addLayout(bubbleRow);
    row->addLayout(content);
    _addAvatarColumn(row);
    m_topLayout->addStretch();
}

bool CMsgTextItem::_isOwn()
{
    // A sender of 0 means none was set. Without the first test such an item would count as the
    // user's own whenever OwnGid() is 0 too, and the link rules would treat it so.
    return m_senderGid != 0 && m_senderGid == OwnGid();
}

// Replaces the bubble's content. The order matters: the expected fit is stored first, the view
// emptied next, and pictures and wrap mode are handled only once the text is in, since both steps
// walk the finished document.
void CMsgTextItem::SetContent(CMsgInfo& msg, bool measureOnly, const Fit& measured)
{
    // Has to precede _clearText, which reads the wrap width from it.
    m_expectedFit = measured;
    _clearText();
    QTextCursor cursor = m_richEdit->textCursor();
    // One layout when the content is complete, not one of the whole block per inserted piece.
    cursor.beginEditBlock();
    const QFont font = ContentFont();
    m_richEdit->setFont(font);
    QTextCharFormat format;
    format.setFont(font);
    cursor.setCharFormat(format);
    const QJsonObject content = msg.ContentObject();
    if (content.value(QStringLiteral("isAnnouncementNew")).toBool()) {
        m_richEdit->InsertAnnouncementTitle();
        // The title went in through the view, not through this cursor, so the cursor is moved
        // behind it before the message's own content follows.
        cursor.movePosition(QTextCursor::End);
    }
    // True means the content was cut, and the link to the whole text is added at the end.
    if (ClientUtils::InsertMsgContentToCursor(cursor, msg, false)) {
        CWholeTextWnd::AppendLink(cursor, font);
    }
    _fitPictures(msg, ClientUtils::IsGroupSessType(ListContext().sessType));
    _setLayoutOptions();
    cursor.endEditBlock();
    if (!measureOnly) {
        FetchMissingPicture(msg);
    }
}

// Requests at most one download, as the message carries a single file record. Nothing happens
// without a file id, for an expired file or a failed receipt, when no path is known, or when the
// file is already on disk.
void CMsgTextItem::FetchMissingPicture(CMsgInfo& msg)
{
    if (msg.fileInfo.fileId.isEmpty()) {
        return;
    }
    const int state = msg.fileInfo.fileState;
    if (state == kFileExpired || state == kFileRecvFailed) {
        return;
    }
    for (const UISegmentPtr& segment : msg.segments) {
        if (SegmentAs<UIImageSegment>(segment) && !msg.fileInfo.filePath.isEmpty() &&
            !QFileInfo::exists(msg.fileInfo.filePath)) {
            if (const auto model = CFileModel::GetInstance()) {
                model->DownloadImg(msg, false);
            }
            break;
        }
    }
}

// Takes the original size from the message's first image segment and applies it to each picture
// fragment found. An image counts only if its anchor names an existing file, which leaves
// emoticons without an anchor alone.
void CMsgTextItem::_fitPictures(const CMsgInfo& msg, bool group)
{
    QSize original;
    for (const UISegmentPtr& segment : msg.segments) {
        if (const auto image = SegmentAs<UIImageSegment>(segment)) {
            original = QSize(image->width, image->height);
            break;
        }
    }
    QTextDocument* document = m_richEdit->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat charFormat = fragment.charFormat();
            if (!charFormat.isImageFormat() || charFormat.anchorHref().isEmpty()) {
                continue;
            }
            const QString path = charFormat.anchorHref();
            if (!QFileInfo(path).isFile()) {
                continue;
            }
            // Recorded before the size checks, so that pictures in single chats and small ones,
            // which skip the resizing below, can still be opened by a click.
            m_pictures.insert(path);
            QTextImageFormat image = charFormat.toImageFormat();
            // Without an image segment the size is invalid and the picture stays as inserted. In a
            // group, one 272 wide or narrower also keeps its size, while one 1000 wide gets the
            // box computed for 272 by 160.
            if (!group || !original.isValid() || original.width() <= kGroupPictureWidth) {
                continue;
            }
            const QSize box = ClientUtils::CalcThumbnailSize(original, QSize(kGroupPictureWidth, kGroupPictureHeight));
            image.setWidth(box.width());
            image.setHeight(box.height());
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            // Selecting exactly the fragment makes the new format replace that picture's only; the
            // path in its anchor is kept, because the format was copied from the old one.
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

bool CMsgTextItem::_mayOpenPicture(const QString& path) const
{
    if (!m_pictures.contains(path)) {
        return false;
    }
    const auto context = GetModelContext();
    const QString folder = context ? QDir(context->GetImageDir()).canonicalPath() : QString();
    // Canonical paths have links and ".." resolved, so a link in the image folder that points
    // elsewhere is refused. A missing file yields an empty path and fails the prefix test.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling folder out: with the folder /data/img, the file
    // /data/img2/a.png does not match. An empty folder must be refused first, or the prefix would
    // be a bare slash.
    return !folder.isEmpty() && canonical.startsWith(folder + QLatin1Char('/'));
}

void CMsgTextItem::_clearText()
{
    m_richEdit->clear();
    m_pictures.clear();
    // Voids the last fit; otherwise UpdateSize would return early at an unchanged width and leave
    // the new text in the old text's bubble.
    m_fitWidth = -1;
    // A reused item still wraps at its last text's own width; the empty document takes the width
    // the new text will wrap at now (the full width unless a measure found its own), so that the
    // new text is laid out once at it instead of at both.
    const int wrap = m_expectedFit.wrap > 0 ? m_expectedFit.wrap : m_wrapWidth;
    if (wrap > 0 && m_richEdit->lineWrapMode() == QTextEdit::FixedPixelWidth
        && m_richEdit->lineWrapColumnOrWidth() != wrap) {
        m_richEdit->setLineWrapColumnOrWidth(wrap);
    }
}

// Shows a bare string without message segments. It does not touch m_plainText, so the link added
// to a cut text opens whatever SetPlainText was last given.
void CMsgTextItem::SetSimpleText(const QString& text)
{
    // No measurement belongs to this text, so one left from an earlier SetContent is dropped
    // before _clearText could wrap at it.
    m_expectedFit = {};
    _clearText();
    QTextCharFormat format;
    format.setFont(ContentFont());
    QTextCursor cursor = m_richEdit->textCursor();
    cursor.beginEditBlock();
    bool cut = false;
    cursor.insertText(ClientUtils::ShownText(text, &cut), format);
    if (cut) {
        CWholeTextWnd::AppendLink(cursor, format.font());
    }
    _setLayoutOptions();
    cursor.endEditBlock();
}

void CMsgTextItem::_showWholeText()
{
    auto* viewer = new CWholeTextWnd(m_plainText, window());
    viewer->show();
}

// Must run after the text is in: the scan reads the document's content, and the layout cache is
// switched on only for blocks that exist at this point.
void CMsgTextItem::_setLayoutOptions()
{
    // Words stay whole unless a run too long to lay out line by line is in the text.
    QTextDocument* document = m_richEdit->document();
    const bool anywhere = HasLongUnbrokenRun(document->toPlainText());
    m_richEdit->setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The text is shaped once, as it is laid out, not again at every paint.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
    }
}

// Sizes the bubble for a cell of the given width and returns viewSize unchanged; the result is the
// fixed size of the view. It lays out at the full width, reads the widest line and wraps again at
// that. The last fit, a font change and a matching measurement each decide whether that work can
// be skipped.
QSize CMsgTextItem::UpdateSize(QSize viewSize)
{
    QTextDocument* document = m_richEdit->document();
    QFont font = m_richEdit->font();
    font.setPixelSize(14);
    font.setHintingPreference(ClientUtils::TextHinting());
    // Each of these lays the whole text out again: only what changes is set.
    if (document->defaultFont() != font) {
        document->setDefaultFont(font);
        m_fitWidth = -1;
    }
    int reserved = 102 + 64;
    if (m_receiptButton) {
        // A button narrower than 20 still counts as 20. In a cell 800 wide the left form leaves
        // 800 - 166 = 634 for the text; the right form with a button 30 wide leaves 604.
        reserved += qMax(20, m_receiptButton->width());
    }
    // At least 1, since a cell narrower than the reserved columns would otherwise give zero or a
    // negative wrap width.
    const int width = qMax(1, viewSize.width() - reserved);
    if (width == m_fitWidth) {
        return viewSize; // the same text was fitted to this width already
    }
    m_fitWidth = width;
    m_wrapWidth = width;
    // Taken out and reset, so a measurement serves one fit only; a later resize has to work out
    // its own.
    const Fit expected = std::exchange(m_expectedFit, Fit{});
    // Laid out at the measured wrap width already: kept when the measure was of this width and the
    // text is the measured one (its widest line and height there are the measured ones).
    const bool fitted = expected.width == width && m_richEdit->lineWrapMode() == QTextEdit::FixedPixelWidth
                        && m_richEdit->lineWrapColumnOrWidth() == expected.wrap
                        && qMax(1, static_cast<int>(std::ceil(document->idealWidth()))) == expected.wrap
                        && document->size().height() == expected.height;
    // The wrap width is the view's own setting, so a later resize of the view keeps it.
    if (!fitted) {
        if (m_richEdit->lineWrapMode() != QTextEdit::FixedPixelWidth
            || m_richEdit->lineWrapColumnOrWidth() != width) {
            m_richEdit->setLineWrapMode(QTextEdit::FixedPixelWidth);
            m_richEdit->setLineWrapColumnOrWidth(width);
        }
        // Rounded up, because a wrap width even a fraction below the widest line would break that
        // line. With 634 available and a widest line of 119.3, the text is wrapped at 120; a
        // document then 120 wide gives a view of 144.
        const int ideal = qMax(1, static_cast<int>(std::ceil(document->idealWidth())));
        if (ideal != width) {
            m_richEdit->setLineWrapColumnOrWidth(ideal);
        }
    }
    m_richEdit->setFixedSize(static_cast<int>(document->size().width() + 24),
                             static_cast<int>(document->size().height() + 18));
    return viewSize;
}

// Returns an empty Fit, all values -1, while the current text has not been fitted. SetContent
// treats that the same as no measurement.
CMsgTextItem::Fit CMsgTextItem::LastFit() const
{
    if (m_fitWidth < 0 || m_richEdit->lineWrapMode() != QTextEdit::FixedPixelWidth) {
        return {};
    }
    return {m_fitWidth, m_richEdit->lineWrapColumnOrWidth(), m_richEdit->document()->size().height()};
}

bool CMsgTextItem::HasSelection()
{
    return m_richEdit->textCursor().hasSelection();
}

void CMsgTextItem::ClearSelection()
{
    m_richEdit->ResetSelection();
}

void CMsgTextItem::SetAvatarVisible(bool visible)
{
    m_avatarLabel->setVisible(visible);
}

// Does nothing in the right form, which has no name. When the name shows, the cell also gets 10
// pixels of space above it.
void CMsgTextItem::SetNameVisible(bool visible)
{
    if (m_nameLabel) {
        m_nameLabel->setVisible(visible);
        m_topLayout->setContentsMargins(20, visible ? 10 : 0, 0, 0);
    }
}

// Qt's isVisible() is also false while a parent is hidden, so this can return false after
// SetAvatarVisible(true).
bool CMsgTextItem::IsAvatarVisible()
{
    return m_avatarLabel && m_avatarLabel->isVisible();
}

bool CMsgTextItem::IsNameVisible()
{
    return m_nameLabel && m_nameLabel->isVisible();
}

// Keeps the full text that _showWholeText opens, so it has to be set along with the content for
// the viewer to show the same message.
void CMsgTextItem::SetPlainText(QString text)
{
    m_plainText = text;
    m_richEdit->SetRawText(text);
}

void CMsgTextItem::StartLoadingAnimation(bool /*unused*/)
{
    m_richEdit->StartLoadingAnimation();
}

// Qt separates paragraphs in selectedText() with U+2029 rather than a newline.
QString CMsgTextItem::GetSelectedText()
{
    return m_richEdit->textCursor().selectedText();
}

bool CMsgTextItem::IsAllTextSelected()
{
    return GetSelectedText() == m_richEdit->toPlainText();
}

QTextEdit* CMsgTextItem::GetTextEdit()
{
    return m_richEdit;
}

QAbstractButton* CMsgTextItem::GetReceiptButton()
{
    return m_receiptButton;
}

void CMsgTextItem::_onAvatarChanged(QString sessionId, qint64 gid)
{
    UpdateAvatar(sessionId, gid);
}

void CMsgTextItem::_onMsgTextItemMenu(QPoint pos)
{
    const QTextCursor cursor = m_richEdit->textCursor();
    const QTextCharFormat format = cursor.charFormat();
    // The menu is for a picture only if the cursor's format is an image, nothing is selected (a
    // fragment without a selection gives empty HTML) and the first property is not 1. The signal
    // then carries 1, otherwise 0.
    const bool picture = format.isImageFormat() && cursor.selection().toHtml().isEmpty() &&
                         format.property(ClientUtils::kRichTextProperty1).toInt() != 1;
    emit onShowMsgContextMenu(m_msgInfo, picture ? 1 : 0, m_richEdit, m_richEdit->mapToGlobal(pos));
}

void CMsgTextItem::_onImgClicked()
{
    // A new download is asked for only if the file is neither marked as received nor present on
    // disk.
    if (m_msgInfo.fileInfo.fileState != kFileSucc && !QFileInfo::exists(m_msgInfo.fileInfo.filePath)) {
        emit onUIReDownloadFile(m_msgInfo);
    }
}

void CMsgTextItem::_onReSendMsg()
{
    emit onResendMsg(m_msgInfo);
}

void CMsgTextItem::_onDeleteMsgAction()
{
    // Both delete signals of the view end here, so the message id decides, not the signal: a
    // positive id is deleted from the local list, while one of 0 or less is handled as a failed
    // message.
    if (m_msgInfo.msgId > 0) {
        emit onDeleteLocalMsgList(m_msgInfo.sessionId, {m_msgInfo.msgId}, {m_msgInfo.reqId});
    } else {
        emit onDeleteFailedMsg(m_msgInfo);
    }
}

void CMsgTextItem::_onCopyAction()
{
    ClientUtils::CopyRichTextMsgToClipboard(m_richEdit->textCursor(), m_msgInfo);
}

void CMsgTextItem::_onReplyMsgClicked()
{
    emit onRelpyMsgClicked(m_msgInfo);
}

// Handles releases of the left button over the text; everything else goes on to the view. The
// tests run from special to general: whole-text link, other anchors, row selection, then the
// history list. Returning true keeps the release from the view.
bool CMsgTextItem::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched != m_richEdit && watched != m_richEdit->viewport()) || event->type() != QEvent::MouseButtonRelease) {
        return QObject::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint inItem = static_cast<QWidget*>(watched)->mapTo(this, mouse->pos());
    // A drag that started on the text may end outside the cell; such a release is no click and is
    // left to the view.
    if (mouse->button() != Qt::LeftButton || !rect().contains(inItem)) {
        return QObject::eventFilter(watched, event);
    }
    // anchorAt and cursorForPosition expect viewport coordinates, so a position reported by the
    // view itself is converted first.
    const QPoint inViewport = watched == m_richEdit ? m_richEdit->viewport()->mapFrom(m_richEdit, mouse->pos())
                                                    : mouse->pos();
    const QString anchor = m_richEdit->anchorAt(inViewport);
    if (CWholeTextWnd::IsLink(anchor)) {
        _showWholeText();
        return true;
    }
    if (!anchor.isEmpty()) {
        const QTextCharFormat format = m_richEdit->cursorForPosition(inViewport).charFormat();
        if (format.hasProperty(ClientUtils::kRichTextLinkAppProperty)) {
            const int action = format.property(ClientUtils::kRichTextProperty1).toInt();
            // A non-zero action sends the link through sign-on with its application number. Zero
            // means an ordinary link, which must pass the same opening rule as the ones below.
            if (action != 0) {
                emit onUIMsgLinkSingleSignOn(format.property(ClientUtils::kRichTextProperty2).toInt(), anchor,
                                             format.property(ClientUtils::kRichTextLinkAppProperty).toInt());
            } else if (ClientUtils::IsOpenableMessageLink(anchor, _isOwn())) {
                emit onOpenLinkAction(anchor);
            }
        } else if (!IsNetworkPath(anchor) && QFileInfo::exists(anchor)) {
            if (_mayOpenPicture(anchor)) {
                Picvue::showPicture(anchor.toStdString(), m_msgInfo.msgId, m_msgInfo.sessionId.toStdString(), true);
            }
        } else if (!m_richEdit->textCursor().hasSelection() && ClientUtils::IsOpenableMessageLink(anchor, _isOwn())) {
            emit onOpenLinkAction(anchor);
        }
        // A click on an anchor ends here even if nothing was opened, so in selection mode it does
        // not toggle the row.
        return true;
    }
    // The check box column is visible only in selection mode, where a click on the text counts as
    // a click on the row. There is no return: the release still goes on to the tests below.
    if (m_multiSelectWidget->isVisible()) {
        _toggleRowFromChild();
        event->accept();
    }
    if (_list() && _list()->objectName().startsWith(QStringLiteral("toalMsgTableView"))) {
        emit onTotalMsgViewClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CMsgTextItem::contextMenuEvent(QContextMenuEvent* event)
{
    // The user's own avatar has no menu. The event position and the label's geometry are both in
    // the cell's coordinates, so no mapping is needed.
    if (m_senderGid != OwnGid() && m_avatarLabel->geometry().contains(event->pos())) {
        emit onAvatarMenu(m_senderGid);
    }
}

void CMsgTextItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Press and release are announced through the shared centre with this item's view and
        // list; the first flag is true for a press and false for the release.
        emit CRichEditCenter::GetInstance()->textEditFocused(m_richEdit, true, false, _list(), event);
    }
    CTableViewCell::mousePressEvent(event);
}

void CMsgTextItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit CRichEditCenter::GetInstance()->textEditFocused(m_richEdit, false, false, _list(), event);
    }
    CTableViewCell::mouseReleaseEvent(event);
}

void CMsgTextItem::mouseMoveEvent(QMouseEvent* event)
{
    emit CRichEditCenter::GetInstance()->textEditMoved(m_richEdit, false, _list(), event);
    QWidget::mouseMoveEvent(event);
}

void CMsgTextItem::resizeEvent(QResizeEvent* event)
{
    // Qt has already applied the new size when this runs. If only the height changed, the width
    // matches the last fit and UpdateSize returns without a layout.
    UpdateSize(size());
    QWidget::resizeEvent(event);
}
