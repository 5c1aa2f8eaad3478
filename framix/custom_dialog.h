#pragma once

#include "framix_global.h"
#include "shadow_window.h"

// The base of the client's modal dialogs: a white shadow dialog that cannot be resized, has no
// minimise or maximise button and closes on Esc. Main thread.
class FRAMIX_EXPORT CCustomDialog : public CShadowWindow<QDialog> {
public:
    explicit CCustomDialog(QWidget* parent = nullptr);
    ~CCustomDialog() override;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;
};
