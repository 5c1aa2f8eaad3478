/*
 * Applies a style sheet from Qt resources; if it cannot open, none is set.
 */
#include "check_box.h"

#include <QFile>

CCheckBox::CCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    QFile file(":/qss/checkbox/checkbox.qss");
    if (file.open(QIODevice::ReadOnly)) {
        setStyleSheet(QString::fromUtf8(file.readAll()));
    }
}
