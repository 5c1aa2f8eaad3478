/*
 * Builds the settings window in code and carries values between its controls and the rest of the
 * program. Five navigation buttons choose the page of a stacked widget, and a button's id is its
 * page's index, so both must keep one order. The constructor builds and labels the form before it
 * wires it; afterwards setters fill the controls and getters read them back, with user actions
 * leaving as signals. Profile attributes go in as a list and come out as the differences. The
 * server page must be told its server type before its values, and the web view for passwords is
 * made on first use.
 */
#include "app_setting_wnd.h"
#include "named_widget.h"

#include "pwd_page_channel_obj.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "ui/shared/avatar_loader.h"
#include "ui/web/notify_web_page.h"

#include "browser.h"

#include "custom_message_box.h"

#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/last_folder_settings.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/user_texts.h"
#include "model/app_model.h"
#include "platform/device_identity.h"
#include "platform/localization.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineView>

namespace {

// Shared by the fixed profile rows and the attribute rows added at run time, so the two kinds look
// alike.
constexpr int kRowHeight = 28;

// Set directly on each edit that _addAttrRow makes, covering its normal, hover, focus and disabled
// looks.
const char* const kAttrEditStyle =
    "QLineEdit{font-size:13px;background:transparent;border:1px solid #B3B3B3;border-radius:2px;}"
    "QLineEdit:hover{border:1px solid #00b4ff;}QLineEdit:focus{border:1px solid #00b4ff;}"
    "QLineEdit:disabled{color:#8c8c8c;background:#f5f5f5;border:1px solid #dcdcdc;}";

// Makes the label column of an attribute row. Its width of 70 and its alignment repeat those of
// the fixedRow lambda in _buildForm; change them together or the columns no longer line up.
QLabel* RowLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// The controls, by the object names the style sheet selects them with.
struct CAppSettingWnd::Form {
    // The pointers start null and are set by _buildForm, apart from the web view. Form owns none
    // of these widgets: Qt's parent-child tree deletes them.
    QWidget* checkBtnWidget = nullptr;
    QPushButton* informationBtn = nullptr;
    QPushButton* generalBtn = nullptr;
    QPushButton* passwdBtn = nullptr;
    QPushButton* shortCutWndBtn = nullptr;
    QPushButton* serverSettingBtn = nullptr;
    QStackedWidget* contentStackWidget = nullptr;
    // Personal Info
    CSettingAvatarLabel* avatarLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* nameLineEdit = nullptr;
    QLabel* genderLabel = nullptr;
    CComboBox* genderComboBox = nullptr;
    QLabel* accountLabel = nullptr;
    QLineEdit* accountLineEdit = nullptr;
    QWidget* infoWidget = nullptr;
    QLabel* titleLabel = nullptr;
    QLineEdit* titleLineEdit = nullptr;
    // General
    QLabel* signInLabel = nullptr;
    CCheckBox* autoStartup = nullptr;
    QLabel* fileStorageLabel = nullptr;
    QLabel* defaultPathLabel = nullptr;
    QWidget* saveFilePathWidgdet = nullptr;
    QToolButton* openFilePathBtn = nullptr;
    QLineEdit* filePathLineEdit = nullptr;
    CButtonType2* changeFilePathBtn = nullptr;
    CButtonType2* restoreRecvFilePathBtn = nullptr;
    QLabel* downloadLabel = nullptr;
    QSpinBox* autoDownloadSpinBox = nullptr;
    QLabel* downloadUnitLabel = nullptr;
    QLabel* generalLabel = nullptr;
    QLabel* awayLabel = nullptr;
    QSpinBox* awayTimeSpinBox = nullptr;
    QLabel* awayUnitLabel = nullptr;
    CCheckBox* checkbox_isPopupWindow = nullptr;
    CCheckBox* checkbox_playTone = nullptr;
    CCheckBox* checkbox_isPopupCard = nullptr;
    QLabel* chatSessionLabel = nullptr;
    CCheckBox* allowReceiveShakeWnd = nullptr;
    QLabel* docSendTypeLabel = nullptr;
    CRadioBox* localDocTypeBtn = nullptr;
    CRadioBox* onlineDocTypeBtn = nullptr;
    QLabel* languageLabel = nullptr;
    CComboBox* langCombox = nullptr;
    CCheckBox* autoTranslate = nullptr;
    // The three numbered labels belong to the translation block: label_13 is the hint under the
    // switch, label_11 names the target language and label_12 the display choice.
    QLabel* label_13 = nullptr;
    QLabel* label_11 = nullptr;
    CComboBox* targetLangCombox = nullptr;
    QLabel* label_12 = nullptr;
    CRadioBox* targetLangOrgAndTrans = nullptr;
    CRadioBox* targetLangTransOnly = nullptr;
    QLabel* fontLabel = nullptr;
    CCheckBox* useFreeType = nullptr;
    // Password (the view is made on first use)
    QWidget* passwordWidget = nullptr;
    // Stays null until _passwordView runs, so reach it through that method.
    QWebEngineView* changePasswdPage = nullptr;
    // Hotkey
    QLabel* sendMsgLabel = nullptr;
    CComboBox* sendBtnBox = nullptr;
    QLabel* showHideLabel = nullptr;
    // This one holds the show/hide key, and keySequenceEdit without a suffix holds the screenshot
    // key. The two are easily swapped.
    CKeySequenceEdit* keySequenceEdit_2 = nullptr;
    QLabel* screenShotLabel = nullptr;
    CKeySequenceEdit* keySequenceEdit = nullptr;
    CButtonType3* restoreBtn = nullptr;
    // Server
    QLabel* serverTypeLabel = nullptr;
    CComboBox* serverTypeComBox = nullptr;
    QLabel* innerOrBuinLabel = nullptr;
    // One edit for two meanings: the intranet host with a custom server, otherwise the switchboard
    // number. ShowServerType sets the label that goes with it.
    QLineEdit* innerOrBuinLineEdit = nullptr;
    QLabel* outerHostLabel = nullptr;
    QLineEdit* outerLineEdit = nullptr;
    QLabel* portLabel = nullptr;
    QLineEdit* portLineEdit = nullptr;
};

namespace {

// A row of a label column and a control, kRowHeight high.
QHBoxLayout* Row(QVBoxLayout* column, QLabel* label, QWidget* control, int labelWidth = 90)
{
    // Created without a parent; addLayout below hands it to the column, which also moves the row's
    // widgets under the widget that the column lays out.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (label) {
        label->setFixedWidth(labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(label);
    } else {
        // Stands in for a missing label so that controls stay in one column: 90 for a label plus 8
        // of spacing puts the control at 98, and so does a spacer of 90 + 8, as box layouts add no
        // spacing next to a spacer.
        row->addSpacing(labelWidth + 8);
    }
    if (control) {
        // The control is item 1 with or without a label, because the spacer also takes item 0.
        // Callers rely on this when they reset its stretch with setStretch(1, 0).
        row->addWidget(control, 1);
    }
    column->addLayout(row);
    return row;
}

// Fills the page with a frameless scroll area and returns the area, while the layout for the
// page's rows comes back through column. Rows go into that layout and not into the page's own, or
// they would not scroll.
QScrollArea* ScrollPage(QWidget* page, const char* name, QVBoxLayout*& column)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = MakeNamed<QScrollArea>(page, name);
    // Lets the content follow the width of the viewport; otherwise the rows would keep their own
    // preferred width.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    // Gives, for "scrollArea", the object name "scrollAreaWidgetContents", by which a style sheet
    // can select the content.
    content->setObjectName(QLatin1String(name) + QStringLiteral("WidgetContents"));
    column = new QVBoxLayout(content);
    column->setContentsMargins(12, 20, 20, 20);
    column->setSpacing(12);
    area->setWidget(content);
    outer->addWidget(area);
    return area;
}

} // namespace

