// Incoming and outgoing Flash messages: their file parts, the events an
// incoming one starts and the label an outgoing one posts.
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KGL/2d/Maestro/GenericEvent/IKFlashGenericEvent.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"

// An incoming message holds an array of event pointers that Load fills and StartAllEvents runs in
// array order. An outgoing message has no data of its own and hands its inherited label index to
// the interface.
K_REGISTER_CLASS(CKFlashMessageIn, 13, 33, 1);
K_REGISTER_CLASS(CKFlashMessageOut, 13, 34, 1);

CKFlashMessageIn::~CKFlashMessageIn()
{
    Destroy();
}

// Frees the pointer array only; the events belong elsewhere.
void CKFlashMessageIn::Destroy()
{
    delete[] m_ppEvents;
    m_ppEvents = nullptr;
    m_u32EventCount = 0;
}

// The base part must be read before the event list, as that is their order in the file. Other
// serialization types return before Destroy and so keep the events.
int CKFlashMessageIn::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    return IKFlashObject::Load(a_pFile, a_eType) == 1 &&
                   kflash::ReadList(a_pFile, m_ppEvents, m_u32EventCount, IKFlashGenericEvent::c_uIdent)
               ? 1
               : 0;
}

void CKFlashMessageIn::StartAllEvents()
{
    for (uint32_t i = 0; i < m_u32EventCount; ++i)
    {
        m_ppEvents[i]->StartGenericEvent();
    }
}

// Without an interface the call does nothing.
void CKFlashMessageOut::PostFlashMessage()
{
    if (m_pInterface)
    {
        m_pInterface->PostMessage(m_i32LabelIndex);
    }
}
