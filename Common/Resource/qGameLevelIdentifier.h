// Names a level for good: its resource reference with a unique id, the
// editor folder it is filed under and the short id objects of other levels
// point at it with.
#pragma once

#include "Common/Resource/qResourceUniqueId.h"
#include "Common/Serialization/qSerializable.h"

class qCGameLevelIdentifier : public qISerializable
{
    qDECLARE_CLASS(qCGameLevelIdentifier, qISerializable, 105465426)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTString<char> const& GetLevelShortId() const { return m_sLevelShortId; }
    // A text starting with "level", "scene" or "sibling", or holding ':', is
    // refused with the message box "Invalid short ID"; the old value stays.
    void UiSetLevelShortId(qCTString<char> const& a_rsShortId);
    void Clear() { m_oIdentifier.SetNull(); }
    // 1.1 added the folder, 1.2 the short id.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCResourceUniqueId m_oIdentifier;
    qCTString<char> m_sLevelFolder;
    qCTString<char> m_sLevelShortId;
};
