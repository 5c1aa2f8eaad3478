/*
 * Offers the members of a group session in a popup while the user types after an "@", and hands
 * the chosen one to the chat. SetAtFilter reads the members into m_users and shows the popup; each
 * UpdateAtUserWnd then filters m_users in memory, resizes the popup and places it. Mouse and
 * keyboard choices both end in _onUIItemLButtonDown, which calls the choose hook or inserts into
 * the chat window. Init, or the first call that finds no popup, creates it.
 */
#include "at_user_controller.h"

#include "at_user_wnd.h"
#include "im_wnd.h"
#include "ui/chat/widgets/participant_list.h"

#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/datamgr/org_data_mgr.h"
#include "model/app_model.h"
#include "platform/log_stream_qt.h"

#include <QGuiApplication>
#include <QScreen>

CAtUserController::CAtUserController() = default;

CAtUserController::~CAtUserController() = default;

void CAtUserController::Init()
{
    _createWnd();
}

void CAtUserController::_createWnd()
{
    m_atUserWnd = std::make_shared<CAtUserWnd>();
    CAtUserWnd* wnd = m_atUserWnd.get();
    connect(wnd, &CAtUserWnd::onUICloseWnd, this, &CAtUserController::_onUICloseWnd);
    connect(wnd, &CAtUserWnd::onUIItemLButtonDown, this, &CAtUserController::_onUIItemLButtonDown);
    connect(wnd, &CAtUserWnd::onUIItemDoubleClicked, this, &CAtUserController::_onUIItemLButtonDown);
}

void CAtUserController::SetAtFilter(const QString& sessId, const std::set<qint64>& userIds)
{
    _readMembers(sessId, userIds);
    _show();
}

void CAtUserController::_readMembers(const QString& sessId, const std::set<qint64>& userIds)
{
    m_sessionId = sessId;
    // The caller may pass m_userIds itself, in which case there is nothing to copy.
    if (&userIds != &m_userIds)
        m_userIds = userIds;
    // One read per opening: typing only filters what was read here.
    m_users.clear();
    // A source that was set wins over the organisation store. With neither, m_users stays empty
    // and _insertAllParticipant hides the popup.
    if (m_userSource) {
        m_userSource(m_userIds, m_users);
    } else if (auto org = AppModel::GetInstance()->OrgDataMgr()) {
        org->GetUserInfoListFromLocal(m_userIds, m_users);
    }
}

void CAtUserController::_show()
{
    if (!m_atUserWnd) {
        ZLOG_INFO << "atUserWnd is nullptr";
        _createWnd();
        return;
    }
    m_atUserWnd->hide();
    // m_pos is what the last UpdateAtUserWnd stored, in global coordinates, or (0, 0) before its
    // first call.
    m_atUserWnd->move(_adjustPos(m_pos));
    m_atUserWnd->show();
    m_atUserWnd->setFocus();
}

void CAtUserController::UpdateAtUserWnd(const QString& filter, const QPoint& point)
{
    if (m_imWnd && m_imWnd->GetSessionId() != m_sessionId) {
        // The "@" came without the window's own signal (a paste): what was read belongs to the
        // session shown before, so the shown session's members are read first.
        std::set<qint64> members = m_imWnd->GetSessInfo().members;
        // The own user is taken out, so that the list does not offer the user to themself.
        members.erase(AppModel::GetInstance()->GetGid());
        _readMembers(m_imWnd->GetSessionId(), members);
    }
    m_filter = filter;
    _insertAllParticipant();
    if (!m_atUserWnd)
        return;
    // Placing comes after filling, because _adjustPos uses the height the new rows gave the popup.
    // Without a main window the point is taken as global already.
    m_pos = m_mainWnd ? m_mainWnd->mapToGlobal(point) : point;
    m_atUserWnd->move(_adjustPos(m_pos));
}

