// The two menus' records: the base's, then the out-of-game menu's dictionary.
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Reads the base record first and, for a level only, the dictionary reference after it; the
// pointer is cleared beforehand, so a refused or non-level load leaves it null, never stale.
int CKR5FlashMenuOutGame::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_pSoundDictionary = nullptr;
    if (CKR5FlashInterface::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadReferenceOfKind(a_pFile, m_pSoundDictionary, CKSoundDictionaryID::c_uIdent, false) &&
                   !a_pFile->HasReadError()
               ? 1
               : 0;
}
