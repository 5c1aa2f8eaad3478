#pragma once

#include <QCheckBox>

// The message box's check box, styled by the hosting program's ":/qss/checkbox/checkbox.qss"
// when it has one. Internal to the library (the client has its own class of this name). Main thread.
class CCheckBox final : public QCheckBox {
public:
    explicit CCheckBox(QWidget* parent = nullptr);
};
