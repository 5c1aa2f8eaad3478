#pragma once

#include "framix_global.h"
#include "win_dialog.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;

// The styled message box: a 400-pixel-wide CWinDialog with an optional icon, a centred rich-text
// message and a row of standard buttons. The static show functions build, centre, run and
// destroy a box in one call and answer the clicked standard button (NoButton when the box was
// closed without one). They run a nested event loop. Main thread.
class FRAMIX_EXPORT CCustomMessageBox : public CWinDialog {
    Q_OBJECT

public:
    explicit CCustomMessageBox(QWidget* parent = nullptr, const QString& title = tr("Tip"),
                               const QString& text = "",
                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                               QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    ~CCustomMessageBox() override;

    void setText(const QString& text);
    void setTitle(const QString& title);
    void setIcon(const QString& path);
    void setDefaultButton(QPushButton* button);
    void setDefaultButton(QMessageBox::StandardButton button);
    void addCheckBox(QWidget* w);
    QDialogButtonBox* buttonBox() const;
    QAbstractButton* clickedButton() const;
    QMessageBox::StandardButton standardButton(QAbstractButton* button) const;
    QLabel* titleLabel() const;

    // Where a web link of a box's text goes: the program's one way to the desktop, which judges the
    // address again and tells the user over the box what it refused. Without one no link opens.
    static void setLinkOpener(std::function<void(const QUrl& url, QWidget* box)> opener);

    static void setTitleStyleSheet(const QString& styleSheet);
    // Applies to the boxes built afterwards.
    static void setButtonStyleSheet(QDialogButtonBox::StandardButton button, const QString& styleSheet);

    static QMessageBox::StandardButton showWarning(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    static QMessageBox::StandardButton showQuestion(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                    QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    static QMessageBox::StandardButton showError(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                 QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    static QMessageBox::StandardButton showCritical(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                    QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    static QMessageBox::StandardButton showSuccess(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    static QMessageBox::StandardButton showInformation(QWidget* parent, const QString& title, const QString& text,
                                                       QMessageBox::StandardButton buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton showCheckBoxQuestion(QWidget* parent, const QString& title,
                                                            const QString& text, const QString& checkBoxText,
                                                            bool& checked,
                                                            QMessageBox::StandardButtons buttons = QMessageBox::Yes
                                                                                                   | QMessageBox::No,
                                                            QMessageBox::StandardButton defaultButton = QMessageBox::Yes);

    static QString m_titleStyleSheet;
    static QHash<QDialogButtonBox::StandardButton, QString> m_buttonsStyleSheet;

private Q_SLOTS:
    void onButtonClicked(QAbstractButton* button);

private:
    int execReturnCode(QAbstractButton* button);
    void initStyle();
    void translateUI();
    // Builds, centres over `parent` and runs a box; the shared body of the show functions.
    static QMessageBox::StandardButton _run(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, bool hideIcon);
    static void _prepare(CCustomMessageBox& box);
    static void _centre(CCustomMessageBox& box, QWidget* parent);
    void _openLink(const QString& link);

    QLabel* m_iconLabel;
    QLabel* m_messageLabel;
    QGridLayout* m_gridLayout;
    QDialogButtonBox* m_buttonBox;
    QAbstractButton* m_clickedButton = nullptr;
    QPushButton* m_defaultButton = nullptr;
};
