#pragma once

// The shared folder (ui/shared/): what several features use, below them all: translations,
// sound, avatars, the painted widgets and painters, the tools' diplomats, the controller registry.

#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QListView;
class QMovie;

// Thin widgets that fix one style, size or behaviour. Main thread.

class CComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBox(QWidget* parent = nullptr);

private:
    QListView* m_listView = nullptr;
};

// Holds at most one key chord: later chords of a sequence are dropped.
class CKeySequenceEdit final : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit CKeySequenceEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The settings page's own avatar, with a "Change" band while changing it is allowed.
class CSettingAvatarLabel final : public QLabel {
    Q_OBJECT
public:
    explicit CSettingAvatarLabel(QWidget* parent = nullptr);

    void SetModifyEnable(bool enable);

signals:
    void onUiChangeSelfAvatar();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_modifyEnabled = true;
};

// The tool button of a multi-select action: icon above a caption wrapped at words into at most
// three lines of the button's width, and no more lines than the room under the icon holds.
class CCustomMenuToolButton final : public QToolButton {
public:
    static constexpr int kCaptionPixels = 13;
    static constexpr int kCaptionMargin = 2;
    static constexpr int kMaxCaptionLines = 3;
    // The icon with the gaps above and under it, above the caption.
    static constexpr int kIconTop = 6;
    static constexpr int kIconRoom = kIconTop + 40 + 6;

    explicit CCustomMenuToolButton(QWidget* parent = nullptr);

    static QStringList CaptionLines(const QString& text, const QFontMetrics& metrics, int width,
                                    int maxLines = kMaxCaptionLines);
    // The caption lines the button's height holds under the icon in its font (1 to kMaxCaptionLines).
    int CaptionLineRoom() const;

    // Plain text; the full text goes to the tool tip.
    void SetMenuText(const QString& text);
    void SetIconUrl(const QString& url);

    // Where the icon and the caption's first line stand: the same in every button of a bar, however
    // many lines its caption takes (a style centres the two together, so a one-line caption and its
    // icon would sit lower than their neighbours).
    [[nodiscard]] QRect IconRect() const;
    [[nodiscard]] int CaptionTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconUrl;
    QString m_text1;
    QString m_text2;
};

// The faint animated overlay shown while a page loads. Hidden until Start.
class CLoadingTip final : public QWidget {
    Q_OBJECT

public:
    explicit CLoadingTip(QWidget* parent = nullptr);
    ~CLoadingTip() override;

    void Start();
    void Stop();
    [[nodiscard]] QMovie* Movie() const { return m_movie; }

private:
    QLabel* m_loadingLabel = nullptr;
    QMovie* m_movie = nullptr;
};

class CClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit CClickableLabel(QWidget* parent = nullptr);

signals:
    void onClicked();
    void onLeave();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// One cell of the emoticon grid: the first frame still, the animation while hovered.
class CSysFaceItem final : public CClickableLabel {
    Q_OBJECT
public:
    explicit CSysFaceItem(QWidget* parent = nullptr);

    void SetSysFace(const QString& name);
    [[nodiscard]] QString SysFace() const { return m_name; }

signals:
    void onSysFaceClicked(QString name);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_name;
    QMovie* m_movie = nullptr;
};

class CTray final : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit CTray(QObject* parent = nullptr);

    void SetTrayIcon(const QString& path);

private:
    // The icons shown so far: a flashing icon alternates between two pictures several times a
    // second, each decoded once.
    QHash<QString, QIcon> m_icons;
};

// The sign of a person's gender beside the name on the card and the contact page: a coloured
// "♀" (gender not 0) or "♂" in the label's text. Never one of the presence pictures, which read
// as online or offline marks.
void ShowGenderSign(QLabel* label, int32_t gender);

// One column for the labels of a detail list (the card's, the contact page's): every label as wide
// as the widest text in the interface's language, and at least minWidth. Returns that width.
int FitLabelColumn(const std::vector<QLabel*>& labels, int minWidth);
