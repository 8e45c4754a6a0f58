// The game's rules over the common bonus pool.
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKBeaconAccessor.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"

// Decides, from the pool's one kind in m_u32BonusType, who may catch a bonus, who is credited and
// which manager call it triggers. The manager is looked up afresh on each use and may be null: the
// catch rules then allow the catch and change no catcher, and no effect is applied. ApplyEffect
// repeats the catch check itself, so it holds for direct calls too.
K_REGISTER_CLASS(CKGrpR5BonusPool, CKGrpR5BonusPool::c_uClassType, CKGrpR5BonusPool::c_uClassID, 1);

CKR5GameManager* CKGrpR5BonusPool::GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The kind check makes the downcast valid; a manager of another kind counts as none.
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                           : nullptr;
}

bool CKGrpR5BonusPool::IsGroundOK(CGroundContactDatasInOut const* a_pGround)
{
    // Any one refused bit is enough: 0x20 & 0x1C is 0 and passes, 0x4 & 0x1C is 4 and is refused.
    // A contact without a mesh is refused too.
    return a_pGround && a_pGround->m_pMesh && (a_pGround->m_pMesh->m_ui16SecondFlags & c_u32RefusedGroundBits) == 0;
}

bool CKGrpR5BonusPool::IsCatcherAllowedToCatch(IKHook*)
{
    if (m_u32BonusType != eKindPotion)
    {
        return true;
    }
    CKR5GameManager* pManager = GameManager();
    IKR5LevelPotion* pPotion = pManager ? pManager->GetLevelPotion() : nullptr;
    // Refused only when a potion is found and active; without a manager or a level potion the
    // catch is allowed.
    return !(pPotion && pPotion->IsPotionActive());
}

IKHook* CKGrpR5BonusPool::IsCatcherChanged(IKHook* a_pHook)
{
    // The order matters: the null test comes before the kind test, and that one before the cast to
    // IKHkHero. Null as the answer means the catcher stays.
    if (m_u32BonusType != eKindPotion || !a_pHook || !a_pHook->IsKindOfClass(IKHkHero::c_uIdent) ||
        static_cast<IKHkHero*>(a_pHook)->ExtGetIndex() != 1)
    {
        return nullptr;
    }
    CKR5GameManager* pManager = GameManager();
    IKGrpHero* pHeroes = pManager ? pManager->GetHeroGroup() : nullptr;
    return pHeroes ? pHeroes->ExtGetHero(0) : nullptr;
}

void CKGrpR5BonusPool::ApplyEffect(IKHook* a_pHook)
{
    CKR5GameManager* pManager = GameManager();
    if (!pManager || !IsCatcherAllowedToCatch(a_pHook))
    {
        return;
    }
    switch (m_u32BonusType)
    {
    case eKindPotion: pManager->ExtPlayerTakePotion(); break;
    case eKindHelmet: pManager->ExtPlayerTakeHelmet(); break;
    case eKindMegaHelmet: pManager->ExtPlayerTakeMegaHelmet(); break;
    case eKindDiamondHelmet:
    {
        // Without a set of the diamond kind there is no helmet to name: the
        // bonus is still caught, the helmet call is skipped.
        CKBeaconAccessor accessor;
        if (GetNearestBeaconSet(c_u8DiamondBeaconKind, accessor))
        {
            pManager->ExtPlayerTakeDiamondHelmet(accessor);
        }
        break;
    }
    case eKindMultiplier: pManager->ExtPlayerTakeMultiplier(); break;
    case eKindMegaMultiplier: pManager->ExtPlayerTakeMegaMultiplier(); break;
    case eKindHealth: pManager->ExtPlayerTakeHealth(); break;
    case eKindShield: pManager->ExtPlayerTakeShield(); break;
    default: break;  // kinds of other games: caught, nothing applied
    }
}
