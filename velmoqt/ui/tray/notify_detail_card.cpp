#include "notify_detail_card.h"

#include "ui/shared/avatar_loader.h"

#include "crashdump/qt_thread_start.h"

#include <QMouseEvent>
#include <QPainter>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QPaintEvent>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

// What a card's face shows, in values that another thread may read: its fonts travel as their
// descriptions, as a font's engine cache is no thread's to share. The texts are whole: they are
// elided where the face is painted.
struct CardFace {
    QImage blank;
    QImage avatar;
    QString title;
    QString text;
    QString cardFont; // what the message is elided in
    QString titleFont;
    QString textFont;
    QColor titleColor;
};

namespace {

constexpr int kCardWidth = 300;
constexpr int kCardHeight = 92;
constexpr int kAvatarSize = 60;
constexpr int kTitleWidth = 178;
constexpr int kTextWidth = 390;
constexpr int kCornerRadius = 3;
// Where the parts stand on the card.
constexpr QRect kAvatarRect(16, 16, kAvatarSize, kAvatarSize);
constexpr QRect kTitleRect(88, 18, kTitleWidth, 21);
constexpr QRect kTextRect(89, 48, 196, 32); // two wrapped lines
constexpr QRect kCloseRect(266, 2, 32, 32);

// What of text shows in width pixels of font, elided at the right. A burst's short messages mostly
// fit, and measuring a text shapes it: when the advances of its characters one by one, read from
// the font, leave room to spare for kerning, the text is kept as it is. Texts of scripts whose
// shaping can widen them, and controls, are measured.
QString ElidedRight(const QFont& font, const QString& text, int width)
{
    const QFontMetricsF metrics(font);
    const qreal room = width * 0.9;
    qreal advance = 0;
    for (const QChar ch : text) {
        const ushort code = ch.unicode();
        // Latin without controls, CJK and the full-width forms
        const bool plain = (code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code < 0x0300) ||
                           (code >= 0x3000 && code < 0xa000) || (code >= 0xff00 && code < 0xfff0);
        advance += plain ? metrics.horizontalAdvance(ch) : room + 1;
        if (advance > room) {
            return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        }
    }
    return text;
}

// A card's fonts: the title's and the message's sizes of its own font.
QFont TitleFont(QFont font)
{
    font.setPixelSize(14);
    return font;
}

QFont TextFont(QFont font)
{
    font.setPixelSize(12);
    return font;
}

// Every card has the application's font: its fonts are described once for it, not for each of the
// faces of a burst. Main thread.
struct CardFontNames {
    QFont font;
    QString card;
    QString title;
    QString text;
};

const CardFontNames& FontNames(const QFont& font)
{
    static CardFontNames names;
    if (names.card.isEmpty() || !(names.font == font)) {
        names = {font, font.toString(), TitleFont(font).toString(), TextFont(font).toString()};
    }
    return names;
}

// Between the rows of the rounded corners (and the row their smoothed edge reaches) every pixel
// of a card's face is opaque.
constexpr QRect kOpaqueMiddle(0, kCornerRadius + 1, kCardWidth, kCardHeight - 2 * (kCornerRadius + 1));

// The shown cards among a parent's children, the lowest first.
std::vector<CNotifyDetialCard*> ShownCards(const QObjectList& children)
{
    std::vector<CNotifyDetialCard*> cards;
    for (QObject* child : children) {
        auto* card = qobject_cast<CNotifyDetialCard*>(child);
        if (card && !card->isHidden()) {
            cards.push_back(card);
        }
    }
    return cards;
}

// What each of cards[lowest] and the cards above it shows of region (parent coordinates). Cards
// overlap while they slide in, and what the opaque middle of a card covers of the ones below it
// would be painted over. A burst flies dozens of cards in at once: the middles are gathered from
// the top card down, once for all. A card that shows nothing gets an empty part.
std::vector<QRegion> ShownParts(const std::vector<CNotifyDetialCard*>& cards, size_t lowest, const QRegion& region)
{
    const QRect bounds = region.boundingRect();
    std::vector<QRegion> parts(cards.size() - std::min(lowest, cards.size()));
    QRegion covered;
    for (size_t i = cards.size(); i-- > lowest;) {
        const QRect rect = cards[i]->geometry();
        if (!rect.intersects(bounds)) {
            continue;
        }
        QRegion part = region & rect;
        if (!covered.isEmpty()) {
            part -= covered;
        }
        // Nothing shown: its middle would cover nothing more of the region either.
        if (!part.isEmpty()) {
            covered += kOpaqueMiddle.translated(rect.topLeft()) & bounds;
            parts[i - lowest] = std::move(part);
        }
    }
    return parts;
}

// One 30-pixel cell of the close glyph picture (the top one at rest, the middle one under the
// pointer, the bottom one while pressed), scaled to the button once for all cards.
QPixmap CloseGlyph(int row, const QSize& size, qreal ratio)
{
    const QString key =
        QStringLiteral("notify-card-close-%1-%2x%3@%4").arg(row).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap glyph;
    if (!QPixmapCache::find(key, &glyph)) {
        const QPixmap cell = QPixmap(QStringLiteral(":/common_res/20000_006_1x.png")).copy(60, row * 30, 30, 30);
        glyph = cell.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        glyph.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, glyph);
    }
    return glyph;
}