// Builds the form, then sets starting states and connections. The values set here are placeholders
// until the setters bring the stored ones.
CAppSettingWnd::CAppSettingWnd(QWidget* parent) : CCustomDialog(parent), m_form(std::make_unique<Form>())
{
    Form& f = *m_form;
    // Has to come first, since every pointer in Form used below is null before it.
    _buildForm();
    _setAutoStartupText();
    m_langIndex = 1;
    m_navGroup = new QButtonGroup(this);
    // Ids are given in list order from 0: Personal Info 0, General 1, Password 2, Hotkey 3, Server
    // 4. _onButtonClicked uses the id as the page index and compares it with 2, so a new page
    // needs its button and its place in the stack at the same position.
    int id = 0;
    for (QPushButton* button : {f.informationBtn, f.generalBtn, f.passwdBtn, f.shortCutWndBtn, f.serverSettingBtn}) {
        m_navGroup->addButton(button, id++);
    }
    connect(m_navGroup, &QButtonGroup::idClicked, this, &CAppSettingWnd::_onButtonClicked);
    // Stays disabled until SetScreenShotHotKey supplies a key; SetHotKeyEditor then enables it.
    f.keySequenceEdit->setEnabled(false);
    // The box is hidden together with its label but still answers IsUseFreeType, which is true
    // until SetUseFreeType says otherwise.
    f.useFreeType->setChecked(true);
    f.useFreeType->hide();
    f.fontLabel->hide();
    // The order defines the index used by SetSendMsgHotKey and GetSendMsgHotKey: 0 is Enter, 1 is
    // Ctrl+Enter.
    f.sendBtnBox->addItem(tr("Enter"));
    f.sendBtnBox->addItem(tr("Ctrl+Enter"));
    const QStringList languages = CLocalization::GetLangDisplayNames();
    f.langCombox->addItems(languages);
    f.targetLangCombox->addItems(languages);
    // Done before currentTextChanged is connected below, so choosing the starting entry does not
    // announce a language change.
    f.langCombox->setCurrentIndex(m_langIndex);
    setIconVisible(false);
    // Lets a click on an empty part of a page take the focus away from an edit.
    f.contentStackWidget->setFocusPolicy(Qt::ClickFocus);
    // The window filters its own events, so that eventFilter sees the key presses that reach it.
    installEventFilter(this);

    connect(f.restoreBtn, &QPushButton::clicked, this, &CAppSettingWnd::_onUiRestoreShortCut);
    connect(f.avatarLabel, &CSettingAvatarLabel::onUiChangeSelfAvatar, this, &CAppSettingWnd::onUiChangeSelfAvatar);
    connect(f.openFilePathBtn, &QToolButton::clicked, this, [this] {
        ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(m_form->filePathLineEdit->text()));
    });
    connect(f.changeFilePathBtn, &QPushButton::clicked, this, &CAppSettingWnd::_onChangeFilePath);
    connect(f.restoreRecvFilePathBtn, &QPushButton::clicked, this, [this] {
        // Goes through SetRecvFilePath, so the edit, the tooltip, the default save path and the
        // state of this button change together.
        if (AppModel* app = AppModel::GetInstance()) {
            SetRecvFilePath(app->GetDefaultRecvFileDir());
        }
    });
    // Fires for changes made in code as well as by the user, so SetLanguage with a different
    // language also emits onUiLanguageChanged.
    connect(f.langCombox, &QComboBox::currentTextChanged, this, &CAppSettingWnd::onUiLanguageChanged);
    connect(f.autoTranslate, &QCheckBox::stateChanged, this, &CAppSettingWnd::_onUiAutoTranslate);

    resize(kWidth, kHeight);
    setFixedSize(size());
    // SetUserAttrList and _addAttrRow fetch this layout from infoWidget, so it must exist before
    // the first attribute list arrives.
    auto* infoLayout = new QVBoxLayout(f.infoWidget);
    infoLayout->setSpacing(15);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    // Records whether the extra attribute rows have been built. SetUserAttrList reads it and sets
    // it to true, which keeps a second list from adding the rows again.
    infoLayout->setProperty("isAttached", false);
    setWndTitle(tr("Settings"));
    setWindowTitle(tr("Settings"));
    f.serverTypeComBox->setEnabled(false);
    f.genderComboBox->setEnabled(true);
    f.nameLineEdit->setEnabled(true);
    f.accountLineEdit->setEnabled(false);
    // Matches the "MB (0-1024)" label. A spin box clamps what it is given, so
    // SetAutoDownFileSize(2000) leaves 1024, and without this call the default maximum of 99 would
    // apply.
    f.autoDownloadSpinBox->setRange(0, 1024);
    f.openFilePathBtn->setToolTip(tr("Open folder"));
    // These translation and document controls are hidden, not removed: their setters and getters
    // still work on them, so they have to be built like the others.
    for (QWidget* hidden : std::initializer_list<QWidget*>{f.autoTranslate, f.label_13, f.label_12, f.label_11,
             f.targetLangCombox, f.targetLangOrgAndTrans, f.targetLangTransOnly, f.docSendTypeLabel,
             f.localDocTypeBtn, f.onlineDocTypeBtn}) {
        hidden->hide();
    }
}

// Defined here, where Form is a complete type, because the unique_ptr needs the full type to
// delete it.
CAppSettingWnd::~CAppSettingWnd() = default;

