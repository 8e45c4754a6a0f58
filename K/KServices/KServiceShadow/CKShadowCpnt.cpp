// The shadow component: its record and its setters.
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KError.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

// Reads the look of one blob shadow from a level record and lets its colour and texture cell
// change afterwards. A spot copies the colour and the two speeds at activation, but reads sizes
// and distances from here at each update. Both setters reach the shadow service through
// g_pYellowPages and tolerate its absence.
K_REGISTER_CLASS(CKShadowCpnt, CKShadowCpnt::c_uClassType, CKShadowCpnt::c_uClassID, 1);

int CKShadowCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Nine 4-byte values then four bytes, read whole before any is taken.
    unsigned char au8Record[40];
    if (!KFileReadExact(a_pFile, au8Record, sizeof au8Record))
    {
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    // Bytes 0 to 23 hold the six floats, 24 to 27 the colour, 28 to 35 the two speeds and 36 to 39
    // the single-byte fields.
    float afValues[6];
    std::memcpy(afValues, au8Record, sizeof afValues);
    m_fLength = afValues[0];
    m_fWidth = afValues[1];
    m_fFadeHeight = afValues[2];
    m_fMinScale = afValues[3];
    m_fMaxDistance = afValues[4];
    m_fFadeStartDistance = afValues[5];
    std::memcpy(&m_Color, au8Record + 24, 4);
    std::memcpy(&m_fColorFadeSpeed, au8Record + 28, 4);
    std::memcpy(&m_fNormalSmoothingSpeed, au8Record + 32, 4);
    m_u8Priority = au8Record[36];
    m_u8TextureCell = au8Record[37];
    m_u8Always = au8Record[38];
    m_u8SmoothNormal = au8Record[39];
    return 1;
}

void CKShadowCpnt::SetShadowColor(CColor const& a_Color)
{
    m_Color = a_Color;
    if (CKSrvShadow* pService = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr)
    {
        pService->SetShadowColor(this);
    }
}

void CKShadowCpnt::SetIndexTexture(uint8_t a_u8Cell)
{
    CKSrvShadow* pService = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr;
    // With 4 cells loaded, cell 3 is taken and 4 is ignored; without a service the old cell stays.
    if (pService && a_u8Cell < pService->GetNbShadowsInTextureShadow())
    {
        m_u8TextureCell = a_u8Cell;
    }
}
