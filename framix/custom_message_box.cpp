/*
 * Builds a modal message box and turns the button clicked in it into a return value. The static
 * show functions create the box on the stack, style it, size and place it over the parent, run it
 * and read the clicked button before the box goes out of scope. The order matters: labels and
 * extra widgets must be final before _centre measures them. The button style sheets and the link
 * opener are shared by the whole process; the sheets are read while a box is being constructed,
 * the opener at the moment a link is clicked.
 */
#include "custom_message_box.h"

#include "check_box.h"
#include "screen_placement.h"
#include "win_titlebar.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The sizes are minimums: a button grows with its label (translations, larger fonts). Both kinds
// have a 1 px border, so they are equally high.
const char kPrimaryButtonStyle[] =
    "QPushButton {  min-height: 28px;  min-width: 60px;  padding: 0px 10px;  background: #1E83E9;"
    "  border: 1px solid #1E83E9;  border-radius: 2px;  color: white;}"
    "QPushButton:hover {  color: white;  background: #3497FB;  border: 1px solid #1E83E9;  border-radius: 2px;}"
    "QPushButton:disabled {  background: #B3D9FF;  border:1px solid #aed0fd;  border-radius: 2px;}";
const char kSecondaryButtonStyle[] =
    "QPushButton {  min-height: 28px;  min-width: 60px;  padding: 0px 10px;  background: #ffffff;"
    "  border: 1px solid #b3b3b3;  border-radius: 2px;}"
    "QPushButton:hover {  background: #007FFF;  color: white;}"
    "QPushButton:pressed {  background: #A3CAF1;}"
    "QPushButton:disabled {  background: #EDEDED;  color: #a0a0a0;}";
const char kWhiteTitleStyle[] = "QWidget {background:white;} QLabel {color:black;font-size:12px;font-weight:400;}";
const char kShownTitleStyle[] = "QLabel {color:black;font-size:12px;}";
const char kBoxStyle[] = "background:white;";
const char kOwnIcon[] = ":/images/300_050.ico";
// The box's width, unless its buttons need more room for their labels.
constexpr int kBoxWidth = 400;

} // namespace

QString CCustomMessageBox::m_titleStyleSheet;
// Read by initStyle during construction, so an entry added later does not change a box that
// already exists.
QHash<QDialogButtonBox::StandardButton, QString> CCustomMessageBox::m_buttonsStyleSheet;

