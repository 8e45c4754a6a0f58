// The geometry's file form (its atomic read from the file's chunk stream or
// cloned), its announcements to the host, its blend and accumulator choice
// and its bounding sphere.
#include "K/KModules/KGL/Geometry/CGeometry.h"

#include "Common/Kernel/qHash.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KStoredName.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

// Reads a geometry's record and its atomic from a file, derives its blend mode and accumulator,
// and draws, sorts and bounds it. Load hands the level type to LoadGeometry, which reads the
// fields in file order and leaves the atomic to LoadAtomic. m_ui32RenderingFlags is the shared
// state: the file fills it, SetBlendMode and SetAlpha change it and then call UpdateProperties,
// and rendering properties and bounds read it. The atomic is owned and is released by Destroy or
// by the next level load; the material is only pointed to.
K_REGISTER_CLASS(CGeometry, 10, 2, 1);
K_REGISTER_CLASS(CSkinGeometry, 10, 3, 1);

void CGeometry::Destroy()
{
    IRendableObject::Destroy();
    // The host is told while the atomic, the name and the model reference are still in place.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnGeometryUnloaded(*this);
    }
    if (m_pAtomic)
    {
        LpAtomicDestroy(m_pAtomic);
        m_pAtomic = nullptr;
    }
    m_pMaterial = nullptr;
}

int CGeometry::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = a_eType == eSerializationLevel ? LoadGeometry(a_pFile) : IRendableObject::Load(a_pFile, a_eType);
    // Every type is announced, so that each destruction has its load.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnGeometryLoaded(*this);
    }
    // A failed load has been announced too; the host's call does not alter the result.
    return iResult;
}

int CGeometry::LoadGeometry(IKFile* a_pFile)
{
    if (m_pAtomic)  // a slot loaded again keeps no atomic of its last load
    {
        LpAtomicDestroy(m_pAtomic);
        m_pAtomic = nullptr;
    }
    // Cleared before the first read, so a record that breaks off halfway does not keep the model
    // found for the previous load.
    m_ui32NameId = 0;
    m_ModelRef.Clear();
    // The order of the terms is the layout of the record. The chain stops at the first failed
    // read, and fields read before it keep their new values.
    if (IRendableObject::Load(a_pFile, eSerializationLevel) != 1 ||
        !KReadTypedReference(a_pFile, m_pNext, c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pMaterial, CMaterial::c_uIdent) || !KFileReadExact(a_pFile, &m_Color, 4) ||
        !KReadStoredName<c_iNameSize>(a_pFile, m_sName, m_i16NameLength) ||
        !KReadStoredName<c_iNameSize>(a_pFile, m_sSecondName, m_i16SecondNameLength) ||
        !KFileReadExact(a_pFile, &m_i32Index, 4) || m_Matrix.LoadMatrix(a_pFile) != 1)
    {
        return 0;
    }
    // Hashed in lower case, so "Data\Hero.kif" and "data\hero.kif" give the same id. The id is
    // that of the name as kept, after any cut to c_iNameSize - 1 characters.
    m_ui32NameId = qCHashId::BuildId(qCTStr<char>(m_sName.c_str(), unsigned(m_sName.size())), qCHashId::c_uLowerCase);
    if (m_ui32NameId != 0)
    {
        IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
        if (!pHost || !pHost->FindGeomEntryFromName(m_sName.c_str(), m_ui32NameId, m_ModelRef))
        {
            // No host or no converted model leaves the reference empty; the load goes on.
            m_ModelRef.Clear();
        }
    }
    // With this flag the file has not even the byte that LoadAtomic reads first; reading on would
    // take a byte of the next record.
    if (m_ui32RenderingFlags & eFlagNoAtomic)
    {
        return 1;
    }
    return LoadAtomic(a_pFile) ? 1 : 0;
}

bool CGeometry::LoadAtomic(IKFile* a_pFile)
{
    // Nonzero: an atomic chunk follows in the stream. Zero: a reference to another geometry
    // follows, whose atomic is cloned.
    uint8_t u8Follows = 0;
    if (!KFileReadExact(a_pFile, &u8Follows, 1))
    {
        return false;
    }
    if (u8Follows)
    {
        // A file without a stream cannot read the chunk: the loader's end
        // offset skips it, and the geometry has no atomic.
        if (!a_pFile->m_pLwStream)
        {
            return true;
        }
        // The library's stream must stand at the atomic chunk before the atomic can be read from
        // it.
        if (!LwStreamFindChunk(a_pFile->m_pLwStream, lpID_ATOMIC, nullptr, nullptr))
        {
            return false;
        }
        m_pAtomic = LpAtomicStreamRead(a_pFile->m_pLwStream);
        return m_pAtomic != nullptr;
    }
    // A clone of an earlier geometry's atomic; another kind, one not loaded
    // yet or one without atomic leaves this one without.
    CGeometry* pSource = nullptr;
    if (!KReadReferenceOfKind(a_pFile, pSource, c_uIdent, false))
    {
        return false;
    }
    if (pSource && pSource != this && pSource->m_pAtomic)
    {
        // The clone is an atomic of its own, to be destroyed by this geometry, but it shares the
        // source's LpGeometry.
        m_pAtomic = LpAtomicClone(pSource->m_pAtomic);
        return m_pAtomic != nullptr;
    }
    return true;
}