void CAppSettingWnd::_buildForm()
{
    // Creates the pages in the order of the navigation ids and adds each to the stack once its
    // controls exist. Labels get their text at the end, in _retranslateForm, so that building and
    // a later language change share one source of texts.
    Form& f = *m_form;
    QWidget* root = clientWidget();
    root->setObjectName(QStringLiteral("CSettingWnd"));
    // The sheets before the controls: each control takes them as it is made, where sheets set
    // afterwards would style every control of the five pages again.
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/settingwnd.qss"), root);
    auto* main = new QHBoxLayout(root);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    f.checkBtnWidget = MakeNamed<QWidget>(root, "checkBtnWidget");
    f.checkBtnWidget->setFixedWidth(120);
    auto* nav = new QVBoxLayout(f.checkBtnWidget);
    nav->setContentsMargins(0, 20, 0, 0);
    nav->setSpacing(13);
    f.informationBtn = MakeNamed<QPushButton>(f.checkBtnWidget, "informationBtn");
    f.generalBtn = MakeNamed<QPushButton>(f.checkBtnWidget, "generalBtn");
    f.passwdBtn = MakeNamed<QPushButton>(f.checkBtnWidget, "passwdBtn");
    f.shortCutWndBtn = MakeNamed<QPushButton>(f.checkBtnWidget, "shortCutWndBtn");
    f.serverSettingBtn = MakeNamed<QPushButton>(f.checkBtnWidget, "serverSettingBtn");
    for (QPushButton* button : {f.informationBtn, f.generalBtn, f.passwdBtn, f.shortCutWndBtn, f.serverSettingBtn}) {
        // Checkable so that the exclusive button group can mark the current page. Without
        // auto-default and focus, a button neither answers the Enter key nor takes the focus from
        // the edit being used.
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(30);
        nav->addWidget(button);
    }
    nav->addStretch(1);
    main->addWidget(f.checkBtnWidget);

    f.contentStackWidget = MakeNamed<QStackedWidget>(root, "contentStackWidget");
    f.contentStackWidget->setStyleSheet(root->styleSheet());
    main->addWidget(f.contentStackWidget, 1);

    // Personal Info
    auto* information = MakeNamed<QWidget>(f.contentStackWidget, "informationWidget");
    QVBoxLayout* info = nullptr;
    ScrollPage(information, "scrollArea", info);
    f.avatarLabel = MakeNamed<CSettingAvatarLabel>(information, "avatarLabel");
    f.avatarLabel->setFixedSize(100, 100);
    f.avatarLabel->setCursor(Qt::PointingHandCursor);
    auto* avatarBlock = new QWidget(information);
    // The avatar's 100 plus the bottom margin of 15 set below.
    avatarBlock->setFixedHeight(115);
    auto* avatarRow = new QHBoxLayout(avatarBlock);
    // The left margin of 112 is the column where the controls of the profile rows begin: 34 of
    // margin, 70 of label and 8 of gap.
    avatarRow->setContentsMargins(112, 0, 0, 15);
    avatarRow->addWidget(f.avatarLabel);
    avatarRow->addStretch(1);
    info->addWidget(avatarBlock);
    // The fixed rows line up with the attribute rows added at run time.
    const auto fixedRow = [info](QLabel* label, QWidget* control) {
        // Lays out one profile row whose control starts at 34 + 70 + 8 = 112. Row is not used
        // here, as it right-aligns its labels and has no left indent.
        control->setFixedHeight(kRowHeight);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(34, 0, 0, 0);
        row->setSpacing(0);
        label->setFixedWidth(70);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(label);
        row->addSpacing(8);
        row->addWidget(control, 1);
        info->addLayout(row);
    };
    f.nameLabel = MakeNamed<QLabel>(information, "nameLabel");
    f.nameLineEdit = MakeNamed<QLineEdit>(information, "nameLineEdit");
    f.nameLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    fixedRow(f.nameLabel, f.nameLineEdit);
    f.genderLabel = MakeNamed<QLabel>(information, "genderLabel");
    f.genderComboBox = MakeNamed<CComboBox>(information, "genderComboBox");
    // Two empty entries as places for the texts: _retranslateForm uses setItemText on 0 and 1,
    // which does nothing for an entry that does not exist.
    f.genderComboBox->addItem(QString());
    f.genderComboBox->addItem(QString());
    fixedRow(f.genderLabel, f.genderComboBox);
    f.accountLabel = MakeNamed<QLabel>(information, "accountLabel");
    f.accountLineEdit = MakeNamed<QLineEdit>(information, "accountLineEdit");
    fixedRow(f.accountLabel, f.accountLineEdit);
    // Holds the attribute rows that come at run time. Its place in the column puts them between
    // Account and Title.
    f.infoWidget = MakeNamed<QWidget>(information, "infoWidget");
    info->addWidget(f.infoWidget);
    f.titleLabel = MakeNamed<QLabel>(information, "titleLabel");
    f.titleLineEdit = MakeNamed<QLineEdit>(information, "titleLineEdit");
    // Stays read-only until an attribute list carries a title marked as editable.
    f.titleLineEdit->setEnabled(false);
    fixedRow(f.titleLabel, f.titleLineEdit);
    info->addStretch(1);
    f.contentStackWidget->addWidget(information);

    // General
    auto* general = MakeNamed<QWidget>(f.contentStackWidget, "general");
    QVBoxLayout* gen = nullptr;
    ScrollPage(general, "scrollArea_2", gen)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.signInLabel = MakeNamed<QLabel>(general, "signInLabel");
    f.autoStartup = MakeNamed<CCheckBox>(general, "autoStartup");
    Row(gen, f.signInLabel, f.autoStartup);
    f.fileStorageLabel = MakeNamed<QLabel>(general, "fileStorageLabel");
    f.defaultPathLabel = MakeNamed<QLabel>(general, "defaultPathLabel");
    Row(gen, f.fileStorageLabel, f.defaultPathLabel);
    f.saveFilePathWidgdet = MakeNamed<QWidget>(general, "saveFilePathWidgdet");
    f.saveFilePathWidgdet->setFixedHeight(kRowHeight);
    auto* pathRow = new QHBoxLayout(f.saveFilePathWidgdet);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->setSpacing(0);
    f.filePathLineEdit = MakeNamed<QLineEdit>(f.saveFilePathWidgdet, "filePathLineEdit");
    f.openFilePathBtn = MakeNamed<QToolButton>(f.saveFilePathWidgdet, "openFilePathBtn");
    f.openFilePathBtn->setText(QStringLiteral("..."));
    pathRow->addWidget(f.filePathLineEdit, 1);
    pathRow->addWidget(f.openFilePathBtn);
    // No label is passed, so the path lines up under the control of the row above.
    Row(gen, nullptr, f.saveFilePathWidgdet);
    f.changeFilePathBtn = MakeNamed<CButtonType2>(general, "changeFilePathBtn");
    f.restoreRecvFilePathBtn = MakeNamed<CButtonType2>(general, "restoreRecvFilePathBtn");
    QHBoxLayout* buttons = Row(gen, nullptr, f.changeFilePathBtn);
    // Takes back the stretch that Row gave the control. The button then keeps its natural width,
    // and the stretch added last takes up the rest of the line.
    buttons->setStretch(1, 0);
    buttons->addWidget(f.restoreRecvFilePathBtn);
    buttons->addStretch(1);
    f.downloadLabel = MakeNamed<QLabel>(general, "downloadLabel");
    f.autoDownloadSpinBox = MakeNamed<QSpinBox>(general, "autoDownloadSpinBox");
    f.downloadUnitLabel = MakeNamed<QLabel>(general, "downloadUnitLabel");
    QHBoxLayout* download = Row(gen, nullptr, f.downloadLabel);
    // The same step for a label: without it the spin box would be pushed away from the words in
    // front of it.
    download->setStretch(1, 0);
    download->addWidget(f.autoDownloadSpinBox);
    download->addWidget(f.downloadUnitLabel);
    download->addStretch(1);
    f.generalLabel = MakeNamed<QLabel>(general, "generalLabel");
    f.awayLabel = MakeNamed<QLabel>(general, "awayLabel");
    f.awayTimeSpinBox = MakeNamed<QSpinBox>(general, "awayTimeSpinBox");
    // SetAwayTime is clamped to these minutes: 0 becomes 1 and 120 becomes 99.
    f.awayTimeSpinBox->setRange(1, 99);
    f.awayUnitLabel = MakeNamed<QLabel>(general, "awayUnitLabel");
    QHBoxLayout* away = Row(gen, f.generalLabel, f.awayLabel);
    away->setStretch(1, 0);
    away->addWidget(f.awayTimeSpinBox);
    // This text takes the remaining width, which together with the word wrap set below lets a long
    // translation break into lines.
    away->addWidget(f.awayUnitLabel, 1);
    f.checkbox_isPopupWindow = MakeNamed<CCheckBox>(general, "checkbox_isPopupWindow");
    f.checkbox_playTone = MakeNamed<CCheckBox>(general, "checkbox_playTone");
    f.checkbox_isPopupCard = MakeNamed<CCheckBox>(general, "checkbox_isPopupCard");
    for (CCheckBox* box : {f.checkbox_isPopupWindow, f.checkbox_playTone, f.checkbox_isPopupCard}) {
        Row(gen, nullptr, box);
    }
    // Long texts must not widen the page past the window: the page has no horizontal scroll bar.
    for (QWidget* wide : std::initializer_list<QWidget*>{f.checkbox_isPopupWindow, f.checkbox_isPopupCard,
             f.autoStartup, f.defaultPathLabel, f.saveFilePathWidgdet}) {
        // Ignored drops the width the text asks for and lets the layout decide, while the vertical
        // policy is kept. The minimum of 120 stops the widget from shrinking to nothing.
        wide->setSizePolicy(QSizePolicy::Ignored, wide->sizePolicy().verticalPolicy());
        wide->setMinimumWidth(120);
    }
    f.awayUnitLabel->setWordWrap(true);
    f.awayUnitLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    f.changeFilePathBtn->setFixedHeight(kRowHeight);
    f.restoreRecvFilePathBtn->setFixedHeight(kRowHeight);
    f.chatSessionLabel = MakeNamed<QLabel>(general, "chatSessionLabel");
    f.allowReceiveShakeWnd = MakeNamed<CCheckBox>(general, "allowReceiveShakeWnd");
    Row(gen, f.chatSessionLabel, f.allowReceiveShakeWnd);
    f.docSendTypeLabel = MakeNamed<QLabel>(general, "docSendTypeLabel");
    f.localDocTypeBtn = MakeNamed<CRadioBox>(general, "localDocTypeBtn");
    f.onlineDocTypeBtn = MakeNamed<CRadioBox>(general, "onlineDocTypeBtn");
    Row(gen, f.docSendTypeLabel, f.localDocTypeBtn)->addWidget(f.onlineDocTypeBtn, 1);
    f.languageLabel = MakeNamed<QLabel>(general, "languageLabel");
    f.langCombox = MakeNamed<CComboBox>(general, "langCombox");
    f.langCombox->setEditable(false);
    f.langCombox->setFixedWidth(200);
    Row(gen, f.languageLabel, f.langCombox)->addStretch(1);
    f.autoTranslate = MakeNamed<CCheckBox>(general, "autoTranslate");
    Row(gen, nullptr, f.autoTranslate);
    f.label_13 = MakeNamed<QLabel>(general, "label_13");
    f.label_13->setStyleSheet(QStringLiteral("color:#7f7f7f;"));
    Row(gen, nullptr, f.label_13);
    f.label_11 = MakeNamed<QLabel>(general, "label_11");
    f.targetLangCombox = MakeNamed<CComboBox>(general, "targetLangCombox");
    Row(gen, f.label_11, f.targetLangCombox);
    f.label_12 = MakeNamed<QLabel>(general, "label_12");
    f.targetLangOrgAndTrans = MakeNamed<CRadioBox>(general, "targetLangOrgAndTrans");
    f.targetLangTransOnly = MakeNamed<CRadioBox>(general, "targetLangTransOnly");
    Row(gen, f.label_12, f.targetLangOrgAndTrans);
    Row(gen, nullptr, f.targetLangTransOnly);
    f.fontLabel = MakeNamed<QLabel>(general, "fontLabel");
    f.useFreeType = MakeNamed<CCheckBox>(general, "useFreeType");
    Row(gen, f.fontLabel, f.useFreeType);
    gen->addStretch(1);
    f.contentStackWidget->addWidget(general);

    // Password
    f.passwordWidget = MakeNamed<QWidget>(f.contentStackWidget, "passwdDefaultPage");
    auto* pwd = new QVBoxLayout(f.passwordWidget);
    pwd->setContentsMargins(0, 0, 0, 0);
    f.contentStackWidget->addWidget(f.passwordWidget);

    // Hotkey
    auto* shortcut = MakeNamed<QWidget>(f.contentStackWidget, "shortcutPage");
    auto* keys = new QVBoxLayout(shortcut);
    keys->setContentsMargins(20, 30, 40, 20);
    keys->setSpacing(16);
    f.sendMsgLabel = MakeNamed<QLabel>(shortcut, "sendMsgLabel");
    f.sendBtnBox = MakeNamed<CComboBox>(shortcut, "sendBtnBox");
    f.sendBtnBox->setFixedHeight(kRowHeight);
    Row(keys, f.sendMsgLabel, f.sendBtnBox, 120);
    f.showHideLabel = MakeNamed<QLabel>(shortcut, "showHideLabel");
    f.keySequenceEdit_2 = MakeNamed<CKeySequenceEdit>(shortcut, "keySequenceEdit_2");
    Row(keys, f.showHideLabel, f.keySequenceEdit_2, 120);
    f.screenShotLabel = MakeNamed<QLabel>(shortcut, "screenShotLabel");
    f.keySequenceEdit = MakeNamed<CKeySequenceEdit>(shortcut, "keySequenceEdit");
    Row(keys, f.screenShotLabel, f.keySequenceEdit, 120);
    f.restoreBtn = MakeNamed<CButtonType3>(shortcut, "restoreBtn");
    f.restoreBtn->setFixedHeight(kRowHeight);
    Row(keys, nullptr, f.restoreBtn, 120)->addStretch(1);
    keys->addStretch(1);
    f.contentStackWidget->addWidget(shortcut);

    // Server
    auto* server = MakeNamed<QWidget>(f.contentStackWidget, "clientSysSetting");
    auto* srv = new QVBoxLayout(server);
    srv->setContentsMargins(20, 30, 40, 20);
    srv->setSpacing(16);
    f.serverTypeLabel = MakeNamed<QLabel>(server, "serverTypeLabel");
    f.serverTypeComBox = MakeNamed<CComboBox>(server, "serverTypeComBox");
    // Placeholders again, filled by _retranslateForm. Entry 0 is the login by server address and
    // entry 1 the login by Corp ID, the order ShowServerType depends on.
    f.serverTypeComBox->addItem(QString());
    f.serverTypeComBox->addItem(QString());
    f.innerOrBuinLabel = MakeNamed<QLabel>(server, "innerOrBuinLabel");
    f.innerOrBuinLineEdit = MakeNamed<QLineEdit>(server, "innerOrBuinLineEdit");
    f.outerHostLabel = MakeNamed<QLabel>(server, "outerHostLabel");
    f.outerHostLabel->setWordWrap(true);
    f.outerLineEdit = MakeNamed<QLineEdit>(server, "outerLineEdit");
    f.portLabel = MakeNamed<QLabel>(server, "portLabel");
    f.portLineEdit = MakeNamed<QLineEdit>(server, "portLineEdit");
    // The pair type is spelled out for the first element so that label and control pointers of
    // different classes convert to one common type.
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{f.serverTypeLabel, f.serverTypeComBox},
             {f.innerOrBuinLabel, f.innerOrBuinLineEdit}, {f.outerHostLabel, f.outerLineEdit},
             {f.portLabel, f.portLineEdit}}) {
        control->setFixedHeight(kRowHeight);
        // The page displays the connection only; values reach these controls through the setters
        // and not from the user.
        control->setEnabled(false);
        Row(srv, label, control, 150);
    }
    srv->addStretch(1);
    f.contentStackWidget->addWidget(server);

    f.contentStackWidget->addWidget(MakeNamed<QWidget>(f.contentStackWidget, "passwordWidget"));
    // The window starts on General, the page at index 1.
    f.contentStackWidget->setCurrentIndex(1);
    // Last, because it writes to every labelled control and to combo box entries that have to
    // exist by now.
    _retranslateForm();
}

