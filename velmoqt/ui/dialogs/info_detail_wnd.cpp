/*
 * Shows one person's details in a single card that is refilled and shown again for each person.
 * SetUser chooses between the layout for oneself and for others and stores the gid that the later
 * signals carry, so it comes before show(), whose event asks for that gid's data. SetAttrList
 * builds the attribute lines anew, and AdjustHeight then fits the card to them. The two toggles
 * change their look at once and emit a request with a fresh id. An event filter on the whole
 * application closes the card and its big avatar when a press or a loss of focus finds the pointer
 * outside.
 */
#include "info_detail_wnd.h"
#include "ui/shared/view_text.h"
#include "named_widget.h"

#include "ui/shared/avatar_loader.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/remind_banner.h"
#include "ui/shared/small_widgets.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "model/app_model.h"
#include "model/avatar_model.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// Only marked for translation here and translated by tr() at each fill. The context must stay the
// class name, or tr() would not find the text.
const char* const kNotFilled = QT_TRANSLATE_NOOP("CInfoDetailWnd", "- Not Filled -");

// Starts from the application's font, so only the size is fixed, in pixels. The measuring code
// below uses it with the same 12 pixels that the style sheets set, and the two must change
// together.
QFont PixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setStyleSheet(QStringLiteral("QFrame {  background-color: #e8e8e8;  border: none;   max-height: 1px;}"));
    return line;
}

void AddSeparator(QVBoxLayout* column, QWidget* parent)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(Separator(parent));
    column->addLayout(row);
}

} // namespace

// The guarded pointer clears itself when the card is deleted, so a later call makes a new card
// instead of returning a dangling one.
CInfoDetailWnd* CInfoDetailWnd::GetInstance()
{
    // Lives until the program ends; the application deletes it with the other top-level widgets.
    static QPointer<CInfoDetailWnd> card;
    if (!card) {
        card = new CInfoDetailWnd();
    }
    return card;
}

CInfoDetailWnd::CInfoDetailWnd() : CTip(nullptr)
{
    // Presses and focus changes outside the card go to other widgets, so only a filter on the
    // application lets the card notice them and close.
    qApp->installEventFilter(this);
    // Creates the widgets that the rest of the constructor and the setters use without a null
    // check, so it must run before them.
    _buildForm();
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/infodetailwnd.qss"), this);
    m_nameLineEdit->setReadOnly(true);
    m_accountLineEdit->setReadOnly(true);
    // Gives both toggles their first icon, tip and "ischecked" property, from which the click
    // handlers read the current state.
    SetFavorite(false);
    SetOnlineNotify(false);
    connect(m_sendBtn, &QPushButton::clicked, this, [this] {
        emit onSendMsgBtnClicked(m_gid);
        hide();
    });
    connect(m_editBtn, &QToolButton::clicked, this, &CInfoDetailWnd::onSettingUserInfo);
    connect(m_favBtn, &QPushButton::clicked, this, &CInfoDetailWnd::_onFavBtnClicked);
    connect(m_onlineBtn, &QPushButton::clicked, this, &CInfoDetailWnd::_onOnlineBtnClicked);
    for (QLineEdit* edit : {m_nameLineEdit, m_accountLineEdit}) {
        connect(edit, &QLineEdit::customContextMenuRequested, this,
                [this, edit](const QPoint& pos) { _copyMenu(edit, pos); });
    }
    // An empty content, so that AdjustHeight has a widget to measure even before the first
    // SetAttrList.
    m_content = new QWidget(m_scrollArea);
    m_scrollArea->setWidget(m_content);
    m_bigAvatar = new CBigAvatarLabel(this);
    // eventFilter knows the big avatar by this name; with another one, a press on the picture
    // would close it.
    m_bigAvatar->setObjectName(QStringLiteral("CBigAvatarLabel"));
    // A window of its own over the card, placed in screen coordinates.
    m_bigAvatar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Showing the picture must not take the focus from the card, as a focus loss with the pointer
    // outside the card closes both.
    m_bigAvatar->setAttribute(Qt::WA_ShowWithoutActivating);
    m_bigAvatar->hide();
}

CInfoDetailWnd::~CInfoDetailWnd()
{
    qApp->removeEventFilter(this);
}

