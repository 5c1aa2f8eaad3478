#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// The white strip laid over the top of the chat area while a group announcement waits for the
// user's confirmation. Main thread.
class CRemindBanner final : public QWidget {
    Q_OBJECT

public:
    // parent: the chat area, whose width the banner follows.
    explicit CRemindBanner(QWidget* parent);

    // Shown on one line, trimmed, without line breaks, elided to 280 pixels; as plain text.
    void SetTipText(const QString& text);
    [[nodiscard]] QString TipText() const { return m_text; }

signals:
    void onClick();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFrame* m_frame = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_tipLabel = nullptr;
    QString m_text;
};

// The frameless 300 x 300 window showing a colleague's avatar enlarged. Main thread.
class CBigAvatarLabel final : public QWidget {
    Q_OBJECT

public:
    explicit CBigAvatarLabel(QWidget* parent = nullptr);

    void SetPixmap(const QPixmap& pixmap);

private:
    QLabel* m_label = nullptr;
};
