// Players and their copies of the progression.
#include "K/KCore/IKPlayer.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Registers, saves, loads and copies a player, which holds a value, an in-use mark and a pointer
// to its game state. The serialization type picks what happens: the save slot pass writes all
// three fields, while other types write nothing. The copy methods work on the state the player
// already points to, so the pointer has to be set before they have any effect on it.
K_REGISTER_CLASS(CKDefaultPlayer, 12, 97, 1);

int IKPlayer::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (pSaving && (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
                    a_eType == eSerializationOptions))
    {
        pSaving->RegisterSerializableObject(this, nullptr);
        if (a_eType == eSerializationSaveSlots && m_pGameState)
        {
            pSaving->RegisterSerializableObject(m_pGameState, nullptr);
        }
    }
    return 1;
}

int IKPlayer::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationSaveSlots)
    {
        return 1;
    }
    return a_pFile->Write(&m_u32PlayerValue, 4) == 4 && a_pFile->Write(&m_u8InUse, 1) == 1 &&
                   KWriteReference(a_pFile, m_pGameState)
               ? 1
               : 0;
}

int IKPlayer::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationSaveSlots &&
        (!KFileReadExact(a_pFile, &m_u32PlayerValue, 4) || !KFileReadExact(a_pFile, &m_u8InUse, 1)))
    {
        return 0;
    }
    if (a_eType == eSerializationSaveSlots || a_eType == eSerializationGame)
    {
        // Both types end with the state reference. For a save slot it follows the value and the
        // in-use mark, the order in which Save writes them.
        return KReadTypedReference(a_pFile, m_pGameState, CKGameState::c_uIdent) ? 1 : 0;
    }
    return 1;
}

void IKPlayer::CopyGameStructure()
{
    if (m_pGameState)
    {
        m_pGameState->CopyFromStructure();
    }
}

void IKPlayer::BasicCopyPlayerGameData(IKPlayer* a_pOther)
{
    if (!a_pOther)
    {
        return;
    }
    m_u32PlayerValue = a_pOther->m_u32PlayerValue;
    if (m_pGameState)
    {
        // The contents are copied into this player's own state; the two players do not come to
        // share one.
        m_pGameState->CopyFromState(a_pOther->m_pGameState);
    }
}

void IKPlayer::BasicInitializeNewGame()
{
    m_u32PlayerValue = 0;
    m_u8InUse = 0;
}