LpGeometry* CGeometry::FindLpGeometry()
{
    return m_pAtomic ? LpAtomicGetGeometry(m_pAtomic) : nullptr;
}

bool CGeometry::UnlockGeometry()
{
    LpGeometry* pGeometry = FindLpGeometry();
    return pGeometry && LpGeometryUnlock(pGeometry);
}

void CGeometry::SetBlendMode(CMaterial::EBlendMode a_eMode)
{
    uint32_t u32Mode = uint32_t(a_eMode) & 3;
    if (uint32_t(GetBlendMode()) == u32Mode)
    {
        return;
    }
    m_ui32RenderingFlags = (m_ui32RenderingFlags & ~uint32_t(eFlagBlendMask)) | u32Mode << eFlagBlendShift;
    // May undo the mode just stored: when neither the flags nor the material ask for blending, it
    // goes back to 0.
    UpdateProperties();
}

void CGeometry::SetAlpha(uint8_t a_u8Alpha)
{
    m_Color.alpha = a_u8Alpha;
    // The alpha bit is one of the two eFlagForceBlending bits, so an alpha of 254 already makes
    // the geometry blend. The other force bit is left alone.
    uint32_t const u32Translucent = a_u8Alpha != 255 ? c_u32AlphaBit : 0u;
    if ((m_ui32RenderingFlags & c_u32AlphaBit) == u32Translucent)
    {
        return;
    }
    m_ui32RenderingFlags = (m_ui32RenderingFlags & ~c_u32AlphaBit) | u32Translucent;
    UpdateProperties();
}

void CGeometry::UpdateProperties()
{
    uint32_t const u32MaterialFlags = m_pMaterial ? m_pMaterial->m_ui32Flags : 0;
    uint32_t u32Flags = m_ui32RenderingFlags;
    uint32_t u32Blend = (u32Flags & eFlagBlendMask) >> eFlagBlendShift;
    bool const bBlends = (u32Flags & eFlagForceBlending) || (u32MaterialFlags & CMaterial::eFlagBlending);
    // Without a cause to blend the mode becomes 0, whatever was stored. With one, a stored 0
    // becomes 1 and modes 1 to 3 are kept.
    u32Blend = bBlends ? (u32Blend ? u32Blend : 1) : 0;
    u32Flags = (u32Flags & ~uint32_t(eFlagBlendMask)) | u32Blend << eFlagBlendShift;
    m_ui32RenderingFlags = u32Flags;
    // A fixed accumulator stays, but the blend mode above has already been stored.
    if (u32Flags & eFlagAccumulatorFixed)
    {
        return;
    }
    bool const bAlternative = u32Flags & eFlagAlternative;
    // Column of the conversion table: 0 opaque, 1 blending but not translucent, 2 and 3 the second
    // pair, 4 and 5 translucent. In each pair the even column is the alternative.
    uint32_t u32Index = 1;
    if (u32Blend == 0)
    {
        u32Index = 0;
    }
    else if (u32Flags & eFlagSecondPair)
    {
        u32Index = bAlternative ? 2 : 3;
    }
    else if ((u32Flags & (eFlagTranslucent8 | eFlagForceBlending)) || (u32MaterialFlags & CMaterial::eFlagTranslucent))
    {
        // eFlagTranslucent8 is also the high bit of the blend mode, so modes 2 and 3 get here
        // without any other translucency flag.
        u32Index = bAlternative ? 4 : 5;
    }
    uint32_t u32Row = (u32Flags & eFlagConversionMask) >> eFlagConversionShift;
    if (u32Row >= 3)  // no such row: the accumulator stays
    {
        return;
    }
    m_ui32RenderingFlags = (u32Flags & ~c_u32AccumulatorMask) |
                           (CRenderer::m_saaui32AccumulatorConversion[u32Row][u32Index] & c_u32AccumulatorMask);
}

void CGeometry::GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                       CMaterial::EBlendMode& a_reBlendMode)
{
    uint32_t const u32MaterialFlags = m_pMaterial ? m_pMaterial->m_ui32Flags : 0;
    a_rbTranslucent = (m_ui32RenderingFlags & (eFlagTranslucent8 | eFlagForceBlending)) ||
                      (u32MaterialFlags & CMaterial::eFlagTranslucent);
    a_rucAlpha = m_Color.alpha;
    // Both low bits are compared: a value of 3 is not an alpha test although its bit 0 is set.
    a_rbAlphaTest = (u32MaterialFlags & 3) == 1;
    a_reBlendMode = GetBlendMode();
}

