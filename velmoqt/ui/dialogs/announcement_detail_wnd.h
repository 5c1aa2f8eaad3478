#pragma once

// The announcement of one group: shown, edited, reissued or deleted by a permitted user, and
// confirmed by a member when it asks for it. One window per session; the announcement controller
// fills it, chooses the buttons and carries out what it asks for. Main thread.

#include "custom_dialog.h"

#include "model/session_model_admin_rules.h"

#include <QString>

class CClickableLabel;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QWidget;

class CAnnouncementDetailWnd final : public CCustomDialog {
    Q_OBJECT

public:
    static constexpr int kTitleMax = 50;
    static constexpr int kContentMax = 500;
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 530;

    explicit CAnnouncementDetailWnd(QWidget* parent = nullptr);

    void SetAnnouncement(const GroupAnnouncementInfo& info);
    void SetEditBtnVisible(bool visible);
    void SetDeleteBtnVisible(bool visible);
    void SetNeedCheckBoxVisible(bool visible);
    void ShowViewPage();
    void SetCheckState(bool checked);
    void SetCheckedNum(int count);
    [[nodiscard]] GroupAnnouncementInfo GetEditedAnnouncement() const;
    [[nodiscard]] const GroupAnnouncementInfo& Stored() const { return m_info; }
    // The reissue question for an announcement that needed confirmation or not, posted with the
    // box checked or not; empty: nothing to ask.
    [[nodiscard]] static QString ReissueQuestion(bool storedNeedCheck, bool needCheck);
    // Where the signed-in user's id comes from (the login record unless a test says).
    void SetSelfGid(qint64 gid) { m_selfGid = gid; }

signals:
    void onAnncouncementDetailWndClose(QString sessId);
    void onAnncouncementChanged(QString sessId, bool notifyAll, bool needCheck, bool lastAsk);
    void onCheckedNumLabelClicked(QString sessId, qint64 gid);
    void onCheckBtnClicked(QString sessId, qint64 gid);

public slots:
    void _onToEditAnnouncement();
    void _onPostBtnClicked();
    void _onAnnounceTitleChanged(const QString& title);
    void _onAnnounceContentChanged();
    void _onAnnounceCancel();
    void _onAnnounceDelete();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _buildForm();
    void _updatePostBtn(const QString& title);
    void _showAvatar();
    [[nodiscard]] qint64 _selfGid() const;

    GroupAnnouncementInfo m_info;
    qint64 m_selfGid = 0;
    QStackedWidget* m_contentStack = nullptr;
    QWidget* m_viewPage = nullptr;
    QWidget* m_editPage = nullptr;
    QWidget* m_needCheckWidget = nullptr;
    QLabel* m_avatarLabel = nullptr;
    QLabel* m_announceTime = nullptr;
    QLabel* m_announcePoster = nullptr;
    QLabel* m_announceTitle = nullptr;
    QTextEdit* m_contentEdit = nullptr;
    QLineEdit* m_editTitleLineEdit = nullptr;
    QTextEdit* m_editContentEdit = nullptr;
    QStackedWidget* m_editStack = nullptr;
    QWidget* m_viewSubPage = nullptr;
    QWidget* m_editSubPage = nullptr;
    QFrame* m_frame2 = nullptr;
    CClickableLabel* m_checkedNumLabel = nullptr;
    QPushButton* m_toEditBtn = nullptr;
    QPushButton* m_toCheckBtn = nullptr;
    QPushButton* m_toDeleteBtn = nullptr;
    QCheckBox* m_notifyAllCheckbox = nullptr;
    QCheckBox* m_needCheckbox = nullptr;
    QPushButton* m_postBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
