// A resource reference paired with a unique id: how data names one resource
// for good, even when the reference is later moved or renamed.
#pragma once

#include "Common/Kernel/qUniqueId.h"
#include "Common/Resource/qResourceRef.h"

class qCResourceUniqueId
{
    qDECLARE_CLASS(qCResourceUniqueId, qCNullClass, 105465753)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    void SetupNew(qCResourceRef const& a_roRef);               // a new unique id for that reference
    void SetNull();                                            // both cleared
    // "(Empty)" for an empty reference, else archive id "/" stream id.
    void BuildLabel(qCTString<char>& a_rsOut) const;
    // u32 version (1), the reference, the unique id; each unnamed.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCResourceRef m_oRef;
    qCUniqueId m_oId;
};
