/*
 * Small widgets that each adjust one Qt control, plus two helpers for labels. Most settle their
 * look in the constructor and then react to a few setters and events. The menu button does the
 * most: its caption is wrapped when the text is set, stored with line breaks, and painted line by
 * line at fixed positions. The animated widgets hold a QMovie that may be null, so they check it
 * before use. Clicks on the labels count on release, inside the widget, with the left button.
 */
#include "small_widgets.h"

#include "view_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMovie>
#include <QPainter>
#include <QVBoxLayout>

CComboBox::CComboBox(QWidget* parent) : QComboBox(parent)
{
    // The style sheet below addresses the popup through QListView selectors, so it relies on the
    // view being one.
    m_listView = new QListView(this);
    setView(m_listView);
    setStyleSheet(QStringLiteral(
        "QComboBox {  background: transparent;  font-size: 13px;  border: 1px solid rgb(179,179,179);  "
        "border-radius: 2px;  padding: 1px 10px 1px 9px;}QComboBox:disabled {  background: #EDEDED;}QComboBox {  "
        "min-height: 24px;}QComboBox:on {  padding: 1px 10px 1px 3px;}QComboBox::drop-down {  subcontrol-origin: "
        "padding;  subcontrol-position: top right;  width: 10px;  border: 0px;}QComboBox::down-arrow {  image: "
        "url(:/orgselectwnd/20000_017.png);  padding-right: 10px;}QComboBox::down-arrow:on {  image: "
        "url(:/orgselectwnd/20000_017.png);  padding-right: 10px;}QComboBox QAbstractItemView {  font-size: 13px;  "
        "border: 1px solid #C7D1E6;}QComboBox QAbstractItemView::item {  height: 28px;}QComboBox QListView {  "
        "border: 1px solid #E3E3E3;}QComboBox QListView::item {  background: white;  border: 0px;  padding-right: "
        "1px}QComboBox QListView::item::focus {  border-style: none;}QComboBox QListView::item:selected {  border: "
        "0px;  background: #E3E3E3;  color:  black;}QComboBox QListView::item:hover {  outline: none;  background: "
        "#E3E3E3;  color:  black;}"));
}

CKeySequenceEdit::CKeySequenceEdit(QWidget* parent) : QKeySequenceEdit(parent)
{
    setStyleSheet(QStringLiteral("QLineEdit {border:1px solid rgb(179,179,179);border-radius:2px;}                  "
                                 "QLineEdit:hover {border:1px solid #00b4ff;border-radius:2px;}                  "));
}

// Lets the base class record the key, then keeps the first chord by cutting the text form at the
// separator: "Ctrl+A, Ctrl+B" becomes "Ctrl+A". The separator includes the space, so a chord on
// the comma key, "Ctrl+,", stays whole. An empty sequence splits into one empty string, so first()
// still has an element.
void CKeySequenceEdit::keyPressEvent(QKeyEvent* event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QString first = keySequence().toString(QKeySequence::NativeText).split(QStringLiteral(", ")).first();
    setKeySequence(QKeySequence::fromString(first, QKeySequence::NativeText));
}

CSettingAvatarLabel::CSettingAvatarLabel(QWidget* parent) : QLabel(parent) {}

void CSettingAvatarLabel::SetModifyEnable(bool enable)
{
    m_modifyEnabled = enable;
    // The band is painted only while changing is allowed, so the switch needs a repaint to show.
    update();
}

void CSettingAvatarLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // After a press the label receives the release even when the mouse has left it; the rectangle
    // test lets the user cancel by dragging away.
    if (m_modifyEnabled && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        emit onUiChangeSelfAvatar();
    }
    QLabel::mouseReleaseEvent(event);
}

void CSettingAvatarLabel::paintEvent(QPaintEvent* event)
{
    // The picture goes first, so that the band lies over it.
    QLabel::paintEvent(event);
    if (!m_modifyEnabled) {
        return;
    }
    QPainter painter(this);
    // The lowest 24 pixels: in a label 80 high the band starts at y = 56.
    const QRect band(0, height() - 24, width(), 24);
    painter.setPen(Qt::NoPen);
    // Qt reads eight digits as #AARRGGBB, so this is black at alpha 127 of 255, about half
    // transparent.
    painter.setBrush(QColor(QStringLiteral("#7F000000")));
    painter.drawRect(band);
    QFont font = QApplication::font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    painter.drawText(band, Qt::AlignCenter, tr("Change"));
}

CCustomMenuToolButton::CCustomMenuToolButton(QWidget* parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Five to a 400-pixel page with 5-pixel gaps.
    setFixedSize(76, 100);
    QFont captionFont = font();
    captionFont.setPixelSize(kCaptionPixels);
    setFont(captionFont);
}

