#pragma once

// Application cards 420 pixels wide: news and link messages with one or several articles, online
// documents shared as links, enterprise-mail notices (all painted by CMsgMpNews), and the
// fixed card of a linked online document (CMsgOnlineDocNews). A click opens what the card shows.
// Main thread.

#include "msg_base_item.h"

#include "data/content_segments.h"

#include <QPainterPath>
#include <QSet>

class QLabel;

// Corners as bits: 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left.
QPainterPath RoundedRectPath(qreal x, qreal y, qreal w, qreal h, qreal r, int corners);
// pixmap stretched to size and clipped to rounded top corners (or all four), kept in QPixmapCache.
QPixmap RoundTopCornersPixmap(const QPixmap& pixmap, QSize size, int radius);
QPixmap RoundCornersPixmap(const QPixmap& pixmap, QSize size, int radius);

class CMsgMpNews : public CMsgBareItem {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr int kCoverHeight = 180;
    static constexpr int kRowHeight = 88;

    CMsgMpNews(QWidget* parent, const QString& reuseIdentifier);

    QString GetReqId() override { return m_msgInfo.reqId; }
    QSize UpdateSize(QSize size) override;
    void SetNewsInfo(const CMsgInfo& msg);

    // The article row under y of the card, or -1.
    [[nodiscard]] int RowAt(int y) const;
    [[nodiscard]] int HoverIndex() const { return m_hoverIndex; }
    [[nodiscard]] QWidget* Card() const { return m_viewWidget; }
    // Where the cover named mediaId is kept (the card-picture folder; a plain name inside it).
    [[nodiscard]] static QString CoverPath(const QString& mediaId);
    // A document title without its last extension ("Plan.final.docx" -> "Plan.final").
    [[nodiscard]] static QString TitleWithoutExtension(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _paintNews();
    void _drawCover(QPainter& painter, const QString& mediaId);
    // The cover when it was read; else null, and it is read for the next paint.
    QPixmap _coverPicture(const QString& mediaId);
    void _drawTitleAndDigest(QPainter& painter, const NewsItem& article, const QString& title, int titleElide,
                             const QColor& digestColor, int uncoveredBoxHeight, bool covered);

    QWidget* m_viewWidget = nullptr;
    QFont m_font;
    std::vector<NewsItem> m_articles;
    QSet<QString> m_coversReading;
    int m_hoverIndex = -1;
    int m_articleCount = 0;
};

class CMsgOnlineDocNews : public CMsgBareItem {
    Q_OBJECT

public:
    CMsgOnlineDocNews(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize /*size*/) override { return {0, 0}; }
    void SetTitle(const QString& title);
    void SetSubTitle(const QString& text);
    void SetIconPath(const QString& path);

    [[nodiscard]] QLabel* TitleLabel() const { return m_titleLabel; }
    [[nodiscard]] QWidget* Card() const { return m_card; }
    [[nodiscard]] const QString& IconPath() const { return m_iconPath; }
    // The icon of a document by its full title's suffix.
    [[nodiscard]] static QString IconForTitle(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_card = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subTitleLabel = nullptr;
    QString m_iconPath;
};
