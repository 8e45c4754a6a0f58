// The physics object bases' registrations.
#include "Common/Engine/qPhysicalObject.h"

#include "Common/Engine/qGameAtom.h"

qIMPLEMENT_CLASS(qIPhysicalObject);
qIMPLEMENT_CLASS(qIStaticObject);

void qIPhysicalObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

void qIStaticObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qRefuseReflectedConstruction(a_roMetaClass);
}
