// The post-rendering effect and the blur and HDR records.
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/Main/CKPBuffer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

// Loads and registers the blur and HDR records and drives the post-rendering effect. Load reads
// the effect's two object references and its resample levels, and PostLoad then registers one
// raster for each level, so it has to run after Load. On each update IsOn picks one of two paths:
// while on, the effect extracts its object and adds itself to accumulator 16; while off, it notes
// the position and facing of the current camera.
K_REGISTER_CLASS(CBlurData, 13, 10, 1);
K_REGISTER_CLASS(CHDRData, 13, 21, 1);
K_REGISTER_CLASS(CPostRenderingFx, 13, 14, 1);

namespace
{
constexpr uint32_t c_u32PostRenderingAccumulator = 16;

// Does nothing when there are no yellow pages or no saving interface, so registration can be
// called without either.
void PostRenderingRegister(IKSerializable* a_pObject)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}
}  // namespace

void CBlurData::SetDefault()
{
    m_ui32Mode = 1;
    m_ui8Enabled = 1;
    float const afDefaults[8] = {0.3f, 0.2f, 0.8f, 1.0f, 0.8f, 0.5f, 3.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
    {
        m_afParameters[i] = afDefaults[i];
    }
    m_ui32Value = 0;
    m_ui8Passes = 5;
    m_Color = g_opacWhite;
}

int CBlurData::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        PostRenderingRegister(this);
    }
    return 1;
}

int CBlurData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Reads 46 bytes in file order and stops at the first short read. Fields read before that keep
    // their new values, so a result of 0 can leave a mixture of old and new.
    return KFileReadExact(a_pFile, &m_ui32Mode, 4) && KFileReadExact(a_pFile, &m_ui8Enabled, 1) &&
                   KFileReadExact(a_pFile, m_afParameters, 32) && KFileReadExact(a_pFile, &m_ui32Value, 4) &&
                   KFileReadExact(a_pFile, &m_ui8Passes, 1) && KFileReadExact(a_pFile, &m_Color, 4)
               ? 1
               : 0;
}

void CHDRData::SetDefault()
{
    m_ui32HDRMode = 2;
    m_fHDRLevel = 0.5f;
    m_ui8Enabled = 1;
    m_Color = g_opacWhite;
}

int CHDRData::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        PostRenderingRegister(this);
    }
    return 1;
}

int CHDRData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order is that of the file, the level before the mode and the enabled byte last, and not
    // that of SetDefault. The record takes 13 bytes.
    return KFileReadExact(a_pFile, &m_fHDRLevel, 4) && KFileReadExact(a_pFile, &m_ui32HDRMode, 4) &&
                   KFileReadExact(a_pFile, &m_Color, 4) && KFileReadExact(a_pFile, &m_ui8Enabled, 1)
               ? 1
               : 0;
}

int CPostRenderingFx::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // Registers itself before passing the call on to the object it extracts, which may be
        // absent.
        PostRenderingRegister(this);
        if (m_pExtractedObject)
        {
            m_pExtractedObject->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CPostRenderingFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Cleared before anything can fail and for every serialization type, so no pointer to an
    // earlier record outlives a call to Load.
    m_pBlurParameters = nullptr;
    m_pSecondParameters = nullptr;
    if (IRendableObject::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The second level is read even though its value is replaced below: the bytes are in the file,
    // and skipping them would leave the position 4 short for whatever is read next.
    bool const bRead = KReadTypedReference(a_pFile, m_pExtractedObject, IRendableObject::c_uIdent) &&
                       KReadTypedReference(a_pFile, m_pTriggerObject, IRendableObject::c_uIdent) &&
                       KFileReadExact(a_pFile, &m_ui32FirstResampleLevel, 4) &&
                       KFileReadExact(a_pFile, &m_ui32SecondResampleLevel, 4);
    // The second blur always works at the smallest blit size.
    m_ui32SecondResampleLevel = c_u32SecondResampleLevel;
    return bRead ? 1 : 0;
}

void CPostRenderingFx::RegisterExternalRasters()
{
    // Uses the resample levels as they stand at this moment; a level changed later needs a new
    // call to take effect here.
    m_ui32FirstRaster = CKPBuffer::RegisterExternalRaster(m_ui32FirstResampleLevel, false);
    m_ui32SecondRaster = CKPBuffer::RegisterExternalRaster(m_ui32SecondResampleLevel, false);
}

int CPostRenderingFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        RegisterExternalRasters();
        // Starting values, the origin facing along z, which hold until the first update with the
        // effect off finds a camera.
        m_vCameraPosition = CVector3(0.0f, 0.0f, 0.0f);
        m_vCameraFacing = CVector3(0.0f, 0.0f, 1.0f);
    }
    return 1;
}

bool CPostRenderingFx::IsOn() const
{
    // Either source is enough: the effect's own bits, or an active trigger object even when those
    // bits are clear. A missing trigger counts as off.
    return (m_ui32RenderingFlags & c_u32EffectBits) != 0 ||
           (m_pTriggerObject && (m_pTriggerObject->m_ui32RenderingFlags & c_u32Active));
}

void CPostRenderingFx::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsOn())
    {
        if (m_pExtractedObject)
        {
            // The wrapped object is extracted first, so whatever it adds to the accumulators goes
            // in ahead of this effect.
            m_pExtractedObject->UpdateAndExtract(a_ppAccumulators, a_pTime);
        }
        // Both the table and its slot may be null; the effect then counts as on but is not added.
        if (a_ppAccumulators && a_ppAccumulators[c_u32PostRenderingAccumulator])
        {
            a_ppAccumulators[c_u32PostRenderingAccumulator]->AddRendableObject(this);
        }
        // Leaves before the camera is noted, so throughout an active spell the stored position and
        // facing stay those of the last update while off.
        return;
    }
    // While off, the effect keeps where the camera was for its next blur.
    if (LwFrame* pFrame = g_spLwCamera ? LwCameraGetFrame(g_spLwCamera) : nullptr)
    {
        // Reached only with a camera that has a frame; without one the values noted earlier
        // remain.
        LwMatrix const* pMatrix = LwFrameGetMatrix(pFrame);
        m_vCameraPosition = CVector3(pMatrix->pos);
        m_vCameraFacing = CVector3(pMatrix->at);
    }
}
