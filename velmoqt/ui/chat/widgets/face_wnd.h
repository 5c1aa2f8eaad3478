#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

class QGridLayout;
class QTabWidget;

// The popup in which the user picks an emoticon for the chat input: the table's still emoticons,
// 14 to a row. It hides itself on a choice and whenever another window becomes active (not the
// one it was opened over). Main thread.
class CFaceWnd final : public QWidget {
    Q_OBJECT
public:
    explicit CFaceWnd(QWidget* parent = nullptr);

    static constexpr int kColumns = 14;
    [[nodiscard]] QGridLayout* Grid() const { return m_grid; }

signals:
    // The emoticon's image file name as the table lists it, "106_Happy.png" say.
    void onSysFaceItemClicked(QString emotionName);

public slots:
    void _onAddEmotion(QString emotionName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _setupUi();
    void _fillGrid();

    QTabWidget* m_tabs = nullptr;
    QWidget* m_defaultScrollArea = nullptr;
    QPointer<QWindow> m_openedOver; // the focus window when it was shown
    QGridLayout* m_grid = nullptr;
};