// The steps depend on each other: the button box must exist before setDefaultButton and the style
// calls look into it, and the labels must exist before the layout takes them. The width and height
// set here are provisional for the show functions, because _centre computes both again.
CCustomMessageBox::CCustomMessageBox(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
    : CWinDialog(parent)
{
    // The show functions pass a null parent, so their boxes carry kOwnIcon.
    QWidget::setWindowIcon(parent ? parent->windowIcon() : QIcon(kOwnIcon));
    setWindowTitle(title);
    setResizable(false);
    setMinimizeButtonVisible(false);
    setMaximizeButtonVisible(false);

    // Both Qt enums give the same button the same number, for example 0x400 for Ok, so a cast
    // through int is enough in either direction.
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::StandardButtons(int(buttons)), this);
    // A default that is not among the buttons is ignored: with Yes and No in the box and Ok as the
    // default, the lookup gives null and setDefaultButton returns early.
    setDefaultButton(defaultButton);
    // Asking the box for a button it was not given yields null, so the style calls below can name
    // all four without checking which are there.
    const auto style = [this](QDialogButtonBox::StandardButton which, const char* sheet) {
        if (QPushButton* b = m_buttonBox->button(which)) {
            b->setStyleSheet(sheet);
        }
    };
    style(QDialogButtonBox::Ok, kPrimaryButtonStyle);
    style(QDialogButtonBox::Yes, kPrimaryButtonStyle);
    style(QDialogButtonBox::No, kSecondaryButtonStyle);
    style(QDialogButtonBox::Cancel, kSecondaryButtonStyle);
    // The style's stock icons would take the room of the label.
    for (QAbstractButton* button : m_buttonBox->buttons()) {
        button->setIcon(QIcon());
    }

    m_iconLabel = new QLabel(this);
    m_iconLabel->hide();
    m_messageLabel = new QLabel(this);
    m_messageLabel->setWordWrap(true);

    // Comes after the built-in sheets so that a sheet registered with setButtonStyleSheet replaces
    // them.
    initStyle();

    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setObjectName("messageTextLabel");
    // Links open in the browser; other schemes from a message (local files, programs) do not.
    m_messageLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // With this off the label emits linkActivated instead of opening the address itself, which
    // leaves the decision to _openLink.
    m_messageLabel->setOpenExternalLinks(false);
    connect(m_messageLabel, &QLabel::linkActivated, this, [this](const QString& link) { _openLink(link); });
    QFont font = m_messageLabel->font();
    font.setPixelSize(14);
    m_messageLabel->setFont(font);
    m_messageLabel->setText(text);

    // The layout belongs to the client widget and moves the labels and the button box into it,
    // although they were created as children of the dialog.
    m_gridLayout = new QGridLayout(clientWidget());
    // The icon takes column 0 of the first two rows and the message columns 1 and 2. The buttons
    // sit in row 2, column 1, which leaves row 2, column 0 free for addCheckBox.
    m_gridLayout->addWidget(m_iconLabel, 0, 0, 2, 1);
    m_gridLayout->addWidget(m_messageLabel, 0, 1, 2, 2);
    m_gridLayout->addWidget(m_buttonBox, 2, 1);
    // Keeps the layout from imposing its own size limits on the client widget; the width is set
    // explicitly instead.
    m_gridLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_gridLayout->setHorizontalSpacing(10);
    m_gridLayout->setVerticalSpacing(10);
    m_gridLayout->setContentsMargins(25, 10, 10, 10);

    setFixedWidth(kBoxWidth);
    adjustSize();
    translateUI();

    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &CCustomMessageBox::onButtonClicked);
}

CCustomMessageBox::~CCustomMessageBox() = default;

void CCustomMessageBox::setText(const QString& text) { m_messageLabel->setText(text); }
void CCustomMessageBox::setTitle(const QString& title) { setWindowTitle(title); }

// An empty path hides the icon. A path that cannot be loaded gives a null pixmap, and the label is
// then shown empty.
void CCustomMessageBox::setIcon(const QString& path)
{
    if (path.isEmpty()) {
        m_iconLabel->hide();
        return;
    }
    m_iconLabel->setPixmap(QPixmap(path));
    m_iconLabel->show();
}

// Accepts only a button that already belongs to this box; null or a foreign button leaves the
// present default and focus unchanged.
void CCustomMessageBox::setDefaultButton(QPushButton* button)
{
    if (!button || !m_buttonBox->buttons().contains(button)) {
        return;
    }
    m_defaultButton = button;
    button->setDefault(true);
    button->setFocus(Qt::OtherFocusReason);
}

void CCustomMessageBox::setDefaultButton(QMessageBox::StandardButton button)
{
    setDefaultButton(m_buttonBox->button(QDialogButtonBox::StandardButton(button)));
}

// The layout makes the client widget the parent of w, so w is destroyed together with the box. The
// cell lies below the icon and to the left of the buttons.
void CCustomMessageBox::addCheckBox(QWidget* w) { m_gridLayout->addWidget(w, 2, 0); }
QDialogButtonBox* CCustomMessageBox::buttonBox() const { return m_buttonBox; }
// Null until a button has been clicked. The button belongs to the box, so the pointer must not
// outlive it.
QAbstractButton* CCustomMessageBox::clickedButton() const { return m_clickedButton; }
// Answers the label of the message text, not a label of the title bar.
QLabel* CCustomMessageBox::titleLabel() const { return m_messageLabel; }

