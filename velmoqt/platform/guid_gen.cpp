/*
 * Draws each identifier from Qt's random UUIDs, in toString's default braced form.
 */
#include "platform/guid_gen.h"

#include <QUuid>

std::string CGuidGen::CreateGuid()
{
    return QUuid::createUuid().toString().toStdString();
}
