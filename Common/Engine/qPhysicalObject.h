// The registrations of the sphere-physics object bases that game code names
// before the sphere physics exists: qIPhysicalObject and the static-shape
// base qIStaticObject. Neither holds anything yet, and data cannot create
// them: reading one fails through the loader's error path.
#pragma once

#include "Common/Serialization/qSerializable.h"

class qIPhysicalObject : public qISerializable
{
    qDECLARE_CLASS(qIPhysicalObject, qISerializable, 5901)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

protected:
    qIPhysicalObject() = default;
};

class qIStaticObject : public qIPhysicalObject
{
    qDECLARE_CLASS(qIStaticObject, qIPhysicalObject, 6065)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

protected:
    qIStaticObject() = default;
};
