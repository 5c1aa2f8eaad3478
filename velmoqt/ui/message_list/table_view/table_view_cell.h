#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QCheckBox;

// The recyclable row widget of CTableView, and the (unused) section header widget. A cell sits
// in the table's pool under its reuse identifier while recycled, and is handed out again for
// another row of the same kind. Main thread.
class CTableViewCell : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    CTableViewCell(QWidget* parent, const QString& reuseIdentifier);

    // Selection styles: 0 none, 1 blue, 2 and 3 gray (the fallback colour of a selected cell).
    void SetSelectionStyle(int style) { m_selectionStyle = style; }
    void SetBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    void SetSelectedBackgroundColor(const QColor& color) { m_selectedBackgroundColor = color; }
    // marked: the yellow mark of a row found by a search, over any style.
    void SetSelected(bool selected, bool marked);
    [[nodiscard]] bool IsSelected() const { return m_selected; }

    [[nodiscard]] bool IsRecycled() const { return m_recycled; }
    void SetRecycled(bool recycled) { m_recycled = recycled; }
    [[nodiscard]] const QString& ReuseIdentifier() const { return m_reuseIdentifier; }

    // The multi-select check box a press on the row toggles; message items have one.
    virtual QCheckBox* GetCheckBox() { return nullptr; }

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_selectionStyle = 0;
    QColor m_backgroundColor;
    QColor m_selectedBackgroundColor;
    bool m_recycled = false;
    const QString m_reuseIdentifier;
    bool m_selected = false;
    QColor m_color;
    bool m_pressed = false;
};

class CTableViewHeader : public QWidget {
    Q_OBJECT
public:
    CTableViewHeader(QWidget* parent, const QString& reuseIdentifier)
        : QWidget(parent), m_reuseIdentifier(reuseIdentifier)
    {
    }
    [[nodiscard]] bool IsRecycled() const { return m_recycled; }
    void SetRecycled(bool recycled) { m_recycled = recycled; }
    [[nodiscard]] const QString& ReuseIdentifier() const { return m_reuseIdentifier; }

private:
    bool m_recycled = false;
    const QString m_reuseIdentifier;
};
