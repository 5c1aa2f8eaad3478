/*
 * Builds the SMS window, resolves its recipients line to phone numbers and hands the message to
 * the owner. Added users go into the line by name and into m_recipientMap under the same name;
 * CollectNumbers later splits the line and uses the map to turn names back into numbers. The line
 * decides who gets the message, the map is only a lookup. The owner's answer comes back through
 * showSendSMSResult, which opens the results page and lets the window close without a question.
 */
#include "sms_wnd.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "ui/chat/widgets/input_textedit.h"
#include "platform/log_stream_qt.h"
#include "web_view.h"
#include "win_titlebar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace {

// Taken off a stored number in CollectNumbers, so "(+86)12345678901" and a typed "12345678901"
// become one entry in the set.
const char kMobilePrefix[] = "(+86)";
const int kSmsSessType = 4;

} // namespace

CSMSWnd::CSMSWnd(const CSessionInfo& session, const QVector<CUserInfo>& users, QWidget* parent, int nameMode)
    : CCustomWindow(parent), m_sessionInfo(session), m_nameMode(nameMode)
{
    setObjectName(QStringLiteral("CSMSWnd"));
    QWidget* client = clientWidget();
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(20, 10, 20, 14);
    auto* layoutWidget = new QWidget(client);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    outer->addWidget(layoutWidget);
    auto* vertical = new QVBoxLayout(layoutWidget);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setContentsMargins(0, 0, 0, 0);

    auto* row1 = new QHBoxLayout;
    row1->setObjectName(QStringLiteral("horizontalLayout"));
    row1->setContentsMargins(0, 0, 0, 10);
    auto* label = new QLabel(tr("Recipients:"), layoutWidget);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumSize(40, 28);
    label->setMaximumSize(80, 28);
    m_recipients = new QLineEdit(layoutWidget);
    m_recipients->setObjectName(QStringLiteral("smsRecipients"));
    m_recipients->setMinimumHeight(28);
    m_addBtn = new QToolButton(layoutWidget);
    m_addBtn->setObjectName(QStringLiteral("addRecipientBtn"));
    m_addBtn->setText(tr("Add"));
    m_addBtn->setMinimumHeight(28);
    m_addBtn->setMaximumSize(120, 28);
    row1->addWidget(label);
    row1->addWidget(m_recipients);
    row1->addWidget(m_addBtn);
    vertical->addLayout(row1);

    m_contents = new CInputTextEdit(layoutWidget);
    m_contents->setObjectName(QStringLiteral("smsContents"));
    // Stretch 1 gives the text box the height that the other two rows leave.
    vertical->addWidget(m_contents, 1);

    auto* row3 = new QHBoxLayout;
    row3->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_count = new QLabel(tr("count 0  words"), layoutWidget);
    m_count->setObjectName(QStringLiteral("smsCount"));
    m_count->setMinimumHeight(28);
    m_sendBtn = new QToolButton(layoutWidget);
    m_sendBtn->setObjectName(QStringLiteral("sendSMSBtn"));
    m_sendBtn->setText(tr("Seng SMS"));
    m_sendBtn->setEnabled(false);
    m_sendBtn->setFixedSize(60, 28);
    m_closeBtn = new QToolButton(layoutWidget);
    m_closeBtn->setObjectName(QStringLiteral("closeSMSBtn"));
    m_closeBtn->setText(tr("Close"));
    m_closeBtn->setFixedSize(60, 28);
    row3->addWidget(m_count);
    row3->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row3->addWidget(m_sendBtn);
    row3->addWidget(m_closeBtn);
    vertical->addLayout(row3);

    // The style sheet lives in this library's resources, which a static link would drop.
    Q_INIT_RESOURCE(sms_wnd);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/smswnd.qss"), this);
    m_recipients->setToolTip(tr("each number is separate  by ';'"));
    m_recipients->setPlaceholderText(
        tr("Please input mobile number or add accounts from organization of company, separate by ';'"));
    m_contents->setPlaceholderText(tr("Please input SMS contents"));
    setResizable(false);
    setMaximizeButtonVisible(false);
    setMinimizeButtonVisible(false);
    setWindowTitle(tr("Send SMS"));
    setWindowIcon(QStringLiteral(":/resources/300_050.ico"));
    setIconVisible(false);
    titleBar()->setObjectName(QStringLiteral("titleBar"));
    titleBar()->titleLabel()->setObjectName(QStringLiteral("titleLabel"));
    titleBar()->closeButton()->setShortcut(QKeySequence(Qt::Key_Escape));
    titleBar()->setStyleSheet(
        QStringLiteral("QWidget {background: white;} QLabel {color:black;font-size:12px;font-weight:400;}"));
    setFixedSize(651, 435);

    connect(m_sendBtn, &QToolButton::clicked, this, &CSMSWnd::_onSend);
    // Only an edit of the text recounts it and clears m_isResultShown; an edit of the recipients
    // just updates the Send button.
    connect(m_contents, &QTextEdit::textChanged, this, [this] { _onTextChanged(true); });
    connect(m_recipients, &QLineEdit::textChanged, this, [this] { _onTextChanged(false); });
    connect(m_closeBtn, &QToolButton::clicked, this, &CSMSWnd::_onClose);
    connect(m_addBtn, &QToolButton::clicked, this, &CSMSWnd::_onAddRecipients);

    // Comes after the connections, so that filling the line already runs _onTextChanged. It can
    // open a message box from inside the constructor when a user has no number.
    SetRecipients(users);
}