void CAtUserController::_insertAllParticipant()
{
    if (!m_atUserWnd) {
        ZLOG_INFO << "m_atUserWnd is nullptr,create a new at wnd";
        _createWnd();
        return;
    }
    CAtUserWnd* wnd = m_atUserWnd.get();
    if (m_users.isEmpty()) {
        wnd->hide();
        return;
    }
    CParticipantListView* list = wnd->GetListView();
    list->Clear();
    // The chat window's own text wins; m_filter serves when there is no chat window.
    const QString filter = m_imWnd ? m_imWnd->GetAtFilterText() : m_filter;
    if (filter.isEmpty()) {
        // An empty filter has two meanings: an "@" with nothing typed after it, which lists
        // everyone, or no "@" before the cursor, which closes the popup.
        if (m_imWnd && !m_imWnd->IsAtBeforeCursor()) {
            wnd->hide();
            return;
        }
        // The row for everyone has the reserved id 1 and comes first, so it is the preselected
        // one. It is offered only while the filter is empty.
        ParticipantItemInfo all;
        all.name = tr("All members");
        all.userId = 1;
        list->AddItem(all);
    }
    for (const CUserInfo& user : m_users) {
        // A match anywhere in one of the three names is enough, and case counts: "li" finds
        // "alice" but not "LILY".
        if (!user.account.contains(filter) && !user.chsName.contains(filter) && !user.engName.contains(filter))
            continue;
        ParticipantItemInfo row;
        row.name = ClientUtils::FormatUserName(m_nameMode, user.account, user.chsName);
        row.userId = user.gid;
        list->AddItem(row);
    }
    const int rows = list->RowCount();
    list->setCurrentIndex(list->model()->index(0, 0));
    // The 20 is the popup's inner margin, 10 above and 10 below. Three rows give 32 * 3 + 20 =
    // 116; from five rows on the height stays at 180, which is just five rows, and the list
    // scrolls.
    wnd->setFixedHeight(rows < 5 ? CAtUserWnd::kRowHeight * rows + 20 : CAtUserWnd::kMaxHeight);
    wnd->setVisible(rows > 0);
}

// With 1040 available, a popup 180 high at y 900 would end at 1080, so it moves up by 180 + 30 to
// y 690.
QPoint CAtUserController::_adjustPos(QPoint point) const
{
    QScreen* screen = m_mainWnd ? m_mainWnd->screen() : QGuiApplication::primaryScreen();
    if (!screen || !m_atUserWnd)
        return point;
    // Near the bottom the popup opens above the cursor line.
    if (point.y() + m_atUserWnd->height() > screen->availableGeometry().height())
        point.ry() -= m_atUserWnd->height() + 30;
    return point;
}

void CAtUserController::SetAtUserWndVisible(bool visible)
{
    if (m_atUserWnd)
        m_atUserWnd->setVisible(visible);
}

bool CAtUserController::IsAtUserWndVisible() const
{
    return m_atUserWnd && m_atUserWnd->isVisible();
}

void CAtUserController::SelectNextItem()
{
    if (m_atUserWnd)
        m_atUserWnd->SelectNextItem();
}

void CAtUserController::SelectPrevItem()
{
    if (m_atUserWnd)
        m_atUserWnd->SelectPrevItem();
}

void CAtUserController::ChooseCurrentItem()
{
    // Takes the same way as a click; when no row is current the invalid index is dropped there.
    if (m_atUserWnd)
        _onUIItemLButtonDown(m_atUserWnd->GetListView()->currentIndex());
}

void CAtUserController::MoveAtUserWnd(const QPoint& globalPos)
{
    if (IsAtUserWndVisible())
        m_atUserWnd->move(globalPos);
}

void CAtUserController::_onUIItemLButtonDown(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const auto row = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    const QString filter = m_imWnd ? m_imWnd->GetAtFilterText() : m_filter;
    // With a hook set the chat window is left alone, so the mention is not inserted twice.
    if (m_chooseHook)
        m_chooseHook(m_sessionId, row, filter);
    else if (m_imWnd)
        m_imWnd->InsertAtObject(QStringLiteral("@") + row.name, row.userId, filter);
    SetAtUserWndVisible(false);
}
