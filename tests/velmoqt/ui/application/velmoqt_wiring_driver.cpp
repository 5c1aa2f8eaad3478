// The program itself (velmoqt's own run: the application object made and started as main does)
// with a test's eyes inside it. Once the user signed in it prints {"ready": true}; then it reads
// one JSON object per line on standard input, {"check": name, ...}, looks at the running program,
// and answers {"check": name, "ok": bool, "detail": text}. It acts only where a user would (a
// session opened, a click on the own avatar, the settings loaded again) and never sets a hook.
// {"check": "quit"} ends it at once; {"check": "signOut"} ends it as the menu's "Sign out" does.

#include "app_main.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QScreen>
#include "message_box_answer.h"
#include "shown_text.h"

#include "ui/apps/custom_menu_opt_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "browser.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/contacts/search_controller.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/contacts/org_item_data.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/tray/tray_controller.h"
#include "ui/tray/mini_sess_controller.h"
#include "ui/tray/mini_sess_wnd.h"
#include "ui/application/application.h"
#include "ui/chat/im_wnd.h"
#include "ui/shared/tip_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/shared/small_widgets.h"
#include "ui/dialogs/info_detail_wnd.h"
#include "ui/main_window/main_wnd.h"
#include "ui/shared/popup_menu.h"
#include "ui/main_window/main_wnd_form.h"
#include "ui/main_window/tab_buttons.h"
#include "ui/apps/web_view_containter.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/search_list_item_info.h"
#include "ui/chat/at_user_controller.h"
#include "ui/chat/at_user_wnd.h"
#include "ui/dialogs/announcement_detail_wnd.h"
#include "ui/dialogs/check_detail_wnd.h"
#include "ui/message_list/items/msg_view_wnd.h"
#include "ui/message_list/items/msg_rdp.h"
#include "ui/shared/remind_banner.h"
#include "ui/message_list/items/msg_img_label.h"
#include "ui/message_list/items/msg_media.h"
#include "custom_message_box.h"
#include "picvue.h"
#include "ui/shared/small_widgets.h"
#include "ui/tray/notify_popup_card.h"
#include "client_utils/user_texts.h"

#include "model/app_model.h"
#include <evlane.h>
#include <image_event.h>
#include "model/session_model.h"
#include "org_data_mgr.h"
#include "model/setting_model.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 30000;
// How long a start may take to sign in: a little under the test's wait for it.
constexpr int kSignInMs = 110000;

void Print(const QJsonObject& line)
{
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void Answer(const QString& check, bool ok, const QString& detail = QString())
{
    Print({{"check", check}, {"ok", ok}, {"detail", detail}});
}

CMainWnd* MainWnd(CApplication& app)
{
    const auto main = app.GetMainWndController();
    return main ? main->GetMainWnd() : nullptr;
}

bool InRecentList(CApplication& app, const QString& sessId)
{
    const auto recent = app.GetRecentSessController();
    if (!recent) {
        return false;
    }
    for (const SessionItemInfo& item : recent->GetRecentSessItemList()) {
        if (item.sessionId == sessId) {
            return true;
        }
    }
    return false;
}

void OpenAndWait(CApplication& app, const QString& sessId)
{
    AppModel::GetInstance()->GetSessionModel()->OpenSess(QString(), sessId);
    (void)QTest::qWaitFor(
        [&] {
            const auto im = app.GetIMController();
            return im && im->GetCurSessId() == sessId;
        },
        kWaitMs);
}

// The texts of the tips shown now over the chat's messages.
QStringList TipsShown(CIMWnd* chat)
{
    QStringList texts;
    for (const CTipWnd* tip : chat && chat->GetMsgListWidget() ? chat->GetMsgListWidget()->findChildren<CTipWnd*>()
                                                               : QList<CTipWnd*>()) {
        if (tip->isVisible() && tip->TextEdit()) {
            texts << tip->TextEdit()->toPlainText();
        }
    }
    return texts;
}

bool TipShown(CIMWnd* chat, const QString& text)
{
    return !TipsShown(chat).filter(text).isEmpty();
}

// The chat's own row that holds this text, and its send state (-1: none).
int RowSendState(CIMWnd* chat, const QString& text)
{
    for (const CMsgInfo& msg : chat ? chat->GetMsgListDelegate()->GetMsgInfoList() : std::vector<CMsgInfo>()) {
        if (msg.ContentString().contains(text) || msg.content.contains(text)) {
            return msg.sendState;
        }
    }
    return -1;
}

// The chat's rows that hold one of the texts, top to bottom, as "text:state" (sent, sending, failed).
QStringList OwnRows(CIMWnd* chat, const QStringList& texts)
{
    QStringList rows;
    for (const CMsgInfo& msg : chat ? chat->GetMsgListDelegate()->GetMsgInfoList() : std::vector<CMsgInfo>()) {
        if (msg.isDelete || msg.msgType >= kMsgTypeTimeDivider) {
            continue;
        }
        for (const QString& text : texts) {
            if (msg.ContentString().contains(text) || msg.content.contains(text)) {
                const char* state = msg.sendState == 2 ? "failed" : (msg.msgId > 0 ? "sent" : "sending");
                rows << text + QLatin1Char(':') + QLatin1String(state);
                break; // a row is named once, also where the texts repeat
            }
        }
    }
    return rows;
}

// The named part of the failed row of the text, once it shows at the foot of the chat; null when
// it does not.
template <typename Part>
Part* FailedRowPart(CIMWnd* chat, const QString& text, const QString& name)
{
    Part* part = nullptr;
    const bool shown = chat && QTest::qWaitFor(
                                   [&] {
                                       chat->ScrollMsgListToBottom();
                                       for (CTableViewCell* cell : chat->GetMsgListWidget()->GetVisibleCells()) {
                                           auto* item = dynamic_cast<IMsgBaseItem*>(cell);
                                           if (item && item->GetMsgInfo()->sendState == 2 &&
                                               item->GetMsgInfo()->ContentString().contains(text)) {
                                               part = item->findChild<Part*>(name);
                                           }
                                       }
                                       return part && part->isVisible();
                                   },
                                   kWaitMs);
    return shown ? part : nullptr;
}

// Opens the chat unless it is shown already.
CIMWnd* ShowChat(CApplication& app, CMainWnd* window, const QString& sessId)
{
    if (!window) {
        return nullptr;
    }
    window->ShowMainWnd(QPoint());
    const auto im = app.GetIMController();
    if (!im || im->GetCurSessId() != sessId) {
        OpenAndWait(app, sessId);
    }
    return window->GetIMWnd();
}

// The visible top-level window of that class, if any.
template <class Window>
Window* ShownWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(top); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// The actions of the popup menu that ask() runs (its exec returns once the menu is looked at),
// each text with whether it can be chosen.
QMap<QString, bool> MenuActions(const std::function<void()>& ask)
{
    QMap<QString, bool> actions;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                actions.insert(action->text(), action->isEnabled());
            }
        }
        menu->close();
    });
    look.start(50);
    ask();
    return actions;
}

// The first row anywhere in the tree (depth first) that passes the test.
QModelIndex FindRow(const QTreeView* tree, const std::function<bool(const QModelIndex&)>& match,
                    const QModelIndex& parent = QModelIndex())
{
    const QAbstractItemModel* model = tree->model();
    for (int i = 0; model && i < model->rowCount(parent); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        const QModelIndex found = match(index) ? index : FindRow(tree, match, index);
        if (found.isValid()) {
            return found;
        }
    }
    return QModelIndex();
}

COrgItemData OrgOf(const QModelIndex& index)
{
    return index.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
}

// A click on a row of the tree, as the user gives it.
void ClickRow(QTreeView* tree, const QModelIndex& index)
{
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
}

// The Common tab of the contacts, opened as the user opens it: its tree, null without one.
COrgTreeView* OpenCommonTab(CMainWnd* window)
{
    auto* tab = window ? window->findChild<QAbstractButton*>(QStringLiteral("frequentTabBtn")) : nullptr;
    COrgTreeView* tree = window ? window->GetFrequentTreeView() : nullptr;
    if (!tab || !tree) {
        return nullptr;
    }
    window->ShowMainWnd(QPoint());
    window->Form()->contactBtn->click();
    tab->click();
    return tree;
}

