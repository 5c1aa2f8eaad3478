/*
 * Paints message cards from message data and turns clicks into signals, through two widgets. The
 * first takes its articles in SetNewsInfo and then works from an event filter on an inner card:
 * mouse moves set the hovered row, a paint draws the card, and a left release picks a signal by
 * session and message type. Its size, hit testing and painting share the same cover and row
 * heights, so these must change together. Cover pictures are loaded outside painting, and their
 * arrival asks for another paint. The second widget is built from labels and reads its link from
 * the raw message content at click time.
 */
#include "msg_news.h"

#include "client_utils/gui/picture_loader.h"
#include "ui/shared/view_text.h"

#include "client_utils/app_context.h"
#include "client_utils/gui/image_helpers.h"
#include "client_utils/office_file_types.h"
#include "client_utils/session_id.h"
#include "client_utils/untrusted_json.h"
#include "model/file_names.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

const char* const kPlaceholder = ":/im_wnd/17000_030_1x_.png";
// The white and hover sheets differ in the background alone, so swapping them leaves the border
// and the corners as they were.
const char* const kDocWhite = "#onlineDocNewsWidget{background:white;border:1px solid #e8e8e8;border-radius:4px;}";
const char* const kDocHover =
    "#onlineDocNewsWidget{background:rgb(229,243,255);border:1px solid #e8e8e8;border-radius:4px;}";
// Wrapping anywhere lets a long word or a text without spaces fill a line to its end, which the
// two-line title boxes below count on.
constexpr auto kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;

// Stretches the picture to the size without keeping its proportions, then draws it through a
// rounded clip onto a transparent pixmap, so the corners stay see-through. A null picture comes
// back as it is.
QPixmap Rounded(const QPixmap& pixmap, QSize size, int radius, bool topOnly)
{
    if (pixmap.isNull()) {
        return pixmap;
    }
    // A height of 0 asks for a square: 56 x 0 becomes 56 x 56. This has to happen before the key
    // is built, so that both spellings share one cache entry.
    if (size.height() == 0) {
        size.setHeight(size.width());
    }
    // The key holds everything that changes the result: the source pixmap's own cache key, the
    // size, the radius and which corners are cut. A new parameter that affects the drawing must be
    // added here too, or a wrong picture would be found.
    const QString key = QString::number(pixmap.cacheKey()) + QString::number(size.width()) +
                        QString::number(size.height()) + QString::number(radius) +
                        (topOnly ? QStringLiteral("RoundRect2") : QStringLiteral("RoundRect"));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    QPixmap out(size);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    if (topOnly) {
        clip = RoundedRectPath(0, 0, size.width(), size.height(), radius, 1 | 2);
    } else {
        clip.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    }
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Painting has to end before the pixmap is put in the cache and returned, so that no painter
    // is still active on it when it is shared.
    painter.end();
    QPixmapCache::insert(key, out);
    return out;
}

// Works on a copy of the font, so a caller passing m_font keeps its own font unchanged.
QFont Sized(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

QJsonObject FirstExlink(const QString& content)
{
    // A missing key, a value of another type or an empty array turns into an empty value along
    // this chain instead of failing, so the caller then reads an empty url.
    return ClientUtils::ParseUntrustedJson(content.toUtf8()).object().value(QLatin1String("exlink")).toArray().at(0).toObject();
}

} // namespace

// Walks the outline from the top-left corner down the left side, along the bottom, up the right
// side and back. Qt counts arc angles counter-clockwise from three o'clock, so each corner starts
// where the side before it ended: the top-left arc runs from 90 to 180 degrees, the bottom-left
// one from 180 to 270. Twice r should not exceed w or h, or neighbouring arcs overlap.
QPainterPath RoundedRectPath(qreal x, qreal y, qreal w, qreal h, qreal r, int corners)
{
    QPainterPath path;
    if (corners & 1) {
        path.moveTo(x + r, y);
        path.arcTo(x, y, 2 * r, 2 * r, 90, 90);
    } else {
        path.moveTo(x, y);
    }
    if (corners & 8) {
        path.lineTo(x, y + h - r);
        path.arcTo(x, y + h - 2 * r, 2 * r, 2 * r, 180, 90);
    } else {
        path.lineTo(x, y + h);
    }
    if (corners & 4) {
        path.lineTo(x + w - r, y + h);
        path.arcTo(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 270, 90);
    } else {
        path.lineTo(x + w, y + h);
    }
    if (corners & 2) {
        path.lineTo(x + w, y + r);
        path.arcTo(x + w - 2 * r, y, 2 * r, 2 * r, 0, 90);
    } else {
        path.lineTo(x + w, y);
    }
    // Closing draws the remaining top edge back to the starting point.
    path.closeSubpath();
    return path;
}

