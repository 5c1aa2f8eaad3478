/*
 * Builds the widget trees of the file cell and the text cell in their constructors and afterwards
 * changes only the name and time labels through the setters. Each constructor installs one style
 * sheet on the cell, then creates the children under the object names that its selectors refer to.
 * Layouts nest from the outer column of names and content down to the rows within. The pieces
 * needed later are kept in members, the others can be found by object name only.
 */
#include "history_items.h"

#include "ui/chat/widgets/rich_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name is what ties a widget to the "#name" rules of the cell's style sheet, so
// renaming one here means renaming its selector too.
template <typename W>
W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* PlainLabel(QWidget* parent, const char* name)
{
    auto* label = Named<QLabel>(parent, name);
    // Names and file names are arbitrary text; plain format shows a name such as "<b>x</b>"
    // literally instead of letting the label interpret it as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Looks like a link only through the cell's QPushButton rules, which remove the border and
// underline the text on hover; the hand cursor has to be set in code.
QPushButton* LinkButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = Named<QPushButton>(parent, name);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CHistoryMsgFileItem::CHistoryMsgFileItem(QWidget* parent, const QString& reuseIdentifier)
    : CHistoryBaseItem(parent, reuseIdentifier)
{
    resize(393, 112);
    // Pins the height at 112 while the width stays free for the list to set; the resize above
    // gives only a starting size.
    setFixedHeight(112);
    setStyleSheet(QStringLiteral(
        "QPushButton{color:#69b0f8; background:transparent; border:none;} QPushButton:hover{text-decoration:underline;}"
        "#fileWidget{border:1px solid #F4F4F4; border-radius:4px;} #nameLabel{color:#717B8B;}"
        "#timeLabel,#sizeLabel,#downloadStatusLabel{color:grey;}"
        "#progressBar{border:1px solid #F4F4F4; border-radius:5px; max-height:15px;}"
        "#progressBar::chunk{background-color:#05B8CC; width:10px;}"));
    auto* top = new QVBoxLayout(this);
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    auto* names = new QHBoxLayout;
    names->setSpacing(5);
    names->setContentsMargins(10, 0, 5, 0);
    m_nameLabel = PlainLabel(this, "nameLabel");
    m_timeLabel = PlainLabel(this, "timeLabel");
    names->addWidget(m_nameLabel);
    names->addWidget(m_timeLabel);
    names->addStretch();
    top->addLayout(names);

    auto* fileLayout = Named<QWidget>(this, "fileLayout");
    // The block keeps this size however wide the cell becomes. With margins of 25 on the left and
    // 5 above and below, the bordered card inside measures 305 by 80.
    fileLayout->setFixedSize(330, 90);
    auto* fileRow = new QHBoxLayout(fileLayout);
    fileRow->setSpacing(0);
    fileRow->setContentsMargins(25, 5, 0, 5);
    auto* fileWidget = Named<QWidget>(fileLayout, "fileWidget");
    // Has Qt draw the style sheet's background and border on a plain QWidget, which the frame of
    // the card relies on.
    fileWidget->setAttribute(Qt::WA_StyledBackground);
    fileRow->addWidget(fileWidget);
    auto* card = new QVBoxLayout(fileWidget);
    card->setSpacing(0);
    card->setContentsMargins(0, 0, 0, 0);
    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(10, 0, 10, 0);
    auto* picture = Named<QLabel>(fileWidget, "filePictureLabel");
    picture->setMinimumSize(40, 40);
    picture->setPixmap(QPixmap(QStringLiteral(":/im_wnd/400_022_40.png")));
    upper->addWidget(picture);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(5, 0, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(5, 0, 0, 0);
    // This label and the size label start empty and have no member, so the object name is the
    // handle for reaching them.
    nameRow->addWidget(PlainLabel(fileWidget, "filenameLabel"));
    nameRow->addStretch();
    column->addLayout(nameRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(5, 0, 0, 0);
    sizeRow->addWidget(PlainLabel(fileWidget, "sizeLabel"));
    sizeRow->addStretch();
    column->addLayout(sizeRow);
    m_progressBar = Named<QProgressBar>(fileWidget, "progressBar");
    m_progressBar->setFixedHeight(15);
    // A starting value only; the setters of this class leave the bar alone, and ProgressBar()
    // gives access to it.
    m_progressBar->setValue(24);
    m_progressBar->setTextVisible(false);
    column->addWidget(m_progressBar);
    upper->addLayout(column);
    card->addLayout(upper);
    auto* lower = new QHBoxLayout;
    lower->setSpacing(0);
    lower->setContentsMargins(15, 0, 0, 0);
    m_downloadStatusLabel = PlainLabel(fileWidget, "downloadStatusLabel");
    m_downloadStatusLabel->setText(tr("Not downloaded"));
    lower->addWidget(m_downloadStatusLabel);
    // The stretch takes the spare width, which keeps the status at the left and pushes the four
    // buttons to the right.
    lower->addStretch();
    lower->addWidget(LinkButton(fileWidget, "downloadBtn", tr("Downloaded")));
    lower->addWidget(LinkButton(fileWidget, "saveAsBtn", tr("Save as")));
    lower->addWidget(LinkButton(fileWidget, "openBtn", tr("Open")));
    lower->addWidget(LinkButton(fileWidget, "openFolderBtn", tr("Open folder")));
    card->addLayout(lower);
    top->addWidget(fileLayout);
}

void CHistoryMsgFileItem::SetTimeText(const QString& text)
{
    m_timeLabel->setText(text);
}

void CHistoryMsgFileItem::SetSenderName(const QString& name)
{
    m_nameLabel->setText(name);
}

void CHistoryMsgFileItem::SetOwnMessageStyle()
{
    // A sheet on the label itself takes precedence over the cell's #nameLabel rule; here both give
    // the same colour.
    m_nameLabel->setStyleSheet(QStringLiteral("color: #717B8B"));
}

// Same name row as in the file cell, but without its left margin of 10, and with a rich edit below
// in place of the card.
CHistoryTextItem::CHistoryTextItem(QWidget* parent, const QString& reuseIdentifier)
    : CHistoryBaseItem(parent, reuseIdentifier)
{
    resize(431, 287);
    setStyleSheet(QStringLiteral(
        "QLabel{color:grey;} #nameLabel{color:#717B8B;}"
        "#textEdit{background:transparent; border:none; selection-background-color:rgb(0,120,215); "
        "selection-color:white; outline:none; font-size:14px;}"));
    auto* top = new QVBoxLayout(this);
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    auto* names = new QHBoxLayout;
    names->setSpacing(5);
    names->setContentsMargins(0, 0, 5, 0);
    m_nameLabel = PlainLabel(this, "nameLabel");
    m_timeLabel = PlainLabel(this, "timeLabel");
    names->addWidget(m_nameLabel);
    names->addWidget(m_timeLabel);
    names->addStretch();
    top->addLayout(names);
    auto* widget = Named<QWidget>(this, "widget");
    auto* row = new QHBoxLayout(widget);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_textEdit = Named<CRichEdit>(widget, "textEdit");
    // Blocks editing but leaves the text selectable, which is why the style sheet above sets
    // selection colours.
    m_textEdit->setReadOnly(true);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setHtml(QString());
    row->addWidget(m_textEdit);
    top->addWidget(widget);
}

// The body runs before the QWidget destructor deletes the children, so m_textEdit is still valid
// here.
CHistoryTextItem::~CHistoryTextItem()
{
    // The view answers the shared selection relay until it is gone.
    m_textEdit->setEnabled(false);
}

void CHistoryTextItem::SetTimeText(const QString& text)
{
    m_timeLabel->setText(text);
}

void CHistoryTextItem::SetSenderName(const QString& name)
{
    m_nameLabel->setText(name);
}

void CHistoryTextItem::SetOwnMessageStyle()
{
    // Set on the label, so it holds for this cell only and outlives later calls to SetSenderName,
    // which replace just the text.
    m_nameLabel->setStyleSheet(QStringLiteral("color:#717B8B"));
}
