#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPushButton>
#include <QRadioButton>

// Push buttons, a check box and a radio button that fix their look once. Main thread.

// The styled primary (1), secondary (2), plain (3) and link-like (4) buttons.
class CButtonType1 final : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonType1(QWidget* parent = nullptr);
};
class CButtonType2 final : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonType2(QWidget* parent = nullptr);
};
class CButtonType3 final : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonType3(QWidget* parent = nullptr);
};
class CButtonType4 final : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonType4(QWidget* parent = nullptr);
};

// A checkable blue caption without frame, as wide as its text plus the padding on both sides.
class CBlueTextButton final : public QPushButton {
public:
    explicit CBlueTextButton(QWidget* parent = nullptr);

    void SetText(const QString& text);
    // Repaints; the width stays.
    void SetFontPixelSize(int pixelSize);
    // Negative values are ignored.
    void SetPadding(int padding);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont _font() const;
    void _fixWidth();

    QString m_text;
    int m_pixelSize = 13;
    int m_padding = 20;
    QColor m_color{57, 153, 255};
};

class CBlueButton final : public QPushButton {
public:
    explicit CBlueButton(QWidget* parent = nullptr);
};

class CTextButton final : public QPushButton {
public:
    explicit CTextButton(QWidget* parent = nullptr);
};

// A label and a number painted side by side, centred ("Read 3").
class CNumBtn final : public QPushButton {
public:
    explicit CNumBtn(QWidget* parent = nullptr);

    void SetNum(const QString& label);
    void SetNumber(int num);
    [[nodiscard]] QString Label() const { return m_label; }
    [[nodiscard]] int Number() const { return m_num; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    int m_num = 0;
};

class CCheckBox final : public QCheckBox {
public:
    explicit CCheckBox(QWidget* parent = nullptr);
};

class CRadioBox final : public QRadioButton {
public:
    explicit CRadioBox(QWidget* parent = nullptr);
};