// Builds the fixed skeleton: a top row with picture, name, account and presence, the scroll area
// for the attribute lines, and the send button. Only the scroll area takes spare height, so the
// parts above and below it keep their size when AdjustHeight changes the card.
void CInfoDetailWnd::_buildForm()
{
    setObjectName(QStringLiteral("InfoDetailWnd"));
    resize(kWidth, 452);
    // Minimum and maximum are equal, so the width is fixed and only the height follows the
    // content.
    setMinimumWidth(kWidth);
    setMaximumWidth(kWidth);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setWindowTitle(tr("Chat session"));

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_9"));
    outer->setSpacing(1);
    outer->setContentsMargins(0, 0, 0, 0);
    m_lineWidget = MakeNamed<QWidget>(this, "lineWidget");
    m_lineWidget->setAutoFillBackground(true);
    outer->addWidget(m_lineWidget);
    auto* column = new QVBoxLayout(m_lineWidget);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    column->setContentsMargins(18, 17, 1, 1);

    auto* top = MakeNamed<QWidget>(m_lineWidget, "topWidget");
    top->setFixedHeight(60);
    top->setAutoFillBackground(true);
    auto* topRow = new QHBoxLayout(top);
    topRow->setSpacing(0);
    topRow->setContentsMargins(0, 0, 17, 0);
    m_headImgLabel = MakeNamed<QLabel>(top, "headImgLabel");
    m_headImgLabel->setFixedSize(60, 60);
    topRow->addWidget(m_headImgLabel);
    auto* right = new QVBoxLayout();
    right->setSpacing(0);
    right->setContentsMargins(14, 0, 0, 0);
    topRow->addLayout(right, 1);

    auto* title = MakeNamed<QWidget>(top, "infoShowTitle");
    title->setFixedHeight(20);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setSpacing(2);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_nameLineEdit = MakeNamed<QLineEdit>(title, "nameLineEdit");
    m_nameLineEdit->setMouseTracking(true);
    // The field looks like a label: no frame, no focus, and its own context menu in place of the
    // standard one of a line edit.
    m_nameLineEdit->setFocusPolicy(Qt::NoFocus);
    m_nameLineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_nameLineEdit->setStyleSheet(QStringLiteral("background-color: white;"));
    m_nameLineEdit->setFrame(false);
    titleRow->addWidget(m_nameLineEdit);
    m_genderIcon = MakeNamed<QLabel>(title, "genderIcon");
    m_genderIcon->setFixedSize(18, 18);
    m_genderIcon->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    titleRow->addWidget(m_genderIcon);
    m_favBtn = MakeNamed<QPushButton>(title, "favBtn");
    m_onlineBtn = MakeNamed<QPushButton>(title, "onlineBtn");
    for (QPushButton* button : {m_favBtn, m_onlineBtn}) {
        button->setFixedSize(16, 16);
        button->setCursor(Qt::PointingHandCursor);
        titleRow->addWidget(button);
    }
    // Takes the rest of the row, which keeps the gender sign and the toggles next to the name
    // instead of spread out.
    titleRow->addStretch(1);
    right->addWidget(title);

    auto* lower = new QHBoxLayout();
    auto* accountColumn = new QVBoxLayout();
    accountColumn->setSpacing(0);
    accountColumn->setContentsMargins(0, 3, 0, 0);
    m_accountLineEdit = MakeNamed<QLineEdit>(top, "accountLineEdit");
    m_accountLineEdit->setFocusPolicy(Qt::NoFocus);
    m_accountLineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_accountLineEdit->setStyleSheet(QStringLiteral("background-color: white;"));
    m_accountLineEdit->setFrame(false);
    accountColumn->addWidget(m_accountLineEdit);
    auto* stateRow = new QHBoxLayout();
    stateRow->setSpacing(5);
    m_statusIcon = MakeNamed<QPushButton>(top, "statusIcon");
    m_statusIcon->setFixedSize(15, 15);
    // A picture of the presence: the pointer and the keys pass it by.
    m_statusIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusIcon->setFocusPolicy(Qt::NoFocus);
    m_statusText = MakeNamed<QLabel>(top, "statusText");
    m_statusText->setMinimumHeight(20);
    m_statusText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusText->setMargin(2);
    stateRow->addWidget(m_statusIcon);
    stateRow->addWidget(m_statusText, 1);
    accountColumn->addLayout(stateRow);
    lower->addLayout(accountColumn, 1);
    m_editBtnWidget = MakeNamed<QWidget>(top, "editBtnWidget");
    auto* editColumn = new QVBoxLayout(m_editBtnWidget);
    editColumn->setSpacing(0);
    editColumn->setContentsMargins(0, 0, 10, 0);
    m_editBtn = MakeNamed<QToolButton>(m_editBtnWidget, "editBtn");
    m_editBtn->setFixedSize(36, 36);
    m_editBtn->setText(QStringLiteral("..."));
    editColumn->addWidget(m_editBtn);
    lower->addWidget(m_editBtnWidget);
    right->addLayout(lower);
    column->addWidget(top);

    m_scrollArea = MakeNamed<QScrollArea>(m_lineWidget, "scrollArea");
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scrollArea, 1);

    auto* send = MakeNamed<QWidget>(m_lineWidget, "sendWidget");
    auto* sendRow = new QHBoxLayout(send);
    sendRow->setSpacing(0);
    sendRow->setContentsMargins(0, 0, 17, 11);
    m_sendBtn = MakeNamed<QPushButton>(send, "sendBtn");
    m_sendBtn->setFixedHeight(33);
    m_sendBtn->setText(tr("Send message"));
    sendRow->addWidget(m_sendBtn);
    send->setStyleSheet(QStringLiteral("#sendBtn {\n    background-color: #1E83E9;\n    color: #ffffff;\n    font-size: 12px;\n"
                                       "    border-radius: 2px;\n}\n\n#sendBtn:hover {\n    background-color: #3497FB;\n}\n\n"
                                       "#sendBtn:pressed {\n    background-color: #005DBB;\n}"));
    column->addWidget(send);
}

