#include "bridge/qCZ4FastTravelMenuGs.h"

#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qCZ4FastTravelMenuGs);