// The centre of a widget on the screen.
QPoint ScreenCentre(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The X server's top-level windows from the bottom of the stack up, as the window manager keeps them.
QList<WId> StackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    xprop.waitForFinished(10000);
    QList<WId> ids;
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput());
    for (const QString& id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ids << id.trimmed().toULongLong(nullptr, 16);
    }
    return ids;
}

// --- controls that did nothing or said nothing: each acted on where the user acts

// The visible tips over a widget (the chat's messages, the main window), their texts.
QStringList ToastsOver(const QWidget* over)
{
    QStringList texts;
    for (const CTipWnd* tip : over ? over->findChildren<CTipWnd*>() : QList<CTipWnd*>()) {
        if (tip->isVisible() && tip->TextEdit()) {
            texts << tip->TextEdit()->toPlainText();
        }
    }
    return texts;
}

// The mean brightness (0-255) of an image's part and how much it varies.
std::pair<double, double> Brightness(const QImage& image, const QRect& part)
{
    double sum = 0;
    double squares = 0;
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); y += 7) {
        for (int x = part.left(); x <= part.right(); x += 7) {
            const double v = qGray(image.pixel(x, y));
            sum += v;
            squares += v * v;
            ++n;
        }
    }
    const double mean = n ? sum / n : 0;
    return {mean, n ? std::sqrt(std::max(0.0, squares / n - mean * mean)) : 0};
}

// Where a widget is on the X server, in its pixels (the window manager's placement, not Qt's idea).
QPoint NativeCentre(QWidget* widget)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {"getwindowgeometry", "--shell", QString::number(widget->window()->winId())});
    xdotool.waitForFinished(10000);
    QMap<QString, int> at;
    for (const QString& line : QString::fromUtf8(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        at.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    }
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint inWindow = widget->mapTo(widget->window(), widget->rect().center());
    return QPoint(at.value(QStringLiteral("X")) + qRound(inWindow.x() * ratio),
                  at.value(QStringLiteral("Y")) + qRound(inWindow.y() * ratio));
}