QPixmap RoundTopCornersPixmap(const QPixmap& pixmap, QSize size, int radius)
{
    return Rounded(pixmap, size, radius, true);
}

QPixmap RoundCornersPixmap(const QPixmap& pixmap, QSize size, int radius)
{
    return Rounded(pixmap, size, radius, false);
}

CMsgMpNews::CMsgMpNews(QWidget* parent, const QString& reuseIdentifier)
    : CMsgBareItem(parent, reuseIdentifier), m_font(QApplication::font())
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    m_viewWidget = new QWidget(this);
    m_viewWidget->setObjectName(QStringLiteral("viewWidget"));
    m_viewWidget->setFixedWidth(kWidth);
    m_viewWidget->setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt sends move events only while a button is held, and the hovered row
    // would not follow the pointer.
    m_viewWidget->setMouseTracking(true);
    // Lets the style sheet paint the white rounded background. Qt does that before it delivers the
    // paint event, so what the event filter draws lands on top.
    m_viewWidget->setAttribute(Qt::WA_StyledBackground);
    m_viewWidget->setStyleSheet(QStringLiteral("#viewWidget{background:rgb(255,255,255);border-radius:8px;}"));
    new QVBoxLayout(m_viewWidget);
    m_viewWidget->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_viewWidget);
    m_viewWidget->installEventFilter(this);
}

// Gives an empty string when there is no application context or no data folder; _coverPicture
// takes that as having no cover.
QString CMsgMpNews::CoverPath(const QString& mediaId)
{
    const auto app = ClientUtils::GetAppContext();
    const QString data = app ? app->GetUserDataDir() : QString();
    return data.isEmpty() ? QString() : file_names::PathInFolder(data + QStringLiteral("/imgcard"), mediaId);
}

QString CMsgMpNews::TitleWithoutExtension(const QString& title)
{
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? title : title.left(dot);
}

// One article has a fixed height of 280. More articles add 88 for each to the cover's 180, so
// three give 3 * 88 + 180 = 444. With none, as for a message without a news segment, the size
// offered by the caller is kept.
QSize CMsgMpNews::UpdateSize(QSize size)
{
    if (m_articleCount == 1) {
        return {kWidth, 280};
    }
    if (m_articleCount >= 2) {
        return {kWidth, m_articleCount * kRowHeight + kCoverHeight};
    }
    return size;
}

// Takes the articles and the accessible text from the message. The message type and session used
// later by painting and clicks are read from m_msgInfo, which is not set here.
void CMsgMpNews::SetNewsInfo(const CMsgInfo& msg)
{
    if (!msg.segments.empty()) {
        if (const auto news = SegmentAs<UINewsSegment>(msg.segments.front())) {
            m_articles = news->items;
            // The count must stay equal to the size of the vector: RowAt and the row loop check
            // against the count and then index the vector without a further check.
            m_articleCount = static_cast<int>(m_articles.size());
        }
    }
    // Painted, so said to screen readers (and to the whole-day test) this way.
    QStringList said;
    for (const NewsItem& article : m_articles) {
        said << article.title << article.digest;
    }
    if (const auto mail = msg.segments.empty() ? nullptr : SegmentAs<UIEntMailSegment>(msg.segments.front())) {
        said << mail->title << mail->sender;
    }
    m_viewWidget->setAccessibleName(said.join(QLatin1Char('\n')));
    m_viewWidget->update();
}

