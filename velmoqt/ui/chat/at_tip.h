#pragma once

#include "ui/shared/tip_wnd.h"

class CAtBtn;

// A floating tip over the message view: a narrow pill with an arrow over a count, in the column
// that holds own messages' avatars, so that it never covers a message's text; its whole text
// ("19 unread messages") is its tool tip and accessible name. Clicking it jumps to the messages it
// counts. Type 0 points up, 1 down. Main thread.
class CAtTip final : public CTip {
    Q_OBJECT
public:
    // Over the avatar column of own messages: the list's right margin and the avatar.
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 40;
    static constexpr int kRightGap = 20;

    CAtTip(int type, QWidget* parent);

    // count: what the pill shows; text: the whole words.
    void SetText(const QString& text, int count);
    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] CAtBtn* Button() const { return m_button; }

signals:
    void onAtButtonClicked();

private:
    CAtBtn* m_button = nullptr;
    QString m_text;
};
