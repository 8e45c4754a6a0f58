// The shopping area: its record, the marker's spin and breathing on the
// scaled clock, the leaders' visits and offers, and the use and contextual
// action messages.
#include "Corlan2/K/KR5Meca/CKHkShoppingArea.h"

#include <cmath>
#include <cstring>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

// Keeps a marker turning and pulsing on game time, and lets the leaders who come close enough use
// it. Load fills the radius, the two references and the animation values. Update rebuilds the
// node's turn and scale from the total time, then measures the leaders against the node and hands
// offers to the game manager. A later use by a hero comes back through MessageProc, which asks
// that same manager for the visit. The manager is looked up at each need, so the marker still
// animates without one.
K_REGISTER_CLASS(CKHkShoppingArea, CKHkShoppingArea::c_uClassType, CKHkShoppingArea::c_uClassID, 1);

namespace kshop
{
namespace
{
constexpr float c_fTwoPi = 6.2831855f;

// A refused value still lands in the target: an infinity is stored first and then fails the check.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// The pages hand out the base type, so the kind is checked before the cast; callers must expect
// null.
CKR5GameManager* GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                          : nullptr;
}
}  // namespace
}  // namespace kshop

int CKHkShoppingArea::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The chain follows the file order and stops at the first failure, leaving the fields already
    // read with their new values.
    return kshop::ReadFinite(a_pFile, m_fRadius) &&
                   KReadTypedReference(a_pFile, m_pShoppingArea, CKR5ShoppingArea::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSpawnPoint, CKGameSpawnPoint::c_uIdent) &&
                   kshop::ReadFinite(a_pFile, m_fSpinSpeed) && kshop::ReadFinite(a_pFile, m_fPulsePeriod) &&
                   kshop::ReadFinite(a_pFile, m_fPulseAmplitude)
               ? 1
               : 0;
}

unsigned CKHkShoppingArea::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base sees every message first, and its answers 2 and 3 end the handling here, even for
    // the two messages below.
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_usMessage == c_usUse)
    {
        // Only a hero uses it: the level logic can aim this message with any data.
        auto const* pSender = static_cast<IKSerializable const*>(a_pData);
        if (CKR5GameManager* pManager = kshop::GameManager(); pManager && pSender && pSender->IsKindOfClass(IKHkHero::c_uIdent))
        {
            pManager->ExtShoppingAreaVisit(this);
        }
        return 0;
    }
    if (a_usMessage == c_usContextAction && a_pData)
    {
        if (CKR5GameManager const* pManager = kshop::GameManager())
        {
            uint32_t const u32Action = pManager->m_uShoppingContextualAction;
            std::memcpy(a_pData, &u32Action, sizeof u32Action);
        }
        return 0;
    }
    // Any other nonzero base answer is folded into 1.
    return uBase != 0 ? 1 : 0;
}

// With period 2 and amplitude 0.1 the scale is 1.1 at time 0, 1.0 at 0.5 and 0.9 at 1.
float CKHkShoppingArea::PulseScale(float a_fTime) const
{
    // No period: no breathing (the formula would divide by 0 and give NaN).
    if (m_fPulsePeriod == 0.0f)
    {
        return 1.0f;
    }
    return 1.0f + m_fPulseAmplitude * std::cos(kshop::c_fTwoPi * a_fTime / m_fPulsePeriod);
}

void CKHkShoppingArea::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    float const t = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
    CSGLeaf* pNode = GetSceneLeaf();
    if (pNode)
    {
        CMatrix34 m(pNode->LocalMatrix());
        // The angle comes from the total time, not from a step added per frame, so it gathers no
        // error. The scale has to follow, on the node itself, as setting the matrix afterwards
        // would overwrite it.
        m.SetOrientationUniAxis(eMatrix34AxisY, m_fSpinSpeed * t);
        pNode->SetLocalMatrix(&m);
        float const s = PulseScale(t);
        pNode->LocalScale(s, 1.0f, s);
    }
    CKR5GameManager* pManager = kshop::GameManager();
    IKGrpHero const* pGroup = pManager ? pManager->GetHeroGroup() : nullptr;
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    if (!ppLeaders || !ppLeaders[0] || !pNode)
    {
        return;
    }
    unsigned uCount = 0;
    while (ppLeaders[uCount])
    {
        ++uCount;
    }
    CVector3 const vNode = KMecaWorldPosition(pNode);
    // Counts down without going below zero: two leaders give 1, then 0.
    for (unsigned i = uCount; i-- > 0;)
    {
        CVector3 const d = KVec::Sub(ppLeaders[i]->ExtGetPos(), vNode);
        // A negative radius reaches nobody (its square alone would reach as far).
        if (m_fRadius < 0.0f || KVec::Dot(d, d) > m_fRadius * m_fRadius)
        {
            continue;
        }
        if (m_pShoppingArea && !m_pShoppingArea->IsVisited())
        {
            // Marked before the loop goes on, so a second leader in reach this frame opens no
            // second box.
            m_pShoppingArea->SetStateBit(true);
            pManager->ExtShowMessageBox(c_uFirstVisitBox, 0, pManager->m_uShoppingFirstVisitTextId);
        }
        pManager->ExtAddUsableObject(this, EHeroTakeControlPriority(1), uint8_t(i));
    }
}

void CKHkShoppingArea::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    KMecaSetHidden(GetSceneLeaf(), false);
}
