#pragma once

// The controller behind the chat window: it opens sessions into the window, pages their history,
// keeps the drafts of the sessions the user leaves, and carries what the user does with messages
// back to the session model. The recent-session list, the contacts and the pickers reach it
// through CApplication::GetIMController. Main thread.

#include "data/msg_info.h"
#include "data/session_info.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CIMController : public QObject, public std::enable_shared_from_this<CIMController> {
    Q_OBJECT

public:
    // FormatUserName's mode until the enterprise configuration says otherwise.
    static constexpr int kDefaultNameDisplayMode = 2;

    CIMController();
    ~CIMController() override;
    CIMController(const CIMController&) = delete;
    CIMController& operator=(const CIMController&) = delete;

    [[nodiscard]] int GetNameDisplayMode() const { return m_nameDisplayMode; }

    // Stores the input of the shown session as its draft.
    void SaveDraft();
    void SetSessDraftList(std::map<QString, CMsgInfoList>&& drafts);
    // The first stored draft message of the session; false when it has none.
    bool GetSessDraft(const QString& sessId, CMsgInfo& out) const;
    // True when the chat window shows that session and is visible.
    [[nodiscard]] bool IsSessShown(const QString& sessId) const;
    [[nodiscard]] QString GetCurSessId() const { return m_curSessId; }

public slots:
    // Opens, or creates, the one-to-one session with that user.
    void _onSendMsg(qint64 gid);

signals:
    void onSessSelectedChanged(const CSessionInfo& session);
    void onShowDraftIfNeed(const QString& sessId, const QString& draftStr, bool isFirst);

protected:
    int m_nameDisplayMode = kDefaultNameDisplayMode;
    QString m_curSessId;
    std::map<QString, CMsgInfoList> m_sessDraftMap;
};