// --- setters -------------------------------------------------------------------------------------

void CInfoDetailWnd::SetUser(qint64 gid, bool isSelf)
{
    m_gid = gid;
    if (isSelf) {
        m_sendBtn->setText(tr("File transfer"));
        m_editBtnWidget->show();
        m_favBtn->hide();
        m_onlineBtn->hide();
        return;
    }
    m_sendBtn->setText(tr("Send message"));
    m_editBtnWidget->hide();
    const bool otherEnterprise = ClientUtils::IsConnectedEnterpriseGid(gid);
    m_favBtn->setVisible(!otherEnterprise);
    m_onlineBtn->setVisible(!otherEnterprise);
}

void CInfoDetailWnd::SetAvatar(const QString& path)
{
    m_headImgLabel->setPixmap(AvatarLoader::GetRoundPixmap(path, 60));
}

void CInfoDetailWnd::SetName(const QString& name)
{
    const QString elided =
        QFontMetrics(m_nameLineEdit->font()).elidedText(name, Qt::ElideRight, kNameMaxWidth);
    // The field is made as wide as the shortened text plus 5 pixels, so the icons follow the name
    // directly whatever its length.
    m_nameLineEdit->setFixedWidth(QFontMetrics(PixelFont(16)).horizontalAdvance(elided) + 5);
    m_nameLineEdit->setText(elided);
}

void CInfoDetailWnd::SetState(const IMShowInfo& info)
{
    // Both flags are needed for the leaver's text; with just one of them set the ordinary presence
    // text is shown. The icon follows peerState in either case.
    if (info.peerDeleted && info.peerLeft) {
        m_statusText->setStyleSheet(QStringLiteral("background:transparent;;margin-right:128px;color: #7f7f7f;"
                                                   "width:44;height:18px;border-radius:2px"));
        m_statusText->setText(tr("Dimission"));
    } else {
        m_statusText->setStyleSheet(QStringLiteral("background:transparent;"));
        m_statusText->setText(ClientUtils::GetStateText(info.peerState));
    }
    ClientUtils::SetStateButtonIcon(info.peerState, m_statusIcon);
}

void CInfoDetailWnd::SetGender(int32_t gender)
{
    ShowGenderSign(m_genderIcon, gender);
}

void CInfoDetailWnd::SetAccount(const QString& account) { m_accountLineEdit->setText(account); }

namespace {

void SetToggle(QPushButton* button, bool on, const char* onIcon, const char* offIcon, const QString& onTip,
               const QString& offTip)
{
    // The property is the toggle's only record of its state, as the button is not a checkable one;
    // the click handlers read it back.
    button->setProperty("ischecked", on);
    button->setIconSize(QSize(16, 16));
    button->setIcon(QIcon(QLatin1String(on ? onIcon : offIcon)));
    button->setToolTip(on ? onTip : offTip);
}

} // namespace

