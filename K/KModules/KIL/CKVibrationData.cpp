// The vibration request's level data.
#include "K/KModules/KIL/CKVibrationData.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Registers the vibration data class and moves its five stored fields to and from level files as
// eight bytes: pad, motor, level, a four-byte duration and the timed flag. Other file types
// succeed without any reading or writing.
K_REGISTER_CLASS(CKVibrationData, CKVibrationData::c_uClassType, CKVibrationData::c_uClassID, 1);

int CKVibrationData::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    return 1;
}

int CKVibrationData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Owner and key are not in the record, so they are reset before the type check, whatever the
    // file type.
    m_pOwner = nullptr;
    m_u8Key = 0;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Reading into locals first means a record cut short leaves the five stored fields unchanged.
    uint8_t au8Head[3];
    float fDuration = 0.0f;
    uint8_t u8Timed = 0;
    if (!KFileReadExact(a_pFile, au8Head, 3) || !KFileReadExact(a_pFile, &fDuration, 4) ||
        !KFileReadExact(a_pFile, &u8Timed, 1))
    {
        return K_Err(0x20002, "K_Err: FILE_CORRUPTED");
    }
    m_u8Pad = au8Head[0];
    m_u8Motor = au8Head[1];
    m_u8Level = au8Head[2];
    m_fDuration = fDuration;
    m_u8Timed = u8Timed;
    return 1;
}

int CKVibrationData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t const au8Head[3] = {m_u8Pad, m_u8Motor, m_u8Level};
    // The chain stops at the first short write and returns 0; bytes written before it stay in the
    // file.
    return a_pFile->Write(au8Head, 3) == 3 && a_pFile->Write(&m_fDuration, 4) == 4 &&
                   a_pFile->Write(&m_u8Timed, 1) == 1
               ? 1
               : 0;
}
