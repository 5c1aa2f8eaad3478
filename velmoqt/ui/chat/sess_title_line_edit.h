#pragma once

#include <QLineEdit>

// The chat window's session title: shown elided, edited in place for groups whose rights allow it.
// Main thread.
class CSessTitleLineEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxTitleLength = 60;
    static constexpr int kMaxWidth = 400;

    explicit CSessTitleLineEdit(QWidget* parent = nullptr);

    // Shows a title from the server; a long one is elided, never hidden.
    void SetTitle(const QString& title);
    [[nodiscard]] QString GetFullTitle() const { return m_fullTitle; }
    // As wide as its title (up to kMaxWidth): a renamed, longer title asks its row for the room.
    [[nodiscard]] QSize sizeHint() const override;
    void SetEditable(bool editable);
    [[nodiscard]] bool IsEditable() const { return m_editable; }
    void ClearTitles();

signals:
    void onMupltiSessTitleChanged(QString newTitle);
    void onSessTitleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _showElided();
    // The width the text may take inside the edit's frame and margins.
    [[nodiscard]] int _textRoom() const;
    void _finishEdit();

    QString m_showTitle;
    QString m_fullTitle;
    bool m_editable = false;
    bool m_editing = false;
};
