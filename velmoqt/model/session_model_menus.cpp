#include "session_model.h"

void CSessionModel::UpdateCustomMenuItemInfoList(const QString& menuType)
{
    Q_UNUSED(menuType);
}
