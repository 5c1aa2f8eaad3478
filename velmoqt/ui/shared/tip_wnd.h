#pragma once

#include <QLineEdit>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMovie;
class QTextEdit;

// A frameless tool window that shows without taking the focus: the base of the client's tips.
// Main thread.
class CTip : public QWidget {
    Q_OBJECT

public:
    explicit CTip(QWidget* parent = nullptr);
};

// A transient tip: an icon (or the loading animation) and a text, sized to the text. Its user
// places, shows, hides and deletes it.
class CTipWnd final : public CTip {
    Q_OBJECT

public:
    explicit CTipWnd(QWidget* parent = nullptr);

    // A path containing ".gif" shows the one loading animation, whatever it names.
    void SetIcon(const QString& path);
    // Plain text; maxWidth 0 keeps it on one line, else it wraps to fit.
    void SetText(const QString& text, int maxWidth = 0);

    [[nodiscard]] QTextEdit* TextEdit() const { return m_textEdit; }
    [[nodiscard]] QLabel* ImageLabel() const { return m_imgLabel; }
    [[nodiscard]] QMovie* LoadingMovie() const { return m_loadingMovie; }
    [[nodiscard]] int IconWidth() const { return m_iconWidth; }

private:
    QLabel* m_imgLabel = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QHBoxLayout* m_iconTextLayout = nullptr;
    int m_iconWidth = 0;
    QMovie* m_loadingMovie = nullptr;
};

// A short dark notice centred over a widget, as a child of it (it moves and hides with it): how an
// action that cannot be done says why where it was taken. Gone after durationMs; 0 keeps it for
// the caller to hide.
CTipWnd* ShowToast(QWidget* over, const QString& text, const QString& iconPath = QString(), int durationMs = 3000);

// The user's work signature: shown elided while it rests, in full while edited; leaving the field
// with a changed text commits it.
class CSignLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit CSignLineEdit(QWidget* parent = nullptr);

    // The owner's way in: the current signature, shown elided, without a commit.
    void SetSign(const QString& sign);
    [[nodiscard]] QString Sign() const { return m_sign; }

signals:
    void editMySignDone(QString sign);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _showElided();

    QString m_shownText;
    QString m_sign;
};

// A drag area of the main window. A double click toggles the window between maximised and normal:
// onToggleMaximized when someone listens (the main window's own toggle), else directly.
class MoveableWidget final : public QWidget {
    Q_OBJECT

public:
    explicit MoveableWidget(QWidget* parent = nullptr);

    // The window dragged; by default this widget's own window.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

signals:
    void onToggleMaximized();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QWidget* _mainWindow() const;

    QWidget* m_mainWindow = nullptr;
    QPoint m_pressPos;
    QPoint m_releasePos;
    bool m_dragging = false;
};
