/*
 * Builds the widget trees of a received and an own file message directly on a host widget and
 * records the widgets in a FileMsgForm, which points at them while their Qt parents own them. Both
 * builders style the host, then assemble checkbox column, avatar, bubble and small buttons from
 * shared helpers in different orders. The helpers create the widgets and fill the form, so each
 * must run before the builder lays out its fields. Object names tie the widgets to the style sheet
 * selectors, so the two must change together.
 */
#include "file_msg_forms.h"

#include "file_widget.h"
#include "msg_base_item.h"
#include "ui/shared/small_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each picture holds two states one above the other: the cut of 16 drops the lower rows at rest
// and the upper rows when hovered or pressed.
const char* const kFormStyle =
    "#downloadBtn{border-image: url(\":/im_wnd/20000_003@1x.png\") 0 0 16 0;}"
    "#downloadBtn:hover,#downloadBtn:pressed{border-image: url(\":/im_wnd/20000_003@1x.png\") 16 0 0 0;}"
    "#cancelBtn{border-image: url(\":/im_wnd/20000_001@1x.png\") 0 0 16 0;}"
    "#cancelBtn:hover,#cancelBtn:pressed{border-image: url(\":/im_wnd/20000_001@1x.png\") 16 0 0 0;}";

template <typename W>
W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QWidget* CheckBoxColumn(QWidget* host, const char* name, FileMsgForm& form)
{
    form.multiSelectWidget = BuildCheckBoxColumn(host, name, &form.checkBox);
    return form.multiSelectWidget;
}

CClickableLabel* Avatar(QWidget* host)
{
    return BuildAvatarLabel(host);
}

// The buttons get a parent but no place yet: the received form stacks them beside the bubble, the
// own form sets them in a row.
void SmallButtons(QWidget* host, FileMsgForm& form)
{
    form.downloadBtn = Named<QPushButton>(host, "downloadBtn");
    form.downloadBtn->setFixedSize(16, 16);
    form.resendBtn = Named<CClickableLabel>(host, "resendBtn");
    form.resendBtn->setFixedSize(16, 16);
    form.cancelBtn = Named<QPushButton>(host, "cancelBtn");
    form.cancelBtn->setFixedSize(16, 16);
}

QWidget* Bubble(QWidget* host, FileMsgForm& form, bool own)
{
    auto* bubble = Named<QWidget>(host, "widget");
    bubble->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bubble->setMinimumSize(180, 70);
    bubble->setMaximumSize(355, 1000);
    // A plain QWidget needs this attribute to paint the background and border of its style sheet.
    bubble->setAttribute(Qt::WA_StyledBackground);
    bubble->setStyleSheet(own ? QStringLiteral("#widget{margin: 0 3px 4px 0; border-radius: 2px; border: 1px solid #e3e3e3;}")
                              : QStringLiteral("#widget{margin: 0 2px 3px 0; border-radius: 2px; border: 1px solid #e3e3e3;}"));
    auto* layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(1, 1, own ? 1 : 0, 5);
    form.fileWidget = Named<CFileWidget>(bubble, "fileWidget");
    // Focus by click or Tab lets the card receive key presses, which a copy shortcut depends on.
    form.fileWidget->setFocusPolicy(Qt::StrongFocus);
    form.fileWidget->setAttribute(Qt::WA_StyledBackground);
    form.fileWidget->setStyleSheet(
        own ? QStringLiteral("#fileWidget{border: 1px solid #e3e3e3; background: white; border-radius: 2px;}")
            : QStringLiteral("#fileWidget{background: white; border-radius: 2px;}"));
    layout->addWidget(form.fileWidget);
    form.widget = bubble;
    return bubble;
}

} // namespace

// box must be a valid pointer, as the check box is written through it. The caller chooses the
// column's object name and places the column in a layout.
QWidget* BuildCheckBoxColumn(QWidget* host, const char* name, QCheckBox** box)
{
    auto* column = Named<QWidget>(host, name);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 10, 0);
    // The fixed gap of 10 above and the stretch below hold the box near the top however tall the
    // row grows.
    layout->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    *box = Named<QCheckBox>(column, "checkBox");
    layout->addWidget(*box, 0, Qt::AlignHCenter);
    layout->addStretch();
    return column;
}

CClickableLabel* BuildAvatarLabel(QWidget* host)
{
    auto* avatar = Named<CClickableLabel>(host, "imgLabel");
    avatar->setFixedSize(32, 32);
    return avatar;
}