void CInfoDetailWnd::SetFavorite(bool on)
{
    SetToggle(m_favBtn, on, ":/orguserinfotip/18000_010.png", ":/orguserinfotip/18000_008.png",
              tr("Added Common Uses"), tr("Add to Common"));
}

void CInfoDetailWnd::SetOnlineNotify(bool on)
{
    SetToggle(m_onlineBtn, on, ":/orguserinfotip/18000_011.png", ":/orguserinfotip/18000_009.png",
              tr("Has been set as online reminder"), tr("Set as online reminder"));
}

void CInfoDetailWnd::SetBackgroundImage(const QString& path)
{
    // The id selector limits the picture to this widget; without it the child widgets would take
    // the background too.
    m_lineWidget->setStyleSheet(QStringLiteral("#lineWidget{background-image:url(") + path + QStringLiteral(");}"));
}

// --- attribute lines -----------------------------------------------------------------------------

void CInfoDetailWnd::SetAttrList(const QString& signature, const DisplayUserInfoAttrList& attrs)
{
    // Each fill builds a whole new content widget and swaps it in at the end, so no line of the
    // person shown before can remain. Values are gathered first and written in a second pass,
    // because the room they get depends on the widest label, which is known only when all rows
    // exist.
    m_scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    auto* content = new QWidget(m_scrollArea);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    const QString notFilled = tr(kNotFilled);

    auto* signRow = new QHBoxLayout();
    signRow->setSpacing(0);
    signRow->setContentsMargins(5, 5, 5, 5);
    auto* signLabel = new QLabel(tr("Signature:"), content);
    signLabel->setTextFormat(Qt::PlainText);
    signLabel->setFont(PixelFont(12));
    signLabel->setStyleSheet(QStringLiteral("QLabel {color:#717b8b;font-size:12px}"));
    std::vector<QLabel*> labels{signLabel};
    std::vector<std::pair<QLineEdit*, QString>> values;
    signLabel->setContentsMargins(0, 5, 0, 0);
    signLabel->setAlignment(Qt::AlignTop);
    signRow->addWidget(signLabel);
    auto* signBox = new QPlainTextEdit(content);
    signBox->setReadOnly(true);
    signBox->setMinimumWidth(190);
    signBox->setWordWrapMode(QTextOption::WrapAnywhere);
    signBox->setFont(PixelFont(12));
    signBox->setContextMenuPolicy(Qt::CustomContextMenu);
    const QString shownSign = signature.isEmpty() ? notFilled : signature;
    signBox->setPlainText(shownSign);
    signBox->setStyleSheet(signature.isEmpty()
        ? QStringLiteral("QPlainTextEdit {color:#717b8b; border:none;font-size:12px;line-height:18px; padding-top:0px;}")
        : QStringLiteral("QPlainTextEdit {border:none;font-size:12px;line-height:18px; padding-top:0px;}"));
    const int oneLine = QFontMetrics(PixelFont(12)).horizontalAdvance(shownSign);
    // The box has a minimum of 190 pixels, and the count of lines is rounded up. A text 400 pixels
    // wide in a box of 190 gives (400 + 189) / 190 = 3 lines and a height of 18 * 3 + 12 = 66.
    const int boxWidth = qMax(1, signBox->width() < 190 ? 190 : signBox->width());
    const int lines = qMax(1, (oneLine + boxWidth - 1) / boxWidth);
    signBox->setFixedHeight(18 * lines + 12);
    // The signature is captured by value, since the menu is asked for long after this call. It is
    // the real text, empty when none is set, and not the placeholder on screen.
    connect(signBox, &QPlainTextEdit::customContextMenuRequested, this, [this, signBox, signature](const QPoint& pos) {
        DisplayUserInfoAttr sign;
        sign.label = QStringLiteral("sign");
        sign.value = signature;
        emit onUiShowUserInfoCustomMenu(signBox->mapToGlobal(pos), sign, signBox, m_accountLineEdit->text());
    });
    signRow->addWidget(signBox, 1);
    column->addLayout(signRow, 32);
    AddSeparator(column, content);

    // The first department line, and the first after ordinary lines, carries "Dept.:"; the flag
    // starts set with every fill, so a card of department lines only labels them too.
    bool labelFlag = true;
    // Set once the separator above the first department line is drawn, so a card has at most one.
    // Lines skipped for an empty value leave the loop before that point and draw none.
    bool deptSeparator = false;
    for (const DisplayUserInfoAttr& attr : attrs) {
        QString label = attr.label;
        // Kind 3 never carries a label and is dropped when empty. It leaves labelFlag alone, so it
        // does not make the next line of kind 2 a labelled one.
        if (attr.kind == 3) {
            label.clear();
            if (attr.value.isEmpty()) {
                continue;
            }
        } else if (attr.kind == 0 || attr.kind == 1) {
            labelFlag = true;
        } else if (attr.kind == 2) {
            // Of a run of kind 2 lines only the first keeps its label and stays even when empty,
            // showing the placeholder; the others lose the label and are dropped when empty. Kinds
            // 0, 2, 2, 3, 1, 2 label the first and the last line of kind 2, because the 1 sets the
            // flag again.
            if (labelFlag) {
                labelFlag = false;
            } else {
                label.clear();
                if (attr.value.isEmpty()) {
                    continue;
                }
            }
        }
        if ((attr.kind == 2 || attr.kind == 3) && !deptSeparator) {
            deptSeparator = true;
            column->addSpacing(5);
            AddSeparator(column, content);
        }
        // Without the gap a line of kind 3 sits close under the line before it, as a continuation
        // of it.
        if (attr.kind != 3) {
            column->addSpacing(5);
        }
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        auto* name = new QLabel(label, content);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(
            QStringLiteral("background:transparent; QLabel {font-size: 12px; color: #717b8b;font-weight:400;}"));
        labels.push_back(name);
        row->addWidget(name);
        auto* value = new QLineEdit(content);
        value->setReadOnly(true);
        const bool grey = attr.kind == 3 || attr.value.isEmpty();
        value->setStyleSheet(grey ? QStringLiteral("QLineEdit { font-size: 12px;border:none; color:#717b8b;}")
                                  : QStringLiteral(" QLineEdit { font-size: 12px;border:none; color:#000000;}"));
        // The full value is kept here and in the tooltip, and the context menu signal carries the
        // whole attribute, so shortening the shown text loses nothing.
        values.emplace_back(value, attr.value);
        value->setToolTip(PlainToolTip(attr.value));
        value->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(value, &QLineEdit::customContextMenuRequested, this, [this, value, attr](const QPoint& pos) {
            emit onUiShowUserInfoCustomMenu(value->mapToGlobal(pos), attr, value, m_accountLineEdit->text());
        });
        row->addWidget(value, 1);
        column->addLayout(row);
    }
    // One column for the labels, as wide as the widest in the interface's language ("Department:"
    // is wider than the Chinese labels the column was sized for).
    const int labelWidth = FitLabelColumn(labels, 57);
    // The values are elided to the room the labels leave, and shown from their start.
    const int valueWidth = kValueMaxWidth - (labelWidth - 57);
    for (const auto& [edit, text] : values) {
        const QString elided = QFontMetrics(PixelFont(12)).elidedText(text, Qt::ElideRight, valueWidth);
        edit->setText(elided.isEmpty() ? notFilled : elided);
        edit->setCursorPosition(0);
    }
    content->setContentsMargins(5, 0, 0, 0);
    // The scroll area deletes its former content here, so m_content must move to the new widget at
    // once, or AdjustHeight would measure a deleted one.
    m_scrollArea->setWidget(content);
    m_content = content;
}

