#pragma once

// The about dialog: product icon, product and version line, build line, "Check for updates" with
// a red dot while a newer version is known, and the rights notice. The main window's controller
// makes it, shows it without blocking and deletes it when it reports its closing. Main thread.

#include "custom_dialog.h"

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

class CAboutWnd final : public CCustomDialog {
    Q_OBJECT

public:
    explicit CAboutWnd(QWidget* parent = nullptr);
    ~CAboutWnd() override;

    void SetNewVersionTipVisible(bool visible);
    // What "Check for updates" starts; the shell's updater in the foreground unless a test says.
    // own: the updater's start when empty; tests replace it
    void SetUpdateStarter(std::function<void()> start) { m_startUpdate = std::move(start); }

signals:
    void onCloseWnd();

public slots:
    void _onUpgradeBtnClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();

    QLabel* m_iconLabel = nullptr;
    QLabel* m_dwixLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    // own: built hidden; the settings menu's feedback entry serves
    QPushButton* m_feedbackBtn = nullptr;
    QPushButton* m_updateBtn = nullptr;
    QWidget* m_widget = nullptr;
    // own: built hidden, as nothing lists new features
    QPushButton* m_featureBtn = nullptr;
    QLabel* m_reserverLabel = nullptr;
    QLabel* m_newVersionDot = nullptr;
    std::function<void()> m_startUpdate;
};
