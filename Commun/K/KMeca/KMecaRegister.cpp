// The class factory's rows of the mechanism components, groups and
// mechanisms; the mechanism hook bases are abstract and have none.
#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Crate/CKHkCrate.h"
#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"
#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/CKHkSwitch.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherAuto.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "K/KCore/CKCoreFactory.h"

// Puts each concrete mechanism class into the class factory, one K_REGISTER_CLASS row a class. A
// row hands over the class itself, the type and ID read from the class's own constants, and a
// final number chosen row by row. As the two constants are read through the class, renumbering a
// class in its header changes its row with no edit here. The macro names members of the class, so
// a class needs its full declaration from the includes above before it can have a row.
K_REGISTER_CLASS(CKMecaCpnt, CKMecaCpnt::c_uClassType, CKMecaCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKPushCpnt, CKPushCpnt::c_uClassType, CKPushCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKTargetCpnt, CKTargetCpnt::c_uClassType, CKTargetCpnt::c_uClassID, 1);
// Groups go in through the same macro as hooks and components. What tells the kinds apart here is
// the c_uClassType each class supplies, not the row's place in the list.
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
// A variant needs a row of its own beside the plain class. It must also declare its own
// c_uClassID: if it merely inherited one, C++ name lookup would find the base's constant, and the
// row would compile while repeating the base's ID.
K_REGISTER_CLASS(CKHkTelepherAuto, CKHkTelepherAuto::c_uClassType, CKHkTelepherAuto::c_uClassID, 1);
K_REGISTER_CLASS(CKHkTelepherTowed, CKHkTelepherTowed::c_uClassType, CKHkTelepherTowed::c_uClassID, 1);
K_REGISTER_CLASS(CKTelepherTowedCpnt, CKTelepherTowedCpnt::c_uClassType, CKTelepherTowedCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCounter, CKHkCounter::c_uClassType, CKHkCounter::c_uClassID, 1);
// No include above bears this class's name, so its declaration arrives through another class's
// header. Check for such passengers before dropping an include that looks unused.
K_REGISTER_CLASS(CKNumber, CKNumber::c_uClassType, CKNumber::c_uClassID, 1);
K_REGISTER_CLASS(CKHkEnemyTarget, CKHkEnemyTarget::c_uClassType, CKHkEnemyTarget::c_uClassID, 1);
K_REGISTER_CLASS(CKHkEnemyTargetPit, CKHkEnemyTargetPit::c_uClassType, CKHkEnemyTargetPit::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCheckPoint, CKHkCheckPoint::c_uClassType, CKHkCheckPoint::c_uClassID, 1);
// The last argument is 12 here, where most rows pass 1. It belongs to this class alone, so a row
// copied from this one must not keep it unthinkingly.
K_REGISTER_CLASS(CKHkMovableBloc, CKHkMovableBloc::c_uClassType, CKHkMovableBloc::c_uClassID, 12);
K_REGISTER_CLASS(CKMovableBlocCpnt, CKMovableBlocCpnt::c_uClassType, CKMovableBlocCpnt::c_uClassID, 2);
K_REGISTER_CLASS(CKHkWaterWork, CKHkWaterWork::c_uClassType, CKHkWaterWork::c_uClassID, 1);
// The hook passes 5 and its component below passes 8, while the movable bloc's pair passes 12 and
// 2. Neither side is regularly the larger, so one value can't be worked out from the other.
K_REGISTER_CLASS(CKHkPushBomb, CKHkPushBomb::c_uClassType, CKHkPushBomb::c_uClassID, 5);
K_REGISTER_CLASS(CKPushBombCpnt, CKPushBombCpnt::c_uClassType, CKPushBombCpnt::c_uClassID, 8);
K_REGISTER_CLASS(CKHkPressionStone, CKHkPressionStone::c_uClassType, CKHkPressionStone::c_uClassID, 1);
K_REGISTER_CLASS(CKHkSwitch, CKHkSwitch::c_uClassType, CKHkSwitch::c_uClassID, 1);
K_REGISTER_CLASS(CKHkActivator, CKHkActivator::c_uClassType, CKHkActivator::c_uClassID, 1);
K_REGISTER_CLASS(CKHkLockMachineGun, CKHkLockMachineGun::c_uClassType, CKHkLockMachineGun::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCrate, CKHkCrate::c_uClassType, CKHkCrate::c_uClassID, 1);
K_REGISTER_CLASS(CKGrpCrate, CKGrpCrate::c_uClassType, CKGrpCrate::c_uClassID, 1);
// Of the three crate rows, this one alone departs from 1: the hook and the group pass 1, the
// component 4.
K_REGISTER_CLASS(CKCrateCpnt, CKCrateCpnt::c_uClassType, CKCrateCpnt::c_uClassID, 4);
K_REGISTER_CLASS(CKHkBonusHolder, CKHkBonusHolder::c_uClassType, CKHkBonusHolder::c_uClassID, 1);
K_REGISTER_CLASS(CKBonusHolderCpnt, CKBonusHolderCpnt::c_uClassType, CKBonusHolderCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkBonusSpitter, CKHkBonusSpitter::c_uClassType, CKHkBonusSpitter::c_uClassID, 1);
K_REGISTER_CLASS(CKHkCrumblyZone, CKHkCrumblyZone::c_uClassType, CKHkCrumblyZone::c_uClassID, 1);
// Like the bonus spitter above, the animated zone has no include under its own name and depends on
// a header listed for another class.
K_REGISTER_CLASS(CKHkCrumblyZoneAnimated, CKHkCrumblyZoneAnimated::c_uClassType, CKHkCrumblyZoneAnimated::c_uClassID, 1);
K_REGISTER_CLASS(CKCrumblyZoneCpnt, CKCrumblyZoneCpnt::c_uClassType, CKCrumblyZoneCpnt::c_uClassID, 1);
K_REGISTER_CLASS(CKHkSlotMachine, CKHkSlotMachine::c_uClassType, CKHkSlotMachine::c_uClassID, 1);
K_REGISTER_CLASS(CKSMCpnt, CKSMCpnt::c_uClassType, CKSMCpnt::c_uClassID, 1);