// Null, or a button that is not one of the box's standard buttons, gives NoButton. The show
// functions rely on this when the box was closed without a click.
QMessageBox::StandardButton CCustomMessageBox::standardButton(QAbstractButton* button) const
{
    return QMessageBox::StandardButton(int(m_buttonBox->standardButton(button)));
}

void CCustomMessageBox::setTitleStyleSheet(const QString& styleSheet) { m_titleStyleSheet = styleSheet; }

// A second sheet for the same button replaces the first.
void CCustomMessageBox::setButtonStyleSheet(QDialogButtonBox::StandardButton button, const QString& styleSheet)
{
    m_buttonsStyleSheet.insert(button, styleSheet);
}

void CCustomMessageBox::onButtonClicked(QAbstractButton* button)
{
    // Must be stored before done() ends the event loop, because the show functions read it as soon
    // as exec() returns.
    m_clickedButton = button;
    // The dialog's result is the button's number, for example 1024 for Ok, and not
    // QDialog::Accepted, which is 1.
    done(execReturnCode(button));
}

int CCustomMessageBox::execReturnCode(QAbstractButton* button) { return int(standardButton(button)); }

// Lays the registered sheets over the built-in ones. Entries for buttons this box lacks are
// skipped.
void CCustomMessageBox::initStyle()
{
    for (auto it = m_buttonsStyleSheet.cbegin(); it != m_buttonsStyleSheet.cend(); ++it) {
        if (QPushButton* b = m_buttonBox->button(it.key())) {
            b->setStyleSheet(it.value());
        }
    }
    setIconVisible(false);
    titleBar()->setStyleSheet(kWhiteTitleStyle);
}

// Replaces Qt's texts on these four buttons; other standard buttons keep the text Qt gave them.
// Changing a label changes the width its button needs, so measuring has to come later.
void CCustomMessageBox::translateUI()
{
    const auto label = [this](QDialogButtonBox::StandardButton which, const QString& text) {
        if (QPushButton* b = m_buttonBox->button(which)) {
            b->setText(text);
        }
    };
    label(QDialogButtonBox::Yes, tr("yes"));
    label(QDialogButtonBox::No, tr("no"));
    label(QDialogButtonBox::Ok, tr("sure"));
    label(QDialogButtonBox::Cancel, tr("cancel"));
}

void CCustomMessageBox::_prepare(CCustomMessageBox& box)
{
    m_titleStyleSheet = kShownTitleStyle;
    // A sheet without a selector also reaches the child widgets. The buttons styled in the
    // constructor keep their colours, because a widget's own sheet wins over an inherited one.
    box.setStyleSheet(kBoxStyle);
}

// Call it last before exec(), once texts and extra widgets are in place. Without a parent the box
// is sized but not moved.
void CCustomMessageBox::_centre(CCustomMessageBox& box, QWidget* parent)
{
    // The labels are final now: no button may be squeezed below its label, and the box widens
    // when they need more than its width.
    for (QAbstractButton* button : box.m_buttonBox->buttons()) {
        button->setMinimumWidth(button->sizeHint().width());
    }
    // If the contents need 520 pixels the box becomes 520 wide; if they need 320 it stays at 400.
    box.setFixedWidth(std::max(kBoxWidth, box.minimumSizeHint().width()));
    // Follows the width, since the height of the wrapped message depends on it.
    box.adjustSize();
    if (parent) {
        // From where the parent's window really is: one the window manager has just placed is
        // not where Qt believes yet.
        box.move(framix::CentredOver(parent, box.size()));
    }
}

// The box gets no Qt parent, because it lives on this function's stack; the parent argument serves
// only to position it.
QMessageBox::StandardButton CCustomMessageBox::_run(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton, bool hideIcon)
{
    CCustomMessageBox box(nullptr, title, text, buttons, defaultButton);
    _prepare(box);
    if (hideIcon) {
        box.m_iconLabel->hide();
    }
    _centre(box, parent);
    if (box.exec() == -1) {
        return QMessageBox::Cancel;
    }
    return box.standardButton(box.clickedButton());
}

