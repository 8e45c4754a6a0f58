// The offer of a level input to the facing leaders near it.
#include "Commun/K/KMeca/Switch/KMecaOffer.h"

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"

// Offers an object to the hero leaders that are close enough to a point and face it, by
// registering it with the game manager under each such leader's list index. Nothing happens when
// the manager, the group or its leader list is absent.
void KMecaOfferToFacingLeaders(IKSerializable* a_pObject, CVector3 const& a_vPoint, float a_fDistance)
{
    IKGameManager* pBase = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (!pBase || !pBase->IsKindOfClass(IKCommonGameManager::c_uIdent))
    {
        return;
    }
    auto* pManager = static_cast<IKCommonGameManager*>(pBase);
    IKGrpHero const* pGroup = pManager->GetHeroGroup();
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    if (!ppLeaders)
    {
        return;
    }
    // Testing before decrementing lets the unsigned index count down to 0 and stop without
    // wrapping, even for an empty list.
    for (unsigned i = pGroup->ExtGetNumberOfLeaders(); i-- > 0;)
    {
        IKHkHero const* pLeader = ppLeaders[i];
        if (!pLeader)
        {
            continue;
        }
        CVector3 const vToPoint = KVec::Sub(a_vPoint, pLeader->ExtGetPos());
        // A positive dot product means less than 90 degrees off the facing direction. A leader
        // exactly on the point gives 0 and gets no offer.
        if (KVec::Length(vToPoint) <= a_fDistance && KVec::Dot(vToPoint, pLeader->ExtGetDir()) > 0.0f)
        {
            pManager->ExtAddUsableObject(a_pObject, EHeroTakeControlPriority(1), uint8_t(i));
        }
    }
}
