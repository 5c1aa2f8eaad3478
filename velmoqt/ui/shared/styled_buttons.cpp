/*
 * Buttons, a check box and a radio button that receive their look once, in the constructor, from a
 * resource or an inline style sheet. Two buttons paint their own content instead: one draws just a
 * caption and sizes itself to it, the other draws a label and a number over the normal button.
 * Their setters store the content in members and request a repaint.
 */
#include "styled_buttons.h"

#include "client_utils/gui/widget_helpers.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

CButtonType1::CButtonType1(QWidget* parent) : QPushButton(parent)
{
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/button/button_type1.qss"), this);
}

CButtonType2::CButtonType2(QWidget* parent) : QPushButton(parent)
{
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/button/button_type2.qss"), this);
}

CButtonType3::CButtonType3(QWidget* parent) : QPushButton(parent)
{
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/button/button_type3.qss"), this);
}

CButtonType4::CButtonType4(QWidget* parent) : QPushButton(parent)
{
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/button/button_type4.qss"), this);
}

CBlueTextButton::CBlueTextButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
}

void CBlueTextButton::SetText(const QString& text)
{
    // The caption lives in m_text, not in the inherited text(), which stays as it was.
    m_text = text;
    _fixWidth();
}

void CBlueTextButton::SetFontPixelSize(int pixelSize)
{
    // For a width that suits the new size, set the size before the text or padding, since those
    // two setters measure again.
    m_pixelSize = pixelSize;
    update();
}

void CBlueTextButton::SetPadding(int padding)
{
    if (padding < 0) {
        return;
    }
    m_padding = padding;
    _fixWidth();
}

// Used for both measuring and painting, so the fixed width fits what is drawn.
QFont CBlueTextButton::_font() const
{
    QFont font = QApplication::font();
    font.setPixelSize(m_pixelSize);
    return font;
}

void CBlueTextButton::_fixWidth()
{
    // A caption 52 pixels wide with padding 20 gives 52 + 40 = 92.
    setFixedWidth(QFontMetrics(_font()).horizontalAdvance(m_text) + 2 * m_padding);
    update();
}

// The base class isn't called, so no frame or background appears, and hover, pressed and checked
// states look alike.
void CBlueTextButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.save();
    painter.setFont(_font());
    painter.setPen(m_color);
    painter.drawText(option.rect, Qt::AlignCenter, m_text);
    painter.restore();
}

CBlueButton::CBlueButton(QWidget* parent) : QPushButton(parent)
{
    // A pressed button usually matches hover as well, and among equally specific rules the last
    // one wins, so pressed has to follow hover.
    setStyleSheet(QStringLiteral(
        "QPushButton{color:#FFFFFF;background:#1E83E9;border:1px solid #1E83E9;border-radius:2px;}"
        "QPushButton:hover{background:#3497FB;border:1px solid #1E83E9;}"
        "QPushButton:pressed{background:#005DBB;border:1px solid #005DBB;}"
        "QPushButton:disabled{background:#B3D9FF;border:1px solid #a0d0fd;}"));
}

CTextButton::CTextButton(QWidget* parent) : QPushButton(parent)
{
    setStyleSheet(QStringLiteral(
        "QPushButton{font-size:13px;font-weight:400;background:transparent;border:none;color:rgb(0,102,204);}"
        "QPushButton:hover{color:rgb(0,80,160);}"
        "QPushButton:pressed{color:rgb(10,54,97);}"
        "QPushButton:disabled{color:rgb(160,160,160);}"));
}

CNumBtn::CNumBtn(QWidget* parent) : QPushButton(parent) {}

// Sets the caption beside the number; the number itself comes from SetNumber.
void CNumBtn::SetNum(const QString& label)
{
    m_label = label;
    update();
}

void CNumBtn::SetNumber(int num)
{
    m_num = num;
    update();
}

void CNumBtn::paintEvent(QPaintEvent* event)
{
    // Draws the button's background first. Text set through the inherited setText would show
    // beneath the label and number.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.save();
    painter.setPen(isChecked() ? QColor(0, 127, 255) : QColor(QStringLiteral("#717b8b")));
    if (underMouse()) {
        setCursor(Qt::PointingHandCursor);
    }
    QFont labelFont = painter.font();
    labelFont.setPixelSize(12);
    labelFont.setBold(false);
    QFont numFont = painter.font();
    numFont.setPixelSize(20);
    numFont.setBold(true);
    const QString number = QString::number(m_num);
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(m_label);
    const int numWidth = QFontMetrics(numFont).horizontalAdvance(number);
    // Centres label, a gap of 10 and number as one group. In a button 100 wide with a label of 30
    // and a number of 20, the label starts at (100 - 20 - 30 - 10) / 2 = 20 and the number at 60,
    // leaving 20 on both sides.
    const QRect labelRect((width() - numWidth - labelWidth - 10) / 2, 0, labelWidth, height());
    // QRect::right() is the last pixel inside, 49 in that example, hence the extra 1 before the
    // gap.
    const QRect numRect(labelRect.right() + 1 + 10, 0, numWidth, height());
    painter.setFont(labelFont);
    painter.drawText(labelRect, Qt::AlignVCenter, m_label);
    painter.setFont(numFont);
    painter.drawText(numRect, Qt::AlignVCenter, number);
    painter.restore();
}

CCheckBox::CCheckBox(QWidget* parent) : QCheckBox(parent)
{
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/checkbox/checkbox.qss"), this);
}

CRadioBox::CRadioBox(QWidget* parent) : QRadioButton(parent)
{
    // The four numbers are cut off at top, right, bottom and left, so each state shows another
    // band of the same picture: 0 and 64 leave the upper one, 32 and 32 the middle, 64 and 0 the
    // lower.
    setStyleSheet(QStringLiteral(
        "QRadioButton{font-size:12px;font-weight:400;}"
        "QRadioButton::indicator{width:16px;height:16px;}"
        "QRadioButton::indicator:unchecked{border-image:url(:/commonwidget/hd/20000_010.png) 0 0 64 0;}"
        "QRadioButton::indicator:unchecked:hover{border-image:url(:/commonwidget/hd/20000_010.png) 32 0 32 0;}"
        "QRadioButton::indicator:unchecked:disabled{border-image:url(:/commonwidget/hd/20000_010.png) 64 0 0 0;}"
        "QRadioButton::indicator:checked{border-image:url(:/commonwidget/hd/20000_011.png) 0 0 64 0;}"
        "QRadioButton::indicator:checked:hover{border-image:url(:/commonwidget/hd/20000_011.png) 32 0 32 0;}"
        "QRadioButton::indicator:checked:disabled{border-image:url(:/commonwidget/hd/20000_011.png) 64 0 0 0;}"));
}