void CGeometry::Render(IKTime* a_pTime)
{
    CMaterial* pMaterial = m_pMaterial;
    // The frame stamp lies on the material, so geometries sharing it advance its animation once a
    // render frame, whichever is drawn first.
    if (pMaterial && (pMaterial->m_ui32Flags & CMaterial::eFlagPerFrameUpdate) &&
        pMaterial->m_ui16LastUpdatedFrame != g_ui16ThisRenderFrame)
    {
        pMaterial->m_ui16LastUpdatedFrame = g_ui16ThisRenderFrame;
        if (CMaterial::TUpdateFunc pUpdate = CMaterial::m_sapFnMaterialUpdateFuncs[pMaterial->GetFxType()])
        {
            (pMaterial->*pUpdate)(a_pTime);
        }
    }
    if (pMaterial && pMaterial->m_pLpMaterial)
    {
        // Set before each draw, because another geometry sharing the material may have left its
        // own colour there.
        LpMaterialSetColor(pMaterial->m_pLpMaterial, &m_Color);
    }
    if (m_pAtomic)
    {
        LpAtomicRender(m_pAtomic);
    }
}

void CGeometry::ComputeSortingCoef(ESortingOrder)
{
    LwFrame* pCameraFrame = g_spLwCamera ? LwCameraGetFrame(g_spLwCamera) : nullptr;
    if (!m_pAtomic || !pCameraFrame || !g_pRenderer)
    {
        m_fSortingCoef = 0.0f;
        return;
    }
    LwV3d const& vEye = LwFrameGetLTM(pCameraFrame)->pos;
    // The world sphere is taken as last stored; nothing here brings it up to date.
    LwV3d const& vCenter = m_pAtomic->worldSphere.center;
    float const fX = vCenter.x - vEye.x, fY = vCenter.y - vEye.y, fZ = vCenter.z - vEye.z;
    m_fSortingCoef = (fX * fX + fY * fY + fZ * fZ) * g_pRenderer->m_fDistanceSortingFactor;
}

void CGeometry::ComputeLocalBoundingSphere(CNode const*)
{
    if (m_pAtomic)
    {
        _lpAtomicResyncInterpolatedSphere(m_pAtomic);
    }
}

LwSphere const* CGeometry::GetWorldUpdatedBoundingSphere(CNode const* a_pNode)
{
    LpAtomic* pAtomic = m_pAtomic;
    if (!pAtomic)
    {
        return nullptr;
    }
    // Must come first, since both branches below start from boundingSphere.
    if (pAtomic->interpolator.flags & InterpolatorDirtySphere)
    {
        ComputeLocalBoundingSphere(a_pNode);
    }
    LwUInt8& ru8AtomicFlags = pAtomic->object.object.internalFlags;
    if (m_ui32RenderingFlags & eFlagWorldSphere)
    {
        pAtomic->worldSphere = pAtomic->boundingSphere;
    }
    else
    {
        LwFrame const* pFrame = a_pNode->m_pFrame;
        // The stored world sphere is reused unless the atomic, the root of the frame hierarchy or
        // the frame itself is marked dirty.
        bool bStale = (ru8AtomicFlags & AtomicWorldSphereDirty) ||
                      (pFrame->root && (pFrame->root->object.internalFlags & frameHierarchyObjectsDirty)) ||
                      (pFrame->object.internalFlags & frameSubtreeObjectsDirty);
        if (bStale)
        {
            CVector3 vCenter;
            CVector3 const vLocal(pAtomic->boundingSphere.center.x, pAtomic->boundingSphere.center.y,
                                  pAtomic->boundingSphere.center.z);
            // The radius is written straight into the world sphere; the centre goes through a
            // CVector3 and is copied after the call.
            a_pNode->ConvertLocalToWorldBoundingSphere(vCenter, pAtomic->worldSphere.radius, vLocal,
                                                       pAtomic->boundingSphere.radius);
            pAtomic->worldSphere.center = {vCenter.x, vCenter.y, vCenter.z};
        }
    }
    // Cleared once the sphere is current, so the next call can reuse it while the frames stay
    // unchanged.
    ru8AtomicFlags &= LwUInt8(~AtomicWorldSphereDirty);
    return &pAtomic->worldSphere;
}

bool CSkinGeometry::AttachHierarchyToSkin(LpHAnimHierarchy* a_pHierarchy)
{
    return m_pAtomic && LpSkinAtomicSetHAnimHierarchy(m_pAtomic, a_pHierarchy);
}