// Fills lines greedily. With room for ten equally wide characters, "Send to my phone" gives "Send
// to my" and "phone"; with maxLines 1 it gives one elided line. Blank text gives an empty list,
// and a maxLines below 1 acts as 1.
QStringList CCustomMenuToolButton::CaptionLines(const QString& text, const QFontMetrics& metrics, int width,
                                                int maxLines)
{
    // Words wrap whole; a word wider than a line, or what does not fit in the last line, is elided.
    QStringList lines;
    QString line;
    // simplified() also turns line breaks in the text into spaces, so the breaks SetMenuText adds
    // are the only ones paintEvent finds.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // The first word of a line is taken whatever its width, so each line holds at least one
        // word; elidedText shortens it later if needed.
        if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        // The line being filled counts as one more than those stored. On the last one all
        // remaining words are appended, so the elision shows that text was cut.
        if (lines.size() + 1 >= maxLines) {
            line += QLatin1Char(' ') + words.mid(i).join(QLatin1Char(' '));
            break;
        }
        lines << metrics.elidedText(line, Qt::ElideRight, width);
        line = words[i];
    }
    if (!line.isEmpty()) {
        lines << metrics.elidedText(line, Qt::ElideRight, width);
    }
    return lines;
}

int CCustomMenuToolButton::CaptionLineRoom() const
{
    // A font with tall lines (the Chinese fonts' line spacing at 13 pixels) fits two lines, not three.
    return qBound(1, (height() - kIconRoom) / qMax(1, fontMetrics().lineSpacing()), kMaxCaptionLines);
}

void CCustomMenuToolButton::SetMenuText(const QString& text)
{
    // Wrapped once, for the font and size of this moment; a later change of either needs another
    // call. The width must match the rectangle paintEvent draws in, here 76 - 4 = 72 pixels.
    setText(CaptionLines(text, fontMetrics(), width() - 2 * kCaptionMargin, CaptionLineRoom())
                .join(QLatin1Char('\n')));
    // Menu names come from the server: shown as plain text, also in the tool tip.
    setToolTip(PlainToolTip(text));
}

void CCustomMenuToolButton::SetIconUrl(const QString& url)
{
    m_iconUrl = url;
    // The picture reaches icon() through the qproperty-icon rule, where paintEvent picks it up.
    // The font size is the constructor's, so the caption measures the same whether it is set
    // before or after the icon.
    setStyleSheet(QStringLiteral("QToolButton {  width: 70px;  height: 70px;  qproperty-iconSize: 40px 40px;  "
                                 "qproperty-icon: url(%1);  background: transparent;  border: none;  color: black;  "
                                 "font-size: %2px;}QToolButton:hover {  background-color:#F4F4F4;}QToolButton:disabled {}")
                      .arg(url)
                      .arg(kCaptionPixels));
}

QRect CCustomMenuToolButton::IconRect() const
{
    return QRect((width() - 40) / 2, kIconTop, 40, 40);
}

int CCustomMenuToolButton::CaptionTop() const
{
    return kIconRoom;
}

