#pragma once

#include <QFont>
#include <QPushButton>
#include <QWidget>

// Two small widgets of the message tips that paint themselves. Main thread.

// The pill inside the chat window's floating tips: a chevron over a short blue count.
class CAtBtn final : public QPushButton {
    Q_OBJECT
public:
    explicit CAtBtn(QWidget* parent = nullptr);

    void SetText(const QString& text);
    // 0 points up (older messages), anything else down.
    void SetDirection(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_direction = 0;
};

// Up to two lines of a new-message notification, led in red by "[You're mentioned]" when the user
// was mentioned. The message text is shown as it stands, never as markup.
class CNewMsgTipTextWidget final : public QWidget {
    Q_OBJECT
public:
    explicit CNewMsgTipTextWidget(QWidget* parent = nullptr);

    void SetTipText(const QString& text, bool mentioned);
    [[nodiscard]] QString ShownText() const { return m_text; }
    // The markup the widget paints.
    [[nodiscard]] QString Html() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    bool m_mentioned = false;
    QString m_prefix;
};
