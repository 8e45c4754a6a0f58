// The class factory's rows of the game manager and the game's objects.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKCoreFactory.h"

// Each row names its class three times: the class itself and the owner of the type and id
// constants. All three must agree, since a copied row with one name left over would pair a class
// with another one's identity. KR5GameManagerTypes.h lists packed idents for the first ten
// classes, the id times 64 plus the type: 167 * 64 + 12 = 10700 for the manager.
K_REGISTER_CLASS(CKR5GameManager, CKR5GameManager::c_uClassType, CKR5GameManager::c_uClassID, 1);
K_REGISTER_CLASS(CKR5Player, CKR5Player::c_uClassType, CKR5Player::c_uClassID, 1);
K_REGISTER_CLASS(CKR5GameStructure, CKR5GameStructure::c_uClassType, CKR5GameStructure::c_uClassID, 1);
// Stage and State differ by two letters and have neighbouring idents, 223 and 222, so check these
// two rows closely when editing.
K_REGISTER_CLASS(CKR5GameStage, CKR5GameStage::c_uClassType, CKR5GameStage::c_uClassID, 1);
K_REGISTER_CLASS(CKR5GameState, CKR5GameState::c_uClassType, CKR5GameState::c_uClassID, 1);
K_REGISTER_CLASS(CKR5SpawnPoint, CKR5SpawnPoint::c_uClassType, CKR5SpawnPoint::c_uClassID, 1);
K_REGISTER_CLASS(CKR5GameModule, CKR5GameModule::c_uClassType, CKR5GameModule::c_uClassID, 1);
K_REGISTER_CLASS(CKR5DiamondHelmet, CKR5DiamondHelmet::c_uClassType, CKR5DiamondHelmet::c_uClassID, 1);
K_REGISTER_CLASS(CKR5Video, CKR5Video::c_uClassType, CKR5Video::c_uClassID, 1);
K_REGISTER_CLASS(CKR5ShoppingArea, CKR5ShoppingArea::c_uClassType, CKR5ShoppingArea::c_uClassID, 1);
// The classes from here down have no entry in R5Ident; their rows rely on the constants in the
// classes alone.
K_REGISTER_CLASS(CKR5FlashMenuOutGame, CKR5FlashMenuOutGame::c_uClassType, CKR5FlashMenuOutGame::c_uClassID, 1);
K_REGISTER_CLASS(CKR5FlashMenuInGame, CKR5FlashMenuInGame::c_uClassType, CKR5FlashMenuInGame::c_uClassID, 1);
K_REGISTER_CLASS(CKR5FlashInGame, CKR5FlashInGame::c_uClassType, CKR5FlashInGame::c_uClassID, 1);
K_REGISTER_CLASS(CKR5FlashInGameBoss, CKR5FlashInGameBoss::c_uClassType, CKR5FlashInGameBoss::c_uClassID, 1);
K_REGISTER_CLASS(CKR5ChallengeTimer, CKR5ChallengeTimer::c_uClassType, CKR5ChallengeTimer::c_uClassID, 1);
