#pragma once

// The row that marks where the history above ends: a line, "Above is history messages", a line.
// Main thread.

#include "msg_base_item.h"

class CMsgHistoryTip : public CMsgBareItem {
    Q_OBJECT

public:
    CMsgHistoryTip(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize viewSize) override;

private:
    QWidget* m_widget = nullptr;
};
