#include "about_wnd.h"
#include "named_widget.h"

#include "ui/shared/application_update.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/user_texts.h"
#include "platform/app_info.h"

#include "custom_message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CAboutWnd::CAboutWnd(QWidget* parent) : CCustomDialog(parent)
{
    QWidget* root = clientWidget();
    root->setObjectName(QStringLiteral("CAboutWnd"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(8);
    m_iconLabel = MakeNamed<QLabel>(root, "iconLabel");
    m_iconLabel->setFixedSize(80, 80);
    auto* iconRow = new QHBoxLayout();
    iconRow->addStretch(1);
    iconRow->addWidget(m_iconLabel);
    iconRow->addStretch(1);
    column->addLayout(iconRow);
    m_dwixLabel = MakeNamed<QLabel>(root, "dwixLabel");
    m_dwixLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(m_dwixLabel);
    m_versionLabel = MakeNamed<QLabel>(root, "versionLabel");
    m_versionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_versionLabel);
    m_feedbackBtn = MakeNamed<QPushButton>(root, "feedbackBtn");
    m_updateBtn = MakeNamed<QPushButton>(root, "updateBtn");
    m_updateBtn->setFixedHeight(30);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_feedbackBtn);
    buttons->addWidget(m_updateBtn);
    buttons->addStretch(1);
    column->addSpacing(10);
    column->addLayout(buttons);
    column->addStretch(1);
    m_widget = MakeNamed<QWidget>(root, "widget");
    m_widget->setFixedHeight(110);
    auto* lower = new QVBoxLayout(m_widget);
    m_featureBtn = MakeNamed<QPushButton>(m_widget, "featurebtn");
    m_reserverLabel = MakeNamed<QLabel>(m_widget, "reserverLabel");
    m_reserverLabel->setAlignment(Qt::AlignCenter);
    m_reserverLabel->setWordWrap(true);
    lower->addWidget(m_featureBtn, 0, Qt::AlignHCenter);
    lower->addStretch(1);
    lower->addWidget(m_reserverLabel);
    column->addWidget(m_widget);

    m_updateBtn->show();
    m_updateBtn->setFixedWidth(160);
    m_updateBtn->setAutoDefault(false);
    m_updateBtn->setDefault(false);
    m_newVersionDot = new QLabel(m_updateBtn);
    m_newVersionDot->setObjectName(QStringLiteral("newVersionDot"));
    m_newVersionDot->setStyleSheet(QStringLiteral("QLabel{min-width:8px;max-width:8px;min-height:8px;max-height:8px;"
                                                  "border-radius:4px;background:red;}"));
    m_newVersionDot->setFixedSize(8, 8);
    m_newVersionDot->hide();
    m_feedbackBtn->hide();
    m_featureBtn->hide();
    setIconVisible(false);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/aboutwnd.qss"), clientWidget());
    // The program's own logo where it has one, not the style's stand-in picture.
    const QIcon logo = QApplication::windowIcon();
    if (!logo.isNull()) {
        m_iconLabel->setStyleSheet(QStringLiteral("#iconLabel {border-image: none;}"));
        m_iconLabel->setScaledContents(true);
        m_iconLabel->setPixmap(logo.pixmap(m_iconLabel->size() * devicePixelRatioF()));
    }
    resize(320, 430);
    setFixedSize(size());
    connect(m_updateBtn, &QPushButton::clicked, this, &CAboutWnd::_onUpgradeBtnClicked);
    _retranslate();
}

CAboutWnd::~CAboutWnd() = default;

void CAboutWnd::_retranslate()
{
    setWndTitle(tr("About Velmo"));
    setWindowTitle(tr("About Velmo"));
    m_feedbackBtn->setText(tr("Feedback"));
    m_updateBtn->setText(tr("Check for updates"));
    // The text, centred, keeps clear of the rounded ends and of the new-version dot at the right,
    // whatever the language's length.
    m_updateBtn->ensurePolished();
    const int textWidth = m_updateBtn->fontMetrics().horizontalAdvance(m_updateBtn->text());
    m_updateBtn->setFixedWidth(std::max(160, textWidth + 48));
    m_newVersionDot->move(m_updateBtn->width() - 16, 8);
    m_featureBtn->setText(tr("New Features"));
    m_reserverLabel->setText(tr("Copyright \u00a9 Velmo. All rights reserved."));
    m_versionLabel->setText(tr("Build %1").arg(GetAppVersion()));
    // The translations put the brand name first and the version second.
    QString line = tr("Velmo V%1");
    if (line.count(QLatin1Char('%')) >= 2) {
        line = line.arg(ClientUtils::GetBrandImName(0), GetDisplayVersion());
    } else {
        line = line.arg(GetDisplayVersion());
    }
    m_dwixLabel->setText(line);
}

void CAboutWnd::SetNewVersionTipVisible(bool visible) { m_newVersionDot->setVisible(visible); }

void CAboutWnd::_onUpgradeBtnClicked()
{
    if (m_startUpdate) {
        m_startUpdate();
        return;
    }
    const QProcess* updater = CheckUpdate(QStringLiteral("foreground"), qApp);
    if (updater->state() == QProcess::NotRunning && updater->error() == QProcess::FailedToStart) {
        // Nothing else would show that the click did anything.
        CCustomMessageBox::showInformation(this, tr("Check for updates"),
                                           tr("Updates cannot be checked here: the update program is not installed. "
                                              "Ask your administrator for the latest version."),
                                           QMessageBox::Ok);
    }
}

void CAboutWnd::closeEvent(QCloseEvent* event)
{
    emit onCloseWnd();
    CCustomDialog::closeEvent(event);
}

void CAboutWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        _retranslate();
        return;
    }
    CCustomDialog::changeEvent(event);
}