// A card's face before its content: the white rounded frame and the close glyph, the same for
// every card of a ratio, drawn once. Kept here rather than in the pixmap cache, whose key would be
// made for each of a burst's faces. Main thread.
QPixmap BlankFace(qreal ratio)
{
    static auto* blanks = new std::map<qreal, QPixmap>(); // lives until the process ends
    QPixmap& blank = (*blanks)[ratio];
    if (blank.isNull()) {
        const QSize size(kCardWidth, kCardHeight);
        blank = QPixmap(size * ratio);
        blank.setDevicePixelRatio(ratio);
        blank.fill(Qt::transparent);
        QPainter painter(&blank);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0xd6, 0xdc, 0xe6));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                                kCornerRadius);
        painter.drawPixmap(kCloseRect.topLeft(), CloseGlyph(0, kCloseRect.size(), ratio));
        painter.end();
    }
    return blank;
}

// Any thread.
QImage RenderFace(const CardFace& face)
{
    QImage image = face.blank.copy();
    QPainter painter(&image);
    if (!face.avatar.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(kAvatarRect, face.avatar);
    }
    QFont font;
    font.fromString(face.cardFont);
    // Elided in the card's font, wider than the text's box: what is left fits its two wrapped
    // lines, which lose the room at their breaks.
    const QString text = ElidedRight(font, face.text, kTextWidth);
    font.fromString(face.titleFont);
    painter.setFont(font);
    painter.setPen(face.titleColor);
    painter.drawText(kTitleRect, Qt::AlignLeft | Qt::AlignTop, ElidedRight(font, face.title, kTitleWidth));
    font.fromString(face.textFont);
    painter.setFont(font);
    painter.setPen(QColor(0x7f, 0x7f, 0x7f));
    painter.drawText(kTextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return image;
}

// The close button. At rest its glyph is part of the card's face and the button stays hidden: the
// stack's moves repaint every card many times a second, and a child widget of each would be painted
// with it. The card shows it while the pointer is over the card.
class CardCloseButton final : public QPushButton {
public:
    explicit CardCloseButton(QWidget* parent) : QPushButton(parent)
    {
        // A card never takes the keyboard focus, nor its button.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Over the face's glyph: the white ground first, as the glyph's edges are blended.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawPixmap(0, 0, CloseGlyph(isDown() ? 2 : (underMouse() ? 1 : 0), size(), devicePixelRatioF()));
    }
    void enterEvent(QEvent* event) override
    {
        update();
        QPushButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QPushButton::leaveEvent(event);
    }
};

} // namespace

// The close clocks of all cards, kept by one timer set for the soonest: a burst holds dozens of
// cards, and each timer of its own would lengthen the thread's timer list that every other timer is
// sorted into, many times a second. Main thread.
class CardCloseClock final : public QObject {
public:
    static CardCloseClock& Instance()
    {
        static auto* clock = new CardCloseClock(); // lives until the process ends
        return *clock;
    }

    void Start(CNotifyDetialCard* card)
    {
        const auto kept = std::find(m_cards.begin(), m_cards.end(), card);
        if (kept == m_cards.end()) {
            m_cards.push_back(card);
        }
        // A restart only moves a close later: the armed timer stays, and finding nothing due when
        // it fires, is set for the soonest again.
        if (!m_timer.isActive() || card->m_closeDue < m_armedFor) {
            _arm();
        }
    }