// With one article the whole card is row 0, whatever y is. Otherwise the cover up to and including
// y = 180 is row 0 and the 88 pixel rows follow: y = 181 gives 0 / 88 + 1 = 1, and y = 270 gives
// 90 / 88 + 1 = 2.
int CMsgMpNews::RowAt(int y) const
{
    int row = 0;
    if (m_articleCount != 1) {
        if (y <= 0 || y >= m_articleCount * kRowHeight + kCoverHeight) {
            return -1;
        }
        row = y <= kCoverHeight ? 0 : (y - kCoverHeight) / kRowHeight + 1;
    }
    // Rejects what lies below the last row. With two articles y = 270 is inside the range checked
    // above but gives row 2, so the answer is -1. A card without articles ends here with -1 as
    // well.
    return row < m_articleCount ? row : -1;
}

// Handles the card's events from outside the card, so positions are in card coordinates. The cases
// below break instead of returning, which passes the event on to the base filter afterwards.
bool CMsgMpNews::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_viewWidget) {
        return CMsgBareItem::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        m_hoverIndex = RowAt(static_cast<QMouseEvent*>(event)->pos().y());
        m_viewWidget->update();
        break;
    case QEvent::Leave:
        m_hoverIndex = -1;
        m_viewWidget->update();
        break;
    case QEvent::Paint:
        // Painting on the card from here is allowed because its paint event is being delivered at
        // this moment; _paintNews must not be called at other times.
        _paintNews();
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            break;
        }
        const int row = RowAt(mouse->pos().y());
        const QString& sessionId = m_msgInfo.sessionId;
        // The session is tested before the message type: in such a session a click anywhere on the
        // card sends the first article's params, whatever row was hit and whatever type the
        // message has.
        if (ClientUtils::IsDailyReportAssistantSessId(sessionId)) {
            if (!m_articles.empty()) {
                emit onUIExlinkClick(sessionId, m_articles.front().params);
            }
        } else if (m_msgInfo.msgType == kMsgTypeLinkCard) {
            if (row >= 0) {
                // RowAt gives -1 or an index below the article count, so the check above is all
                // the lookup needs.
                emit onUIJumpToAppLinkUrl(sessionId, m_articles[static_cast<size_t>(row)].url);
            }
        } else if (m_msgInfo.msgType == kMsgTypeAppNews) {
            if (row >= 0) {
                emit onUiJumpToMpNewsLinkUrl(sessionId, m_articles[static_cast<size_t>(row)].url);
            }
        } else if (m_msgInfo.msgType == kMsgTypeEntMail) {
            // The mail signal carries the session alone, so no row is needed and a mail card
            // without articles can still be clicked.
            emit onUIJumpToEntMailUrl(sessionId);
        }
        break;
    }
    default:
        break;
    }
    return CMsgBareItem::eventFilter(watched, event);
}

QPixmap CMsgMpNews::_coverPicture(const QString& mediaId)
{
    // Painting never decodes: a cover not read yet is read on the picture pool, the card painted
    // again when it is there.
    const QString path = CoverPath(mediaId);
    // The same box has to go to the lookup and to the load request, since it is part of what is
    // asked for: 1680 x 720, four times the cover area each way.
    const QSize box(4 * kWidth, 4 * kCoverHeight);
    QImage cover;
    // A cover that is not on disk gives a null picture and starts no load; callers draw the
    // placeholder instead.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    if (ClientUtils::FindLoadedPicture(path, box, &cover)) {
        return QPixmap::fromImage(cover);
    }
    // Each paint comes through here, and every mouse move paints. Remembering the paths being read
    // keeps one request per path on its way instead of one per paint.
    if (!m_coversReading.contains(path)) {
        m_coversReading.insert(path);
        QPointer<CMsgMpNews> self(this);
        ClientUtils::LoadPictureLater(path, box, this, [self, path](const QImage&) {
            // The path is taken out before the repaint is asked for, so the set holds just the
            // reads still under way.
            self->m_coversReading.remove(path);
            self->m_viewWidget->update();
        });
    }
    return {};
}

