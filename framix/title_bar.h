#pragma once

#include "framix_global.h"

#include <QMargins>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

// The title bar of the shadow dialog: logo, title, a free area for the caller's controls, and
// the setting, minimise, maximise and close buttons. It maximises and restores the controlled
// window itself, taking the margin widget's margins (the shadow) away while maximised. Main thread.
class FRAMIX_EXPORT CTitleBar : public QWidget {
    Q_OBJECT

public:
    CTitleBar(QWidget* parent, QWidget* window, QWidget* marginWidget, bool maximizable);
    ~CTitleBar() override;

    QLabel* titleIcon() const;
    QLabel* titleLabel() const;
    QPushButton* settingButton() const;
    QPushButton* minimizeButton() const;
    QPushButton* maximizeButton() const;
    QPushButton* closeButton() const;
    QWidget* customWidget() const;
    QSize oldSize() const;

    void setWndTitle(const QString& title);
    void setTitleHeight(int height);
    void setTitleLabelCenter() const;
    void setIconVisible(bool visible);
    void setCloseButtonVisible(bool visible);
    void setMaximizeButtonVisible(bool visible);
    void setMinimizeButtonVisible(bool visible);
    void onMax();
    void onRestore();

Q_SIGNALS:
    // Declared for callers; the bar maximises and restores the window itself.
    void showMaximized();
    void ShowNormal();
    void HeightChanged(int height);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void onClicked();

private:
    void updateMaximize();

    QLabel* m_logoLabel;
    QLabel* m_titleLabel;
    QPushButton* m_settingButton;
    QPushButton* m_minimizeButton;
    QPushButton* m_maximizeButton;
    QPushButton* m_closeButton;
    QWidget* m_customWidget;
    QWidget* m_window;
    QWidget* m_marginWidget;
    QMargins m_savedMargins{10, 10, 10, 10};
    bool m_maximizable;
    QSize m_oldSize;
};