    void Stop(CNotifyDetialCard* card)
    {
        m_cards.erase(std::remove(m_cards.begin(), m_cards.end(), card), m_cards.end());
        if (m_cards.empty()) {
            m_timer.stop();
        }
    }

private:
    CardCloseClock()
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &CardCloseClock::_onTimeout);
    }

    void _arm()
    {
        if (m_cards.empty()) {
            m_timer.stop();
            return;
        }
        m_armedFor = (*std::min_element(m_cards.begin(), m_cards.end(), [](const auto* a, const auto* b) {
                         return a->m_closeDue < b->m_closeDue;
                     }))->m_closeDue;
        m_timer.start(int(std::max<qint64>(0, m_armedFor.remainingTime())));
    }

    void _onTimeout()
    {
        std::vector<QPointer<CNotifyDetialCard>> due;
        for (auto* card : m_cards) {
            if (card->m_closeDue.hasExpired()) {
                due.emplace_back(card);
            }
        }
        for (const auto& card : due) {
            Stop(card);
            card->m_closeClockRunning = false;
        }
        _arm();
        // Closing one card may delete another: each is looked at again.
        for (const auto& card : due) {
            if (card) {
                card->_onNotifyClosed();
            }
        }
    }

    QTimer m_timer;
    QDeadlineTimer m_armedFor;
    std::vector<CNotifyDetialCard*> m_cards;
};

// Paints the cards' faces on a thread of its own, in the order asked, and hands each to its card on
// the main thread, those done together at once: a burst changes the texts of dozens of cards many
// times a second, and laying out and drawing text is most of what a card costs. Main thread.
class CardFacePainter final : public QObject {
public:
    static CardFacePainter& Instance()
    {
        static auto* painter = new CardFacePainter(); // lives until the process ends
        return *painter;
    }

    void Paint(CNotifyDetialCard* card, CardFace face, quint64 version)
    {
        const quint64 job = ++m_lastJob;
        m_jobs.emplace(job, Job{card, version});
        QMutexLocker lock(&m_lock);
        m_asked.emplace_back(job, std::move(face));
        // The thread is woken for the first face asked: it takes the ones asked meanwhile itself.
        if (!m_painting) {
            m_painting = true;
            m_pool.Start([this] { _paintAsked(); });
        }
    }

    // Waits for the faces being painted.
    void Wait() { m_pool.WaitForDone(); }

private:
    struct Job {
        QPointer<CNotifyDetialCard> card;
        quint64 version = 0;
    };

    // The painting thread.
    void _paintAsked()
    {
        QMutexLocker lock(&m_lock);
        while (!m_asked.empty()) {
            const auto [job, face] = std::move(m_asked.front());
            m_asked.pop_front();
            lock.unlock();
            QImage image = RenderFace(face);
            lock.relock();
            m_done.emplace_back(job, std::move(image));
            // The faces asked together are handed over together, and shown in one repaint.
            if (m_asked.empty()) {
                QMetaObject::invokeMethod(this, [this] { _deliver(); }, Qt::QueuedConnection);
            }
        }
        m_painting = false;
    }

    CardFacePainter() = default;

    void _deliver()
    {
        std::vector<std::pair<quint64, QImage>> done;
        {
            QMutexLocker lock(&m_lock);
            std::swap(done, m_done);
        }
        for (auto& [job, image] : done) {
            const auto found = m_jobs.find(job);
            if (found == m_jobs.end()) {
                continue;
            }
            const Job asked = found->second;
            m_jobs.erase(found);
            if (asked.card) {
                asked.card->_takeFace(asked.version, std::move(image));
            }
        }
    }

    crashdump::QtPool m_pool{1, -1}; // one thread, kept with its fonts
    quint64 m_lastJob = 0;
    std::map<quint64, Job> m_jobs;
    QMutex m_lock;
    std::deque<std::pair<quint64, CardFace>> m_asked;
    bool m_painting = false; // the thread takes the faces asked
    std::vector<std::pair<quint64, QImage>> m_done;
};

CNotifyDetialCard::CNotifyDetialCard(QWidget* parent, const RecentSessShowInfo& info, bool isAtMe, int closeInterval)
    : QWidget(parent), m_showInfo(info), m_isAtMe(isAtMe), m_closeInterval(closeInterval)
{
    setObjectName(QStringLiteral("CNewMsgTipWnd"));
    setFixedSize(kCardWidth, kCardHeight);
    setWindowTitle(tr("Unread"));
    m_closeBtn = new CardCloseButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setGeometry(kCloseRect);
    m_closeBtn->hide();
    // The texts' looks are set by the card's fonts, not by a style sheet of each card: a burst
    // makes dozens of cards, and each sheet was parsed and matched against every widget of its card.

    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_sessId = info.sessionId;
    m_peerGid = info.peerGid;
    installEventFilter(this);
    m_inStack = qobject_cast<CNotifyCardStack*>(parent) != nullptr;
    if (m_inStack) {
        setUpdatesEnabled(false);
    }
    m_cardSize = size();
    m_closed = false;
    connect(m_closeBtn, &QPushButton::clicked, this, &CNotifyDetialCard::_onNotifyClosed);
    _startCloseClock(m_closeInterval);
    _show(info);
}

