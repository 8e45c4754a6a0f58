// The class factory's rows of the mechanism components, groups and
// mechanisms; the mechanism hook bases are abstract and have none.
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherAuto.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKMecaCpnt, CKMecaCpnt::c_uClassType, CKMecaCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKPushCpnt, CKPushCpnt::c_uClassType, CKPushCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKTargetCpnt, CKTargetCpnt::c_uClassType, CKTargetCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKGrpMeca, CKGrpMeca::c_uClassType, CKGrpMeca::c_uClassID, 1);
K_REGISTER_CLASS(CKGrpMecaLast, CKGrpMecaLast::c_uClassType, CKGrpMecaLast::c_uClassID, 1);
K_REGISTER_CLASS(CKHkDoor, CKHkDoor::c_uClassType, CKHkDoor::c_uClassID, 1);
K_REGISTER_CLASS(CKHkFoldawayBridge, CKHkFoldawayBridge::c_uClassType, CKHkFoldawayBridge::c_uClassID, 1);
K_REGISTER_CLASS(CKHkToll, CKHkToll::c_uClassType, CKHkToll::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCatapult, CKHkCatapult::c_uClassType, CKHkCatapult::c_uClassID, 1);
K_REGISTER_CLASS(CKCatapultCpnt, CKCatapultCpnt::c_uClassType, CKCatapultCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkBumper, CKHkBumper::c_uClassType, CKHkBumper::c_uClassID, 1);
K_REGISTER_CLASS(CKBumperCpnt, CKBumperCpnt::c_uClassType, CKBumperCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkPlatform, CKHkPlatform::c_uClassType, CKHkPlatform::c_uClassID, 1);
K_REGISTER_CLASS(CKHkRollingBarrel, CKHkRollingBarrel::c_uClassType, CKHkRollingBarrel::c_uClassID, 1);
K_REGISTER_CLASS(CKRollingBarrelCpnt, CKRollingBarrelCpnt::c_uClassType, CKRollingBarrelCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkTelepher, CKHkTelepher::c_uClassType, CKHkTelepher::c_uClassID, 1);
K_REGISTER_CLASS(CKHkTelepherAuto, CKHkTelepherAuto::c_uClassType, CKHkTelepherAuto::c_uClassID, 1);
K_REGISTER_CLASS(CKHkTelepherTowed, CKHkTelepherTowed::c_uClassType, CKHkTelepherTowed::c_uClassID, 1);
K_REGISTER_CLASS(CKTelepherTowedCpnt, CKTelepherTowedCpnt::c_uClassType, CKTelepherTowedCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCounter, CKHkCounter::c_uClassType, CKHkCounter::c_uClassID, 1);
K_REGISTER_CLASS(CKNumber, CKNumber::c_uClassType, CKNumber::c_uClassID, 1);
K_REGISTER_CLASS(CKHkEnemyTarget, CKHkEnemyTarget::c_uClassType, CKHkEnemyTarget::c_uClassID, 1);
K_REGISTER_CLASS(CKHkEnemyTargetPit, CKHkEnemyTargetPit::c_uClassType, CKHkEnemyTargetPit::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCheckPoint, CKHkCheckPoint::c_uClassType, CKHkCheckPoint::c_uClassID, 1);
K_REGISTER_CLASS(CKHkSlotMachine, CKHkSlotMachine::c_uClassType, CKHkSlotMachine::c_uClassID, 1);
K_REGISTER_CLASS(CKSMCpnt, CKSMCpnt::c_uClassType, CKSMCpnt::c_uClassID, 1);