void CAppSettingWnd::_setAutoStartupText()
{
    // The translations carry the brand name as a placeholder; the source text names it itself.
    QString text = tr("Launch Velmo when system starts");
    // The check is needed because QString::arg logs a warning when the text has no place marker. A
    // text with "%1" gets the brand name, and one without is used as it stands.
    if (text.contains(QLatin1String("%1"))) {
        text = text.arg(ClientUtils::GetBrandImName(0));
    }
    m_form->autoStartup->setText(text);
}

// The form's labels keep the translation context of the designer form they come from.
void CAppSettingWnd::_retranslateForm()
{
    // Sets texts only, so it can run again at any time: setItemText changes the entries in place
    // and keeps the current choice of each combo box.
    Form& f = *m_form;
    f.informationBtn->setText(QCoreApplication::translate("CSettingWnd", "Personal Info"));
    f.generalBtn->setText(QCoreApplication::translate("CSettingWnd", "General"));
    f.passwdBtn->setText(QCoreApplication::translate("CSettingWnd", "Password"));
    f.shortCutWndBtn->setText(QCoreApplication::translate("CSettingWnd", "Hotkey"));
    f.serverSettingBtn->setText(QCoreApplication::translate("CSettingWnd", "Server"));
    f.nameLabel->setText(QCoreApplication::translate("CSettingWnd", "Name:"));
    f.genderLabel->setText(QCoreApplication::translate("CSettingWnd", "Gender:"));
    f.genderComboBox->setItemText(0, QCoreApplication::translate("CSettingWnd", "Male"));
    f.genderComboBox->setItemText(1, QCoreApplication::translate("CSettingWnd", "Female"));
    f.accountLabel->setText(QCoreApplication::translate("CSettingWnd", "Account:"));
    f.titleLabel->setText(QCoreApplication::translate("CSettingWnd", "Title:"));
    f.signInLabel->setText(QCoreApplication::translate("CSettingWnd", "Sign In:"));
    f.fileStorageLabel->setText(QCoreApplication::translate("CSettingWnd", "File Storage:"));
    f.defaultPathLabel->setText(QCoreApplication::translate("CSettingWnd", "Default file save path: "));
    f.changeFilePathBtn->setText(QCoreApplication::translate("CSettingWnd", "Change"));
    f.restoreRecvFilePathBtn->setText(QCoreApplication::translate("CSettingWnd", "Restore default settings"));
    f.downloadLabel->setText(QCoreApplication::translate("CSettingWnd", "Download if less than"));
    f.downloadUnitLabel->setText(QCoreApplication::translate("CSettingWnd", "MB (0-1024)"));
    f.generalLabel->setText(QCoreApplication::translate("CSettingWnd", "General:"));
    f.awayLabel->setText(QCoreApplication::translate("CSettingWnd", "No operation for"));
    f.awayUnitLabel->setText(QCoreApplication::translate("CSettingWnd", "minutes, switch my status to \"Away\"."));
    f.checkbox_isPopupWindow->setText(
        QCoreApplication::translate("CSettingWnd", "To the new message automatically pop up the chat window"));
    f.checkbox_playTone->setText(QCoreApplication::translate("CSettingWnd", "Play the tone of the message"));
    f.checkbox_isPopupCard->setText(
        QCoreApplication::translate("CSettingWnd", "Popup prompt in the lower right corner of the new message"));
    f.chatSessionLabel->setText(QCoreApplication::translate("CSettingWnd", "Chat Session:"));
    f.allowReceiveShakeWnd->setText(QCoreApplication::translate("CSettingWnd", "Allow receiving poke messages"));
    f.docSendTypeLabel->setText(QCoreApplication::translate("CSettingWnd", "Doc SendType:"));
    f.localDocTypeBtn->setText(QCoreApplication::translate("CSettingWnd", "Local Doc"));
    f.onlineDocTypeBtn->setText(QCoreApplication::translate("CSettingWnd", "OnlineDoc"));
    f.languageLabel->setText(QCoreApplication::translate("CSettingWnd", "Language:"));
    f.autoTranslate->setText(QCoreApplication::translate("CSettingWnd", "Automatically translate chat conversations"));
    f.label_13->setText(QCoreApplication::translate("CSettingWnd", "All messages will be translated automatically."));
    f.label_11->setText(QCoreApplication::translate("CSettingWnd", "Target language"));
    f.label_12->setText(QCoreApplication::translate("CSettingWnd", "Translation display"));
    f.targetLangOrgAndTrans->setText(QCoreApplication::translate("CSettingWnd", "Show original and translated text"));
    f.targetLangTransOnly->setText(QCoreApplication::translate("CSettingWnd", "Show translated text only"));
    f.fontLabel->setText(QCoreApplication::translate("CSettingWnd", "Font:"));
    f.useFreeType->setText(QCoreApplication::translate("CSettingWnd", "Use FreeType (high-quality font rendering)"));
    f.sendMsgLabel->setText(QCoreApplication::translate("CSettingWnd", "Send message"));
    f.showHideLabel->setText(QCoreApplication::translate("CSettingWnd", "Show/Hide Velmo"));
    f.screenShotLabel->setText(QCoreApplication::translate("CSettingWnd", "Screenshot"));
    f.restoreBtn->setText(QCoreApplication::translate("CSettingWnd", "Restore default settings"));
    f.serverTypeLabel->setText(QCoreApplication::translate("CSettingWnd", "Server Type:"));
    f.serverTypeComBox->setItemText(0, QCoreApplication::translate("CSettingWnd", "Log in with the server address"));
    f.serverTypeComBox->setItemText(1, QCoreApplication::translate("CSettingWnd", "Log in with the Corp ID"));
    // A neutral wording for the time before the server type is known. ShowServerType replaces it,
    // and changeEvent has to put that replacement back after calling this method.
    f.innerOrBuinLabel->setText(QCoreApplication::translate("CSettingWnd", "Inner host:"));
    f.outerHostLabel->setText(QCoreApplication::translate("CSettingWnd", "External network server Address:"));
    f.portLabel->setText(QCoreApplication::translate("CSettingWnd", "Port:"));
}

