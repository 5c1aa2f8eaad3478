#pragma once

// The search box of the left panel and of the member picker: a search icon, a clear button, and
// its key presses, focus changes and mouse presses reported as signals. Main thread.

#include <QLineEdit>

class QPushButton;

class CMainSearchLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit CMainSearchLineEdit(QWidget* parent = nullptr);
    ~CMainSearchLineEdit() override;

    [[nodiscard]] QPushButton* SearchButton() const { return searchBtn; }
    [[nodiscard]] QPushButton* ClearButton() const { return clearBtn; }
    // The placeholder as set, before it was shortened to the box's width.
    [[nodiscard]] QString FullPlaceholder() const
    {
        return placeholderText() != m_shownPlaceholder ? placeholderText() : m_fullPlaceholder;
    }
    // The width the text and the placeholder have between the icons.
    [[nodiscard]] int TextWidth() const;

signals:
    void onShowSearchDialog(QPoint pos);
    void onInputShowGlobalSearchEnter(bool show);
    void onFinshedShowSearchDialog();
    // 0 Up, 1 Down, 2 Return or Enter.
    void onLineEditKeyPress(int type);

public slots:
    void _onClearText();
    void _onTextChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A placeholder wider than the box ends in "…" instead of being cut.
    void _fitPlaceholder();

    QString m_fullPlaceholder;
    QString m_shownPlaceholder;
    // The magnifier: a click on it is a click into the box.
    QPushButton* searchBtn = nullptr;
    QPushButton* clearBtn = nullptr;
};