void CMsgMpNews::_drawCover(QPainter& painter, const QString& mediaId)
{
    QPixmap picture = _coverPicture(mediaId);
    if (picture.isNull()) {
        picture = QPixmap(QLatin1String(kPlaceholder));
    }
    const QSize area(kWidth, kCoverHeight);
    // A picture reaching the cover area in either direction fills all of it: 1000 x 500 is first
    // scaled to 360 x 180 and then stretched to 420 x 180. A picture smaller both ways takes the
    // other branch.
    if (picture.width() >= kWidth || picture.height() >= kCoverHeight) {
        picture = picture.width() > picture.height() ? picture.scaledToHeight(kCoverHeight, Qt::SmoothTransformation)
                                                     : picture.scaledToWidth(kWidth, Qt::SmoothTransformation);
        painter.drawPixmap(QRect(QPoint(0, 0), area), RoundTopCornersPixmap(picture, area, 8));
    } else {
        // A small picture is centred at its own size: 200 x 100 is drawn at x = (420 - 200) / 2 =
        // 110 and y = (180 - 100) / 2 = 40.
        painter.drawPixmap(QRect(QPoint((kWidth - picture.width()) / 2, (kCoverHeight - picture.height()) / 2),
                                 picture.size()),
                           RoundTopCornersPixmap(picture, area, 8));
    }
}

// Draws the text block of a single-article card from y = 10. When there is a cover the caller has
// already moved the painter below it, so the same coordinates serve both cases. The title comes
// separately from the article because documents are shown without their extension.
void CMsgMpNews::_drawTitleAndDigest(QPainter& painter, const NewsItem& article, const QString& title,
                                     int titleElide, const QColor& digestColor, int uncoveredBoxHeight, bool covered)
{
    const int w = m_viewWidget->width();
    const QFont titleFont = Sized(m_font, 14);
    const QFontMetrics titleMetrics(titleFont);
    // Two lines need both a title wider than 370 and an elide width that allows more than one
    // line. Documents pass 740 and may take 56 pixels; other articles pass 370 and stay at 28.
    QRect titleRect(20, 10, w - 40, titleMetrics.horizontalAdvance(title) > 370 && titleElide > 370 ? 56 : 28);
    painter.setFont(titleFont);
    painter.setPen(QColor(QStringLiteral("#000000")));
    painter.drawText(titleRect, kTextFlags, titleMetrics.elidedText(title, Qt::ElideRight, titleElide));
    const QFont digestFont = Sized(m_font, 13);
    const QFontMetrics digestMetrics(digestFont);
    QString digest = article.digest;
    // Measured before line breaks are replaced, so a short digest of two lines still gets the 36
    // pixel box.
    const bool tall = digestMetrics.horizontalAdvance(digest) > 370 || digest.contains(QLatin1Char('\n'));
    // QRect::bottom() is top + height - 1, so a one-line title ends at 37 and the digest starts at
    // 47; after a two-line title it starts at 75.
    QRect digestRect(titleRect.left(), titleRect.bottom() + 10, titleRect.width(), tall ? 36 : 18);
    // Under a cover the digest is joined into running text and cut at 740 pixels. Without a cover
    // it keeps its line breaks and its full text, and the box takes the measured height.
    if (covered) {
        digest.replace(QRegularExpression(QStringLiteral("\r\n|\n")), QStringLiteral(" "));
        digest = digestMetrics.elidedText(digest, Qt::ElideRight, 740);
    } else {
        digestRect.setHeight(
            digestMetrics.boundingRect(QRect(0, 0, w - 40, uncoveredBoxHeight), kTextFlags, digest).height());
    }
    painter.setFont(digestFont);
    painter.setPen(digestColor);
    painter.drawText(digestRect, kTextFlags, digest);
}