bool RunControlCheck(CApplication& app, const QJsonObject& request)
{
    const QString check = request.value("check").toString();
    CMainWnd* window = MainWnd(app);
    const QString sessId = request.value("sessionId").toString();
    if (check == QLatin1String("historyButton")) {
        // The clock of the chat's header opens the session's history window.
        CIMWnd* chat = ShowChat(app, window, sessId);
        auto* button = chat ? chat->findChild<QPushButton*>(QStringLiteral("historyMsgBtn")) : nullptr;
        if (!button || !QTest::qWaitFor([&] { return button->isVisible(); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no history button in the header"));
            return true;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* history = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->objectName() == QLatin1String("HistoryMsgView") && top->isVisible()) {
                        history = top;
                    }
                }
                return history != nullptr;
            },
            kWaitMs);
        if (history) {
            history->close();
        }
        Answer(check, shown, shown ? QString() : QStringLiteral("the click opened no history window"));
    } else if (check == QLatin1String("shotDimmed")) {
        // The screenshot button of the chat: the frozen screen shows under the picker, dimmed.
        CIMWnd* chat = ShowChat(app, window, sessId);
        auto* shot = chat ? chat->findChild<QToolButton*>(QStringLiteral("cutBtn")) : nullptr;
        if (!shot) {
            Answer(check, false, QStringLiteral("no screenshot button"));
            return true;
        }
        QTest::qWait(500);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const qreal ratio = window->devicePixelRatioF();
        const QRect area(window->mapToGlobal(QPoint(0, 0)) * ratio, window->size() * ratio);
        QTest::mouseClick(shot, Qt::LeftButton, Qt::NoModifier, QPoint(shot->width() / 4, shot->height() / 2));
        QWidget* overlay = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->inherits("screenshot::CaptureOverlay") && top->isVisible()) {
                        overlay = top;
                    }
                }
                return overlay != nullptr;
            },
            kWaitMs);
        if (!overlay) {
            Answer(check, false, QStringLiteral("no region picker"));
            return true;
        }
        QTest::qWait(300);
        const QImage picked = overlay->grab().toImage();
        const auto before = Brightness(screen, area.intersected(screen.rect()));
        const auto after = Brightness(picked, area.intersected(picked.rect()));
        QTest::keyClick(overlay, Qt::Key_Escape);
        // Dimmed: darker than the screen, yet the screen's contents still there to pick from.
        const bool ok = before.first > 0 && after.first < before.first * 0.9 && after.first > before.first * 0.3 &&
                        after.second > before.second * 0.3;
        Answer(check, ok,
               QStringLiteral("screen %1 (spread %2), under the picker %3 (spread %4)")
                   .arg(before.first)
                   .arg(before.second)
                   .arg(after.first)
                   .arg(after.second));
    } else if (check == QLatin1String("viewerButtons")) {
        // A session's one picture opened from its message: nothing lies before or after it, and the
        // viewer has a button to close it.
        CIMWnd* chat = ShowChat(app, window, sessId);
        CMsgImgLabel* picture = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                chat->ScrollMsgListToBottom();
                for (CTableViewCell* cell : chat->GetMsgListWidget()->GetVisibleCells()) {
                    auto* item = dynamic_cast<IMsgBaseItem*>(cell);
                    auto* label = item ? static_cast<QWidget*>(cell)->findChild<CMsgImgLabel*>() : nullptr;
                    if (label && QFile::exists(CMsgMedia::GetPicturePath(*item->GetMsgInfo()))) {
                        picture = label;
                    }
                }
                return picture != nullptr;
            },
            kWaitMs);
        if (!picture) {
            Answer(check, false, QStringLiteral("no downloaded picture in the chat"));
            return true;
        }
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
        QPointer<QWidget> viewer;
        (void)QTest::qWaitFor([&] { return (viewer = Picvue::window()) && viewer->isVisible(); }, kWaitMs);
        auto* previous = viewer ? viewer->findChild<QPushButton*>(QStringLiteral("previousButton")) : nullptr;
        auto* next = viewer ? viewer->findChild<QPushButton*>(QStringLiteral("nextButton")) : nullptr;
        auto* close = viewer ? viewer->findChild<QPushButton*>(QStringLiteral("closeButton")) : nullptr;
        if (!previous || !next) {
            Answer(check, false, QStringLiteral("the click opened no viewer"));
            return true;
        }
        const bool settled = QTest::qWaitFor([&] { return !previous->isEnabled() && !next->isEnabled(); }, kWaitMs);
        const QString state = QStringLiteral("previous %1, next %2, close button %3")
                                  .arg(previous->isEnabled() ? "enabled" : "disabled")
                                  .arg(next->isEnabled() ? "enabled" : "disabled")
                                  .arg(close && close->isVisible() ? "shown" : "missing");
        if (close) {
            QTest::mouseClick(close, Qt::LeftButton);
        }
        const bool closed = QTest::qWaitFor([&] { return viewer.isNull() || !viewer->isVisible(); }, kWaitMs);
        Answer(check, settled && close && closed, state + (closed ? QString() : QStringLiteral(", still open")));
    } else if (check == QLatin1String("confirmKeepsDelete")) {
        // The announcement waiting for the user's confirmation, confirmed with a click: the keys do
        // not move to Delete, where Enter would delete the announcement.
        CIMWnd* chat = ShowChat(app, window, sessId);
        auto* banner = chat ? chat->findChild<CRemindBanner*>() : nullptr;
        if (!banner || !QTest::qWaitFor([&] { return banner->isVisible(); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no announcement banner"));
            return true;
        }
        QTest::mouseClick(banner, Qt::LeftButton, Qt::NoModifier, banner->rect().center());
        CAnnouncementDetailWnd* detail = nullptr;
        (void)QTest::qWaitFor([&] { return (detail = ShownWindow<CAnnouncementDetailWnd>()) != nullptr; }, kWaitMs);
        auto* confirm = detail ? detail->findChild<QPushButton*>(QStringLiteral("toCheckBtn")) : nullptr;
        if (!confirm || !QTest::qWaitFor([&] { return confirm->isVisible() && confirm->isEnabled(); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no confirmation button"));
            return true;
        }
        detail->raise();
        detail->activateWindow();
        if (!QTest::qWaitForWindowActive(detail)) {
            detail->close();
            Answer(check, false, QStringLiteral("the announcement never became the active window"));
            return true;
        }
        // A user's click gives the button the keys as it presses it.
        confirm->setFocus(Qt::MouseFocusReason);
        if (!confirm->hasFocus()) {
            detail->close();
            Answer(check, false, QStringLiteral("the confirmation button takes no keys"));
            return true;
        }
        QTest::mouseClick(confirm, Qt::LeftButton);
        const bool confirmed = QTest::qWaitFor([&] { return !confirm->isEnabled(); }, kWaitMs);
        QWidget* focus = QApplication::focusWidget();
        const QString name = focus ? focus->objectName() : QStringLiteral("none");
        detail->close();
        Answer(check, confirmed && focus && focus->window() == detail && !qobject_cast<QAbstractButton*>(focus),
               QStringLiteral("confirmed: %1, the keys on: %2").arg(confirmed).arg(name));
    } else if (check == QLatin1String("leafExpanders")) {
        // The Common tab's groups opened: a favourite session, colleague or a department's member
        // has nothing under it and shows no expander; a group has its rows.
        COrgTreeView* tree = OpenCommonTab(window);
        if (!tree) {
            Answer(check, false, QStringLiteral("no Common tab"));
            return true;
        }
        QStringList faults;
        int leaves = 0;
        for (int i = 0; i < tree->model()->rowCount(); ++i) {
            const QModelIndex header = tree->model()->index(i, 0);
            if (!tree->isExpanded(header)) {
                ClickRow(tree, header);
            }
            (void)QTest::qWaitFor([&] { return tree->model()->rowCount(header) > 0; }, 3000);
            for (int j = 0; j < tree->model()->rowCount(header); ++j) {
                const QModelIndex row = tree->model()->index(j, 0, header);
                const int kind = OrgOf(row).type;
                const bool leaf = kind == OrgItemKind::FavSess || kind == OrgItemKind::FavUser ||
                                  kind == OrgItemKind::User || kind == OrgItemKind::FreqDeptUser;
                leaves += leaf ? 1 : 0;
                if (leaf && tree->model()->hasChildren(row)) {
                    faults << OrgOf(row).name + QStringLiteral(" (kind %1) shows an expander").arg(kind);
                }
            }
        }
        Answer(check, leaves > 0 && faults.isEmpty(),
               QStringLiteral("%1 leaf rows; %2").arg(leaves).arg(faults.join(QStringLiteral("; "))));
    } else if (check == QLatin1String("tileWithoutAddress")) {
        // An app tile of the workbench whose app has no address: the main window says why.
        BrowserWindow* workbench = window ? window->WorkbenchBrowser() : nullptr;
        WebTab* tab = workbench ? workbench->tabWidget()->webTab(0) : nullptr;
        if (!tab) {
            Answer(check, false, QStringLiteral("no workbench"));
            return true;
        }
        window->ShowMainWnd(QPoint());
        window->Form()->workspaceBtn->click();
        const QString tile = QStringLiteral("app-") + request.value("appId").toString();
        bool clicked = false;
        (void)QTest::qWaitFor(
            [&] {
                bool done = false;
                tab->webView()->page()->runJavaScript(
                    QStringLiteral("(function(){var t=document.getElementById('%1');"
                                   "if(!t)return false;t.click();return true;})()")
                        .arg(tile),
                    [&](const QVariant& value) {
                        clicked = value.toBool();
                        done = true;
                    });
                (void)QTest::qWaitFor([&] { return done; }, kWaitMs);
                return clicked;
            },
            kWaitMs);
        QStringList said;
        const bool told = clicked && QTest::qWaitFor([&] { return !(said = ToastsOver(window)).isEmpty(); }, kWaitMs);
        window->Form()->chatsBtn->click();
        Answer(check, told, clicked ? said.join(QStringLiteral(" | ")) : QStringLiteral("no tile ") + tile);
    } else if (check == QLatin1String("feedbackSays")) {
        // The settings menu's feedback entry, with no feedback page set up: the main window says so.
        window->ShowMainWnd(QPoint());
        QAction* feedback = nullptr;
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == CMainWnd::tr("feedback")) {
                    feedback = action;
                }
            }
        }
        if (!feedback) {
            Answer(check, false, QStringLiteral("no feedback entry"));
            return true;
        }
        feedback->trigger();
        QStringList said;
        const bool told = QTest::qWaitFor([&] { return !(said = ToastsOver(window)).isEmpty(); }, kWaitMs);
        Answer(check, told, said.join(QStringLiteral(" | ")));
    } else if (check == QLatin1String("remoteSays")) {
        // The remote-desktop button of a one-to-one chat: whatever stands in the way says so.
        CIMWnd* chat = ShowChat(app, window, sessId);
        auto* button = chat ? chat->findChild<QPushButton*>(QStringLiteral("startVncBtn")) : nullptr;
        if (!button || !QTest::qWaitFor([&] { return button->isVisible(); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no remote-desktop button"));
            return true;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QStringList said;
        const bool told = QTest::qWaitFor([&] { return !(said = TipsShown(chat)).isEmpty(); }, kWaitMs);
        Answer(check, told, said.join(QStringLiteral(" | ")));
    } else if (check == QLatin1String("linkCardOfPeople")) {
        // A link card in a chat of people opens as the sender's link does: out of the client, and
        // where nothing takes it, the chat says why.
        CIMWnd* chat = ShowChat(app, window, sessId);
        const auto im = app.GetIMController();
        if (!chat || !im) {
            Answer(check, false, QStringLiteral("no chat"));
            return true;
        }
        emit chat->GetMsgListDelegate()->onUIJumpToAppLinkUrl(sessId, request.value("url").toString());
        QStringList said;
        const bool told = QTest::qWaitFor([&] { return !(said = TipsShown(chat)).isEmpty(); }, kWaitMs);
        Answer(check, told, said.join(QStringLiteral(" | ")));
    } else if (check == QLatin1String("inView")) {
        // The main window inside its screen's work area (after the screen or its panels changed).
        window->ShowMainWnd(QPoint());
        const QRect frame = window->frameGeometry();
        QRect work;
        const bool inside = QTest::qWaitFor(
            [&] {
                work = window->screen()->availableGeometry();
                return work.contains(window->frameGeometry());
            },
            kWaitMs);
        Answer(check, inside,
               QStringLiteral("window %1,%2 %3x%4, work area %5,%6 %7x%8")
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(work.x())
                   .arg(work.y())
                   .arg(work.width())
                   .arg(work.height()));
    } else if (check == QLatin1String("kickNotice")) {
        // The kick-out notice: placed by the program (over the main window), so that Qt knows where
        // it is and its buttons take clicks; the answer names its OK button's place on the screen.
        CCustomMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = ShownWindow<CCustomMessageBox>()) != nullptr; }, kWaitMs);
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* button : box ? box->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
            if (button->isVisible() && qobject_cast<QDialogButtonBox*>(button->parentWidget())) {
                ok = button;
            }
        }
        if (!ok) {
            Answer(check, false, QStringLiteral("no notice with an OK button"));
            return true;
        }
        QTest::qWait(500);
        const QPoint real = NativeCentre(ok);
        const QPoint believed = ok->mapToGlobal(ok->rect().center()) * ok->devicePixelRatioF();
        const bool placed = box->testAttribute(Qt::WA_Moved);
        Print({{"check", check},
               {"ok", placed && (real - believed).manhattanLength() <= 2},
               {"detail", QStringLiteral("placed by the program: %1, OK at %2,%3 on the screen, %4,%5 as Qt knows it")
                              .arg(placed)
                              .arg(real.x())
                              .arg(real.y())
                              .arg(believed.x())
                              .arg(believed.y())},
               {"x", real.x()},
               {"y", real.y()}});
    } else {
        return false;
    }
    return true;
}