void CNotifyDetialCard::_show(const RecentSessShowInfo& info)
{
    // A burst refreshes a card many times with the same avatar and title: only what changed is
    // made again (the avatar's round pixmap and the elided texts cost more than drawing them).
    bool changed = false;
    if (!m_shown || info.avatarPath != m_shownAvatar) {
        // No path gives no picture; the loader would first look for a file by an empty name.
        m_avatar = info.avatarPath.isEmpty() ? QPixmap() : AvatarLoader::GetRoundPixmap(info.avatarPath, kAvatarSize);
        m_shownAvatar = info.avatarPath;
        changed = true;
    }
    const QString text = m_isAtMe ? tr("[You're mentioned]") + QLatin1Char(' ') + info.lastMsgText : info.lastMsgText;
    if (!m_shown || text != m_shownText) {
        m_shownText = text;
        changed = true;
    }
    if (!m_shown || info.title != m_shownTitle) {
        m_shownTitle = info.title;
        changed = true;
    }
    m_shown = true;
    if (changed) {
        _wantFace();
    }
}

QString CNotifyDetialCard::ShownTitle() const
{
    return ElidedRight(TitleFont(font()), m_shownTitle, kTitleWidth);
}

QString CNotifyDetialCard::ShownText() const
{
    return ElidedRight(font(), m_shownText, kTextWidth);
}

CardFace CNotifyDetialCard::_faceContent() const
{
    const CardFontNames& fonts = FontNames(font());
    return CardFace{BlankFace(devicePixelRatioF()).toImage(),
                    m_avatar.toImage(),
                    m_shownTitle,
                    m_shownText,
                    fonts.card,
                    fonts.title,
                    fonts.text,
                    palette().color(QPalette::WindowText)};
}

void CNotifyDetialCard::_wantFace()
{
    ++m_faceWanted;
    // A card painting itself paints its face when it is next painted; in a stack the face is
    // painted on another thread and shown when it comes.
    if (!m_inStack) {
        update();
    } else if (QFontDatabase::supportsThreadedFontRendering()) {
        CardFacePainter::Instance().Paint(this, _faceContent(), m_faceWanted);
    } else {
        _takeFace(m_faceWanted, RenderFace(_faceContent()));
    }
}

void CNotifyDetialCard::_takeFace(quint64 version, QImage face)
{
    // An older face than the one shown comes no more: faces are painted in the order asked.
    if (version <= m_faceHeld || face.devicePixelRatio() != devicePixelRatioF()) {
        return;
    }
    m_face = QPixmap::fromImage(std::move(face));
    m_faceHeld = version;
    _repaint(rect());
}

bool CNotifyDetialCard::_stackPaints() const
{
    return m_inStack && !updatesEnabled();
}

void CNotifyDetialCard::_repaint(const QRect& rect)
{
    if (_stackPaints()) {
        parentWidget()->update(rect.translated(pos()));
    } else {
        update(rect);
    }
}

void CNotifyDetialCard::paintEvent(QPaintEvent* event)
{
    QRegion region = event->region();
    if (const QWidget* parent = parentWidget()) {
        const std::vector<CNotifyDetialCard*> cards = ShownCards(parent->children());
        const auto self = std::find(cards.begin(), cards.end(), this);
        if (self != cards.end()) {
            region = ShownParts(cards, size_t(self - cards.begin()), region.translated(pos())).front().translated(-pos());
        }
    }
    if (!region.isEmpty()) {
        QPainter painter(this);
        PaintFace(painter, region, true);
    }
}

void CNotifyDetialCard::PaintFace(QPainter& painter, const QRegion& region, bool current)
{
    const qreal ratio = devicePixelRatioF();
    if (!m_face.isNull() && m_face.devicePixelRatioF() != ratio) {
        m_face = QPixmap();
        _wantFace(); // moved to a screen of another ratio
    }
    if (current && m_faceHeld != m_faceWanted) {
        m_face = QPixmap::fromImage(RenderFace(_faceContent()));
        m_faceHeld = m_faceWanted;
    }
    // Until its face comes, a card shows its frame.
    const QPixmap face = m_face.isNull() ? BlankFace(ratio) : m_face;
    // The opaque middle is copied as it is, the bands of the rounded corners above and below it
    // blended.
    const auto copy = [&](const QRect& piece) {
        painter.drawPixmap(piece, face, QRectF(piece.topLeft() * ratio, piece.size() * ratio).toAlignedRect());
    };
    const QRect above(0, 0, kCardWidth, kOpaqueMiddle.top());
    const QRect below(0, kOpaqueMiddle.bottom() + 1, kCardWidth, kCardHeight - kOpaqueMiddle.bottom() - 1);
    for (const QRect& part : region) {
        const QRect opaque = part & kOpaqueMiddle;
        for (const QRect& piece : {part & above, part & below}) {
            if (!piece.isEmpty()) {
                copy(piece);
            }
        }
        if (!opaque.isEmpty()) {
            const QPainter::CompositionMode mode = painter.compositionMode();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            copy(opaque);
            painter.setCompositionMode(mode);
        }
    }
}

