// A named attachment frame of a geometry: a transform relative to its bone
// (or to the geometry when it follows none), its name and its bone's name.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Reflection/qRegisterClass.h"

class qISerializer;

class qCLocator
{
    qDECLARE_VIRTUAL_CLASS(qCLocator, qCNullClass, 5815)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    qCLocator() = default;
    qCLocator(qCLocator const&) = default;
    qCLocator& operator=(qCLocator const&) = default;
    virtual ~qCLocator() = default;

    // The transform, the name, the bone name; stops at the first failure.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCMatrix4 m_oTransform;
    qCTString<char> m_sName;
    qCTString<char> m_sBoneName;            // empty: no bone
};
