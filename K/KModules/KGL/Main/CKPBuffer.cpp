// The off-screen buffer's shared rasters and their counting.
#include "K/KModules/KGL/Main/CKPBuffer.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwRaster.h"

// Counts the loaded buffers and holds the class-wide rasters until the last one goes. A successful
// level Load calls InternalCreate; Destroy or the destructor calls InternalDestroy, and a flag in
// each object limits it to one share. The static calls for external rasters just fill table
// entries and raise rebuild marks. Extraction adds the buffer to a single accumulator and does not
// depend on the count.
K_REGISTER_CLASS(CKPBuffer, 13, 13, 1);

namespace
{
constexpr uint32_t c_u32PBufferAccumulator = 16;  // the post effects

// Takes the pointer by reference so that the shared slot itself becomes null and a later call
// finds nothing to destroy.
void CKPBufferDestroyRaster(LwRaster*& a_rpRaster)
{
    if (a_rpRaster)
    {
        LwRasterDestroy(a_rpRaster);
        a_rpRaster = nullptr;
    }
}
}  // namespace

int32_t CKPBuffer::InternalCreate()
{
    if (m_bCounted)
    {
        return m_si32RefCount;
    }
    m_bCounted = true;
    // The old value is tested, so only the step from 0 to 1 resets the size; a second buffer
    // leaves it alone.
    if (m_si32RefCount++ == 0)
    {
        // Rebuilt for whatever screen there is when the drawing next runs.
        m_si32OriginalScreenWidth = -1;
        m_si32OriginalScreenHeight = -1;
    }
    return m_si32RefCount;
}

void CKPBuffer::InternalDestroy()
{
    if (!m_bCounted)
    {
        return;
    }
    // Cleared before the count drops, so calling Destroy and then the destructor takes away one
    // share, not two.
    m_bCounted = false;
    if (--m_si32RefCount > 0)
    {
        return;
    }
    for (LwRaster*& rpRaster : m_sapBlitEffectSubRaster)
    {
        CKPBufferDestroyRaster(rpRaster);
    }
    for (SExternalRaster& rEntry : m_sacExternalRasters)
    {
        CKPBufferDestroyRaster(rEntry.m_pRaster);
        // Back to the defaults, which also sets the resample level to none rather than 0, a valid
        // sub-raster index.
        rEntry = SExternalRaster{};
    }
    m_sui32NbExternalRasters = 0;
    m_sbExternalRasterNeedRefresh = false;
    CKPBufferDestroyRaster(m_spEffectParentRaster);
}

uint32_t CKPBuffer::RegisterExternalRaster(uint32_t a_ui32ResampleLevel, bool a_b8Bits)
{
    if (m_sui32NbExternalRasters >= c_u32MaxExternalRasters)
    {
        return c_u32NoRaster;
    }
    // Entries are not removed singly, so an index stays valid until the last buffer goes and the
    // table is emptied.
    uint32_t const u32Index = m_sui32NbExternalRasters++;
    SExternalRaster& rEntry = m_sacExternalRasters[u32Index];
    rEntry.m_pRaster = nullptr;
    rEntry.m_ui32ResampleLevel = a_ui32ResampleLevel;
    rEntry.m_ui8Is8Bits = a_b8Bits ? 1 : 0;
    rEntry.m_ui8NeedRebuild = 1;
    m_sbExternalRasterNeedRefresh = true;
    return u32Index;
}

bool CKPBuffer::ExternalRasterChangeResample(uint32_t a_ui32Index, uint32_t a_ui32ResampleLevel)
{
    // Compared with the entries in use, not the capacity: with two registered, index 2 is refused.
    // The refused-registration value fails here too.
    if (a_ui32Index >= m_sui32NbExternalRasters)
    {
        return false;
    }
    m_sacExternalRasters[a_ui32Index].m_ui32ResampleLevel = a_ui32ResampleLevel;
    m_sacExternalRasters[a_ui32Index].m_ui8NeedRebuild = 1;
    m_sbExternalRasterNeedRefresh = true;
    return true;
}

void CKPBuffer::Destroy()
{
    InternalDestroy();
    IRendableObject::Destroy();
}

int CKPBuffer::RecursiveRegistration(ESerializationType a_eType)
{
    IRendableObject::RecursiveRegistration(a_eType);
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKPBuffer::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int const iResult = IRendableObject::Load(a_pFile, a_eType);
    // Counting waits for the base's result, so a failed load takes no share.
    if (a_eType == eSerializationLevel && iResult == 1)
    {
        InternalCreate();
    }
    return iResult;
}

void CKPBuffer::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime*)
{
    // The array must reach index 16, so it needs at least 17 entries; a null entry there is
    // skipped.
    if (a_ppAccumulators && a_ppAccumulators[c_u32PBufferAccumulator])
    {
        a_ppAccumulators[c_u32PBufferAccumulator]->AddRendableObject(this);
    }
}