// Up to a content height of 224 the card grows with it, adding 185 for the rest: 200 gives 385 and
// 224 gives 409. From 225 on the card stays at 460 and the content scrolls.
int CInfoDetailWnd::HeightForContent(int contentHint) { return contentHint <= 224 ? contentHint + 185 : 460; }

// Measures the content set last, so it is called after SetAttrList.
void CInfoDetailWnd::AdjustHeight()
{
    m_scrollArea->setAlignment(Qt::AlignTop);
    setFixedHeight(HeightForContent(m_content->sizeHint().height()));
}

// --- menus, toggles, events ----------------------------------------------------------------------

void CInfoDetailWnd::_copyMenu(QLineEdit* edit, const QPoint& pos)
{
    const QString text = edit->text();
    // exec() runs its own event loop, in which the field may be deleted before the menu closes;
    // the text is copied beforehand for the same reason.
    const QPointer<QLineEdit> guard(edit);
    CMenu menu;
    menu.addAction(tr("Copy"), [text] { QApplication::clipboard()->setText(text); });
    menu.exec(QCursor::pos());
    Q_UNUSED(pos);
    if (guard) {
        guard->deselect();
    }
}

void CInfoDetailWnd::_onFavBtnClicked()
{
    // Read before SetFavorite overwrites the property. The old state picks the signal: a set
    // toggle is shown unset and asks for removal, an unset one is shown set and asks for adding.
    // The look changes without waiting for an answer.
    const bool on = m_favBtn->property("ischecked").toBool();
    SetFavorite(!on);
    if (on) {
        emit onRemFavoriteUser(ClientUtils::CreateUuid(), m_gid);
    } else {
        emit onAddFavoriteUser(ClientUtils::CreateUuid(), m_gid);
    }
}

