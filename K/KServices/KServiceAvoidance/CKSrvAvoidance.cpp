// The avoidance service: subscription list and the per-frame pair pass.
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

K_REGISTER_CLASS(CKSrvAvoidance, CKSrvAvoidance::c_uClassType, CKSrvAvoidance::c_uClassID, 1);

// Asks the yellow pages for the service instead of keeping a pointer to it, so a component
// destroyed after the service finds null there and stops.
CKAvoidanceCpnt::~CKAvoidanceCpnt()
{
    if (m_u8Subscribed)
    {
        if (CKSrvAvoidance* pService = g_pYellowPages ? g_pYellowPages->GetServiceAvoidance() : nullptr)
        {
            pService->UnSubscribe(this);
        }
    }
}

CKSrvAvoidance::~CKSrvAvoidance()
{
    // Withdraws the entry only while it still names this service; another one published since
    // stays in place.
    if (g_pYellowPages && g_pYellowPages->GetServiceAvoidance() == this)
    {
        g_pYellowPages->SetServiceAvoidance(nullptr);
    }
}

int CKSrvAvoidance::InitializeService()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceAvoidance(this);
    }
    return 1;
}

int CKSrvAvoidance::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    return 1;
}

int CKSrvAvoidance::Load(IKFile*, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        for (CKAvoidanceCpnt*& rpCpnt : m_apCpnts)
        {
            rpCpnt = nullptr;
        }
        m_u32NbCpnts = 0;
    }
    return 1;
}

// Does not look for an earlier entry, so a component must be subscribed once: a second entry would
// take another place, and UnSubscribe removes the first match alone.
void CKSrvAvoidance::Subscribe(CKAvoidanceCpnt* a_pCpnt)
{
    if (m_u32NbCpnts >= c_u32MaxComponents)
    {
        return;  // the array has no room: the component is not pushed
    }
    m_apCpnts[m_u32NbCpnts++] = a_pCpnt;
    a_pCpnt->m_vPush = CVector3();
    a_pCpnt->m_u32NbPushes = 0;
    a_pCpnt->m_u8Subscribed = 1;
}

void CKSrvAvoidance::UnSubscribe(CKAvoidanceCpnt* a_pCpnt)
{
    for (uint32_t i = 0; i < m_u32NbCpnts; ++i)
    {
        if (m_apCpnts[i] == a_pCpnt)
        {
            // Unsubscribing a from {a, b, c} gives {c, b}. When the component is itself the last
            // entry, it is copied onto itself and then cleared.
            m_apCpnts[i] = m_apCpnts[--m_u32NbCpnts];
            m_apCpnts[m_u32NbCpnts] = nullptr;
            a_pCpnt->m_u8Subscribed = 0;
            return;
        }
    }
}

// Works in two passes. The first clears last frame's pushes for the whole list and records who
// takes part and where; the second adds up the pushes pair by pair, so it must not start before
// all are cleared.
void CKSrvAvoidance::Update(IKTime*)
{
    // Scene nodes not drawn this frame are off screen and left out.
    bool abTakesPart[c_u32MaxComponents];
    CVector3 avPositions[c_u32MaxComponents];
    for (uint32_t i = 0; i < m_u32NbCpnts; ++i)
    {
        CKAvoidanceCpnt* pCpnt = m_apCpnts[i];
        pCpnt->m_vPush = CVector3();
        pCpnt->m_u32NbPushes = 0;
        CSGLeaf const* pNode = pCpnt->m_pNode;
        // A leaf that is not a CNode takes part whenever it is set; a component without a node is
        // left out, its push already cleared.
        abTakesPart[i] = pNode && (!pNode->IsKindOfClass(CNode::c_uIdent) ||
                                   pNode->m_ui16LastRenderFrame == g_ui16ThisRenderFrame);
        if (abTakesPart[i])
        {
            avPositions[i] = CVector3(pNode->WorldMatrix().pos);
        }
    }
    for (uint32_t i = 0; i < m_u32NbCpnts; ++i)
    {
        if (!abTakesPart[i])
        {
            continue;
        }
        CKAvoidanceCpnt* pI = m_apCpnts[i];
        // Starting at i + 1 meets each pair once; both sides are served together with opposite
        // pushes.
        for (uint32_t j = i + 1; j < m_u32NbCpnts; ++j)
        {
            if (!abTakesPart[j])
            {
                continue;
            }
            CKAvoidanceCpnt* pJ = m_apCpnts[j];
            float const fR = pI->m_fRadius + pJ->m_fRadius;
            float const fL = 1.5f * fR;
            float const fX = avPositions[j].x - avPositions[i].x;
            float const fY = avPositions[j].y - avPositions[i].y;
            float const fZ = avPositions[j].z - avPositions[i].z;
            float const fSq = fX * fX + fY * fY + fZ * fZ;
            // Written as a negation so that a distance that is not a number is skipped as well.
            if (!(fSq < fL * fL))
            {
                continue;
            }
            float const fD = std::sqrt(fSq);
            CVector3 vN(1.0f, 0.0f, 0.0f);
            if (fD > 0.0f)
            {
                float fScale = 1.0f / fD;
                // Full strength up to fR, then falling in a line to 0 at fL. With radii 1 and 1,
                // fR is 2 and fL is 3; at distance 2.5 the scale is 0.4 * 0.5 = 0.2, giving a push
                // of 0.5.
                if (fD > fR)
                {
                    fScale *= (fL - fD) / (fL - fR);
                }
                vN = CVector3(fX * fScale, fY * fScale, fZ * fScale);
            }
            pJ->m_vPush.x += vN.x;
            pJ->m_vPush.y += vN.y;
            pJ->m_vPush.z += vN.z;
            ++pJ->m_u32NbPushes;
            pI->m_vPush.x -= vN.x;
            pI->m_vPush.y -= vN.y;
            pI->m_vPush.z -= vN.z;
            ++pI->m_u32NbPushes;
        }
    }
}
