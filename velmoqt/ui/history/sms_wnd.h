#pragma once
// The window that sends a text message (SMS) to mobile numbers from a chat session: numbers typed
// by hand or colleagues added as recipients, the text, Send. It hands the message and the numbers
// to its owner (onSendSMS) and shows the owner's per-number answer in a results page. Main thread.
#include "custom_window.h"

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/user_info.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <functional>

class CInputTextEdit;
class CWebView;
class QLabel;
class QLineEdit;
class QToolButton;

class CSMSWnd : public CCustomWindow {
    Q_OBJECT

public:
    // Asked for more recipients (the Add button): answers the chosen users, or nothing. The owner
    // fills it with its member picker; fixed are the session's members, shown as already chosen.
    using RecipientPicker = std::function<QVector<CUserInfo>(const CSessionInfo& session)>;

    // nameMode: how recipients are named in the line (ClientUtils::FormatUserName).
    CSMSWnd(const CSessionInfo& session, const QVector<CUserInfo>& users, QWidget* parent = nullptr,
            int nameMode = 0);
    ~CSMSWnd() override;

    void ResetWindow(const CSessionInfo& session, const QVector<CUserInfo>& users);
    void SetRecipients(const QVector<CUserInfo>& users);
    // own: the chat controller sets it on each window it opens
    void SetRecipientPicker(RecipientPicker picker) { m_picker = std::move(picker); }

    // The numbers the recipients line stands for; false with the first part that is neither a
    // recipient's name nor a mobile number (11 digits beginning with 1, not one digit repeated).
    [[nodiscard]] bool CollectNumbers(QSet<QString>* numbers, QString* invalidPart) const;
    [[nodiscard]] static bool IsMobileNumber(const QString& text);

    [[nodiscard]] QLineEdit* RecipientsEdit() const { return m_recipients; }
    [[nodiscard]] CInputTextEdit* ContentsEdit() const { return m_contents; }
    [[nodiscard]] QToolButton* SendButton() const { return m_sendBtn; }
    [[nodiscard]] QToolButton* AddButton() const { return m_addBtn; }
    [[nodiscard]] QToolButton* CloseButton() const { return m_closeBtn; }
    [[nodiscard]] QLabel* CountLabel() const { return m_count; }
    [[nodiscard]] CWebView* ResultView() const { return m_resultView; }
    [[nodiscard]] bool IsResultShown() const { return m_isResultShown; }
    [[nodiscard]] const CSessionInfo& Session() const { return m_sessionInfo; }

signals:
    void onSendSMS(CMsgInfo msgInfo, QSet<QString> phoneList);

public slots:
    void _onClose();
    void showSendSMSResult(const QMap<QString, bool>& sendMsgResult);

private slots:
    void _onAddRecipients();

private:
    void _onSend();
    void _onTextChanged(bool countWords);
    // Adds the users that have a mobile number; answers how many had none.
    int _addUsers(const QVector<CUserInfo>& users);
    void _tellMissingNumbers(int count);

    QLineEdit* m_recipients = nullptr;
    QToolButton* m_addBtn = nullptr;
    CInputTextEdit* m_contents = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_sendBtn = nullptr;
    QToolButton* m_closeBtn = nullptr;
    bool m_isResultShown = false;
    CSessionInfo m_sessionInfo;
    QMap<QString, CUserInfo> m_recipientMap;
    int m_nameMode = 0;
    RecipientPicker m_picker;
    QPointer<CWebView> m_resultView;
};
