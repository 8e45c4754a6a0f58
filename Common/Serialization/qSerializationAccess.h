// The binary and tree serialization access interfaces. Nothing implements
// them yet; they are registered so that adapters of them can be attached and
// looked up by class like the text access (qTextSerializationAccess.h).
// Neither can be created or copied through its meta-class.
#pragma once

#include "Common/Reflection/qRegisterClass.h"

class qIBinarySerializationAccess
{
    qDECLARE_VIRTUAL_CLASS(qIBinarySerializationAccess, qCNullClass, 1856088)
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qIBinarySerializationAccess() = 0;
};

class qITreeSerializationAccess
{
    qDECLARE_VIRTUAL_CLASS(qITreeSerializationAccess, qCNullClass, 1856089)
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qITreeSerializationAccess() = 0;
};
