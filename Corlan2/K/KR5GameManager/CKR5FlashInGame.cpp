// The HUD's record: the base's, then its challenge timers, sound
// dictionary, diamond-helmet text and three acknowledgement messages.
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"

#include <new>

#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Loads the HUD's record and manages the array of challenge timer pointers that goes with it. Load
// drops the previous state, lets the base read its part first and, for the level type alone, goes
// on to LoadOwnRecord. A failure there frees the array again.
CKR5FlashInGame::~CKR5FlashInGame()
{
    FreeTimers();
}

// Deletes the pointer array alone, not the timers it points to. The reset lets the destructor run
// after Destroy without deleting twice.
void CKR5FlashInGame::FreeTimers()
{
    delete[] m_ppChallengeTimers;
    m_ppChallengeTimers = nullptr;
    m_uChallengeTimerCount = 0;
}

void CKR5FlashInGame::Destroy()
{
    CKR5FlashInterface::Destroy();
    FreeTimers();
}

int CKR5FlashInGame::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // This must come before LoadOwnRecord, which overwrites the pointer without deleting the old
    // array.
    FreeTimers();
    m_pSoundDictionary = nullptr;
    m_pDiamondHelmetText = nullptr;
    for (CKFlashMessageIn*& rpAck : m_apAcknowledgements)
    {
        rpAck = nullptr;
    }
    if (CKR5FlashInterface::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (!LoadOwnRecord(a_pFile) || a_pFile->HasReadError())
    {
        FreeTimers();  // a refused record keeps no list
        return 0;
    }
    return 1;
}

bool CKR5FlashInGame::LoadOwnRecord(IKFile* a_pFile)
{
    uint32_t uCount = 0;
    if (!KFileReadExact(a_pFile, &uCount, 4))
    {
        return false;
    }
    if (uCount != 0)
    {
        // Nothing is sized beyond what the bytes left can hold.
        if (!KReferencesFit(a_pFile, uCount))
        {
            return false;
        }
        m_ppChallengeTimers = new (std::nothrow) CKR5ChallengeTimer*[uCount]();
        IKSerializable** ppRead = new (std::nothrow) IKSerializable*[uCount]();
        if (!m_ppChallengeTimers || !ppRead)
        {
            // The count is still 0 here, and Load frees the member array if that one was
            // allocated.
            delete[] ppRead;
            return false;
        }
        m_uChallengeTimerCount = uCount;
        bool const bRead = KReadReferences(a_pFile, ppRead, uCount);
        // A reference of another class keeps its place as null: timer, other, timer gives a count
        // of 3 with entry 1 null, so users must test each entry.
        for (uint32_t u = 0; bRead && u < uCount; ++u)
        {
            m_ppChallengeTimers[u] = KReferenceOfKind<CKR5ChallengeTimer>(ppRead[u], CKR5ChallengeTimer::c_uIdent);
        }
        delete[] ppRead;
        if (!bRead)
        {
            return false;
        }
    }
    // These reads follow the record's order, and the first failure leaves the later members at the
    // null Load gave them.
    if (!KReadReferenceOfKind(a_pFile, m_pSoundDictionary, CKSoundDictionaryID::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, m_pDiamondHelmetText, CText2d::c_uIdent, false))
    {
        return false;
    }
    for (CKFlashMessageIn*& rpAck : m_apAcknowledgements)
    {
        if (!KReadReferenceOfKind(a_pFile, rpAck, CKFlashMessageIn::c_uIdent, false))
        {
            return false;
        }
    }
    return true;
}
