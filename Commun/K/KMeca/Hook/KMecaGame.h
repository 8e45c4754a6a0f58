// The game objects a machine asks of the game manager: the common game
// manager of the yellow pages (null without one, or for another kind) and
// the first leader of its hero group (null without one).
#pragma once

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "K/KCore/CKYellowPages.h"

inline IKCommonGameManager* KMecaCommonGameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)
               : nullptr;
}

inline IKHkHero* KMecaFirstLeader()
{
    IKCommonGameManager const* pManager = KMecaCommonGameManager();
    return pManager ? pManager->GetFirstLeader() : nullptr;
}
