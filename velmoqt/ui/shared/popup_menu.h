#pragma once

#include <QMenu>

class QLabel;

// The client's styled pop-up menu. Main thread.
class CMenu : public QMenu {
public:
    explicit CMenu(QWidget* parent = nullptr);

    void SetRedDotVisible(bool visible);
    [[nodiscard]] QLabel* RedDot() const { return m_redDot; }

private:
    QLabel* m_redDot = nullptr;
};

// A menu that opens centred above its anchor, its bottom 10 pixels below the anchor's top edge.
class CPopupMenu final : public CMenu {
public:
    CPopupMenu(QWidget* anchor, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_anchor = nullptr;
};