CSMSWnd::~CSMSWnd()
{
    // The results view is created without a parent, so no parent deletes it; the QPointer gives
    // null if it is gone already.
    delete m_resultView.data();
}

void CSMSWnd::ResetWindow(const CSessionInfo& session, const QVector<CUserInfo>& users)
{
    m_sessionInfo = session;
    // The line must be emptied before SetRecipients, because _addUsers appends to the text it
    // finds and the old names would stay.
    m_recipients->clear();
    m_contents->clear();
    SetRecipients(users);
}

void CSMSWnd::SetRecipients(const QVector<CUserInfo>& users)
{
    m_recipientMap.clear();
    _tellMissingNumbers(_addUsers(users));
}

int CSMSWnd::_addUsers(const QVector<CUserInfo>& users)
{
    int missing = 0;
    // Starts from the present line, so numbers typed by hand stay in front of the added names:
    // "12345678901" plus a user shown as Ann gives "12345678901;Ann".
    QString line = m_recipients->text();
    for (const CUserInfo& user : users) {
        if (user.mobile.isEmpty()) {
            ++missing;
            continue;
        }
        // The map key has to equal the text put in the line, since CollectNumbers finds the user
        // by that text alone.
        const QString key = ClientUtils::FormatUserName(m_nameMode, user.account, user.chsName);
        m_recipientMap.insert(key, user);
        if (!line.isEmpty()) {
            line += QLatin1Char(';');
        }
        line += key;
    }
    // Set after the loop, so textChanged does not fire for every added name.
    m_recipients->setText(line);
    return missing;
}

void CSMSWnd::_tellMissingNumbers(int count)
{
    if (count != 0) {
        CCustomMessageBox::showInformation(this, tr("Tip"), tr("You selected %1 phone number is invaild").arg(count),
                                           QMessageBox::Ok);
    }
}

void CSMSWnd::_onAddRecipients()
{
    if (!m_picker) {
        ZLOG_WARNING << "no recipient picker set";
        return;
    }
    QPointer<CSMSWnd> self(this);
    // The picker gets a copy, so a ResetWindow while it runs does not change the session under it.
    const CSessionInfo session = m_sessionInfo;
    const QVector<CUserInfo> chosen = m_picker(session);
    if (!self) {
        return;
    }
    // One entry per user, in the order first chosen.
    QVector<CUserInfo> unique;
    // Chosen users with the gids 7, 3, 7 leave 7 and 3.
    QSet<qint64> seen;
    for (const CUserInfo& user : chosen) {
        if (!seen.contains(user.gid)) {
            seen.insert(user.gid);
            unique.append(user);
        }
    }
    // _addUsers runs first, as the argument, so the names are in the line before the message box
    // opens. The box runs its own event loop and the window may be deleted meanwhile, hence the
    // second look at self.
    _tellMissingNumbers(_addUsers(unique));
    if (self) {
        showNormal();
    }
}

void CSMSWnd::_onTextChanged(bool countWords)
{
    if (countWords) {
        m_isResultShown = false;
        // QString::size() counts UTF-16 units, spaces and line breaks included: "hi there" gives
        // 8.
        m_count->setText(tr("count %1 words").arg(m_contents->toPlainText().size()));
    }
    // Checks for emptiness only; a line such as ";" enables the button and is turned away in
    // _onSend.
    m_sendBtn->setEnabled(!m_contents->toPlainText().isEmpty() && !m_recipients->text().isEmpty());
}

bool CSMSWnd::IsMobileNumber(const QString& text)
{
    if (text.size() != 11 || !text.startsWith(QLatin1Char('1'))) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    // One digit throughout is refused: in "11111111111" the first character occurs 11 times in 11
    // characters.
    return text.count(text.at(0)) != text.size();
}

