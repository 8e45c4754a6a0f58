// The background manager: its records, their file form, and the per-frame
// placing of the loaded sectors' backgrounds.
#include "K/KModules/KGL/Main/CBackgroundManager.h"

#include <cmath>
#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

// Keeps a table of background records indexed by sector number and places the loaded sectors'
// backgrounds against the camera. Load builds a complete new table before it replaces the old one.
// PreUpdate then leads to UpdateBackgroundPosition, which walks the current level's loaded sectors
// and passes each one's record to UpdateBackgroundRootNode; that reads the shared camera and
// writes the root's matrix and hidden flag. A sector that is not loaded is not visited, so hiding
// its background is left to HideAllRootNode. The fog and scale queries use the record at the
// current index instead.
K_REGISTER_CLASS(CBackgroundManager, 13, 26, 1);

bool g_bEnableDrawBackground = true;

// The file order differs from the member order: root reference, parallax, render type, two fog
// values, reference distance. Other serialization types hold nothing for a record and succeed
// without reading.
int CBackgroundData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    CSGLeaf* pRoot = nullptr;
    if (!KReadTypedReference(a_pFile, pRoot, CSGLeaf::c_uIdent) || !KFileReadExact(a_pFile, &m_fParallax, 4) ||
        !KFileReadExact(a_pFile, &m_ui32RenderType, 4) || !KFileReadExact(a_pFile, m_afFogQuad, 8) ||
        !KFileReadExact(a_pFile, &m_fReferenceDistance, 4))
    {
        return 0;
    }
    // The root is assigned only after the whole record was read, so a short record leaves the old
    // root, though fields read before the failure have already changed.
    m_pRootNode = pRoot;
    return 1;
}

// Must write the same fields in the same order as Load, since the form has no tags or sizes to
// resynchronise on.
int CBackgroundData::Save(IKFile* a_pFile, ESerializationType a_eType) const
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KWriteReference(a_pFile, m_pRootNode) && a_pFile->Write(&m_fParallax, 4) == 4 &&
                   a_pFile->Write(&m_ui32RenderType, 4) == 4 && a_pFile->Write(m_afFogQuad, 8) == 8 &&
                   a_pFile->Write(&m_fReferenceDistance, 4) == 4
               ? 1
               : 0;
}

// The table comes from calloc and the records from new, so each is released its own way. Pointer
// and count are cleared, which lets the destructor run this again after Destroy.
void CBackgroundManager::FreeRecords()
{
    for (unsigned i = 0; m_ppRecords && i < m_u8NbRecords; ++i)
    {
        delete m_ppRecords[i];
    }
    std::free(m_ppRecords);
    m_ppRecords = nullptr;
    m_u8NbRecords = 0;
}

void CBackgroundManager::Destroy()
{
    IRendableObject::Destroy();
    FreeRecords();
    m_u8CurrentIndex = 0;
}

void CBackgroundManager::InitializeManager()
{
    FreeRecords();
    m_u8CurrentIndex = 0;
    m_u8FogInBackgroundPass = 1;
    m_u8FogIn3DPass = 0;
}

int CBackgroundManager::RecursiveRegistration(ESerializationType a_eType)
{
    return a_eType == eSerializationLevel ? IRendableObject::RecursiveRegistration(a_eType) : 1;
}

bool CBackgroundManager::CanBeUpdated()
{
    return !g_pRenderer || !(g_pRenderer->m_ui32Flags & CRenderer::eFlag3DSuspended);
}

int CBackgroundManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IRendableObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Count = 0;
    if (!KFileReadExact(a_pFile, &u8Count, 1))
    {
        return 0;
    }
    // Zeroed slots let the failure path delete the whole table, read or not. At least one slot is
    // asked for because calloc of 0 may return null, which would pass for a failed allocation.
    auto** ppRecords = static_cast<CBackgroundData**>(std::calloc(u8Count ? u8Count : 1, sizeof(CBackgroundData*)));
    bool bOk = ppRecords != nullptr;
    for (unsigned i = 0; bOk && i < u8Count; ++i)
    {
        ppRecords[i] = new CBackgroundData;
        bOk = ppRecords[i]->Load(a_pFile, a_eType) == 1;
    }
    uint8_t au8Fog[2] = {};
    bOk = bOk && KFileReadExact(a_pFile, au8Fog, 2);
    if (!bOk)
    {
        // With a count of 3 and a failure in the second record, slots 0 and 1 hold objects and
        // slot 2 is null, which delete ignores.
        for (unsigned i = 0; ppRecords && i < u8Count; ++i)
        {
            delete ppRecords[i];
        }
        std::free(ppRecords);
        return 0;
    }
    // Nothing of the manager's own table or fog bytes changes before this point, so a failure
    // above leaves them as they were.
    FreeRecords();
    m_ppRecords = ppRecords;
    m_u8NbRecords = u8Count;
    m_u8FogInBackgroundPass = au8Fog[0];
    m_u8FogIn3DPass = au8Fog[1];
    return 1;
}