void RunCheck(CApplication& app, const QJsonObject& request)
{
    const QString check = request.value("check").toString();
    CMainWnd* window = MainWnd(app);
    const QString sessId = request.value("sessionId").toString();
    if (check == QLatin1String("wiring")) {
        // The test holds it against the headers' hooks and the root's connections.
        Print({{"check", check}, {"ok", true}, {"report", app.WiringReport()}});
    } else if (check == QLatin1String("sendKey")) {
        // Ctrl+Enter saved; the next load of all settings must reach the chat window.
        CIMWnd* chat = window ? window->GetIMWnd() : nullptr;
        const auto settings = AppModel::GetInstance()->GetSettingModel();
        if (!chat || !settings) {
            Answer(check, false, QStringLiteral("no chat window or settings model"));
            return;
        }
        chat->SetSendKeyMode(CIMWnd::kSendByEnter);
        settings->SetHotKeySendMsg(CIMWnd::kSendByCtrlEnter);
        settings->LoadAllSettings();
        const bool ok =
            QTest::qWaitFor([&] { return chat->GetSendKeyMode() == CIMWnd::kSendByCtrlEnter; }, kWaitMs);
        settings->SetHotKeySendMsg(CIMWnd::kSendByEnter);
        Answer(check, ok, QStringLiteral("send key mode: %1").arg(chat->GetSendKeyMode()));
    } else if (check == QLatin1String("systemPage")) {
        // A system or broadcast session opens the main window's message page, with its messages.
        OpenAndWait(app, sessId);
        auto* stack = window ? window->findChild<QStackedWidget*>(QStringLiteral("defaultStacked")) : nullptr;
        const QString text = request.value("text").toString();
        const auto listed = [&] {
            const auto delegate = window ? window->GetAppMsgListDelegate() : nullptr;
            for (const CMsgInfo& msg : delegate ? delegate->GetMsgInfoList() : std::vector<CMsgInfo>()) {
                if (msg.ContentString().contains(text) || msg.content.contains(text)) {
                    return true;
                }
            }
            return false;
        };
        const bool ok = stack && QTest::qWaitFor(
                                     [&] {
                                         return stack->currentWidget() &&
                                                stack->currentWidget()->objectName() == "systemMessagePage" &&
                                                (text.isEmpty() || listed());
                                     },
                                     kWaitMs);
        Answer(check, ok,
               QStringLiteral("page: %1, title: \"%2\", message listed: %3")
                   .arg(stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString(),
                        window ? window->Form()->sysSessionTitle->text() : QString())
                   .arg(window && listed()));
    } else if (check == QLatin1String("docTab")) {
        const bool ok = window && QTest::qWaitFor([&] { return window->Form()->docBtn->height() == 70; }, kWaitMs);
        Answer(check, ok, QStringLiteral("Document button height: %1").arg(window ? window->Form()->docBtn->height() : -1));
    } else if (check == QLatin1String("ownCard")) {
        // A press on the own avatar, as the mouse gives it to the window.
        QWidget* avatar = window ? window->findChild<QWidget*>(QStringLiteral("imageLabel")) : nullptr;
        if (!avatar) {
            Answer(check, false, QStringLiteral("no avatar"));
            return;
        }
        window->ShowMainWnd(QPoint());
        const QPoint local = avatar->mapTo(window, avatar->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, local, avatar->mapToGlobal(avatar->rect().center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        const bool ok = QTest::qWaitFor([] { return CInfoDetailWnd::GetInstance()->isVisible(); }, kWaitMs);
        CInfoDetailWnd::GetInstance()->hide();
        Answer(check, ok);
    } else if (check == QLatin1String("made")) {
        // The parts made at start-up that no hook report lists: the meeting calls and the unread popup.
        QStringList missing;
        if (!app.GetWebMeetingController()) {
            missing << QStringLiteral("WebMeetingController");
        }
        if (!app.GetMiniSessController()) {
            missing << QStringLiteral("CMiniSessController");
        }
        Answer(check, missing.isEmpty(), missing.join(QStringLiteral(", ")) + QStringLiteral(" not made"));
    } else if (check == QLatin1String("trayPopup")) {
        // A colleague's message in a chat not shown: the tray counts it, and the pointer resting on
        // the icon (what the tray's hover check calls then) opens the unread popup with it.
        const auto tray = app.GetTrayController();
        const auto popup = app.GetMiniSessController();
        const auto listed = [&sessId](const RecentSessShowInfoList& unread) {
            return std::any_of(unread.begin(), unread.end(),
                               [&](const RecentSessShowInfo& row) { return row.sessionId == sessId; });
        };
        if (!tray || !popup || !QTest::qWaitFor([&] { return listed(tray->UnreadList()); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("the tray does not count the unread session"));
            return;
        }
        if (!QTest::qWaitFor([&] { return listed(popup->UnreadList()); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("the unread popup is not fed"));
            return;
        }
        tray->_onMouseCheckInTrayRect();
        const bool shown = QTest::qWaitFor([&] { return popup->GetWnd() && popup->GetWnd()->isVisible(); }, kWaitMs);
        popup->HideWnd();
        Answer(check, shown, shown ? QString() : QStringLiteral("resting on the icon opens no popup"));
    } else if (check == QLatin1String("gone")) {
        const bool ok = QTest::qWaitFor([&] { return !InRecentList(app, sessId); }, kWaitMs);
        Answer(check, ok);
    } else if (check == QLatin1String("listed")) {
        const bool ok = QTest::qWaitFor([&] { return InRecentList(app, sessId); }, kWaitMs);
        Answer(check, ok);
    } else if (check == QLatin1String("todo")) {
        // The page's address comes with the sign-in; the chat takes it as a session opens.
        (void)QTest::qWaitFor([&] { return window && !window->TodoAddress().isEmpty(); }, kWaitMs);
        OpenAndWait(app, sessId);
        const auto im = app.GetIMController();
        const bool ok = im && !im->GetTodoUrl().isEmpty();
        Answer(check, ok, QStringLiteral("to-do address: %1").arg(im ? im->GetTodoUrl() : QString()));
    } else if (check == QLatin1String("multiSelect")) {
        // The server's message-menu actions arrive as a context menu asks for them.
        OpenAndWait(app, sessId);
        AppModel::GetInstance()->GetSessionModel()->UpdateCustomMenuItemInfoList(QStringLiteral("chatMsgMenuCfg"));
        CIMWnd* chat = window ? window->GetIMWnd() : nullptr;
        const QString action = request.value("action").toString();
        const bool ok = chat && QTest::qWaitFor(
                                    [&] {
                                        for (const QAbstractButton* button : chat->findChildren<QAbstractButton*>()) {
                                            if (button->text() == action || ShownToolTip(button->toolTip()) == action) {
                                                return true;
                                            }
                                        }
                                        return false;
                                    },
                                    kWaitMs);
        Answer(check, ok);
    } else if (check == QLatin1String("dimission")) {
        // A colleague found by name in the quick search: his row knows whether he left.
        const auto search = app.GetSearchController();
        CMainSearchLineEdit* box = window ? window->GetSearchLineEdit() : nullptr;
        if (!search || !search->ResultList() || !box) {
            Answer(check, false, QStringLiteral("no search"));
            return;
        }
        // A chat with the colleague first, where the client learns of him (of one who left too).
        const qint64 gid = request.value("gid").toVariant().toLongLong();
        if (!sessId.isEmpty()) {
            OpenAndWait(app, sessId);
            CUserInfo known;
            (void)QTest::qWaitFor(
                [&] { return AppModel::GetInstance()->OrgDataMgr()->GetUserInfoFromLocal(gid, known); }, kWaitMs);
        }
        // The box searches what the user types into it, so it takes the focus first.
        window->ShowMainWnd(QPoint());
        QApplication::setActiveWindow(window);
        box->setFocus(Qt::OtherFocusReason);
        (void)QTest::qWaitFor([&] { return box->hasFocus(); }, kWaitMs);
        box->setText(request.value("text").toString());
        // The tag is looked up as the user's row goes in; without a lookup nothing is cached.
        const SearchListItemDelegate* delegate = search->ResultList()->GetDelegate();
        const bool ok = QTest::qWaitFor([&] { return delegate->HasDimission(gid); }, kWaitMs) &&
                        delegate->IsDimission(gid) == request.value("dimission").toBool();
        QStringList rows;
        const QAbstractItemModel* model = search->ResultList()->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const qint64 found = model->index(row, 0).data(SearchListRole::GidRole).toLongLong();
            rows << QStringLiteral("%1:%2:%3:%4")
                        .arg(found)
                        .arg(model->index(row, 0).data(SearchListRole::TypeRole).toInt())
                        .arg(model->index(row, 0).data(SearchListRole::TextRole).toString())
                        .arg(search->ResultList()->GetDelegate()->HasDimission(found));
        }
        box->clear();
        CUserInfo stored;
        const bool known = AppModel::GetInstance()->OrgDataMgr()->GetUserInfoFromLocal(gid, stored);
        Answer(check, ok,
               QStringLiteral("focus: %1 rows: %2; store: %3 deleted %4 left %5")
                   .arg(box->hasFocus())
                   .arg(rows.join(QLatin1Char(' ')))
                   .arg(known)
                   .arg(stored.isDeleted)
                   .arg(stored.isLeft));
    } else if (check == QLatin1String("quitAsks")) {
        // A custom-menu window whose task has not reached the user yet, as a message menu opens it;
        // quitting then asks first, and a Cancel leaves the program running.
        const auto menus = app.GetCustomMenuOptController();
        if (!menus) {
            Answer(check, false, QStringLiteral("no custom-menu controller"));
            return;
        }
        CustomMenuInfo entry;
        entry.menuId = QStringLiteral("m-1");
        entry.menuName = QStringLiteral("Translate");
        entry.menuType = QStringLiteral("msg");
        entry.menuUrl = QStringLiteral("https://apps.acme.example/translate");
        entry.openType = 1;
        entry.popWidth = 300;
        entry.popHeight = 400;
        const QString reqId = QStringLiteral("wiring-quit");
        menus->OpenCustomMenuWebWnd(entry, CMsgInfoList(), reqId);
        if (!QTest::qWaitFor([&] { return menus->GetActiveMenuWnd() != nullptr; }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no running custom-menu window"));
            return;
        }
        MessageBoxAnswer answer(QDialogButtonBox::Cancel);
        const bool quitting = app.PrepareQuitApp(false, false);
        if (QWidget* menuWnd = menus->MenuWnd(reqId)) {
            menuWnd->close();
        }
        Answer(check, !quitting && answer.asked, QStringLiteral("asked: %1 text: %2").arg(answer.asked).arg(answer.text));
    } else if (check == QLatin1String("imageStep")) {
        // The picture viewer's Next button, as the viewer fires it on the event lane: the session
        // model is asked for the next picture and answers, found or not.
        const auto sessions = AppModel::GetInstance()->GetSessionModel();
        QSignalSpy found(sessions.get(), &CSessionModel::onGetNextImageInOneSessSucc);
        QSignalSpy missing(sessions.get(), &CSessionModel::onGetNextImageInOneSessFail);
        CImageEvent next(true, sessId.toStdString(), 1);
        Evlane::GetInstance()->FireEvent(next);
        const bool ok = QTest::qWaitFor([&] { return !found.isEmpty() || !missing.isEmpty(); }, kWaitMs);
        Answer(check, ok);
    } else if (check == QLatin1String("hideForShot")) {
        // "Take a screenshot and hide current window" from the screenshot button's menu: the main
        // window goes before the capture starts, and comes back when the user ends the capture
        // (the capture kit lies beside this program).
        CIMWnd* chat = window ? window->GetIMWnd() : nullptr;
        auto* shotButton = chat ? chat->findChild<QToolButton*>(QStringLiteral("cutBtn")) : nullptr;
        QAction* hideAndShoot = nullptr;
        for (QAction* action : shotButton && shotButton->menu() ? shotButton->menu()->actions() : QList<QAction*>()) {
            hideAndShoot = action;
        }
        if (!hideAndShoot) {
            Answer(check, false, QStringLiteral("no screenshot menu"));
            return;
        }
        window->ShowMainWnd(QPoint());
        (void)QTest::qWaitFor([&] { return window->isVisible(); }, kWaitMs);
        hideAndShoot->trigger();
        const bool hidden = QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs);
        QWidget* overlay = nullptr;
        const bool capturing = QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->inherits("screenshot::CaptureOverlay") && top->isVisible()) {
                        overlay = top;
                    }
                }
                return overlay != nullptr;
            },
            kWaitMs);
        if (overlay) {
            QTest::keyClick(overlay, Qt::Key_Escape);
        }
        const bool back = QTest::qWaitFor([&] { return window->isVisible(); }, kWaitMs);
        window->ShowMainWnd(QPoint());
        Answer(check, hidden && capturing && back,
               QStringLiteral("hidden: %1, capture shown: %2, window back: %3").arg(hidden).arg(capturing).arg(back));
    } else if (check == QLatin1String("userName")) {
        // A remote-help request from a colleague names him ("%1 Request remote help").
        OpenAndWait(app, sessId);
        CIMWnd* chat = window ? window->GetIMWnd() : nullptr;
        const QString name = request.value("name").toString();
        QStringList texts;
        const bool ok = chat && QTest::qWaitFor(
                                    [&] {
                                        texts.clear();
                                        for (const CMsgRdp* item : chat->findChildren<CMsgRdp*>()) {
                                            texts << item->Card()->Text();
                                        }
                                        if (!texts.filter(name + QLatin1Char(' ')).isEmpty()) {
                                            return true;
                                        }
                                        // Only rows in view have cells: the messages the run has
                                        // sent to this chat may have pushed the request above.
                                        for (const CMsgInfo& msg : chat->GetMsgListDelegate()->GetMsgInfoList()) {
                                            if (msg.msgType == kMsgTypeRdp && msg.msgId > 0) {
                                                chat->ScrollToMsg(msg.msgId);
                                            }
                                        }
                                        return false;
                                    },
                                    kWaitMs);
        QStringList listed;
        for (const CMsgInfo& msg : chat ? chat->GetMsgListDelegate()->GetMsgInfoList() : std::vector<CMsgInfo>()) {
            listed << QStringLiteral("%1/%2/%3").arg(msg.msgId, 0, 'f', 0).arg(msg.msgType).arg(msg.sender);
        }
        Answer(check, ok,
               QStringLiteral("requests: [%1], listed: [%2]").arg(texts.join(QStringLiteral(" | ")), listed.join(QLatin1Char(' '))));
    } else if (check == QLatin1String("muteReply")) {
        // A member's menu on a message of a muted group: "Reply" greyed unless the group's mute
        // record exempts the user. The group is opened afresh, so that its record is read again.
        OpenAndWait(app, request.value("next").toString());
        OpenAndWait(app, sessId);
        const auto im = app.GetIMController();
        CIMWnd* chat = window ? window->GetIMWnd() : nullptr;
        const bool exempt = request.value("exempt").toBool();
        const bool read = im && QTest::qWaitFor(
                                    [&] {
                                        const SessMuteInfo mute = im->CachedMuteInfo(sessId);
                                        return mute.mute && (mute.gids.count(AppModel::GetInstance()->GetGid()) != 0) == exempt;
                                    },
                                    kWaitMs);
        // A text message of another member, as the list holds it.
        CMsgInfo text;
        (void)QTest::qWaitFor(
            [&] {
                for (const CMsgInfo& msg : chat ? chat->GetMsgListDelegate()->GetMsgInfoList() : std::vector<CMsgInfo>()) {
                    if (msg.msgId > 0 && msg.msgType == 0 && msg.sender != AppModel::GetInstance()->GetGid()) {
                        text = msg;
                    }
                }
                return text.msgId > 0;
            },
            kWaitMs);
        if (!read || text.msgId <= 0) {
            Answer(check, false, QStringLiteral("mute record read: %1, a message: %2").arg(read).arg(text.msgId > 0));
            return;
        }
        const QMap<QString, bool> actions =
            MenuActions([&] { im->_onUiShowMsgContextMenu(text, 0, nullptr, ScreenCentre(chat)); });
        const QString reply = QCoreApplication::translate("CMsgMenu", "Reply");
        Answer(check, actions.contains(reply) && actions.value(reply) == exempt,
               QStringLiteral("exempt: %1, menu: [%2], reply enabled: %3")
                   .arg(exempt)
                   .arg(QStringList(actions.keys()).join(QStringLiteral(", ")))
                   .arg(actions.value(reply)));
    } else if (check == QLatin1String("announcement")) {
        // The banner of a group's announcement the user has not confirmed opens the announcement;
        // its "confirmed" count opens the list of who confirmed, over the chat.
        window->ShowMainWnd(QPoint());
        OpenAndWait(app, sessId);
        CIMWnd* chat = window->GetIMWnd();
        auto* banner = chat ? chat->findChild<CRemindBanner*>() : nullptr;
        const bool shown = banner && QTest::qWaitFor([&] { return banner->isVisible(); }, kWaitMs);
        if (!shown) {
            Answer(check, false, QStringLiteral("no announcement banner"));
            return;
        }
        QTest::mouseClick(banner, Qt::LeftButton, Qt::NoModifier, banner->rect().center());
        CAnnouncementDetailWnd* detail = nullptr;
        (void)QTest::qWaitFor([&] { return (detail = ShownWindow<CAnnouncementDetailWnd>()) != nullptr; }, kWaitMs);
        auto* count = detail ? detail->findChild<CClickableLabel*>(QStringLiteral("checkedNumLabel")) : nullptr;
        if (!count) {
            Answer(check, false, QStringLiteral("the banner's click opened no announcement"));
            return;
        }
        (void)QTest::qWaitFor([&] { return count->isVisible(); }, kWaitMs);
        QTest::mouseClick(count, Qt::LeftButton, Qt::NoModifier, count->rect().center());
        CCheckDetailWnd* confirmed = nullptr;
        (void)QTest::qWaitFor([&] { return (confirmed = ShownWindow<CCheckDetailWnd>()) != nullptr; }, kWaitMs);
        const QPoint chatCentre = ScreenCentre(chat);
        const QPoint listCentre = confirmed ? confirmed->geometry().center() : QPoint();
        const bool over = confirmed && QRect(chat->mapToGlobal(QPoint(0, 0)), chat->size()).contains(listCentre);
        if (confirmed) {
            confirmed->close();
        }
        detail->close();
        Answer(check, over,
               QStringLiteral("confirmations shown: %1 (%6), centre %2,%3, chat's %4,%5")
                   .arg(confirmed != nullptr)
                   .arg(listCentre.x())
                   .arg(listCentre.y())
                   .arg(chatCentre.x())
                   .arg(chatCentre.y())
                   .arg(confirmed ? QStringLiteral("%1x%2 at %3,%4")
                                        .arg(confirmed->width())
                                        .arg(confirmed->height())
                                        .arg(confirmed->x())
                                        .arg(confirmed->y())
                                  : QString()));
    } else if (check == QLatin1String("cardDetail")) {
        // A broadcast's card and its "Show detail": the message in its viewer.
        const QString text = request.value("text").toString();
        CNotifyPopupCard* card = nullptr;
        (void)QTest::qWaitFor([&] { return (card = ShownWindow<CNotifyPopupCard>()) != nullptr; }, kWaitMs);
        auto* detailButton = card ? card->findChild<QPushButton*>(QStringLiteral("viewDetailsBtn")) : nullptr;
        if (!detailButton) {
            Answer(check, false, QStringLiteral("no card"));
            return;
        }
        QTest::mouseClick(detailButton, Qt::LeftButton);
        CMsgViewWnd* viewer = nullptr;
        QString shownText;
        const bool ok = QTest::qWaitFor(
            [&] {
                viewer = ShownWindow<CMsgViewWnd>();
                auto* view = viewer ? viewer->findChild<QTextEdit*>(QStringLiteral("msgViewWndtextEdit")) : nullptr;
                shownText = view ? view->toPlainText() : QString();
                return shownText.contains(text);
            },
            kWaitMs);
        if (viewer) {
            viewer->close();
        }
        Answer(check, ok, QStringLiteral("viewer: %1, text: \"%2\"").arg(viewer != nullptr).arg(shownText));
    } else if (check == QLatin1String("cardSignOn")) {
        // A link card in a broadcast's card, clicked: it opens signed on, in the client's own tab.
        const QString title = request.value("title").toString();
        QTextBrowser* text = nullptr;
        QTextCursor link;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* card = qobject_cast<CNotifyPopupCard*>(top);
                    text = card && card->isVisible() ? card->findChild<QTextBrowser*>() : nullptr;
                    link = text ? text->document()->find(title) : QTextCursor();
                    if (!link.isNull()) {
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        if (link.isNull()) {
            Answer(check, false, QStringLiteral("no card with the link"));
            return;
        }
        QTextCursor middle(text->document());
        middle.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
        QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, text->cursorRect(middle).center());
        const QString path = request.value("path").toString();
        QStringList opened;
        const bool ok = QTest::qWaitFor(
            [&] {
                opened.clear();
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    for (const QWebEngineView* view : top->findChildren<QWebEngineView*>()) {
                        opened << view->page()->requestedUrl().toString();
                    }
                }
                return !opened.filter(path).isEmpty();
            },
            kWaitMs);
        Answer(check, ok, QStringLiteral("pages: [%1]").arg(opened.join(QStringLiteral(", "))));
    } else if (check == QLatin1String("mentionFollows")) {
        // "@" in a group's input opens the member popup; moving the main window takes it along.
        window->ShowMainWnd(QPoint());
        OpenAndWait(app, sessId);
        CIMWnd* chat = window->GetIMWnd();
        const auto mentions = CAtUserController::GetInstance();
        QTextEdit* input = chat ? chat->GetInputEdit() : nullptr;
        if (!input || !mentions) {
            Answer(check, false, QStringLiteral("no input"));
            return;
        }
        QApplication::setActiveWindow(window);
        input->setFocus(Qt::OtherFocusReason);
        input->clear();
        QTest::keyClicks(input, QStringLiteral("@"));
        const bool open = QTest::qWaitFor([&] { return mentions->IsAtUserWndVisible(); }, kWaitMs);
        if (!open) {
            Answer(check, false, QStringLiteral("no member popup"));
            return;
        }
        const QPoint before = mentions->GetAtUserWnd()->pos();
        const QPoint step(40, 30);
        window->move(window->pos() + step);
        const bool followed =
            QTest::qWaitFor([&] { return mentions->GetAtUserWnd()->pos() == before + step; }, kWaitMs / 3);
        const QPoint after = mentions->GetAtUserWnd()->pos();
        window->move(window->pos() - step);
        input->clear();
        mentions->GetAtUserWnd()->hide();
        Answer(check, followed,
               QStringLiteral("popup from %1,%2 to %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y()));
    } else if (check == QLatin1String("commonPresence")) {
        // A colleague under a Common department on the Common tab shows the presence the server
        // gives, and each change it pushes.
        COrgTreeView* tree = OpenCommonTab(window);
        if (!tree) {
            Answer(check, false, QStringLiteral("no Common tab"));
            return;
        }
        const qint64 gid = request.value("gid").toVariant().toLongLong();
        const int32_t deptId = request.value("deptId").toInt();
        const int state = request.value("state").toInt();
        // Opens a row (a click, as the user would) unless its children are there.
        const auto open = [&](const std::function<bool(const COrgItemData&)>& match) {
            QModelIndex row;
            if (!QTest::qWaitFor(
                    [&] {
                        row = FindRow(tree, [&](const QModelIndex& index) { return match(OrgOf(index)); });
                        return row.isValid();
                    },
                    kWaitMs)) {
                return false;
            }
            if (tree->model()->rowCount(row) == 0 || !tree->isExpanded(row)) {
                ClickRow(tree, row);
            }
            return true;
        };
        (void)open([](const COrgItemData& data) {
            return data.type == OrgItemKind::GroupHeader && data.deptId == CWorkspaceController::kCommonDept;
        });
        (void)open([deptId](const COrgItemData& data) { return data.type == OrgItemKind::Dept && data.deptId == deptId; });
        int shown = -2;
        const bool ok = QTest::qWaitFor(
            [&] {
                const QModelIndex row = FindRow(tree, [&](const QModelIndex& index) {
                    return OrgOf(index).type == OrgItemKind::FreqDeptUser && OrgOf(index).gid == gid;
                });
                shown = row.isValid() ? OrgOf(row).state : -2;
                return shown == state;
            },
            kWaitMs);
        QStringList rows;
        (void)FindRow(tree, [&](const QModelIndex& index) {
            const COrgItemData data = OrgOf(index);
            rows << QStringLiteral("%1/%2/%3/%4").arg(data.type).arg(data.deptId).arg(data.gid).arg(data.state);
            return false;
        });
        Answer(check, ok,
               QStringLiteral("row of %1 shows state %2; rows: %3").arg(gid).arg(shown).arg(rows.join(QLatin1Char(' '))));
    } else if (check == QLatin1String("sendRefused")) {
        // The user sends a text and goes on to another chat before the server refuses it: the
        // chat shown then tells the refusal in the server's words and names the chat it was sent
        // in. Each session opens a chat window of its own.
        const QString text = request.value("text").toString();
        const QString next = request.value("next").toString();
        const QString reason = request.value("reason").toString();
        const QString title = request.value("title").toString();
        const auto chat = [window] { return window ? window->GetIMWnd() : nullptr; };
        if (!window) {
            Answer(check, false, QStringLiteral("no main window"));
            return;
        }
        window->ShowMainWnd(QPoint());
        OpenAndWait(app, sessId);
        auto* send = chat() ? chat()->findChild<QPushButton*>(QStringLiteral("sendBtn")) : nullptr;
        if (!send || !QTest::qWaitFor([&] { return send->isVisible() && send->isEnabled(); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no send button"));
            return;
        }
        chat()->GetInputEdit()->setPlainText(text);
        QTest::mouseClick(send, Qt::LeftButton);
        const bool shown = QTest::qWaitFor([&] { return RowSendState(chat(), text) >= 0; }, kWaitMs);
        OpenAndWait(app, next);
        const bool told = QTest::qWaitFor(
            [&] { return !TipsShown(chat()).filter(reason).filter(title).isEmpty(); },
            kWaitMs);
        Answer(check, shown && told,
               QStringLiteral("row shown: %1, tips over %2: [%3]")
                   .arg(shown)
                   .arg(next, TipsShown(chat()).join(QStringLiteral(" | "))));
    } else if (check == QLatin1String("send")) {
        // The user types a text into the chat and sends it; answered once its row shows.
        CIMWnd* chat = ShowChat(app, window, sessId);
        auto* send = chat ? chat->findChild<QPushButton*>(QStringLiteral("sendBtn")) : nullptr;
        if (!send || !QTest::qWaitFor([&] { return send->isVisible() && send->isEnabled(); }, kWaitMs)) {
            Answer(check, false, QStringLiteral("no send button"));
            return;
        }
        const QString text = request.value("text").toString();
        chat->GetInputEdit()->setPlainText(text);
        QTest::mouseClick(send, Qt::LeftButton);
        const bool shown = QTest::qWaitFor([&] { return RowSendState(chat, text) >= 0; }, kWaitMs);
        Answer(check, shown && chat->GetInputEdit()->toPlainText().isEmpty(),
               QStringLiteral("row shown: %1, input: \"%2\"").arg(shown).arg(chat->GetInputEdit()->toPlainText()));
    } else if (check == QLatin1String("rows")) {
        // The chat's rows of these texts, each "text:state", top to bottom, become what is expected.
        CIMWnd* chat = ShowChat(app, window, sessId);
        QStringList texts;
        QStringList expected;
        for (const QJsonValue& row : request.value("expect").toArray()) {
            expected << row.toString();
            texts << row.toString().section(QLatin1Char(':'), 0, -2);
        }
        const bool ok = QTest::qWaitFor([&] { return OwnRows(chat, texts) == expected; }, kWaitMs);
        Answer(check, ok, QStringLiteral("rows: [%1]").arg(OwnRows(chat, texts).join(QStringLiteral(", "))));
    } else if (check == QLatin1String("failedMenu")) {
        // A right click on the failed row of the text: its menu is a window of its own, shown whole
        // within the screen, wherever the chat's panels stand, its first line the server's words.
        CIMWnd* chat = ShowChat(app, window, sessId);
        const QString text = request.value("text").toString();
        const QString reason = request.value("reason").toString();
        auto* bubble = FailedRowPart<QWidget>(chat, text, QStringLiteral("richedit"));
        if (!bubble) {
            Answer(check, false, QStringLiteral("no failed row of \"%1\"").arg(text));
            return;
        }
        QString seen = QStringLiteral("no menu");
        bool whole = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            // Any menu shown: a popup of its own, or one drawn inside another window.
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QWidget* widget : QApplication::allWidgets()) {
                if (!menu && qobject_cast<QMenu*>(widget) && widget->isVisible()) {
                    menu = qobject_cast<QMenu*>(widget);
                }
            }
            if (!menu || !menu->isVisible()) {
                return;
            }
            const QRect shown(menu->mapToGlobal(QPoint(0, 0)), menu->size());
            const QRect screen = menu->screen() ? menu->screen()->availableGeometry() : QRect();
            // Each line of the menu as wide as its text, none cut.
            QStringList cut;
            for (QAction* action : menu->actions()) {
                const int needs = menu->fontMetrics().horizontalAdvance(action->text());
                if (!action->isSeparator() && menu->actionGeometry(action).width() < needs) {
                    cut << QStringLiteral("\"%1\" (%2 of %3 px)")
                               .arg(action->text())
                               .arg(menu->actionGeometry(action).width())
                               .arg(needs);
                }
            }
            QString first;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    first = action->text();
                    break;
                }
            }
            whole = menu->isWindow() && screen.contains(shown) && cut.isEmpty() && !reason.isEmpty() &&
                    first.contains(reason);
            seen = QStringLiteral("first line: \"%9\", window: %1, at %2,%3 %4x%5, screen %6x%7, cut: %8")
                       .arg(menu->isWindow())
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(screen.width())
                       .arg(screen.height())
                       .arg(cut.join(QStringLiteral(", ")))
                       .arg(first);
            menu->close();
        });
        look.start(100);
        const QPoint at(bubble->width() - 4, bubble->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bubble->mapToGlobal(at));
        QCursor::setPos(bubble->mapToGlobal(at));
        auto* area = qobject_cast<QAbstractScrollArea*>(bubble);
        QApplication::sendEvent(area ? area->viewport() : bubble, &event);
        Answer(check, whole, seen);
    } else if (check == QLatin1String("resend")) {
        // A click on the failed mark beside the row of the text.
        CIMWnd* chat = ShowChat(app, window, sessId);
        const QString text = request.value("text").toString();
        auto* mark = FailedRowPart<CClickableLabel>(chat, text, QStringLiteral("sendStatusLabel"));
        const bool found = mark != nullptr;
        if (found) {
            QTest::mouseClick(mark, Qt::LeftButton);
        }
        Answer(check, found, QStringLiteral("no failed mark beside \"%1\"").arg(text));
    } else if (check == QLatin1String("trayWaiting")) {
        // The session waits first in the tray's list; the main window is then closed to the tray.
        const auto tray = app.GetTrayController();
        if (!window || !tray) {
            Answer(check, false, QStringLiteral("no main window or tray"));
            return;
        }
        const auto first = [&] { return tray->UnreadList().isEmpty() ? QString() : tray->UnreadList().first().sessionId; };
        const bool waiting = QTest::qWaitFor([&] { return first() == sessId; }, kWaitMs);
        window->hide();
        const bool hidden = QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs);
        QStringList list;
        for (const RecentSessShowInfo& entry : tray->UnreadList()) {
            list << QStringLiteral("%1:%2@%3").arg(entry.sessionId).arg(entry.unreadCount).arg(entry.time);
        }
        Answer(check, waiting && hidden && tray->IsFlashing(),
               QStringLiteral("waiting: [%1], hidden: %2, flashing: %3")
                   .arg(list.join(QStringLiteral(", ")))
                   .arg(hidden)
                   .arg(tray->IsFlashing()));
    } else if (check == QLatin1String("openFailedOverWindow")) {
        // The warning of a session that did not open, looked at as it shows (it holds its own
        // event loop) and then answered: the main window is up, and the warning lies over it.
        const QString expected = QCoreApplication::translate("CSessionModel", "Failed to open chat session");
        QString seen;
        bool over = false;
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        answer.onShown = [&](CCustomMessageBox* box) {
            const bool shown = window && window->isVisible() && !window->isMinimized();
            // Shown to Qt a moment before the window manager stacks it, and on a busy machine
            // stacked first where it was mapped and raised over the window after.
            QList<WId> stack;
            (void)QTest::qWaitFor(
                [&] {
                    stack = StackingOrder();
                    const int windowAt = shown ? stack.indexOf(window->winId()) : -1;
                    return windowAt >= 0 && stack.indexOf(box->winId()) > windowAt;
                },
                kWaitMs / 6);
            const int boxAt = stack.indexOf(box->winId());
            const int windowAt = shown ? stack.indexOf(window->winId()) : -1;
            const QRect boxFrame = box->frameGeometry();
            const QRect windowFrame = window ? window->frameGeometry() : QRect();
            over = shown && windowAt >= 0 && boxAt > windowAt && windowFrame.contains(boxFrame.center());
            const auto text = [](const QRect& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            seen = QStringLiteral("window shown: %1, stacked at %2 of %3 windows, box at %4 %5 in window %6")
                       .arg(shown)
                       .arg(windowAt)
                       .arg(stack.size())
                       .arg(boxAt)
                       .arg(text(boxFrame), text(windowFrame));
        };
        const bool told = QTest::qWaitFor([&] { return answer.asked; }, kWaitMs);
        Answer(check, told && over && answer.text == expected,
               QStringLiteral("told: %1 \"%2\"; %3").arg(told).arg(answer.text, seen));
    } else if (check == QLatin1String("groupPage")) {
        // The Common tab of the contacts, and a click on a favourite group there: its page counts
        // the members.
        COrgTreeView* tree = OpenCommonTab(window);
        if (!tree) {
            Answer(check, false, QStringLiteral("no Common tab"));
            return;
        }
        QModelIndex row;
        // The "Common Group" heading opens with its groups.
        if (QTest::qWaitFor(
                [&] {
                    row = FindRow(tree, [&](const QModelIndex& index) {
                        return OrgOf(index).type == OrgItemKind::GroupHeader &&
                               OrgOf(index).deptId == CWorkspaceController::kCommonGroup;
                    });
                    return row.isValid();
                },
                kWaitMs)) {
            ClickRow(tree, row);
        }
        const bool listed = QTest::qWaitFor(
            [&] {
                row = FindRow(tree, [&](const QModelIndex& index) {
                    return OrgOf(index).type == OrgItemKind::FavSess &&
                           index.data(OrgItemRole::SessDataRole).value<CSessItemData>().sessId == sessId;
                });
                return row.isValid();
            },
            kWaitMs);
        if (listed) {
            ClickRow(tree, row);
        }
        const QString expected =
            QCoreApplication::translate("CMainWnd", "%1 members").arg(request.value("members").toInt());
        QLabel* count = window->Form()->sessNumberLabel;
        const bool ok = listed && QTest::qWaitFor([&] { return count->text() == expected; }, kWaitMs);
        window->Form()->chatsBtn->click();
        Answer(check, ok, QStringLiteral("listed: %1, page says \"%2\"").arg(listed).arg(count->text()));
    } else if (check == QLatin1String("signOut")) {
        // The self menu's "Sign out", as a click on it: the program ends (signing in as someone
        // else is "Switch Account").
        CMainWnd* window = MainWnd(app);
        QAction* signOut = nullptr;
        const QString text = QCoreApplication::translate("CMainWnd", "Sign out");
        for (QAction* action : window && window->SettingsMenu() ? window->SettingsMenu()->actions() : QList<QAction*>()) {
            if (action->text() == text) {
                signOut = action;
            }
        }
        Answer(check, signOut != nullptr, QStringLiteral("no \"%1\" in the menu").arg(text));
        if (signOut) {
            QTimer::singleShot(0, signOut, &QAction::trigger);
        }
    } else if (check == QLatin1String("appOrigins")) {
        // The workbench's page taken by itself to pages of other origins (the enterprise's host on
        // another port, a foreign host), then bound every way the program binds it: the Workspace
        // tab chosen, chosen again, the Documents tab between; and an app's window opened on such a
        // page. None of them may hold the channel or get anything pushed.
        const auto main = app.GetMainWndController();
        const auto mgr = main ? main->GetEntAppMgr() : nullptr;
        BrowserWindow* workbench = window ? window->WorkbenchBrowser() : nullptr;
        WebTab* tab = workbench ? workbench->tabWidget()->webTab(0) : nullptr;
        if (!mgr || !tab) {
            Answer(check, false, QStringLiteral("no app manager or workbench"));
            return;
        }
        window->ShowMainWnd(QPoint());
        const auto evaluate = [](QWebEnginePage* page, const QString& script) {
            auto answer = std::make_shared<std::pair<bool, QString>>();
            page->runJavaScript(script, [answer](const QVariant& value) { *answer = {true, value.toString()}; });
            (void)QTest::qWaitFor([&] { return answer->first; }, kWaitMs);
            return answer->second;
        };
        const auto shows = [&](QWebEnginePage* page, const QString& url) {
            return QTest::qWaitFor([&] { return page->url() == QUrl(url); }, kWaitMs)
                && QTest::qWaitFor([&] { return evaluate(page, QStringLiteral("document.readyState")) == "complete"; }, kWaitMs);
        };
        // What a probe page holds: its channel, whether the web channel's object exists, what it was sent.
        const auto seen = [&](QWebEnginePage* page) {
            return evaluate(page, QStringLiteral("String(window.channel) + '|' + (typeof qt) + '|' + JSON.stringify(window.answers)"));
        };
        const QString nothing = QStringLiteral("none|undefined|[]");
        QStringList problems;
        QWebEnginePage* page = tab->webView()->page();
        const QUrl home = page->url();
        for (const QJsonValue& value : request.value("urls").toArray()) {
            const QString url = value.toString();
            evaluate(page, QStringLiteral("location.href = %1; 1").arg(QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
            if (!shows(page, url)) {
                problems << url + QStringLiteral(": not shown, at ") + page->url().toString();
                continue;
            }
            window->Form()->workspaceBtn->click();
            QTest::qWait(500);
            window->Form()->chatsBtn->click();
            window->Form()->workspaceBtn->click();
            QTest::qWait(500);
            window->Form()->docBtn->click();
            QTest::qWait(1500);
            window->Form()->workspaceBtn->click();
            QTest::qWait(1500);
            const QString found = seen(page);
            if (found != nothing) {
                problems << url + QStringLiteral(": ") + found;
            }
            workbench->loadAddress(home);
            (void)shows(page, home.toString());
        }
        // An app's own window opened on such a page.
        const QString popup = request.value("popup").toString();
        if (!popup.isEmpty()) {
            const size_t before = mgr->EntAppWindows().size();
            mgr->_openEntAppWindow(popup);
            BrowserWindow* opened = mgr->EntAppWindows().size() > before ? mgr->EntAppWindows().back().data() : nullptr;
            QWebEnginePage* popupPage = opened && opened->weView() ? opened->weView()->page() : nullptr;
            if (!popupPage || !shows(popupPage, popup)) {
                problems << popup + QStringLiteral(": the window did not show it");
            } else {
                QTest::qWait(1000);
                const QString found = seen(popupPage);
                if (found != nothing) {
                    problems << QStringLiteral("window ") + popup + QStringLiteral(": ") + found;
                }
            }
            if (opened) {
                opened->close();
            }
        }
        window->Form()->chatsBtn->click();
        Answer(check, problems.isEmpty(), problems.join(QStringLiteral("; ")));
    } else if (check == QLatin1String("quit")) {
        Answer(check, true);
        std::_Exit(0);
    } else if (!RunControlCheck(app, request)) {
        Answer(check, false, QStringLiteral("unknown check"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return RunVelmoqt(argc, argv, [](CApplication& app) {
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&app, poll] {
            const auto main = app.GetMainWndController();
            const auto recent = app.GetRecentSessController();
            if (!main || !main->IsLoginDone() || !recent || recent->GetRecentSessItemList().isEmpty()) {
                return;
            }
            poll->stop();
            auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
            QObject::connect(input, &QSocketNotifier::activated, &app, [&app, input] {
                static QByteArray pending;
                char buffer[4096];
                const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (got <= 0) {
                    input->setEnabled(false);
                    std::_Exit(0);
                }
                pending.append(buffer, static_cast<int>(got));
                int end = 0;
                while ((end = pending.indexOf('\n')) >= 0) {
                    const QByteArray line = pending.left(end);
                    pending.remove(0, end + 1);
                    input->setEnabled(false);
                    RunCheck(app, QJsonDocument::fromJson(line).object());
                    input->setEnabled(true);
                }
            });
            Print({{"ready", true}});
        });
        poll->start(100);
        // A start that never reaches signed in still tells which hooks and receivers it left unset.
        auto* late = new QTimer(&app);
        late->setSingleShot(true);
        QObject::connect(late, &QTimer::timeout, &app, [&app, poll] {
            if (poll->isActive()) {
                Print({{"ready", false}, {"report", app.WiringReport()}});
            }
        });
        late->start(kSignInMs);
    });
}
