#pragma once

#include "framix_global.h"

#include <QObject>

class QWidget;
class CFramelessHelperPrivate;

// Moves and resizes frameless widgets that have no native frame: drags in a title area at the
// top, resizes on the borders (with resize cursors), restores a maximised widget when it is
// dragged, and can show a rubber band instead of moving or resizing live. The border width and
// the title height are shared by every helper in the process. Main thread.
class FRAMIX_EXPORT CFramelessHelper : public QObject {
    Q_OBJECT

public:
    explicit CFramelessHelper(QObject* parent = nullptr);
    ~CFramelessHelper() override;

    // `contentWidget` gives up its contents margins while the widget is maximised.
    void activateOn(QWidget* widget, QWidget* contentWidget);
    void removeFrom(QWidget* widget);

    void setWidgetMovable(bool movable);
    bool widgetMoable() const;
    void setWidgetResizable(bool resizable);
    bool widgetResizable() const;
    void setRubberBandOnMove(bool on);
    bool rubberBandOnMove() const;
    void setRubberBandOnResize(bool on);
    bool rubberBandOnResize() const;
    void setShadowWidth(int width);
    void setBorderWidth(unsigned int width);
    unsigned int borderWidth() const;
    void setTitleHeight(unsigned int height);
    unsigned int titleHeight() const;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    CFramelessHelperPrivate* d;
};