// --- values -------------------------------------------------------------------------------------

void CAppSettingWnd::SetAutoStartup(bool on) { m_form->autoStartup->setChecked(on); }
// The checkbox is the only store of this value. The simple getter and setter pairs below work the
// same way, so a getter returns what the user sees now, saved or not.
bool CAppSettingWnd::IsAutoStartup() const { return m_form->autoStartup->isChecked(); }

// Shows a folder as the one for received files and makes it the default for save dialogs. It
// writes no setting itself; a caller reads the path back with GetRecvFilePath.
void CAppSettingWnd::SetRecvFilePath(const QString& path)
{
    // An empty path changes nothing, so the last known folder stays in place.
    if (path.isEmpty()) {
        return;
    }
    Form& f = *m_form;
    // The path can be changed only through the Change and Restore buttons, not by typing.
    f.filePathLineEdit->setReadOnly(true);
    f.filePathLineEdit->setText(path);
    f.filePathLineEdit->setToolTip(path);
    // Shows the beginning of a path that is longer than the edit; setText leaves the cursor at the
    // end.
    f.filePathLineEdit->setCursorPosition(0);
    AppModel* app = AppModel::GetInstance();
    // Restoring makes sense only when the folder differs from the default. With no application
    // object to compare with, the button stays enabled.
    f.restoreRecvFilePathBtn->setEnabled(!app || path != app->GetDefaultRecvFileDir());
    // The save dialogs read the folder back as the client's file dialogs write it.
    setDefaultSavePath(QString::fromUtf8(path.toLocal8Bit()));
}