// Chooses one of three layouts: mail, a single card, or a cover with rows. Later drawing covers
// earlier drawing, so hover colours go first and text last.
void CMsgMpNews::_paintNews()
{
    QPainter painter(m_viewWidget);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = m_viewWidget->width();
    // Fills the card inside a one pixel margin when row 0 is hovered. The painter is saved and
    // restored because the empty pen and the blue brush would otherwise leak into the drawing that
    // follows.
    const auto hoverBackground = [&] {
        if (m_hoverIndex == 0) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(QStringLiteral("#E5F3FF")));
            painter.drawRect(m_viewWidget->rect().adjusted(1, 1, -1, -1));
            painter.restore();
        }
    };
    if (m_msgInfo.msgType == kMsgTypeEntMail) {
        const auto mail =
            m_msgInfo.segments.empty() ? nullptr : SegmentAs<UIEntMailSegment>(m_msgInfo.segments.front());
        if (!mail) {
            return;
        }
        hoverBackground();
        const QFontMetrics titleMetrics(Sized(m_font, 14));
        const QRect titleRect(20, 10, w - 40, titleMetrics.horizontalAdvance(mail->title) > 370 ? 56 : 28);
        painter.setFont(Sized(m_font, 14));
        painter.setPen(QColor(QStringLiteral("#000000")));
        painter.drawText(titleRect, kTextFlags, titleMetrics.elidedText(mail->title, Qt::ElideRight, 740));
        const QFontMetrics senderMetrics(Sized(m_font, 13));
        // The sender's height is measured with wrapping in the same width it is drawn in, so a
        // long sender gets further lines; 6 pixels are added as room.
        const int h = senderMetrics.boundingRect(QRect(0, 0, w - 40, 100), kTextFlags, mail->sender).height() + 6;
        painter.setFont(Sized(m_font, 13));
        painter.setPen(QColor(QStringLiteral("#7F7F7F")));
        painter.drawText(QRect(titleRect.left(), titleRect.bottom(), titleRect.width(), h), kTextFlags, mail->sender);
        return;
    }
    if (m_articles.empty()) {
        return;
    }
    const NewsItem& first = m_articles.front();
    const bool document = first.url.contains(QLatin1String("/velmo_doc/"));
    // A document link takes the single-card layout even when the message holds more articles; just
    // the first one is then drawn.
    if (document || m_articleCount == 1) {
        hoverBackground();
        // Decided by the media id, not by whether the picture is loaded. The placeholder holds the
        // space meanwhile, so the text does not move when the cover arrives.
        const bool covered = !first.mediaId.isEmpty();
        if (covered) {
            if (document) {
                // Stays visible around a picture that is smaller than the cover area.
                painter.fillRect(QRect(0, 0, kWidth, kCoverHeight), QColor(QStringLiteral("#f1f4f7")));
            }
            _drawCover(painter, first.mediaId);
            painter.setPen(QColor(QStringLiteral("#F4F4F4")));
            painter.drawLine(0, kCoverHeight - 1, kWidth, kCoverHeight);
            painter.translate(0, kCoverHeight);
        }
        if (document) {
            _drawTitleAndDigest(painter, first, TitleWithoutExtension(first.title), 740,
                                QColor(QStringLiteral("#7F7F7F")), 100, covered);
        } else {
            _drawTitleAndDigest(painter, first, first.title, 370, QColor(QStringLiteral("#666666")), 40, covered);
        }
        return;
    }
    if (m_hoverIndex >= 1 && m_hoverIndex < m_articleCount) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QStringLiteral("#E5F3FF")));
        // Row k starts at 180 + (k - 1) * 88, which is k * 88 + 92: the second row begins at 268,
        // the same place the loop below moves the painter to.
        const QRect rect = QRect(0, m_hoverIndex * kRowHeight + 92, kWidth, kRowHeight).adjusted(1, 1, -1, -1);
        if (m_hoverIndex == m_articleCount - 1) {
            painter.drawRoundedRect(rect, 2, 0);
        } else {
            painter.drawRect(rect);
        }
        painter.restore();
    }
    _drawCover(painter, first.mediaId);
    const QFont titleFont = Sized(m_font, 14);
    const QFontMetrics titleMetrics(titleFont);
    // A title wider than the 380 pixels between the margins gets a 52 pixel band, starting at y =
    // 128; a shorter one gets 30, starting at y = 150. The band is half transparent and has to be
    // drawn after the cover.
    const int band = titleMetrics.horizontalAdvance(first.title) > w - 40 ? 52 : 30;
    painter.fillRect(QRect(0, kCoverHeight - band, w, band), QColor(0, 0, 0, 0x7F));
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(20, kCoverHeight - band, 390, band), kTextFlags,
                     titleMetrics.elidedText(first.title, Qt::ElideRight, 680));
    for (int k = 1; k < m_articleCount; ++k) {
        const NewsItem& article = m_articles[static_cast<size_t>(k)];
        painter.save();
        painter.translate(0, (k - 1) * kRowHeight + kCoverHeight);
        // The hover colour was painted before the rows, so the white fill is left out for the
        // hovered row; it would hide that colour.
        if (k != m_hoverIndex) {
            painter.fillRect(QRect(0, 0, kWidth, kRowHeight), Qt::white);
        }
        painter.setPen(Qt::black);
        // The title box is 314 wide, from x = 20 to 334, and ends before the thumbnail at 350.
        // Cutting at 2 * 420 - 216 = 624 keeps the text within two such lines.
        painter.drawText(QRect(20, 0, w - 106, kRowHeight), kTextFlags,
                         titleMetrics.elidedText(article.title, Qt::ElideRight, 2 * w - 216));
        QPixmap thumb = _coverPicture(article.mediaId);
        if (thumb.isNull()) {
            thumb = QPixmap(QLatin1String(kPlaceholder));
        }
        // Brings the shorter side to 56 before rounding squeezes the result into a square: 200 x
        // 100 becomes 112 x 56 and is then drawn as 56 x 56.
        thumb = thumb.width() > thumb.height() ? thumb.scaledToHeight(56, Qt::SmoothTransformation)
                                               : thumb.scaledToWidth(56, Qt::SmoothTransformation);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRect(350, 15, 56, 56), 4, 4);
        painter.drawPixmap(QRect(350, 15, 56, 56), RoundCornersPixmap(thumb, QSize(56, 56), 4));
        // The divider lies on the last pixels of the 88 pixel row and is left out under the last
        // article.
        if (k != m_articleCount - 1) {
            painter.setPen(QColor(QStringLiteral("#F5F6F7")));
            painter.drawLine(24, 87, 324, 88);
        }
        painter.restore();
    }
}