void CBackgroundManager::HideAllRootNode()
{
    for (unsigned i = 0; i < m_u8NbRecords; ++i)
    {
        // The hidden flag belongs to the leaf class, while records hold the movable base. The cast
        // also yields null for a record without a root.
        if (auto* pLeaf = dynamic_cast<CSGLeaf*>(GetRootNode(i)))
        {
            pLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
    }
}

bool CBackgroundManager::GetUseFogForRender() const
{
    CBackgroundData const* p = GetCurrentRootData();
    return p && p->m_ui32RenderType != 1 && m_u8FogInBackgroundPass != 0;
}

float CBackgroundManager::GetCurrentScale() const
{
    CBackgroundData const* p = GetCurrentRootData();
    if (!p)
    {
        return -1.0f;
    }
    // The same ratio as the placing uses: far clip 500 and reference 1000 give 0.5. Without a
    // camera the far clip counts as 0 here, whereas the placing falls back to the reference
    // distance.
    return (g_spLwCamera ? LwCameraGetFarClipPlane(g_spLwCamera) : 0.0f) / p->m_fReferenceDistance;
}

void CBackgroundManager::UpdateBackgroundPosition(IKTime*)
{
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    if (!pLevel)
    {
        return;
    }
    for (CKSector* pSector = pLevel->GetNextLoadedSectorReverse(nullptr); pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        // A sector beyond the records has no background.
        if (CBackgroundData* pData = GetRootData(pSector->m_ui16Number))
        {
            UpdateBackgroundRootNode(pData, true);
        }
    }
}

void CBackgroundManager::UpdateBackgroundRootNode(CBackgroundData* a_pData, bool a_bVisible)
{
    CSGMovable* pRoot = a_pData ? a_pData->m_pRootNode : nullptr;
    if (!pRoot || !pRoot->m_pFrame)
    {
        return;
    }
    LwV3d const c = g_spCameraMovable ? g_spCameraMovable->LocalMatrix().pos : LwV3d{0.0f, 0.0f, 0.0f};
    float const fFar = g_spLwCamera ? LwCameraGetFarClipPlane(g_spLwCamera) : a_pData->m_fReferenceDistance;
    float const fScale = fFar / a_pData->m_fReferenceDistance;
    float const fFollow = a_pData->m_fParallax * fScale;
    // A reference distance of 0 or no number (or a parallax of no number)
    // gives no placing: the background keeps its place rather than an
    // infinite scale and a position of no number, which would reach the
    // host's scene every frame.
    if (std::isfinite(fScale) && std::isfinite(fFollow))
    {
        pRoot->SetLocalScale(fScale);
        LwMatrix& m = pRoot->LocalMatrix();
        // Each coordinate becomes c * (1 - parallax * scale). With far clip 500, reference 1000
        // and parallax 0.5, the scale is 0.5 and the follow factor 0.25, so a camera x of 10 gives
        // 7.5.
        m.pos = LwV3d{c.x - fFollow * c.x, c.y - fFollow * c.y, c.z - fFollow * c.z};
        // The position was written directly, so a mark that calls this matrix an identity would no
        // longer be true.
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        LwFrameUpdateObjects(pRoot->m_pFrame);
    }
    // Kept outside the finite check, so a background that could not be placed is still shown or
    // hidden.
    if (auto* pLeaf = dynamic_cast<CSGLeaf*>(pRoot))
    {
        bool const bHide = !g_bEnableDrawBackground || !a_bVisible;
        pLeaf->m_ui32Flags = bHide ? (pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden)
                                   : (pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden));
    }
}