void CInfoDetailWnd::_onOnlineBtnClicked()
{
    const bool on = m_onlineBtn->property("ischecked").toBool();
    SetOnlineNotify(!on);
    if (on) {
        emit onRemOnlineNotifyUser(ClientUtils::CreateUuid(), m_gid);
    } else {
        emit onAddOnlineNotifyUser(ClientUtils::CreateUuid(), m_gid);
    }
}

void CInfoDetailWnd::_hideAll()
{
    hide();
    // The big avatar is a window of its own, so hiding the card does not hide it.
    m_bigAvatar->hide();
}

// The path comes from m_avatarSource when that is set, else from the avatar model; with neither it
// stays empty and is passed on like that.
void CInfoDetailWnd::_showBigAvatar()
{
    QString path;
    if (m_avatarSource) {
        path = m_avatarSource(m_gid);
    } else if (AppModel* app = AppModel::GetInstance()) {
        if (const auto avatars = app->GetAvatarModel()) {
            path = avatars->GetSingleAvatar(m_gid, true);
        }
    }
    m_bigAvatar->SetPixmap(AvatarLoader::GetRoundPixmap(path, 280));
    m_bigAvatar->show();
    m_bigAvatar->raise();
    m_bigAvatar->move(mapToGlobal(m_headImgLabel->pos() + QPoint(0, 80)));
}

// Sees the events of all objects in the application and acts only on focus loss and mouse presses.
// Returning true swallows a press; everything else goes on to the base class, so other widgets
// work as usual while the card is open.
bool CInfoDetailWnd::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // The focus also moves between widgets of the card itself; the pointer's place tells that
        // apart from leaving the card.
        if (isVisible() && !frameGeometry().contains(QCursor::pos())) {
            _hideAll();
        }
        return CTip::eventFilter(obj, event);
    }
    if (event->type() != QEvent::MouseButtonPress) {
        return CTip::eventFilter(obj, event);
    }
    const QString name = obj->objectName();
    // While the card is visible, a press on an object with such a name is swallowed: it neither
    // reaches its target nor closes the card.
    if (isVisible() && name.startsWith(QLatin1String("imageLabel"))) {
        return true;
    }
    // Names need not be unique in the application, so the pointer comparison makes sure it is this
    // card's picture. Returning here matters: the name test further down would hide the big avatar
    // again right after it was shown.
    if (isVisible() && name.startsWith(QLatin1String("headImgLabel")) && obj == m_headImgLabel) {
        _showBigAvatar();
        return true;
    }
    // Both rectangles are in screen coordinates, as the big avatar is a top-level window, and can
    // be compared with the cursor directly. A press on the enlarged picture beside the card thus
    // keeps the card open.
    if (!frameGeometry().contains(QCursor::pos()) && !m_bigAvatar->geometry().contains(QCursor::pos())) {
        _hideAll();
    }
    // Reached with the big avatar still visible when the press was inside the card or on the
    // picture: a press on another part of the card closes the picture alone, while one on the
    // picture, or on an object whose name starts with "label", leaves it open.
    if (!name.startsWith(QLatin1String("CBigAvatarLabel")) && !name.startsWith(QLatin1String("label")) &&
        m_bigAvatar->isVisible()) {
        m_bigAvatar->hide();
    }
    return CTip::eventFilter(obj, event);
}

void CInfoDetailWnd::focusOutEvent(QFocusEvent* event)
{
    if (isVisible() && !frameGeometry().contains(QCursor::pos())) {
        _hideAll();
    }
    CTip::focusOutEvent(event);
}

void CInfoDetailWnd::showEvent(QShowEvent* event)
{
    // Asks for fresh data each time the card is shown, with the gid of the last SetUser; showing
    // first and setting the user afterwards would ask for the former person.
    emit onUpdateTipInfo(m_gid);
    CTip::showEvent(event);
}
