// The bonus components' level data, registration and the shared matrix.
#include "Commun/K/KBonus/CKBonusCpnt.h"

#include <cmath>
#include <initializer_list>

#include "Commun/K/KBonus/KBonusUtil.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Reads the tuning that a pool's bonuses share and keeps the one matrix that turns and bobs them.
// The derived Load runs the base Load first, because the base values come first in the file, then
// reads its own and builds the matrix. UpdateRotationMatrix later recomputes it from the total
// time, so no error builds up between frames. The sound dictionary is registered only for the
// level type, the one type whose Load reads it.
int IKBonusCpnt::RecursiveRegistration(ESerializationType a_eType)
{
    if (kbonus::SavePass(a_eType))
    {
        return 1;
    }
    kbonus::RegisterForSaving(this, a_eType);
    if (a_eType == eSerializationLevel && m_pSoundDictionary)
    {
        m_pSoundDictionary->RecursiveRegistration(a_eType);
    }
    return 1;
}

int IKBonusCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType > eSerializationGlobalTexts)
    {
        return 1;
    }
    float fCatch = 0.0f, fLifetime = 0.0f;
    // Starts as the present pointer, so types that read no reference store the same dictionary
    // back.
    CKSoundDictionaryID* pSounds = m_pSoundDictionary;
    if (!KFileReadExact(a_pFile, &fCatch, 4) ||
        (a_eType == eSerializationLevel && !KReadTypedReference(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent)) ||
        !KFileReadExact(a_pFile, &fLifetime, 4) || !std::isfinite(fCatch) || !std::isfinite(fLifetime))
    {
        return 0;
    }
    // Members change only after every read and check has passed.
    m_fCatchDistance = fCatch;
    m_pSoundDictionary = pSounds;
    m_fLifetime = fLifetime;
    return 1;
}

CKBonusCpnt::~CKBonusCpnt()
{
    Destroy();
}

void CKBonusCpnt::Destroy()
{
    delete m_pRotationMatrix;
    m_pRotationMatrix = nullptr;
}

int CKBonusCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKBonusCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType > eSerializationGlobalTexts)
    {
        return 1;
    }
    float af[12];
    uint32_t u32Bits = 0;
    if (!KFileReadExact(a_pFile, af, sizeof(af)) || !KFileReadExact(a_pFile, &u32Bits, 4) ||
        !kbonus::Finite(af, 12))
    {
        return 0;
    }
    // Must keep the file's order: af[9], for example, is m_fScale.
    float* const apf[12] = {&m_fRotationSpeed,      &m_fHoverHeight, &m_fHoverAmplitude,      &m_fHoverFrequency,
                            &m_fHopSpeed,           &m_fAttractionSpeed, &m_fAttractionSmoothing, &m_fRiseSpeed,
                            &m_fCaughtRotationSpeed, &m_fScale,      &m_fCatchRadius,         &m_fCatchDuration};
    for (int i = 0; i < 12; ++i)
    {
        *apf[i] = af[i];
    }
    m_u32Behaviour = u32Bits;
    if (!m_pRotationMatrix)
    {
        m_pRotationMatrix = new (std::nothrow) CMatrix34();
        if (!m_pRotationMatrix)
        {
            return 0;
        }
    }
    UpdateRotationMatrix(0.0f);
    return 1;
}

void CKBonusCpnt::UpdateRotationMatrix(float a_fTime)
{
    if (!m_pRotationMatrix)
    {
        m_pRotationMatrix = new (std::nothrow) CMatrix34();
        if (!m_pRotationMatrix)
        {
            return;
        }
    }
    CMatrix34& m = *m_pRotationMatrix;
    // Whole turns are dropped to keep the angle small: 0.5 turns per second at 3 seconds is 1.5
    // turns, so pi.
    float const fAngle = kbonus::Frac(m_fRotationSpeed * a_fTime) * 2.0f * float(M_PI);
    m.SetOrientationUniAxis(eMatrix34AxisY, fAngle);
    m.pos = {0.0f, 0.0f, 0.0f};
    if (ScalesModel())
    {
        float const f = m_fScale;
        for (LwV3d* pRow : {&m.right, &m.up, &m.at})
        {
            pRow->x *= f;
            pRow->y *= f;
            pRow->z *= f;
        }
    }
    // The matrix is no longer an identity, and scaled rows no longer have unit length, so neither
    // flag may stay.
    m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY | (ScalesModel() ? lwMATRIXTYPENORMAL : 0u));
    // With height 0.5, amplitude 0.1 and one bob per second, 0.25 seconds gives a sine of 1 and a
    // height of 0.6.
    float const fBob = std::sin(kbonus::Frac(a_fTime * m_fHoverFrequency) * 2.0f * float(M_PI));
    m.pos = {0.0f, m_fHoverHeight + m_fHoverAmplitude * fBob, 0.0f};
}

K_REGISTER_CLASS(CKBonusCpnt, CKBonusCpnt::c_uClassType, CKBonusCpnt::c_uClassID, 1);