QString CAppSettingWnd::GetRecvFilePath() const { return m_form->filePathLineEdit->text(); }

void CAppSettingWnd::_onChangeFilePath()
{
    // The question and the folder dialog both wait for the user while events go on, and the window
    // can be destroyed during either one, so self is tested after each.
    const QPointer<CAppSettingWnd> self(this);
    const auto answer = CCustomMessageBox::showQuestion(this, tr("Tip"),
        tr("If you do not migrate the chat history to the default path, you need to copy the files in the original "
           "directory to the new directory to prevent the loss of pictures and files."),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (!self || answer != QMessageBox::Ok) {
        return;
    }
    const QList<QUrl> chosen =
        ClientUtils::ShowDownloadFileDialog(tr("Select folder"), QString(), QString(), QFileDialog::Directory);
    // An empty list means the dialog was cancelled. An address that is not a local file gives an
    // empty path, which SetRecvFilePath ignores.
    if (self && !chosen.isEmpty()) {
        SetRecvFilePath(chosen.first().toLocalFile());
    }
}

// Values outside 0 to 1024 are clamped by the spin box, so the getter can return another number
// than the one passed in.
void CAppSettingWnd::SetAutoDownFileSize(int megabytes) { m_form->autoDownloadSpinBox->setValue(megabytes); }
int CAppSettingWnd::GetAutoDownFileSize() const { return m_form->autoDownloadSpinBox->value(); }
void CAppSettingWnd::SetAwayTime(int minutes) { m_form->awayTimeSpinBox->setValue(minutes); }
int CAppSettingWnd::GetAwayTime() const { return m_form->awayTimeSpinBox->value(); }
void CAppSettingWnd::SetPopupWindow(bool on) { m_form->checkbox_isPopupWindow->setChecked(on); }
bool CAppSettingWnd::IsPopupWindow() const { return m_form->checkbox_isPopupWindow->isChecked(); }
void CAppSettingWnd::SetPlayMessageTone(bool on) { m_form->checkbox_playTone->setChecked(on); }
bool CAppSettingWnd::IsPlayMessageTone() const { return m_form->checkbox_playTone->isChecked(); }
void CAppSettingWnd::SetPopupCard(bool on) { m_form->checkbox_isPopupCard->setChecked(on); }
bool CAppSettingWnd::IsPopupCard() const { return m_form->checkbox_isPopupCard->isChecked(); }
void CAppSettingWnd::SetAllowRecvWinShake(bool on) { m_form->allowReceiveShakeWnd->setChecked(on); }
bool CAppSettingWnd::IsAllowRecvWinShake() const { return m_form->allowReceiveShakeWnd->isChecked(); }
void CAppSettingWnd::SetUseFreeType(bool on) { m_form->useFreeType->setChecked(on); }
bool CAppSettingWnd::IsUseFreeType() const { return m_form->useFreeType->isChecked(); }

void CAppSettingWnd::SetDocFileSendMode(int mode)
{
    Form& f = *m_form;
    // 2 selects the online document, 1 the local one and -1 neither. Another number, such as 0,
    // matches no branch and leaves the buttons as they are.
    if (mode == 2) {
        f.onlineDocTypeBtn->setChecked(true);
    } else if (mode == 1) {
        f.localDocTypeBtn->setChecked(true);
    } else if (mode == -1) {
        // Radio buttons of one parent exclude each other; lift that to clear both.
        for (CRadioBox* button : {f.localDocTypeBtn, f.onlineDocTypeBtn}) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            // Turned on again at once, so that the next choice by the user excludes the other
            // button as before.
            button->setAutoExclusive(true);
        }
    }
}

int CAppSettingWnd::GetDocFileSendMode() const
{
    // Returns the same codes that SetDocFileSendMode takes, with -1 when neither button is
    // checked.
    if (m_form->onlineDocTypeBtn->isChecked()) {
        return 2;
    }
    return m_form->localDocTypeBtn->isChecked() ? 1 : -1;
}

// The index follows the order in which the constructor added the entries: 0 for Enter, 1 for
// Ctrl+Enter.
void CAppSettingWnd::SetSendMsgHotKey(int index) { m_form->sendBtnBox->setCurrentIndex(index); }
int CAppSettingWnd::GetSendMsgHotKey() const { return m_form->sendBtnBox->currentIndex(); }

namespace {

// Common to both hotkey setters. It enables the editor as well, since the constructor leaves the
// screenshot editor disabled until a key is known. An empty string gives an empty sequence and
// clears the editor.
void SetHotKeyEditor(CKeySequenceEdit* editor, const QString& keys)
{
    editor->setEnabled(true);
    editor->setFixedHeight(kRowHeight);
    editor->setKeySequence(QKeySequence::fromString(keys, QKeySequence::NativeText));
}

} // namespace

void CAppSettingWnd::SetActiveWndHotKey(const QString& keys) { SetHotKeyEditor(m_form->keySequenceEdit_2, keys); }
QString CAppSettingWnd::GetActiveWndHotKey() const
{
    // PortableText gives a spelling such as "Alt+1" that does not depend on the platform or the
    // interface language, which suits a value that is stored.
    return m_form->keySequenceEdit_2->keySequence().toString(QKeySequence::PortableText);
}
void CAppSettingWnd::SetScreenShotHotKey(const QString& keys) { SetHotKeyEditor(m_form->keySequenceEdit, keys); }
QString CAppSettingWnd::GetScreenShotHotKey() const
{
    // Returns an empty string when the editor holds no key.
    return m_form->keySequenceEdit->keySequence().toString(QKeySequence::PortableText);
}

// Puts the defaults into the controls only: Enter for sending, Alt+2 for the screenshot and Alt+1
// for show/hide. Nothing is registered or saved here; the new values are seen by whoever reads the
// getters next.
void CAppSettingWnd::_onUiRestoreShortCut()
{
    Form& f = *m_form;
    f.sendBtnBox->setCurrentIndex(0);
    f.keySequenceEdit->setKeySequence(QKeySequence::fromString(QStringLiteral("Alt+2"), QKeySequence::NativeText));
    f.keySequenceEdit_2->setKeySequence(QKeySequence::fromString(QStringLiteral("Alt+1"), QKeySequence::NativeText));
}

void CAppSettingWnd::SetLanguage(const QString& displayName)
{
    // findText returns -1 for a name that is not in the list, and the current language then stays
    // selected.
    const int index = m_form->langCombox->findText(displayName);
    if (index >= 0) {
        m_form->langCombox->setCurrentIndex(index);
    }
}

