#pragma once

#include "framix_global.h"
#include "win_window.h"

// The base of the client's ordinary windows: a CWinWindow named "CCustomWindow". Main thread.
class FRAMIX_EXPORT CCustomWindow : public CWinWindow {
public:
    explicit CCustomWindow(QWidget* parent = nullptr);
    ~CCustomWindow() override;
};
