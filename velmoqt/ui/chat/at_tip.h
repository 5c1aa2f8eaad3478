#pragma once

#include "ui/shared/tip_wnd.h"

class CAtBtn;

// A floating tip over the message view: a pill with a count; clicking it jumps to the messages it
// counts. Type 0 points up, 1 down. Main thread.
class CAtTip final : public CTip {
    Q_OBJECT
public:
    CAtTip(int type, QWidget* parent);

    void SetText(const QString& text);
    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] CAtBtn* Button() const { return m_button; }

signals:
    void onAtButtonClicked();

private:
    CAtBtn* m_button = nullptr;
    QString m_text;
};