CMsgOnlineDocNews::CMsgOnlineDocNews(QWidget* parent, const QString& reuseIdentifier)
    : CMsgBareItem(parent, reuseIdentifier)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("onlineDocNewsWidget"));
    m_card->setFixedSize(440, 116);
    m_card->setCursor(Qt::PointingHandCursor);
    m_card->setMouseTracking(true);
    m_card->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_card, 0, Qt::AlignHCenter);
    // The labels sit at fixed places in the fixed-size card, without a layout. Plain text keeps
    // markup in a title from being interpreted, and the clear background lets the card's hover
    // colour show through.
    const auto label = [this](const QRect& geometry) {
        auto* l = new QLabel(m_card);
        l->setGeometry(geometry);
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
        return l;
    };
    m_iconLabel = label(QRect(16, 16, 40, 40));
    m_iconLabel->setScaledContents(true);
    m_titleLabel = label(QRect(66, 16, 334, 19));
    m_subTitleLabel = label(QRect(66, 39, 334, 16));
    // As wide as the card leaves before the arrow: the words are longer in some languages.
    QLabel* text = label(QRect(16, 85, 380, 16));
    text->setObjectName(QStringLiteral("viewDetailsLabel"));
    QLabel* direction = label(QRect(404, 84, 16, 16));
    const QFontMetrics small(Sized(QApplication::font(), 12));
    text->setFont(Sized(QApplication::font(), 12));
    text->setText(small.elidedText(tr("view details"), Qt::ElideRight, text->width()));
    text->setStyleSheet(QStringLiteral("color:black;background:transparent;border:none;"));
    direction->setPixmap(QPixmap(QStringLiteral(":/im_wnd/20000_035.png")));
    m_card->installEventFilter(this);
}