void CAppSettingWnd::SetAvatar(const QString& path)
{
    // The size of 100 equals the fixed width and height of the avatar label, so the picture fills
    // it without scaling.
    m_form->avatarLabel->setPixmap(AvatarLoader::GetRoundPixmap(path, 100));
}

void CAppSettingWnd::SetName(const QString& name) { m_form->nameLineEdit->setText(name); }
void CAppSettingWnd::SetAccount(const QString& account) { m_form->accountLineEdit->setText(account); }
// The index follows the entries: 0 is Male, 1 is Female, and -1 leaves the box without a choice.
void CAppSettingWnd::SetGender(int index) { m_form->genderComboBox->setCurrentIndex(index); }

void CAppSettingWnd::SetAvatarModifiable(bool allowed)
{
    m_form->avatarLabel->SetModifyEnable(allowed);
    // The tooltip invites a change, so it is emptied when the avatar may not be changed.
    m_form->avatarLabel->setToolTip(allowed ? tr("Change Profile Photo") : QString());
    m_form->avatarLabel->update();
}

// --- attribute lines ----------------------------------------------------------------------------

namespace {

// Marks a control with the kind and id of the attribute it shows. _currentValue later finds the
// control by these two properties, so a control without them takes no part in the comparison.
void Tag(QWidget* widget, const DisplayUserInfoAttr& attr)
{
    widget->setProperty("type", attr.kind);
    widget->setProperty("specData", attr.id);
}

bool Tagged(const QWidget* widget, int type, const QString& specData)
{
    const QVariant t = widget->property("type");
    // An untagged widget returns an invalid variant whose toInt is 0. Without the isValid test it
    // would pass for an attribute of kind 0 with an empty id.
    return t.isValid() && t.toInt() == type && widget->property("specData").toString() == specData;
}

} // namespace

// Stores the list as the basis for GetChangedUserAttrList and spreads it over the controls. Title,
// name and gender go to fixed controls; anything else gets a row of its own, built with the first
// list that is not empty.
void CAppSettingWnd::SetUserAttrList(const DisplayUserInfoAttrList& list)
{
    m_attrList = list;
    // The empty list has already been stored, so no changes are reported afterwards, though the
    // controls keep what they show.
    if (list.empty()) {
        return;
    }
    Form& f = *m_form;
    QLayout* layout = f.infoWidget->layout();
    const bool attached = layout->property("isAttached").toBool();
    // Labels are compared with the translated words, so a list has to carry its labels in the
    // language the window uses.
    const QString title = tr("Title:");
    const QString name = tr("Name:");
    for (const DisplayUserInfoAttr& attr : list) {
        QWidget* matched = nullptr;
        if (attr.label == title) {
            f.titleLineEdit->setText(attr.value);
            // Of the fixed controls only the title also gets its value here. Name and gender get
            // their editable state and their tag; what they show comes from SetName and SetGender,
            // and it has to agree with the attribute's value, or it counts as a change by the
            // user.
            f.titleLineEdit->setEnabled(attr.editable);
            matched = f.titleLineEdit;
        } else if (attr.label == name && attr.id.toInt() == kNameSpecData) {
            f.nameLineEdit->setEnabled(attr.editable);
            matched = f.nameLineEdit;
        } else if (attr.id.toInt() == kGenderSpecData) {
            f.genderComboBox->setEnabled(attr.editable);
            matched = f.genderComboBox;
        } else if (!attached) {
            _addAttrRow(attr);
        }
        if (matched) {
            // Tagged after the branches, so each fixed control gets its tag in one place;
            // _addAttrRow tags its own edit.
            Tag(matched, attr);
        }
    }
    layout->setProperty("isAttached", true);
}

