// The fixed camera track: the base record and a roll.
#include "K/KServices/KServiceCamera/CKCamera.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

// Adds one float, the roll, after the base camera's record in the level pass, and reads it back
// from the same place.
K_REGISTER_CLASS(CKCamera, CKCamera::c_uClassType, CKCamera::c_uClassID, 17);

int CKCamera::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel && a_pFile->Write(&m_fRollAngle, 4) != 4)
    {
        return 0;
    }
    return 1;
}

int CKCamera::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The value goes through a local, so a short or non-finite one fails the load and the previous
    // roll stays.
    float fRoll = 0.0f;
    if (!KFileReadExact(a_pFile, &fRoll, 4) || !std::isfinite(fRoll))
    {
        return 0;
    }
    m_fRollAngle = fRoll;
    return 1;
}
