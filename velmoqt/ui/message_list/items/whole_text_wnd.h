#pragma once

// The whole text of a message too long for its bubble, in a window of its own. The text is shown in
// its bounded form cut into short blocks (client_utils/display_text.h), and the view lays out only
// the blocks in view, so opening and scrolling cost the interface what a window of text costs
// whatever the message's length. "Copy" takes the text exactly as it was sent. Main thread.

#include <QWidget>

class CMsgInfo;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;
class QTextCursor;

class CWholeTextWnd final : public QWidget {
    Q_OBJECT

public:
    // A window of parent's (closed with it), deleted when closed.
    CWholeTextWnd(const QString& text, QWidget* parent);

    // Ends the document of a text cut short with "…" and the link that opens the whole text.
    static void AppendLink(QTextCursor& cursor, const QFont& font);
    // Whether a clicked anchor is that link.
    [[nodiscard]] static bool IsLink(const QString& anchor);
    // The text runs of msg, as sent, one after another.
    [[nodiscard]] static QString TextOf(const CMsgInfo& msg);

    [[nodiscard]] QPlainTextEdit* View() const { return m_view; }
    [[nodiscard]] QPushButton* CopyButton() const { return m_copy; }

protected:
    // Escape closes it, as it closes the client's other viewers.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_text;
    QPlainTextEdit* m_view = nullptr;
    QPushButton* m_copy = nullptr;
};
