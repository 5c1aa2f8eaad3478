/*
 * Does the work that message cells share, whatever widgets a concrete item supplies through its
 * virtual getters. SetMsgInfo stores the cell's copy of the message, and the send mark, the
 * receipt count and the outgoing signals are all worked out from that copy, so it has to be set
 * before them. InitItemConnections ties clicks on avatar and receipt button to slots that emit the
 * signals. What depends on the list, such as the session type or the user's own id, is fetched
 * through the list's delegate. CNameLabel caches its size hints so that refilling reused cells
 * stays cheap.
 */
#include "msg_base_item.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"

#include "ui/shared/avatar_loader.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "model/avatar_model.h"
#include "model/model_hub.h"
#include "ui/shared/small_widgets.h"
#include "ui/chat/widgets/rich_edit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHash>
#include <QLabel>
#include <QMovie>

// The list's images live in a static library: registered by hand before the first item paints.
void EnsureMsgListResources()
{
    // A local static runs its initialiser on the first call only, so each item's constructor can
    // call this function. Q_INIT_RESOURCE does not work inside a namespace, which is why the
    // function stands outside the anonymous one below.
    static const bool registered = [] {
        Q_INIT_RESOURCE(msg_list);
        return true;
    }();
    (void)registered;
}

namespace {

// A server's refusal as a tool tip: as text, bounded, in lines that fit a screen whatever the
// words (a run without spaces is cut into lines too).
QString FailedMarkTip(const QString& reason)
{
    constexpr int kMaxChars = 500;
    constexpr int kLineChars = 60;
    // simplified() turns line breaks and runs of spaces into single spaces, so the split below
    // yields no empty words.
    QString text = ClientUtils::StripBidiControls(reason).simplified();
    if (text.isEmpty()) {
        return {};
    }
    // The ellipsis counts towards the limit: 600 characters become 499 plus the ellipsis, 500 in
    // all.
    if (text.size() > kMaxChars) {
        text = text.left(kMaxChars - 1) + QChar(0x2026);
    }
    QStringList lines;
    QString line;
    const auto flush = [&] {
        if (!line.isEmpty()) {
            // Escaped only after cutting, so that the line length counts visible characters and no
            // entity such as &amp; is split in two.
            lines << line.toHtmlEscaped();
            line.clear();
        }
    };
    for (QString word : text.split(QLatin1Char(' '))) {
        // A word of 130 characters gives two full lines of 60, and the remaining 10 start a line
        // that later words can join. The flush comes first so that the words before it keep their
        // place.
        while (word.size() > kLineChars) {
            flush();
            lines << word.left(kLineChars).toHtmlEscaped();
            word = word.mid(kLineChars);
        }
        // The 1 is the joining space: a line of 54 takes a word of 5, making exactly 60, while a
        // word of 6 would make 61 and starts a new line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > kLineChars) {
            flush();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    flush();
    // The pre style stops the tool tip from wrapping the lines again; the breaks are those chosen
    // above.
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(lines.join(QStringLiteral("<br>")));
}

} // namespace

bool CNameLabel::Inputs::operator==(const Inputs& other) const
{
    // A field added to Inputs has to be added here, in qHash and in _inputs as well, or labels
    // that differ in it would share one cached size.
    return format == other.format && wordWrap == other.wordWrap && indent == other.indent && margin == other.margin &&
           alignment == other.alignment && frameWidth == other.frameWidth && margins == other.margins &&
           text == other.text && font == other.font;
}

uint qHash(const CNameLabel::Inputs& inputs, uint seed)
{
    const QMargins& margins = inputs.margins;
    const QtPrivate::QHashCombine combine;
    uint hash = combine(seed, inputs.text);
    hash = combine(hash, inputs.font);
    for (const int field : {margins.left(), margins.top(), margins.right(), margins.bottom(), inputs.format, inputs.indent,
                            inputs.margin, inputs.alignment, inputs.frameWidth, int(inputs.wordWrap)}) {
        hash = combine(hash, field);
    }
    return hash;
}

CNameLabel::Inputs CNameLabel::_inputs() const
{
    // The values must follow the order in which Inputs declares its fields. Several neighbours are
    // plain ints, so a swap would compile and quietly mix up the keys.
    return {text(),   font(),   contentsMargins(), static_cast<int>(textFormat()), indent(), margin(),
            static_cast<int>(alignment()), frameWidth(), wordWrap()};
}

CNameLabel::Hints CNameLabel::_hints() const
{
    // Polishing applies the style sheet, which may change the font, so it has to happen before the
    // inputs are read.
    ensurePolished();
    // The size of a picture or movie is not part of Inputs, so such a label bypasses both caches.
    if (!pixmap(Qt::ReturnByValue).isNull() || movie()) {
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    }
    Inputs inputs = _inputs();
    if (m_hasLast && inputs == m_last) {
        return m_lastHints;
    }
    static QHash<Inputs, Hints> known;
    auto found = known.constFind(inputs);
    if (found == known.constEnd()) {
        // Keeps the cache bounded by dropping it whole: a new key arriving at 1024 entries leaves
        // a table of one. The insert below then replaces the iterator that clear() made invalid.
        if (known.size() >= 1024) {
            known.clear();
        }
        found = known.insert(inputs, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    }
    m_last = std::move(inputs);
    m_lastHints = *found;
    m_hasLast = true;
    return m_lastHints;
}

QSize CNameLabel::sizeHint() const
{
    return _hints().hint;
}

QSize CNameLabel::minimumSizeHint() const
{
    return _hints().minimum;
}

IMsgBaseItem::IMsgBaseItem(QWidget* parent, const QString& reuseIdentifier)
    : CTableViewCell(parent, reuseIdentifier), m_listView(parent), m_sendingMovie(new QMovie(kSendingMovie, {}, this))
{
    EnsureMsgListResources();
    // The cell needs keyboard focus for keyPressEvent to see the copy shortcut.
    setFocusPolicy(Qt::StrongFocus);
}

IMsgBaseItem::~IMsgBaseItem() = default;

MsgListDelegate* IMsgBaseItem::ListDelegate() const
{
    auto* table = qobject_cast<CTableView*>(m_listView);
    // Null when the list is no CTableView or its delegate is of another class; the callers here
    // handle that.
    return table ? dynamic_cast<MsgListDelegate*>(table->GetDelegate()) : nullptr;
}

MsgListContext IMsgBaseItem::ListContext() const
{
    const MsgListDelegate* delegate = ListDelegate();
    return delegate ? delegate->ListContext() : MsgListContext();
}

qint64 IMsgBaseItem::OwnGid()
{
    // Zero means not known yet, so it is not kept as an answer and the next call asks again. The
    // model context is asked only when there is no delegate, not when the delegate returns 0.
    if (m_ownGid == 0) {
        if (MsgListDelegate* delegate = ListDelegate()) {
            m_ownGid = delegate->SelfGid();
        } else if (const auto context = GetModelContext()) {
            m_ownGid = context->GetGid();
        }
    }
    return m_ownGid;
}

void IMsgBaseItem::SetMsgInfo(const CMsgInfo& msg)
{
    m_msgInfo = msg;
    m_msgId = static_cast<qint64>(msg.msgId);
    // Connected here because GetCheckBox is virtual and the box is built by the derived
    // constructor, after the base's. The flag prevents a reused cell from connecting again on each
    // refill, which would repeat the signal.
    if (QCheckBox* box = GetCheckBox(); box && !m_checkBoxConnected) {
        connect(box, &QCheckBox::stateChanged, this, &IMsgBaseItem::_onCheckStateChanged);
        m_checkBoxConnected = true;
    }
    QAbstractButton* receipt = GetReceiptButton();
    if (!receipt) {
        return;
    }
    if (msg.receiptMap.isEmpty()) {
        receipt->hide();
        return;
    }
    receipt->show();
    // Counts the members who have not read the message: a map with the values true, false, false
    // gives 2.
    int unread = 0;
    for (bool read : msg.receiptMap) {
        unread += read ? 0 : 1;
    }
    UpdateReceiptButton(unread);
}

void IMsgBaseItem::_onCheckStateChanged(int state)
{
    emit onMsgSelectStateChange(m_msgInfo, state);
}

void IMsgBaseItem::UpdateAvatar(const QString& sessionId, qint64 gid)
{
    const qint64 own = OwnGid();
    // A gid of 0 stands for the other side of the session and is derived from the session id and
    // the user's own id. The picture changes only if the result is this message's sender.
    if (gid == 0) {
        gid = ClientUtils::GetPeerGidFromSessId(sessionId, own);
    }
    if (gid != m_msgInfo.sender) {
        return;
    }
    QLabel* label = GetAvatarLabel();
    const auto model = CAvatarSubModel::GetInstance();
    if (!label || !model) {
        return;
    }
    const QPixmap pixmap = AvatarLoader::GetRoundPixmap(model->GetSingleAvatar(gid, false), kAvatarSize);
    if (!pixmap.isNull()) {
        label->setPixmap(pixmap);
    }
}

void IMsgBaseItem::InitItemConnections()
{
    if (auto* avatar = qobject_cast<CClickableLabel*>(GetAvatarLabel())) {
        avatar->setCursor(Qt::PointingHandCursor);
        // Qt::UniqueConnection lets this method run again on the same cell without a click being
        // reported twice.
        connect(avatar, &CClickableLabel::onClicked, this, &IMsgBaseItem::_onUserImgClicked, Qt::UniqueConnection);
    }
    if (QAbstractButton* receipt = GetReceiptButton()) {
        connect(receipt, &QAbstractButton::clicked, this, &IMsgBaseItem::_onReceiptDetialBtnClicked,
                Qt::UniqueConnection);
    }
}

void IMsgBaseItem::SetMultiSelectVisible(bool visible)
{
    if (QWidget* widget = GetMultiSelectWidget()) {
        widget->setVisible(visible);
    }
}

void IMsgBaseItem::SetChecked(bool checked)
{
    if (QCheckBox* box = GetCheckBox()) {
        // A change made here fires stateChanged just as a click does, so onMsgSelectStateChange
        // goes out too; setting the state the box already has emits nothing.
        box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void IMsgBaseItem::SetNameAndTime(const QString& name, const QString& suffix)
{
    if (QLabel* label = GetNameLabel()) {
        label->setTextFormat(Qt::RichText);
        // Each part fills its own template, so a name that contains "%1" is not overwritten by the
        // suffix.
        label->setText(tr("<font color = #7F7F7F >%1</font>").arg(name.toHtmlEscaped()) +
                       tr("<font color = #7F7F7F>%1</font>").arg(suffix.toHtmlEscaped()));
    }
}

void IMsgBaseItem::SetAvatar(const QString& path)
{
    if (QLabel* label = GetAvatarLabel()) {
        const QPixmap pixmap = AvatarLoader::GetRoundPixmap(
            path.isEmpty() ? QString::fromLatin1(AvatarLoader::kUserDefault) : path, kAvatarSize);
        // If even the chosen picture cannot be loaded, the label keeps the one it had.
        if (!pixmap.isNull()) {
            label->setPixmap(pixmap);
        }
    }
}

void IMsgBaseItem::HideSendState()
{
    if (QLabel* label = GetStateLabel()) {
        label->hide();
    }
    // Stopped as well as hidden, since the movie's timer would otherwise keep running behind a
    // hidden label.
    m_sendingMovie->stop();
}

void IMsgBaseItem::_showFailedMark(QLabel* label, bool setFlag)
{
    label->clear();
    if (label->objectName().isEmpty()) {
        label->setObjectName(QStringLiteral("sendStatusLabel"));
    }
    // Named: a style sheet without a selector would paint the mark behind its tool tip too.
    label->setStyleSheet(QStringLiteral("QLabel#%1 { %2 }").arg(label->objectName(), QLatin1String(kFailedStyle)));
    // The server's words, as text: the menu's line is cut shorter.
    label->setToolTip(FailedMarkTip(m_msgInfo.failReason));
    label->show();
    if (setFlag) {
        SetSendFailed(true);
    }
    if (auto* clickable = qobject_cast<CClickableLabel*>(label)) {
        // The mark can be shown many times on one label; the unique connection keeps a click to a
        // single resend request.
        connect(clickable, &CClickableLabel::onClicked, this, &IMsgBaseItem::_onUIResendMsg, Qt::UniqueConnection);
    }
}

void IMsgBaseItem::_showSendingMark(QLabel* label)
{
    label->clear();
    // Removes the failed mark's border image, which would otherwise stay visible behind the
    // animation.
    label->setStyleSheet(QString());
    label->setToolTip(QString());
    label->show();
    label->setMovie(m_sendingMovie);
    m_sendingMovie->start();
}

void IMsgBaseItem::ShowSendFailed()
{
    if (QLabel* label = GetStateLabel()) {
        // Passes false because the flag is set below in any case, so an item without a state label
        // is marked failed too.
        _showFailedMark(label, false);
    }
    m_sendingMovie->stop();
    SetSendFailed(true);
}

void IMsgBaseItem::UpdateSendState()
{
    // Cleared first; of the branches below, only those that pass true to _showFailedMark set it
    // again.
    SetSendFailed(false);
    QLabel* label = GetStateLabel();
    if (!label) {
        return;
    }
    const double id = m_msgInfo.msgId;
    const int s = m_msgInfo.sendState;
    const int f = m_msgInfo.fileInfo.fileState;
    const bool fileLike = m_msgInfo.msgType == kMsgTypeFile || m_msgInfo.msgType == 27;
    // Comes before the check for state 2, so a text message with id 0 and state 2 still shows the
    // sending animation.
    if (id == 0 && !fileLike && s != 0) {
        _showSendingMark(label);
        return;
    }
    if (s == 2) {
        _showFailedMark(label, true);
        return;
    }
    // For a negative id: state 0 gives the failed mark and the flag, state 1 gives the animation
    // for ordinary messages, and state 1 on a file goes on to be judged by its file state.
    if (id < 0) {
        if (s != 1) {
            _showFailedMark(label, true);
            return;
        }
        if (!fileLike) {
            _showSendingMark(label);
            return;
        }
    }
    if (id > 0 && !fileLike) {
        label->hide();
        return;
    }
    if (f == kFileRecving || f == kFileSending) {
        label->hide();
        return;
    }
    if (id < 0 || f == kFileSendFailed || f == kFileSendCancel) {
        // The file card's failure: the mark resends but the item is not flagged failed.
        _showFailedMark(label, false);
        label->setMovie(m_sendingMovie);
        m_sendingMovie->stop();
        return;
    }
    // Reached when no rule above applied. Without a file id the label is left exactly as it was.
    if (!m_msgInfo.fileInfo.fileId.isEmpty()) {
        label->hide();
    }
}

void IMsgBaseItem::UpdateReceiptButton(int unreadCount)
{
    // In lists with this name prefix the button keeps its earlier text and width, although
    // SetMsgInfo has already shown it.
    if (m_listView && m_listView->objectName().startsWith(QStringLiteral("toalMsgTableView"))) {
        return;
    }
    QAbstractButton* button = GetReceiptButton();
    if (!button) {
        return;
    }
    const QString text = ClientUtils::GetReceiptStateText(ListContext().sessType, unreadCount);
    button->setText(text);
    button->setStyleSheet(unreadCount != 0 ? QStringLiteral("QPushButton {color:rgb(0,102,204);}")
                                           : QStringLiteral("QPushButton {color:rgb(160,160,160);}"));
    // Fitted again on each call, because the text's length changes with the count.
    button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(text));
}

void IMsgBaseItem::_toggleRowFromChild()
{
    // Uses the real parent rather than m_listView, which SetListView can point at a list that does
    // not hold this item.
    if (auto* table = qobject_cast<CTableView*>(parentWidget())) {
        table->onTableViewCellPressed(this);
        table->CellReleased(this);
    }
}

void IMsgBaseItem::_onUIResendMsg()
{
    emit onResendMsg(m_msgInfo);
}

void IMsgBaseItem::_onUserImgClicked()
{
    if (m_msgInfo.sender != 1) {
        emit onUserImgClicked(m_msgInfo.sender, QCursor::pos());
    }
}

void IMsgBaseItem::_onReceiptDetialBtnClicked()
{
    emit onReceiptDetailBtnClicked(m_msgInfo);
}

void IMsgBaseItem::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        emit onUICopy();
    }
    // The base handler ignores the key, so the cell's parents get to see it too, copy included.
    QWidget::keyPressEvent(event);
}

// A press, move or release outside any text view tells the other views of the list to drop
// their selection.
void IMsgBaseItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit CRichEditCenter::GetInstance()->textEditFocused(nullptr, true, false, m_listView, event);
    }
    CTableViewCell::mousePressEvent(event);
}

void IMsgBaseItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit CRichEditCenter::GetInstance()->textEditFocused(nullptr, false, false, m_listView, event);
    }
    CTableViewCell::mouseReleaseEvent(event);
}

void IMsgBaseItem::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking, Qt delivers moves only while a button is held, so this normally
    // reports a drag.
    emit CRichEditCenter::GetInstance()->textEditMoved(nullptr, false, m_listView, event);
    QWidget::mouseMoveEvent(event);
}

void CMsgFormItem::SetAvatarVisible(bool visible)
{
    if (m_avatarLabel) {
        m_avatarLabel->setVisible(visible);
    }
}

bool CMsgFormItem::IsAvatarVisible()
{
    // isVisible() is false while any ancestor is hidden, so a cell that is not shown answers false
    // even after SetAvatarVisible(true). IsNameVisible behaves the same way.
    return m_avatarLabel && m_avatarLabel->isVisible();
}

void CMsgFormItem::SetNameVisible(bool visible)
{
    if (m_nameLabel) {
        m_nameLabel->setVisible(visible);
    }
}

bool CMsgFormItem::IsNameVisible()
{
    return m_nameLabel && m_nameLabel->isVisible();
}