void BuildFileMsgLeftForm(QWidget* host, FileMsgForm& form)
{
    host->setStyleSheet(QString::fromLatin1(kFormStyle) +
                        QStringLiteral("#nameLabel{color:#717B8B; font-size:12px; background:transparent;}"
                                       "#timeLabel{color:rgb(144,158,177); background:transparent;}"));
    auto* top = new QVBoxLayout(host);
    top->setSpacing(0);
    top->setContentsMargins(20, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    top->addLayout(row);
    row->addWidget(CheckBoxColumn(host, "checkBoxWidget", form));

    auto* avatarColumn = new QVBoxLayout;
    avatarColumn->setContentsMargins(0, 5, 0, 0);
    form.imgLabel = Avatar(host);
    avatarColumn->addWidget(form.imgLabel);
    avatarColumn->addStretch();
    row->addLayout(avatarColumn);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(5, 0, 0, 0);
    auto* names = new QHBoxLayout;
    names->setSpacing(5);
    names->setContentsMargins(5, 0, 0, 0);
    form.nameLabel = Named<CNameLabel>(host, "nameLabel");
    form.nameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The name keeps to one line of 20 pixels, so a long one cannot push the bubble down.
    form.nameLabel->setFixedHeight(20);
    form.nameLabel->setWordWrap(false);
    form.timeLabel = Named<QLabel>(host, "timeLabel");
    // Plain text keeps the string from being read as markup.
    form.timeLabel->setTextFormat(Qt::PlainText);
    names->addWidget(form.nameLabel);
    names->addWidget(form.timeLabel);
    body->addLayout(names);

    auto* bubbleRow = new QHBoxLayout;
    bubbleRow->setContentsMargins(3, 0, 0, 0);
    bubbleRow->addWidget(Bubble(host, form, false));
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(5, 0, 0, 0);
    SmallButtons(host, form);
    // Stretches above and below centre the buttons against the bubble, and hidden buttons take no
    // space.
    buttons->addStretch();
    buttons->addWidget(form.downloadBtn, 0, Qt::AlignHCenter);
    buttons->addWidget(form.resendBtn, 0, Qt::AlignHCenter);
    buttons->addWidget(form.cancelBtn, 0, Qt::AlignHCenter);
    buttons->addStretch();
    bubbleRow->addLayout(buttons);
    bubbleRow->addStretch();
    body->addLayout(bubbleRow);
    auto* last = new QHBoxLayout;
    last->setContentsMargins(10, 0, 0, 0);
    body->addLayout(last);
    row->addLayout(body);
    // The spacer keeps 13 pixels free on the right and asks for at least 140 of height, even when
    // the bubble is shorter.
    row->addSpacerItem(new QSpacerItem(13, 140, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

// Leaves nameLabel and timeLabel unset and fills ignoreBtn and readStatusBtn, which the received
// form does not build, so code serving both sides has to allow for the difference.
void BuildFileMsgRightForm(QWidget* host, FileMsgForm& form)
{
    host->setMaximumHeight(1000);
    host->setStyleSheet(QString::fromLatin1(kFormStyle) +
                        QStringLiteral("#readStatusBtn,#ignoreBtn{color:#69b0f8; font-size:11px; background:transparent; "
                                       "border:none;} #readStatusBtn:hover{text-decoration: underline;}"));
    auto* top = new QHBoxLayout(host);
    top->setSpacing(0);
    top->setContentsMargins(20, 0, 20, 0);
    top->addWidget(CheckBoxColumn(host, "selectCheckBoxWidget", form));
    // The stretch takes the spare width and so pushes the bubble and avatar to the right.
    top->addStretch();

    auto* column = new QVBoxLayout;
    auto* inner = new QHBoxLayout;
    inner->setContentsMargins(0, 0, 5, 0);
    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 4, 5, 4);
    form.ignoreBtn = Named<QPushButton>(host, "ignoreBtn");
    side->addWidget(form.ignoreBtn);
    // With a stretch on each side of the small buttons, ignoreBtn stays at the top and
    // readStatusBtn at the bottom, aligned right towards the bubble.
    side->addStretch();
    auto* smalls = new QHBoxLayout;
    SmallButtons(host, form);
    smalls->addWidget(form.resendBtn);
    smalls->addWidget(form.downloadBtn);
    smalls->addWidget(form.cancelBtn);
    side->addLayout(smalls);
    side->addStretch();
    form.readStatusBtn = Named<QPushButton>(host, "readStatusBtn");
    form.readStatusBtn->setCursor(Qt::PointingHandCursor);
    side->addWidget(form.readStatusBtn, 0, Qt::AlignRight);
    inner->addLayout(side);
    inner->addWidget(Bubble(host, form, true));
    column->addLayout(inner);
    top->addLayout(column);

    // Added last, so the avatar stands to the right of the bubble; the stretch under it holds it
    // at the top.
    auto* avatarColumn = new QVBoxLayout;
    avatarColumn->setContentsMargins(0, 0, 0, 0);
    form.imgLabel = Avatar(host);
    avatarColumn->addWidget(form.imgLabel);
    avatarColumn->addStretch();
    top->addLayout(avatarColumn);
}
