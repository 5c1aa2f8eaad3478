/*
 * Builds the server form in code and passes what was typed to a save callback. The combo box's
 * index picks the visible page and is also the server type handed on by OK, so the order of its
 * items and the order of the stacked pages must agree: 0 is the cloud page, 1 the private server
 * page. The slots keep no state of their own; the widgets hold everything until OK reads them all.
 */
#include "login_server_setting.h"

#include "login_model.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CLoginServerSetting::CLoginServerSetting(QWidget* parent, Save save) : QWidget(parent), m_save(std::move(save))
{
    // Filled in before any button exists, so _onOkBtnClicked can call m_save without testing it.
    if (!m_save) {
        m_save = [](int type, int buin, const QString& inner, const QString& outer, int port) {
            CLoginModel::GetInstance()->SaveServerSetting(type, buin, inner, outer, port);
        };
    }
    setObjectName(QStringLiteral("CLoginServerSetting"));
    m_serverType = new QComboBox(this);
    m_serverType->setObjectName(QStringLiteral("serverType"));
    m_serverType->addItems({tr("Cloud"), tr("Private server")});

    // Made without a parent: addWidget on the stack below takes ownership, and the layouts do the
    // same for the fields.
    auto* cloud = new QWidget;
    auto* cloudForm = new QFormLayout(cloud);
    m_buin = new QLineEdit;
    m_buin->setObjectName(QStringLiteral("buinEdit"));
    m_buin->setValidator(new QIntValidator(0, 2147483647, m_buin));
    cloudForm->addRow(tr("Enterprise number"), m_buin);

    auto* custom = new QWidget;
    auto* customForm = new QFormLayout(custom);
    m_innerHost = new QLineEdit;
    m_innerHost->setObjectName(QStringLiteral("innerHostEdit"));
    m_outerHostLabel = new QLabel(tr("External host"));
    m_outerHost = new QLineEdit;
    m_outerHost->setObjectName(QStringLiteral("outerHostEdit"));
    m_port = new QLineEdit;
    m_port->setObjectName(QStringLiteral("portEdit"));
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    m_switchOuterHost = new QPushButton(tr("Add external host"));
    m_switchOuterHost->setObjectName(QStringLiteral("switchOuterHostBtn"));
    customForm->addRow(tr("Internal host"), m_innerHost);
    customForm->addRow(m_outerHostLabel, m_outerHost);
    customForm->addRow(tr("Port"), m_port);
    customForm->addRow(QString(), m_switchOuterHost);
    // Label and field are separate widgets in the form row, so both are hidden here and toggled
    // together later.
    m_outerHostLabel->hide();
    m_outerHost->hide();

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(cloud);
    m_pages->addWidget(custom);

    m_ok = new QPushButton(tr("OK"));
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_close = new QPushButton(tr("Close"));
    m_close->setObjectName(QStringLiteral("closeBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_serverType);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Connected only now: addItems above already moved the index from -1 to 0, when m_pages was
    // still null and the slot would have used it.
    connect(m_serverType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLoginServerSetting::_onCurrentIndexChanged);
    connect(m_switchOuterHost, &QPushButton::clicked, this, &CLoginServerSetting::_onSwitchOuterHostBtnClicked);
    connect(m_ok, &QPushButton::clicked, this, &CLoginServerSetting::_onOkBtnClicked);
    connect(m_close, &QPushButton::clicked, this, &CLoginServerSetting::_onCloseBtnClicked);
}

void CLoginServerSetting::_onCurrentIndexChanged(int index)
{
    m_pages->setCurrentIndex(index);
}

void CLoginServerSetting::_onSwitchOuterHostBtnClicked(bool /*checked*/)
{
    // isHidden tells whether the field itself was hidden, whatever its page or window shows. The
    // first click finds it hidden, so show is true and the button turns to removing.
    const bool show = m_outerHost->isHidden();
    m_outerHostLabel->setVisible(show);
    m_outerHost->setVisible(show);
    m_switchOuterHost->setText(show ? tr("Remove external host") : tr("Add external host"));
}

void CLoginServerSetting::_onOkBtnClicked(bool /*checked*/)
{
    // Fields of both pages are read, whichever is in front. Empty number fields give 0 through
    // toInt.
    m_save(m_serverType->currentIndex(), m_buin->text().toInt(), m_innerHost->text(), m_outerHost->text(),
           m_port->text().toInt());
    close();
}

void CLoginServerSetting::_onCloseBtnClicked(bool /*checked*/)
{
    close();
}
