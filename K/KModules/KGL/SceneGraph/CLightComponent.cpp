// Light components: their record, their blink.
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"

#include <new>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"

// Reads and writes the record of one light and moves the light's colour while it blinks. The flags
// word steers both: its blink bit says whether a blink block follows the fixed fields in the file
// and, together with allocated blink data, whether the update changes the colour. The component
// owns the blink data, so a load frees the old block before it reads, and the destructor frees the
// last one.
K_REGISTER_CLASS(CLightComponent, 12, 41, 1);

namespace
{
// Four 4-byte fields and a 12-byte direction: 4 * 4 + 12 = 28. It must stay in step with the
// writes in Save and the reads in Load.
constexpr unsigned c_uLightComponentFixedBytes = 28;
}  // namespace

bool CLightComponent::CBlinkData::UpdateBlink(IKTime* a_pTime, CLightComponent* a_pComponent)
{
    float fT = m_fElapsed + (a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f);
    // With a period of 2 s, 0.5 s elapsed gives position 0.25; 1.9 s plus a delta of 0.2 s passes
    // the period and gives position 0.
    if (fT > m_fPeriod)
    {
        fT = 0.0f;  // a new cycle starts at the line's beginning, whatever was left over
    }
    m_fElapsed = fT;
    float const fPosition = m_fPeriod > 0.0f ? fT / m_fPeriod : 0.0f;
    a_pComponent->m_Color = m_oColorLine.GetLinearInterpolatedColor(fPosition);
    return true;
}

int CLightComponent::CBlinkData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_fPeriod, 4) && m_oColorLine.Load(a_pFile) ? 1 : 0;
}

int CLightComponent::CBlinkData::Save(IKFile* a_pFile, ESerializationType a_eType) const
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return a_pFile->Write(&m_fPeriod, 4) == 4 && m_oColorLine.Save(a_pFile) ? 1 : 0;
}

int CLightComponent::CBlinkData::SeekToEnd(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (KFileBytesLeft(a_pFile) < 4)
    {
        return 0;
    }
    a_pFile->Seek(4, IKFile::eSeekCurrent);
    // The colour line is read into a scratch object and dropped, which moves the file past it
    // without touching a component.
    CColorLine oSkipped;
    return oSkipped.Load(a_pFile);
}

void CLightComponent::Destroy()
{
    delete m_pBlinkData;
    // Nulled so that a second call, such as the destructor's after an explicit Destroy, deletes
    // nothing.
    m_pBlinkData = nullptr;
}

bool CLightComponent::AllocateBlinkData()
{
    if (!m_pBlinkData)
    {
        m_pBlinkData = new (std::nothrow) CBlinkData;
    }
    return m_pBlinkData != nullptr;
}

void CLightComponent::AutoUpdateBehavior(IKTime* a_pTime)
{
    if (IsBlinking())
    {
        m_pBlinkData->UpdateBlink(a_pTime, this);
    }
}

int CLightComponent::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CLightComponent::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool bOk = a_pFile->Write(&m_ui32Flags, 4) == 4 && a_pFile->Write(&m_Color, 4) == 4 &&
               a_pFile->Write(&m_ui32Value1, 4) == 4 && a_pFile->Write(&m_ui32Value2, 4) == 4 &&
               a_pFile->Write(&m_vDirection, 12) == 12;
    if (bOk && (m_ui32Flags & c_u32FlagBlink))
    {
        // A blinking light saved before it had blink data still gives a readable record.
        CBlinkData oEmpty;
        bOk = (m_pBlinkData ? m_pBlinkData : &oEmpty)->Save(a_pFile, a_eType) == 1;
    }
    return bOk ? 1 : 0;
}

int CLightComponent::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Freed first, or a record without the blink bit would leave the previous record's blink data
    // attached.
    Destroy();
    // One check covers the five reads below; a shorter file leaves the fixed fields as they were.
    if (KFileBytesLeft(a_pFile) < c_uLightComponentFixedBytes)
    {
        return 0;
    }
    KFileReadExact(a_pFile, &m_ui32Flags, 4);
    KFileReadExact(a_pFile, &m_Color, 4);
    KFileReadExact(a_pFile, &m_ui32Value1, 4);
    KFileReadExact(a_pFile, &m_ui32Value2, 4);
    KFileReadExact(a_pFile, &m_vDirection, 12);
    if (!(m_ui32Flags & c_u32FlagBlink))
    {
        return 1;
    }
    if (!AllocateBlinkData() || !m_pBlinkData->Load(a_pFile, a_eType))
    {
        // The flags just read keep their blink bit, but without data IsBlinking is false and
        // updates leave the colour alone.
        Destroy();
        return 0;
    }
    return 1;
}