void CMsgOnlineDocNews::SetTitle(const QString& title)
{
    QFont font = QApplication::font();
    font.setPointSize(14);
    font.setBold(true);
    m_titleLabel->setFont(font);
    m_titleLabel->setToolTip(PlainToolTip(title));
    // Cut to the label's own width of 334, measured with the same bold font it is drawn in. The
    // tool tip is built from the full title.
    m_titleLabel->setText(QFontMetrics(font).elidedText(title, Qt::ElideRight, 334));
    m_titleLabel->setStyleSheet(QStringLiteral("color:black;font-weight: bold;background:transparent;border:none;"));
}

void CMsgOnlineDocNews::SetSubTitle(const QString& text)
{
    const QFont font = Sized(QApplication::font(), 12);
    m_subTitleLabel->setFont(font);
    m_subTitleLabel->setToolTip(PlainToolTip(text));
    m_subTitleLabel->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, 334));
}

void CMsgOnlineDocNews::SetIconPath(const QString& path)
{
    m_iconPath = path;
    m_iconLabel->setPixmap(QPixmap(path));
}

// Starts from a default icon and lets later matches replace it, so txt and pdf endings win over
// the office types. Those two comparisons are case-sensitive: "plan.pdf" gets the 046 icon,
// "plan.PDF" does not, so callers lower the case first. A title without a dot has no extension to
// match there.
QString CMsgOnlineDocNews::IconForTitle(const QString& title)
{
    QString icon = QStringLiteral(":/im_wnd/19000_032.png");
    const QFileInfo file(title);
    if (IsExcelFile(file)) {
        icon = QStringLiteral(":/im_wnd/19000_033.png");
    } else if (IsPowerPointFile(file)) {
        icon = QStringLiteral(":/im_wnd/19000_034.png");
    }
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : title.mid(dot + 1);
    if (extension.endsWith(QLatin1String("txt"))) {
        icon = QStringLiteral(":/im_wnd/19000_045.png");
    }
    if (extension.endsWith(QLatin1String("pdf"))) {
        icon = QStringLiteral(":/im_wnd/19000_046.png");
    }
    return icon;
}

void CMsgOnlineDocNews::showEvent(QShowEvent* event)
{
    // The card gets its first style sheet here, and each later show puts it back to white, so a
    // card hidden while hovered does not return in the hover colour.
    m_card->setStyleSheet(QLatin1String(kDocWhite));
    CMsgBareItem::showEvent(event);
}

// Returning true stops the event before the card sees it. That holds for painting too, so
// everything the card itself shows, background included, has to be drawn here; the labels are
// child widgets and paint themselves.
bool CMsgOnlineDocNews::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_card) {
        return CMsgBareItem::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Paint: {
        // The style's background first, then the dashed divider over it.
        QStyleOption option;
        // The style takes the rectangle, palette and state from this option; left empty, it would
        // have no area to fill.
        option.initFrom(m_card);
        QPainter painter(m_card);
        m_card->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, m_card);
        painter.setPen(QPen(QColor(QStringLiteral("#E3E3E3")), 1, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin));
        QPen pen = painter.pen();
        // Dash lengths count in pen widths, so at width 1 this means 3 pixels drawn and 3 left
        // out, before the round caps.
        pen.setDashPattern({3, 3});
        painter.setPen(pen);
        painter.drawLine(16, 72, 424, 72);
        return true;
    }
    case QEvent::Enter:
        m_card->setStyleSheet(QLatin1String(kDocHover));
        return true;
    case QEvent::Leave:
        m_card->setStyleSheet(QLatin1String(kDocWhite));
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The link is parsed from the message content at each click, so nothing has to be kept
            // in step when the message changes.
            emit onUIJumpToAppLinkUrl(m_msgInfo.sessionId,
                                      FirstExlink(m_msgInfo.content).value(QLatin1String("url")).toString());
        }
        return true;
    default:
        // Layout, show and style events still reach the card.
        return false;
    }
}
