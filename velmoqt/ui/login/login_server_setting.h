#pragma once

// The login server form: cloud (an enterprise number) or a private server (inner host, optional
// outer host, port). OK saves it through the login model and closes the form. Main thread.

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class CLoginServerSetting final : public QWidget {
    Q_OBJECT

public:
    // What OK hands on: serverType, buin, innerHost, outerHost, port (the login model's
    // SaveServerSetting by default).
    using Save = std::function<void(int, int, const QString&, const QString&, int)>;
    explicit CLoginServerSetting(QWidget* parent = nullptr, Save save = {});

private slots:
    void _onCurrentIndexChanged(int index);
    void _onSwitchOuterHostBtnClicked(bool checked);
    void _onOkBtnClicked(bool checked);
    void _onCloseBtnClicked(bool checked);

private:
    // own: the login model's saving when empty; tests record it
    Save m_save;
    QComboBox* m_serverType = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_buin = nullptr;
    QLineEdit* m_innerHost = nullptr;
    QLabel* m_outerHostLabel = nullptr;
    QLineEdit* m_outerHost = nullptr;
    QLineEdit* m_port = nullptr;
    QPushButton* m_switchOuterHost = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};
