/*
 * Sorts members into a done and a not-done set by their state and shows one set at a time in a
 * stack of three pages. The constructor builds the tabs and pages once; Refresh then refills the
 * sets, the lists and the tab numbers and ends on the not-done tab. The two Show methods, also run
 * by tab clicks, choose between a list page and the shared text page by looking at the sets, so
 * the sets must be filled before either is called.
 */
#include "receipt_member_tabs.h"
#include "named_widget.h"

#include "ui/message_list/items/flow_layout_list_view.h"
#include "ui/shared/styled_buttons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

ReceiptMemberTabs::ReceiptMemberTabs(const Texts& texts, QWidget* parent) : QWidget(parent), m_texts(texts)
{
    setObjectName(QStringLiteral("receiptWidget"));
    setMinimumHeight(100);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto* buttons = MakeNamed<QWidget>(this, "btnWidget");
    auto* row = new QHBoxLayout(buttons);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_noTab = MakeNamed<CNumBtn>(buttons, texts.noTab);
    m_yesTab = MakeNamed<CNumBtn>(buttons, texts.yesTab);
    m_group = new QButtonGroup(this);
    // The group does not switch the tabs itself. A click on a checked tab would uncheck it, so
    // ShowNotDone and ShowDone set both tabs explicitly after each click.
    m_group->setExclusive(false);
    for (CNumBtn* tab : {m_noTab, m_yesTab}) {
        tab->setCheckable(true);
        tab->setFixedHeight(43);
        row->addWidget(tab, 1);
        m_group->addButton(tab);
    }
    m_noTab->SetNum(texts.noLabel);
    m_yesTab->SetNum(texts.yesLabel);
    column->addWidget(buttons);

    m_stack = MakeNamed<QStackedWidget>(this, "stackedWidget");
    m_noPage = MakeNamed<QWidget>(m_stack, "unreadPage");
    auto* noColumn = new QVBoxLayout(m_noPage);
    m_noList = MakeNamed<CFlowLayoutListView>(m_noPage, texts.noList);
    // The list takes all spare height, while the button below keeps its fixed size.
    noColumn->addWidget(m_noList, 1);
    m_createSessionBtn = MakeNamed<CBlueButton>(m_noPage, "createSessionBtn");
    m_createSessionBtn->setFixedSize(200, 32);
    m_createSessionBtn->setText(tr("Start a group chat"));
    noColumn->addWidget(m_createSessionBtn, 0, Qt::AlignHCenter);
    m_yesPage = MakeNamed<QWidget>(m_stack, "readPage");
    auto* yesColumn = new QVBoxLayout(m_yesPage);
    m_yesList = MakeNamed<CFlowLayoutListView>(m_yesPage, texts.yesList);
    yesColumn->addWidget(m_yesList);
    m_defaultPage = MakeNamed<QWidget>(m_stack, "defaultPage");
    auto* defaultColumn = new QVBoxLayout(m_defaultPage);
    m_noMemberTipLabel = MakeNamed<QLabel>(m_defaultPage, "noMemberTipLabel");
    m_noMemberTipLabel->setAlignment(Qt::AlignCenter);
    defaultColumn->addWidget(m_noMemberTipLabel);
    for (QWidget* page : {m_noPage, m_yesPage, m_defaultPage}) {
        m_stack->addWidget(page);
    }
    column->addWidget(m_stack, 1);

    // These use clicked, which setChecked does not emit, so the Show methods can set the tabs
    // without calling themselves again.
    connect(m_noTab, &QPushButton::clicked, this, &ReceiptMemberTabs::ShowNotDone);
    connect(m_yesTab, &QPushButton::clicked, this, &ReceiptMemberTabs::ShowDone);
    for (CFlowLayoutListView* list : {m_noList, m_yesList}) {
        connect(list, &QListView::clicked, this, &ReceiptMemberTabs::onUserItemClicked);
    }
}

void ReceiptMemberTabs::Refresh(const QMap<qint64, bool>& states, const NameMap& names, qint64 leaveOut)
{
    m_noList->Clear();
    m_yesList->Clear();
    m_notDone.clear();
    m_done.clear();
    // With states {1: true, 2: false, 3: true} and leaveOut 3, m_done becomes {1} and m_notDone
    // becomes {2}.
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it.key() != leaveOut) {
            (it.value() ? m_done : m_notDone).insert(it.key());
        }
    }
    // Members without a name are counted but not listed (they left the group).
    for (const auto& [ids, list] : {std::pair<const std::set<qint64>*, CFlowLayoutListView*>{&m_done, m_yesList},
                                    {&m_notDone, m_noList}}) {
        // A set iterates in ascending order, so rows are added by rising gid, not by name.
        for (qint64 gid : *ids) {
            const auto name = names.find(gid);
            if (name != names.end()) {
                list->AddUserItem(gid, name->second.first, name->second.second);
            }
        }
    }
    m_noTab->SetNumber(static_cast<int>(m_notDone.size()));
    m_yesTab->SetNumber(static_cast<int>(m_done.size()));
    // Choosing the tab again also picks the page anew, as a set may have become empty or gained
    // its first member.
    ShowNotDone();
}

void ReceiptMemberTabs::ShowNotDone()
{
    m_noTab->setChecked(true);
    m_yesTab->setChecked(false);
    // The test is on the set, not on the rows: if no unread member has a name, the list page still
    // appears, with its button but no rows.
    if (m_notDone.empty()) {
        m_noMemberTipLabel->setText(m_texts.allDone);
        m_stack->setCurrentWidget(m_defaultPage);
    } else {
        m_stack->setCurrentWidget(m_noPage);
    }
}

void ReceiptMemberTabs::ShowDone()
{
    m_yesTab->setChecked(true);
    m_noTab->setChecked(false);
    // The text page is shared with the other tab, so its text is set each time before the page is
    // shown.
    if (m_done.empty()) {
        m_noMemberTipLabel->setText(m_texts.noneDone);
        m_stack->setCurrentWidget(m_defaultPage);
    } else {
        m_stack->setCurrentWidget(m_yesPage);
    }
}
