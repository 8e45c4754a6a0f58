// Trigger starters: their references in a sector's data and their activation.
#include "K/KCore/CTriggerStarter.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

int CTriggerStarter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    // The handle pool is the trigger service's: the references are read, so
    // the owner's fields that follow stay in place, and dropped.
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        IKSerializable* pDropped = nullptr;
        if (!KReadReference(a_pFile, pDropped))
        {
            return 0;
        }
    }
    m_ppEvents = nullptr;
    m_ui32Count = 0;
    return 1;
}

int CTriggerStarter::Activate() const
{
    for (uint32_t i = m_ui32Count; i-- > 0;)
    {
        if (m_ppEvents[i])
        {
            m_ppEvents[i]->m_ui8EventFlags |= 1;
        }
    }
    return 0;
}