// On false, numbers still holds the parts read before the bad one, so it must not be used then; on
// true, invalidPart is left untouched. A line of separators and blanks gives true with an empty
// set, which the caller has to check.
bool CSMSWnd::CollectNumbers(QSet<QString>* numbers, QString* invalidPart) const
{
    numbers->clear();
    for (const QString& raw : m_recipients->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString part = raw.trimmed();
        if (part.isEmpty()) {
            continue;
        }
        // Names are tried before numbers. A name altered by hand no longer matches its key and,
        // unless it now reads as a mobile number, ends the search as the invalid part.
        const auto user = m_recipientMap.constFind(part);
        if (user != m_recipientMap.constEnd()) {
            QString mobile = user->mobile;
            mobile.remove(QLatin1String(kMobilePrefix));
            numbers->insert(mobile.trimmed());
        } else if (IsMobileNumber(part)) {
            numbers->insert(part);
        } else {
            *invalidPart = part;
            return false;
        }
    }
    return true;
}

void CSMSWnd::_onSend()
{
    QSet<QString> numbers;
    QString invalid;
    if (!CollectNumbers(&numbers, &invalid)) {
        CCustomMessageBox::showInformation(this, tr("Tip"), tr("%1 phone number is invaild").arg(invalid),
                                           QMessageBox::Ok);
        return;
    }
    if (numbers.isEmpty()) {
        // A line of separators names nobody: nothing to send.
        CCustomMessageBox::showInformation(this, tr("Tip"), tr("Please input mobile number"), QMessageBox::Ok);
        return;
    }
    const QString text = m_contents->toPlainText();
    // displayReceivers keeps the line as it stands, names included, while the resolved numbers
    // travel apart from it in the signal.
    const QJsonObject content{{QStringLiteral("displayReceivers"), m_recipients->text()},
                              {QStringLiteral("msgType"), static_cast<int>(kMsgTypeSms)},
                              {QStringLiteral("text"), QJsonArray{QJsonObject{{QStringLiteral("txt"), text}}}}};
    CMsgInfo msg;
    msg.msgType = kMsgTypeSms;
    msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
    msg.sessionId = m_sessionInfo.sessionId;
    msg.text = text;
    msg.sessType = kSmsSessType;
    emit onSendSMS(msg, numbers);
}

void CSMSWnd::showSendSMSResult(const QMap<QString, bool>& sendMsgResult)
{
    // Makes _onClose skip its question until the text is edited again.
    m_isResultShown = true;
    QJsonArray rows;
    for (auto it = sendMsgResult.constBegin(); it != sendMsgResult.constEnd(); ++it) {
        // QMap iterates in key order, so the rows come out sorted by phone as text.
        rows.append(QJsonObject{{QStringLiteral("phone"), it.key()}, {QStringLiteral("status"), it.value()}});
    }
    delete m_resultView.data();
    auto* view = new CWebView;
    m_resultView = view;
    view->setWindowTitle(tr("send SMS results"));
    view->setMinimumSize(340, 500);
    view->setMaximumHeight(680);
    view->adjustSize();
    QPointer<CSMSWnd> self(this);
    // The rows are wrapped in a QJsonValue to stay one argument: QJsonArray{rows} could copy the
    // array instead, and updateResult would then get each row as an argument of its own.
    connect(view, &CWebView::onPageLoadFinished, view,
            [view, rows] { view->CallPage(QStringLiteral("updateResult"), QJsonArray{QJsonValue(rows)}); });
    connect(view->GetWebView()->page(), &QWebEnginePage::loadFinished, view, [view](bool ok) {
        if (ok) {
            view->SetPageLanguage();
        }
    });
    connect(view, &CWebView::onCloseWnd, this, [this, view] {
        // Deleted later, not at once, because the signal comes from inside the view's own event
        // handling.
        view->deleteLater();
        showNormal();
    });
    view->GetWebView()->page()->load(QUrl(QString::fromLatin1(CWebView::kPagesFolder) + QStringLiteral("smsresults.html")));
    view->show();
    ClientUtils::MoveToParentCenter(view, this);
}

void CSMSWnd::_onClose()
{
    if (m_isResultShown || m_contents->toPlainText().isEmpty()) {
        m_contents->clear();
        close();
        return;
    }
    QPointer<CSMSWnd> self(this);
    const auto answer = CCustomMessageBox::showQuestion(this, tr("Tip"),
                                                        tr("Do you really want to close send SMS windows?"),
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self) {
        return;
    }
    if (answer == QMessageBox::No) {
        showNormal();
        return;
    }
    // Goes through _onTextChanged as well, so the word count and m_isResultShown start afresh if
    // the window is shown again.
    m_contents->clear();
    close();
}
