// A trigger starter: the counted list of event data that an object raises
// when something happens (a sector stream starts or ends loading). Its
// entries live in the trigger service's handle pool, which that service
// completes; without it a starter reads its references and keeps none.
// Activate may run on the loading thread.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

// The event data a starter lists (the trigger service's compared data of the
// event kind, completed by that service): bit 0 of its event flags says the
// event occurred.
class CKComparedData : public IKSerializable
{
public:
    uint8_t m_ui8EventFlags = 0;
};

struct CTriggerStarter
{
    // Type 0: a u32 count and that many references; 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile*) { return 1; }  // writes nothing
    int PostLoad(ESerializationType) { return 1; }
    int RecursiveRegistration(ESerializationType) { return 1; }  // registers nothing
    int Activate() const;  // every entry's occurred bit, from the last to the first; 0

    CKComparedData** m_ppEvents = nullptr;  // entries of the trigger service's handle pool
    uint32_t m_ui32Count = 0;
};
