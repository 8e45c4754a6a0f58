// Zone nodes: their zones read as handles and tested against the camera.
#include "K/KModules/KGL/SceneGraph/CZoneNode.h"

#include <cmath>
#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CMultiGeometryBasic.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Main/CScreen.h"

// Reads a list of zone references after the node's own data and shows or hides the node by whether
// the camera stands in one of them. Load builds the list aside and stores pointer and count
// together once every reference is read, so the loops here need only the count. UpdateAndExtract
// sets the hidden flag from ContainsPoint before it calls CNode, so the base works with the answer
// of the same update.
K_REGISTER_CLASS(CZoneNode, 11, 34, 1);

CZoneNode::~CZoneNode()
{
    FreeZones();
}

// Frees only the array of pointers; the zones it points to are not touched. Pointer and count are
// reset together, so a second call, as when the destructor follows Destroy, does nothing.
void CZoneNode::FreeZones()
{
    std::free(m_vpZones);
    m_vpZones = nullptr;
    m_ui32NbZones = 0;
}

void CZoneNode::Destroy()
{
    CNode::Destroy();
    FreeZones();
}

int CZoneNode::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        for (uint32_t i = 0; i < m_ui32NbZones; ++i)
        {
            if (m_vpZones[i])
            {
                m_vpZones[i]->RecursiveRegistration(eSerializationLevel);
            }
        }
    }
    return 1;
}

int CZoneNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Dropped before anything is read, so a reload that fails leaves no zones instead of the old
    // ones.
    FreeZones();
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    // An empty list ends here: calloc of zero bytes may return null, which the check below would
    // take for a failure.
    if (u32Count == 0)
    {
        return 1;
    }
    auto** ppZones = static_cast<CMultiGeometryBasic**>(std::calloc(u32Count, sizeof(CMultiGeometryBasic*)));
    if (!ppZones)
    {
        return 0;
    }
    unsigned const uZoneIdent = KMakeIdent(CMultiGeometryBasic::c_uClassType, CMultiGeometryBasic::c_uClassID);
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        // The array is still local, so a failed read frees it here and the members keep their null
        // and 0.
        if (!KReadTypedReference(a_pFile, ppZones[i], uZoneIdent))
        {
            std::free(ppZones);
            return 0;
        }
    }
    m_vpZones = ppZones;
    m_ui32NbZones = u32Count;
    return 1;
}

bool CZoneNode::ContainsPoint(CVector3 const& a_vPoint) const
{
    for (uint32_t i = 0; i < m_ui32NbZones; ++i)
    {
        CMultiGeometryBasic const* pZone = m_vpZones[i];
        if (!pZone)
        {
            continue;
        }
        switch (pZone->m_ui8Kind & CMultiGeometryBasic::eKindMask)
        {
        case CMultiGeometryBasic::eKindBox:
        {
            CBBox const& box = pZone->m_uGeometry.m_oBox;
            // The bounds belong to the box: with x from 0 to 10, a point at x = 10 is inside.
            if (box.m_vMin.x <= a_vPoint.x && a_vPoint.x <= box.m_vMax.x && box.m_vMin.y <= a_vPoint.y &&
                a_vPoint.y <= box.m_vMax.y && box.m_vMin.z <= a_vPoint.z && a_vPoint.z <= box.m_vMax.z)
            {
                return true;
            }
            break;
        }
        case CMultiGeometryBasic::eKindSphere:
        {
            CKSphereGeometry const& sphere = pZone->m_uGeometry.m_oSphere;
            if (sphere.m_vCenter.GetProximityTo(a_vPoint, sphere.m_fRadius, sphere.m_fSquaredRadius))
            {
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}

void CZoneNode::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    // Without a camera movable this is false, and the node is hidden.
    bool const bInside = g_spCameraMovable && ContainsPoint(CVector3(g_spCameraMovable->LocalMatrix().pos));
    m_ui32Flags = bInside ? m_ui32Flags & ~uint32_t(eFlagHidden) : m_ui32Flags | eFlagHidden;
    CNode::UpdateAndExtract(a_ppAccumulators, a_pTime);
}
