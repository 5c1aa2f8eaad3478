#pragma once
// Answers the next message box that shows with one of its buttons, as a user would, and keeps its
// title and text. Made before the box is asked for; a box shown modally is answered from inside
// its own event loop. Main thread.
#include "custom_message_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(QDialogButtonBox::StandardButton answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CCustomMessageBox*>(top);
                QPushButton* button = box && box->isVisible() ? box->buttonBox()->button(answer) : nullptr;
                if (button) {
                    m_timer.stop();
                    asked = true;
                    title = box->windowTitle();
                    text = box->titleLabel()->text();
                    if (onShown) {
                        onShown(box);
                    }
                    button->click();
                    return;
                }
            }
        });
        m_timer.start(10);
    }

    bool asked = false;
    QString title;
    QString text;
    // Looks at the box and what lies around it, before the answer closes it.
    std::function<void(CCustomMessageBox*)> onShown;

private:
    QTimer m_timer;
};
