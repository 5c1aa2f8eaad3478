#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

// A checkable tab button that paints its own label and, checked or hovered, a short blue
// underline. The standard button text is not painted; only SetText's label is.
class CUnderLineButton : public QPushButton {
public:
    explicit CUnderLineButton(QWidget* parent = nullptr);

    static constexpr int kIconSize = 16;
    static constexpr int kIconGap = 4;

    // Stores the painted label and fixes the width to the label's (and icon's, when set) width
    // plus the side padding.
    void SetText(const QString& text);
    [[nodiscard]] QString Label() const { return m_label; }
    // The painted label and, when there is one, the icon beside it.
    [[nodiscard]] int ContentWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    int m_labelPixelSize = 13;
    int m_sidePadding = 20;
    int m_underlineThickness = 2;
};

// A button of the main window's tool column: one of three icons by state, a caption under the
// icon and a red unread badge. Reports left-button double clicks.
class CDbClickBtn : public QPushButton {
    Q_OBJECT

public:
    explicit CDbClickBtn(QWidget* parent = nullptr);

    void SetIcons(const QString& normal, const QString& hover, const QString& checked);
    void SetTitle(const QString& title) { m_label = title; }
    void SetTextOffset(int offset) { m_labelOffset = offset; }
    // No repaint: callers update the button themselves.
    void SetUnreadCount(int count) { m_unreadCount = count; }
    [[nodiscard]] int UnreadCount() const { return m_unreadCount; }
    [[nodiscard]] QString Title() const { return m_label; }

    // The badge's rectangle for a count, beside an icon rectangle; null for no badge.
    static QRect BadgeRect(const QRect& iconRect, int count);

signals:
    void doubleClicked();

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _reloadPixmaps();

    qreal m_dpr;
    QString m_label;
    QString m_normalPath;
    QString m_hoverPath;
    QString m_checkedPath;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_checked;
    int m_unreadCount = 0;
    int m_labelOffset = 0;
};
