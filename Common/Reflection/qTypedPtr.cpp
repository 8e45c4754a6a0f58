// The typed pointer's registration.
#include "Common/Reflection/qTypedPtr.h"

qIMPLEMENT_CLASS(qCTypedPtr);

void qCTypedPtr::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
}