// Adds one label and edit at the end of infoWidget, so the rows keep the order of the list. The
// row widget is a child of infoWidget and is deleted with it.
void CAppSettingWnd::_addAttrRow(const DisplayUserInfoAttr& attr)
{
    auto* row = new QWidget(m_form->infoWidget);
    row->setAttribute(Qt::WA_TranslucentBackground);
    row->setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setObjectName(QStringLiteral("horizontalLayout_11"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = RowLabel(row);
    label->setText(attr.label);
    // The label comes from data; as plain text, any markup in it is displayed as characters and
    // not interpreted.
    label->setTextFormat(Qt::PlainText);
    // 34, then the label's 70, then 8 put the edit at 112, in line with the fixed rows above and
    // below.
    layout->addSpacing(34);
    layout->addWidget(label);
    layout->addSpacing(8);
    auto* edit = new QLineEdit(row);
    edit->setFixedHeight(kRowHeight);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setText(attr.value);
    edit->setEnabled(attr.editable);
    edit->setStyleSheet(QLatin1String(kAttrEditStyle));
    // Without this tag _currentValue could not find the edit, and what the user types here would
    // not be reported.
    Tag(edit, attr);
    layout->addWidget(edit, 1);
    m_form->infoWidget->layout()->addWidget(row);
}

// Finds the control tagged with this kind and id and reads its present value, looking first at the
// added rows, then at the gender box, then at the fixed edits. The result is separate from the
// value, so that an emptied edit (true with "") differs from an attribute without a control
// (false).
bool CAppSettingWnd::_currentValue(int type, const QString& specData, QString& value) const
{
    const Form& f = *m_form;
    for (const QLineEdit* edit : f.infoWidget->findChildren<QLineEdit*>()) {
        if (Tagged(edit, type, specData)) {
            value = edit->text();
            return true;
        }
    }
    if (Tagged(f.genderComboBox, type, specData)) {
        // Gender is compared as the text of its index, "0" or "1", so the attribute's value must
        // have that form to count as unchanged.
        value = QString::number(f.genderComboBox->currentIndex());
        return true;
    }
    for (const QLineEdit* edit : {f.nameLineEdit, f.accountLineEdit, f.titleLineEdit}) {
        if (Tagged(edit, type, specData)) {
            value = edit->text();
            return true;
        }
    }
    return false;
}

// Returns the attributes whose control now differs from the stored value, and stores the new value
// as it goes. Each change is therefore reported once: after "A" is edited to "B", the first call
// returns it with "B", and a second call without further edits returns nothing.
DisplayUserInfoAttrList CAppSettingWnd::GetChangedUserAttrList()
{
    DisplayUserInfoAttrList changed;
    for (DisplayUserInfoAttr& attr : m_attrList) {
        QString value;
        // An attribute that has no control is skipped and not taken for one that was cleared.
        if (_currentValue(attr.kind, attr.id, value) && value != attr.value) {
            attr.value = value;
            changed.push_back(attr);
        }
    }
    return changed;
}

// --- server page --------------------------------------------------------------------------------

void CAppSettingWnd::ShowServerType(int customServerFlag)
{
    Form& f = *m_form;
    // Only 0 and 1 are known; another flag leaves the page and the stored flag untouched.
    if (customServerFlag != 0 && customServerFlag != 1) {
        return;
    }
    // Settle the type before passing in values: the setters below test GetCustomServerFlag and
    // drop a value that does not fit the type.
    m_serverFlag = customServerFlag;
    const bool custom = customServerFlag == 1;
    // Flag and entry run in opposite directions: flag 1, a custom server, is entry 0, and flag 0
    // is entry 1.
    f.serverTypeComBox->setCurrentIndex(custom ? 0 : 1);
    f.innerOrBuinLabel->setText(custom ? tr("Intranet server address:") : tr("Switchboard number"));
    // A login by number has no outer host or port to show. With a custom server this shows the
    // outer host again, so SetServerHosts has to follow if an empty one is to be hidden.
    for (QWidget* widget : std::initializer_list<QWidget*>{f.outerHostLabel, f.outerLineEdit, f.portLabel,
             f.portLineEdit}) {
        widget->setVisible(custom);
    }
}

void CAppSettingWnd::SetBuinText(const QString& text)
{
    // The edit is shared with the intranet host, so under flag 1 a number written here would
    // replace that address.
    if (GetCustomServerFlag() == 0) {
        m_form->innerOrBuinLineEdit->setText(text);
    }
}

void CAppSettingWnd::SetServerHosts(const QString& outerHost, const QString& innerHost)
{
    // The reverse of SetBuinText: hosts are ignored unless a custom server is in use.
    if (GetCustomServerFlag() != 1) {
        return;
    }
    Form& f = *m_form;
    f.innerOrBuinLineEdit->setText(innerHost);
    // Hidden while no outer host is known; a later answer that brings one shows it again.
    f.outerLineEdit->setText(outerHost);
    // Label and edit are switched together, so no label is left standing alone. The inner host
    // stays visible even when it is empty.
    f.outerHostLabel->setVisible(!outerHost.isEmpty());
    f.outerLineEdit->setVisible(!outerHost.isEmpty());
}

void CAppSettingWnd::SetServerPort(int port)
{
    if (GetCustomServerFlag() == 1) {
        m_form->portLineEdit->setText(QString::number(port));
    }
}

// --- password page ------------------------------------------------------------------------------

QWebEngineView* CAppSettingWnd::_passwordView()
{
    Form& f = *m_form;
    if (f.changePasswdPage == nullptr) {
        // A web view and its page cost more than the rest of the window: made when the password
        // page is first filled.
        f.changePasswdPage = MakeNamed<QWebEngineView>(f.passwordWidget, "changePasswdPage");
        // The window is the parent of the page, so the page is deleted with the window and not by
        // the view.
        m_passwordPage = new NotifyWebPage(this);
        f.changePasswdPage->setPage(m_passwordPage);
        f.passwordWidget->layout()->addWidget(f.changePasswdPage);
    }
    return f.changePasswdPage;
}

// Shows the password application from the given address. It can be called again: the view and the
// channel are kept, while the origin, the address and the attachment of the channel are set on
// each call.
void CAppSettingWnd::LoadPasswordPage(const QUrl& url)
{
    QWebEngineView* view = _passwordView();
    // Done once only; a second connect would emit onUiOpenForgotPwd twice for one click.
    if (!m_webChannel) {
        m_webChannel = new QWebChannel(this);
        m_channelObj = new PwdPageChannelObj(this);
        // One object under two names, so a script that looks up either name reaches the same
        // methods.
        m_webChannel->registerObject(QStringLiteral("EntChannelObj"), m_channelObj);
        m_webChannel->registerObject(QStringLiteral("JsChannelObj"), m_channelObj);
        connect(m_channelObj, &PwdPageChannelObj::onJSOpenForgotPwd, this, &CAppSettingWnd::onUiOpenForgotPwd);
    }
    // The page and its channel stay on the enterprise server that served the password application.
    m_passwordPage->SetAllowedOrigin(url);
    // Follows the setting of the origin, so that the page already holds the new one when the load
    // begins.
    view->load(url);
    // Attached on every load, because SetPasswordPageHtml takes the channel off the page.
    m_passwordPage->setWebChannel(m_webChannel);
    view->show();
}

// Shows given markup in place of the password application. The origin is emptied and the channel
// removed before the content is set, so scripts in it cannot reach the channel object left by an
// earlier load.
void CAppSettingWnd::SetPasswordPageHtml(const QString& html)
{
    QWebEngineView* view = _passwordView();
    m_passwordPage->SetAllowedOrigin(QUrl());
    m_passwordPage->setWebChannel(nullptr);
    WebPage::AllowOwnContent(m_passwordPage);
    // Qt WebEngine turns the markup into a data: URL and does not display content above 2 MB, so
    // this suits short pages only. With an empty base address, relative links in it lead nowhere.
    view->setHtml(html, QUrl());
}

// --- navigation, translation, events ------------------------------------------------------------

void CAppSettingWnd::_onButtonClicked(int id)
{
    // Id 2 is the password page. The signal goes out before the page is shown, which lets a
    // directly connected receiver fill it first.
    if (id == 2) {
        emit onUiSwitchSelfPassword();
    }
    if (QAbstractButton* button = m_navGroup->button(id)) {
        // A real click has checked the button already; this is for SwitchToPage, which emits the
        // signal without a click. The exclusive group unchecks the previous button.
        button->setChecked(true);
    }
    m_form->contentStackWidget->setCurrentIndex(id);
}

// Opens a page from code. Emitting the group's signal by hand runs _onButtonClicked, so the button
// is marked and page 2 also asks for its content, just as with a click.
void CAppSettingWnd::SwitchToPage(int page)
{
    m_form->contentStackWidget->setCurrentIndex(page);
    emit m_navGroup->idClicked(page);
}

void CAppSettingWnd::SetGlobalTranslator(const CGlobalTranslator& info)
{
    Form& f = *m_form;
    f.autoTranslate->setChecked(info.on != 0);
    // A language without an entry in the list gives -1, and the present target stays selected.
    const int index = f.targetLangCombox->findText(CLocalization::GetLangDisplayName(info.targetLang));
    if (index >= 0) {
        f.targetLangCombox->setCurrentIndex(index);
    }
    (info.displayMode != 0 ? f.targetLangTransOnly : f.targetLangOrgAndTrans)->setChecked(true);
    // Called directly, because stateChanged fires only when the state changes: with the box
    // already unchecked and info.on 0, the target controls would otherwise stay enabled.
    _setTranslationEnabled(info.on == 1);
}

void CAppSettingWnd::_onUiAutoTranslate(int state) { _setTranslationEnabled(state == Qt::Checked); }

// Greys out the choices that have no effect while automatic translation is off. Their selection is
// kept for when it is turned on again.
void CAppSettingWnd::_setTranslationEnabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{m_form->targetLangCombox, m_form->targetLangOrgAndTrans,
             m_form->targetLangTransOnly}) {
        widget->setEnabled(enabled);
    }
}

// Drops Enter and Return when they arrive at the window itself, which happens after the focused
// control has left them unhandled. The dialog's own reaction to the key is thus prevented, while a
// control that uses the key still receives it.
bool CAppSettingWnd::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == this && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return true;
        }
    }
    // Everything else goes to the base class, whose own filtering has to go on working.
    return CCustomDialog::eventFilter(obj, event);
}

void CAppSettingWnd::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class handles the event, so a directly connected receiver can still
    // read the settings from the controls.
    emit onUiCloseSettingWnd();
    CCustomDialog::closeEvent(event);
}

void CAppSettingWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Saved because _retranslateForm writes the neutral "Inner host:" there, while the label
        // must go on matching the server type chosen by ShowServerType.
        const QString innerLabel = m_form->innerOrBuinLabel->text();
        _retranslateForm();
        // Needs its own call, as _retranslateForm does not touch this text with its brand name.
        _setAutoStartupText();
        m_form->innerOrBuinLabel->setText(innerLabel);
        return;
    }
    CCustomDialog::changeEvent(event);
}