void CNotifyCardStack::paintEvent(QPaintEvent* event)
{
    const std::vector<CNotifyDetialCard*> cards = ShownCards(children());
    const std::vector<QRegion> parts = ShownParts(cards, 0, event->region());
    QPainter painter(this);
    for (size_t i = 0; i < cards.size(); ++i) {
        CNotifyDetialCard* card = cards[i];
        // A card under the pointer paints itself, with its close button.
        if (parts[i].isEmpty() || card->updatesEnabled()) {
            continue;
        }
        painter.translate(card->pos());
        card->PaintFace(painter, parts[i].translated(-card->pos()), false);
        painter.translate(-card->pos());
    }
}

CNotifyDetialCard::~CNotifyDetialCard()
{
    // No face is painted on the other thread past the cards: the last ones go as the program ends.
    if (m_faceHeld != m_faceWanted) {
        CardFacePainter::Instance().Wait();
    }
    if (_stackPaints() && isVisible()) {
        parentWidget()->update(geometry());
    }
    _stopCloseClock();
}

void CNotifyDetialCard::RestartCloseTimer()
{
    if (!m_pointerOver) {
        _startCloseClock(m_closeInterval);
    }
}

void CNotifyDetialCard::_startCloseClock(int ms)
{
    m_closeDue.setRemainingTime(ms);
    m_closeClockInterval = ms;
    m_closeClockRunning = true;
    CardCloseClock::Instance().Start(this);
}

void CNotifyDetialCard::_stopCloseClock()
{
    m_closeClockRunning = false;
    CardCloseClock::Instance().Stop(this);
}

void CNotifyDetialCard::UpdateCard(const RecentSessShowInfo& info, bool isAtMe)
{
    // A click opens what the card shows now, not what it first showed.
    m_showInfo = info;
    m_sessId = info.sessionId;
    m_peerGid = info.peerGid;
    m_isAtMe = isAtMe;
    // A card its stack hid off the screen takes the newest record when it is shown again.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        m_showPending = true;
        return;
    }
    _show(info);
}

void CNotifyDetialCard::moveEvent(QMoveEvent* event)
{
    // Qt repaints where the card was; where it is now, it would ask the card itself, which the
    // stack paints.
    if (_stackPaints()) {
        parentWidget()->update(geometry());
    }
    QWidget::moveEvent(event);
}

void CNotifyDetialCard::showEvent(QShowEvent* event)
{
    // Showing, hiding and leaving ask the card itself to repaint, unless it is the stack's to paint.
    if (_stackPaints()) {
        parentWidget()->update(geometry());
    }
    if (m_showPending) {
        m_showPending = false;
        _show(m_showInfo);
    }
    QWidget::showEvent(event);
}

void CNotifyDetialCard::hideEvent(QHideEvent* event)
{
    if (_stackPaints()) {
        parentWidget()->update(geometry());
    }
    QWidget::hideEvent(event);
}

void CNotifyDetialCard::_onNotifyClosed()
{
    if (m_closed) {
        return;
    }
    _stopCloseClock();
    emit onNotifyClosed(this);
    m_closed = true;
}

bool CNotifyDetialCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit onNewMsgTipShowDetail(this, m_showInfo.sessionId);
    }
    return QWidget::eventFilter(watched, event);
}

void CNotifyDetialCard::enterEvent(QEvent* event)
{
    m_pointerOver = true;
    if (!m_closed) {
        _stopCloseClock();
    }
    // Under the pointer the card paints itself, and its close button over it.
    if (m_inStack) {
        setUpdatesEnabled(true);
    }
    m_closeBtn->show();
    QWidget::enterEvent(event);
}

void CNotifyDetialCard::leaveEvent(QEvent* event)
{
    m_pointerOver = false;
    _startCloseClock(kLeaveCloseMs);
    m_closeBtn->hide();
    if (m_inStack) {
        setUpdatesEnabled(false);
    }
    QWidget::leaveEvent(event);
}