// This function and the four after it pass the same arguments to _run, so the boxes differ only in
// what the caller supplies.
QMessageBox::StandardButton CCustomMessageBox::showWarning(QWidget* parent, const QString& title, const QString& text,
                                                           QMessageBox::StandardButtons buttons,
                                                           QMessageBox::StandardButton defaultButton)
{
    return _run(parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton CCustomMessageBox::showQuestion(QWidget* parent, const QString& title, const QString& text,
                                                            QMessageBox::StandardButtons buttons,
                                                            QMessageBox::StandardButton defaultButton)
{
    return _run(parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton CCustomMessageBox::showError(QWidget* parent, const QString& title, const QString& text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton)
{
    return _run(parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton CCustomMessageBox::showCritical(QWidget* parent, const QString& title,
                                                            const QString& text, QMessageBox::StandardButtons buttons,
                                                            QMessageBox::StandardButton defaultButton)
{
    return _run(parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton CCustomMessageBox::showSuccess(QWidget* parent, const QString& title, const QString& text,
                                                           QMessageBox::StandardButtons buttons,
                                                           QMessageBox::StandardButton defaultButton)
{
    return _run(parent, title, text, buttons, defaultButton, false);
}

QMessageBox::StandardButton CCustomMessageBox::showInformation(QWidget* parent, const QString& title,
                                                               const QString& text,
                                                               QMessageBox::StandardButton buttons)
{
    // Ok is passed as the default whatever button was asked for; if the box has no Ok,
    // setDefaultButton ignores it.
    return _run(parent, title, text, buttons, QMessageBox::Ok, true);
}

// Repeats the steps of _run instead of calling it, because the new labels and the check box must
// be in place before _centre measures the box. The incoming value of checked is not used to preset
// the check box.
QMessageBox::StandardButton CCustomMessageBox::showCheckBoxQuestion(QWidget* parent, const QString& title,
                                                                    const QString& text, const QString& checkBoxText,
                                                                    bool& checked,
                                                                    QMessageBox::StandardButtons buttons,
                                                                    QMessageBox::StandardButton defaultButton)
{
    CCustomMessageBox box(nullptr, title, text, buttons, defaultButton);
    _prepare(box);
    if (QPushButton* yes = box.m_buttonBox->button(QDialogButtonBox::Yes)) {
        // Only the label changes; the caller still receives Yes or No.
        yes->setText(tr("need"));
    }
    if (QPushButton* no = box.m_buttonBox->button(QDialogButtonBox::No)) {
        no->setText(tr("no need"));
    }
    auto* checkBox = new CCheckBox(&box);
    QFont font = checkBox->font();
    font.setPixelSize(12);
    checkBox->setFont(font);
    checkBox->setText(checkBoxText);
    checkBox->setObjectName("messageCheckBox");
    box.addCheckBox(checkBox);
    _centre(box, parent);
    if (box.exec() == -1) {
        return QMessageBox::Cancel;
    }
    // Read while the box is alive, since the check box is destroyed with it. This also runs when
    // the box was closed without a button.
    checked = checkBox->isChecked();
    return box.standardButton(box.clickedButton());
}

namespace {

// A static inside a function is created on first use, so the opener can be set at any point of
// start-up. It starts empty, and _openLink tests for that.
std::function<void(const QUrl&, QWidget*)>& linkOpener()
{
    static std::function<void(const QUrl&, QWidget*)> opener;
    return opener;
}

} // namespace

// Replaces the opener for all boxes, including those already open; an empty function turns links
// off again.
void CCustomMessageBox::setLinkOpener(std::function<void(const QUrl& url, QWidget* box)> opener)
{
    linkOpener() = std::move(opener);
}

void CCustomMessageBox::_openLink(const QString& link)
{
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    // A link without a scheme, or with one such as file or mailto, is dropped without a message.
    if ((scheme == "http" || scheme == "https") && linkOpener()) {
        linkOpener()(url, this);
    }
}
