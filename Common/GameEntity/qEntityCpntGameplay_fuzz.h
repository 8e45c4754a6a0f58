// The stored-object fuzz target's round trips of the gameplay settings and
// the hit-point persistent data: what loads must save the same twice.
// Included by the target's source after its round-trip helper.
#pragma once

#include "Common/GameEntity/qEntityCpntAttackPosComputer.h"
#include "Common/GameEntity/qEntityCpntBasicDamage.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntControllers.h"
#include "Common/GameEntity/qEntityCpntGroupSteering.h"
#include "Common/GameEntity/qEntityCpntHitPoint.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/GameEntity/qEntityCpntLookAt.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntityCpntSwipeAttack.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"

// Offers one input buffer in turn to a round trip for each of thirteen stored gameplay classes,
// passing pointer and size on unchanged, so the same bytes are tried as every kind whatever kind
// they were written as. The calls hand no results to each other, and a further stored class is
// reached from here only once it has its own line.
inline void qEntityCpntGameplayFuzzOne(uint8_t const* a_pData, size_t a_sSize)
{
    StoredFuzzRoundTrip<qCEntityCpntCharacterMoveSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntHittableSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntBasicDamageSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntHitPointSettings>(a_pData, a_sSize);
    // Unlike its neighbours this is saved state of a component, not settings, so it needs a line
    // beside the hit-point settings.
    StoredFuzzRoundTrip<qCEntityCpntHitPointPersistentData>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntSwipeAttackSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGroupSteeringSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntPadSteeringSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntKeyControllerSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntBasicPadControllerSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntLookAtSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntTopDownCameraSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntAttackPosComputerSettings>(a_pData, a_sSize);
}
