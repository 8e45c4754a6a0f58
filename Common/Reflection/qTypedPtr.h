// An untyped object address paired with the meta-class of the object.
#pragma once

#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qRegisterClass.h"

class qCTypedPtr
{
    qDECLARE_CLASS(qCTypedPtr, qCNullClass, 17)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCTypedPtr() = default;
    qCTypedPtr(void* a_pObject, qIMetaClass const* a_pMetaClass) : m_pObject(a_pObject), m_pMetaClass(a_pMetaClass) {}

    void* m_pObject = nullptr;
    qIMetaClass const* m_pMetaClass = nullptr;
};

// "(TypePtr " address " Type " the meta-class's name ")".
template <> struct qSTStringFormat<qCTypedPtr> : _qSTStringFormatDecl<qCTypedPtr> {};