// Paints everything itself without the base class, whose style would place icon and caption by its
// own rules. Hover background and disabled look therefore have to be handled here too.
void CCustomMenuToolButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (underMouse() && isEnabled()) {
        painter.fillRect(rect(), QColor(QStringLiteral("#F4F4F4")));
    }
    const QRect iconRect = IconRect();
    const QPixmap pixmap = icon().pixmap(iconRect.size(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // Scales up as well as down: a 20 x 10 pixmap is drawn at 40 x 20. Pixmaps made for
    // high-density screens come back to the same logical size this way.
    if (!pixmap.isNull()) {
        // A logo of another shape keeps its proportions inside the icon's square.
        const QSize shown = pixmap.size().scaled(iconRect.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(iconRect.center() - QPoint(shown.width() / 2, shown.height() / 2), shown), pixmap);
    }
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QFontMetrics metrics(font());
    int y = CaptionTop();
    // Splits at the breaks SetMenuText stored; each line is already short enough for its
    // rectangle.
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        painter.drawText(QRect(kCaptionMargin, y, width() - 2 * kCaptionMargin, metrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

CLoadingTip::CLoadingTip(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty()) {
        // The style sheet below selects the widget by this name.
        setObjectName(QStringLiteral("CLoadingTip"));
    }
    resize(964, 595);
    setStyleSheet(QStringLiteral("#CLoadingTip {\n\tbackground:transparent;\n}"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);
    auto* horizontal = new QHBoxLayout();
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    vertical->addLayout(horizontal);
    m_loadingLabel = new QLabel(this);
    m_loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    m_loadingLabel->setFixedSize(30, 30);
    horizontal->addWidget(m_loadingLabel, 0, Qt::AlignCenter);
    setWindowTitle(tr("Unread"));
    setWindowOpacity(0.1);
    if (parent != nullptr) {
        // Covers the parent as it is now; a later resize of the parent isn't followed here.
        resize(parent->size());
        // Created only with a parent. Without one m_movie stays null, and Start and Stop merely
        // show and hide the widget.
        m_movie = new QMovie(QStringLiteral(":/about_wnd/20000_001.gif"));
        m_loadingLabel->setAttribute(Qt::WA_NoSystemBackground);
        m_loadingLabel->setMovie(m_movie);
    }
    hide();
}

CLoadingTip::~CLoadingTip()
{
    // The movie has no QObject parent and setMovie doesn't take ownership, so it is deleted here.
    delete m_movie;
}

void CLoadingTip::Start()
{
    if (m_movie != nullptr) {
        m_movie->start();
    }
    show();
}

void CLoadingTip::Stop()
{
    if (m_movie != nullptr && m_movie->state() == QMovie::Running) {
        m_movie->stop();
    }
    hide();
}

CClickableLabel::CClickableLabel(QWidget* parent) : QLabel(parent) {}

// Doesn't call the base class, so the release stays accepted and isn't passed on to the parent
// widget.
void CClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        emit onClicked();
    }
}

CSysFaceItem::CSysFaceItem(QWidget* parent) : CClickableLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setObjectName(QStringLiteral("sysfaceItem"));
    setFixedSize(29, 29);
    // The name is read at the moment of the click, so SetSysFace may come after construction.
    connect(this, &CClickableLabel::onClicked, this, [this] { emit onSysFaceClicked(m_name); });
}

void CSysFaceItem::SetSysFace(const QString& name)
{
    m_name = name;
    m_movie = new QMovie(QStringLiteral(":/sysface/%1").arg(name), "apng", this);
    // Without an APNG reader the movie falls back to the format the content names, so the
    // first frame still shows.
    if (!m_movie->isValid()) {
        // An empty format makes the reader detect it from the content; setting the file name again
        // reopens the source for that.
        m_movie->setFormat(QByteArray());
        m_movie->setFileName(QStringLiteral(":/sysface/%1").arg(name));
    }
    // Starting loads the first frame at once, and stopping right after leaves it as the still
    // picture.
    m_movie->start();
    m_movie->stop();
    setMovie(m_movie);
}

void CSysFaceItem::enterEvent(QEvent* event)
{
    if (m_movie != nullptr) {
        m_movie->start();
    }
    QWidget::enterEvent(event);
}

void CSysFaceItem::leaveEvent(QEvent* event)
{
    if (m_movie != nullptr) {
        // Rewinds before stopping, or the cell would freeze on whichever frame was showing when
        // the mouse left.
        m_movie->jumpToFrame(0);
        m_movie->stop();
    }
    QWidget::leaveEvent(event);
}

CTray::CTray(QObject* parent) : QSystemTrayIcon(parent) {}

void CTray::SetTrayIcon(const QString& path)
{
    // Looks the picture up by path and loads it on first use; insert returns the new entry, so
    // both cases end at the same iterator.
    auto icon = m_icons.find(path);
    if (icon == m_icons.end()) {
        icon = m_icons.insert(path, QIcon(path));
    }
    setIcon(*icon);
    // Comes after setIcon because Qt warns when a tray icon is shown without a picture.
    setVisible(true);
}

void ShowGenderSign(QLabel* label, int32_t gender)
{
    const bool female = gender != 0;
    label->setPixmap(QPixmap());
    label->setTextFormat(Qt::PlainText);
    label->setText(female ? QStringLiteral("\u2640") : QStringLiteral("\u2642"));
    // Replaces the label's whole style sheet, so rules set on it earlier are lost.
    label->setStyleSheet(female ? QStringLiteral("QLabel{color:#e0609a;font-size:14px;}")
                                : QStringLiteral("QLabel{color:#3681cc;font-size:14px;}"));
}

// Needs the final texts: widths become fixed, so a changed text or language needs another call.
// The first pass finds the widest label, the second applies it. With minWidth 60 and texts of 48
// and 71 pixels all labels get 73, counting the 2 spare pixels; an empty list just returns
// minWidth.
int FitLabelColumn(const std::vector<QLabel*>& labels, int minWidth)
{
    int width = minWidth;
    for (QLabel* label : labels) {
        // The style sheet's font is the label's once polished.
        label->ensurePolished();
        width = qMax(width, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    }
    for (QLabel* label : labels) {
        label->setFixedWidth(width);
    }
    return width;
}
