// The chat controller's answers to the picture viewer's previous and next buttons.

#include "im_controller.h"

#include "picvue.h"

#include <QFileInfo>

namespace {

// A found picture is shown and opens the way back; a missing one closes the way it was asked.
void ShowFound(const QString& sessId, const QString& filePath, qint64 msgId, bool next)
{
    if (!QFileInfo::exists(filePath)) {
        next ? Picvue::setNextBtnEnable(false) : Picvue::setPreBtnEnable(false);
        return;
    }
    Picvue::showPicture(filePath.toStdString(), static_cast<double>(msgId), sessId.toStdString(), false);
    next ? Picvue::setPreBtnEnable(true) : Picvue::setNextBtnEnable(true);
}

} // namespace

void CIMController::_onGetNextImageInOneSessDone(QString sessId, QString filePath, qint64 msgId)
{
    ShowFound(sessId, filePath, msgId, true);
}

void CIMController::_onGetPreImageInOneSessDone(QString sessId, QString filePath, qint64 msgId)
{
    ShowFound(sessId, filePath, msgId, false);
}

void CIMController::_onGetNextImageInOneSessFail(QString)
{
    Picvue::setNextBtnEnable(false);
}

void CIMController::_onGetPreImageInOneSessFail(QString)
{
    Picvue::setPreBtnEnable(false);
}

void CIMController::_onImagesAroundInOneSess(QString, qint64 msgId, bool before, bool after)
{
    // An answer for a picture the viewer has moved on from says nothing of the one shown.
    if (static_cast<qint64>(Picvue::currentMsgId()) != msgId) {
        return;
    }
    Picvue::setPreBtnEnable(before);
    Picvue::setNextBtnEnable(after);
}
