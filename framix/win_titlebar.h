#pragma once

#include "framix_global.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

// The 30-pixel title bar of the native frameless windows: logo, title and the minimise, maximise
// and close buttons. It only emits signals; the window acts on them. Style sheets select the
// buttons by object name and the maximise button by its "maximizeProperty" ("maximize" or
// "restore"); buttons that no style sheet names show the library's own glyphs. Main thread.
class FRAMIX_EXPORT CWinTitlebar : public QWidget {
    Q_OBJECT

public:
    explicit CWinTitlebar(QWidget* parent = nullptr);
    ~CWinTitlebar() override;

    QPushButton* minimizeButton() const;
    QPushButton* maximizeButton() const;
    QPushButton* closeButton() const;
    QLabel* titleIcon() const;
    QLabel* titleLabel() const;

    void setWndTitle(QString title);
    void setTitleLabelCenter() const;
    // Shows the window's current maximised state on the maximise button.
    void updateMaximizeButton();

Q_SIGNALS:
    void showMinimized();
    void showMaximized();
    void showNormal();
    void close();

protected:
    // Watches resizes (maximise button state) and icon changes (logo) of the watched widget.
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void _showZoomed(bool zoomed);
    // The library's glyphs, for each button that no style sheet in effect names.
    void _applyGlyphs();

    mutable QPushButton m_minimizeButton;
    mutable QPushButton m_maximizeButton;
    mutable QPushButton m_closeButton;
    mutable QLabel m_logoLabel;
    mutable QLabel m_titleLabel;
    QHBoxLayout m_layout;
    QString m_titleText;
};
