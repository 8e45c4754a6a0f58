// The node's geometry list as the tree walks it, and the sector root.
#include "K/KModules/KGL/SceneGraph/CNode.h"

#include <cmath>
#include <initializer_list>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Material/CTextureDictionary.h"
#include "SceneLib/src/LwFrame.h"

K_REGISTER_CLASS(CNode, 11, 3, 1);
K_REGISTER_CLASS(CSGSectorRoot, 11, 2, 1);

void CNode::Destroy()
{
    m_pFirstGeometry = nullptr;
    CSGBranch::Destroy();
}

int CNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return CSGBranch::Load(a_pFile, a_eType) == 1 &&
                   KReadTypedReference(a_pFile, m_pFirstGeometry, CGeometry::c_uIdent)
               ? 1
               : 0;
}

void CNode::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden())
    {
        return;
    }
    if (ExtractGeometries(a_ppAccumulators, a_pTime))
    {
        m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
}

bool CNode::ExtractGeometries(IAccumulator**, IKTime*)
{
    // Handing geometries over (their spheres and view test) comes with the
    // geometry classes; no loaded node holds one yet, so nothing is handed
    // over. The static mode still marks its first extraction.
    if (GetExtractionMode() == 1)
    {
        if (m_ui16LastRenderFrame != 0)
        {
            return false;
        }
        m_ui16LastRenderFrame = 0xFFFF;
    }
    m_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeObjectsDirty);
    return false;
}

void CNode::ConvertLocalToWorldBoundingSphere(CVector3& a_rvWorldCenter, float& a_rfWorldRadius,
                                              CVector3 const& a_vLocalCenter, float a_fLocalRadius) const
{
    LwMatrix const& m = WorldMatrix();
    if (m.flags & lwMATRIXINTERNALIDENTITY)
    {
        a_rvWorldCenter = a_vLocalCenter;
        a_rfWorldRadius = a_fLocalRadius;
        return;
    }
    LwV3dTransformPoints(&a_rvWorldCenter, &a_vLocalCenter, 1, &m);
    if (m.flags & lwMATRIXTYPENORMAL)
    {
        a_rfWorldRadius = a_fLocalRadius;
        return;
    }
    float fLargest = 0.0f;
    for (LwV3d const* pRow : {&m.right, &m.up, &m.at})
    {
        fLargest = std::fmax(fLargest, LwV3dDotProduct(pRow, pRow));
    }
    a_rfWorldRadius = a_fLocalRadius * std::sqrt(fLargest);
}

int CSGSectorRoot::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_i32SectorNumber, 4) &&
                   KReadTypedReference(a_pFile, m_pTextureDictionary, CTextureDictionary::c_uIdent)
               ? 1
               : 0;
}
