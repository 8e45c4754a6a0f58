// Seeds of the stored-object fuzz target for the gameplay components (move,
// steering, controls, camera, hits and damage): settings game objects written
// by our own writer at every minor of each kind, and the awkward values a
// file can carry (old picker arrays of odd counts, unknown steering types,
// keys past the key table, NaN distances). Used by the seed tool only.
#pragma once

#include <limits>
#include <string>

#include "Common/GameEntity/qEntityCpntAttackPosComputer.h"
#include "Common/GameEntity/qEntityCpntBasicDamage.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntControllers.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntGroupSteering.h"
#include "Common/GameEntity/qEntityCpntHitPoint.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/GameEntity/qEntityCpntLookAt.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntityCpntPerception_seeds.h"
#include "Common/GameEntity/qEntityCpntSwipeAttack.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"

namespace qEntityCpntGameplaySeeds
{
using qEntityCpntPerceptionSeeds::NewGo;
using qEntityCpntPerceptionSeeds::WriteMinors;

template <class T>
T* New()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// A sibling of the main settings, auto-activated, under that name.
template <class T>
T* AddSibling(qCEntitySettingsGo& a_roGo, char const* a_szName)
{
    T* const p = New<T>();
    p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_bAutoActivate = true;
    a_roGo.GrabEntitySettings().m_vpCpntSettings.AddParam(p);
    return p;
}

inline void WriteAll(std::string const& a_sFolder)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();

    // Character move reading pad steering, with a look-at beside it.
    qCEntityCpntCharacterMoveSettings* const pMove = New<qCEntityCpntCharacterMoveSettings>();
    pMove->m_fMaxMoveSpeed = 4.0f;
    pMove->m_oSteeringValuePicker.m_oCpntId.SetName("Steer"_qs);
    pMove->m_oSteeringValuePicker.m_iValueId = 265455012;
    pMove->m_oLinkToMoveState.m_oCpntName.SetName("Gpn"_qs);
    qCEntitySettingsGo* pGo = NewGo(pMove);
    AddSibling<qCEntityCpntPadSteeringSettings>(*pGo, "Steer")->m_oPadValuePicker.m_oDefaultValue.SetValue(qCVec3(0.0f, 0.0f, 1.0f));
    AddSibling<qCEntityCpntLookAtSettings>(*pGo, "Look");
    WriteMinors<qCEntityCpntCharacterMoveSettings>(a_sFolder, "gameplay-move", *pGo, 7);
    // The old picker array with counts 0, 7 and 2^32 - 1 (the writer puts six).
    std::string const sOld = qEntityCpntPerceptionSeeds::SaveAtMinor<qCEntityCpntCharacterMoveSettings>(*pGo, 3, false);
    for (char const* szCount : {"0", "7", "4294967295"})
        Write(a_sFolder, std::string("gameplay-move-pickers-") + szCount + ".ot",
              Replace(sOld, "u|Array.Length=6", std::string("u|Array.Length=") + szCount));
    pMove->m_fSlowMoveAnimSpeed = pMove->m_fFastMoveAnimSpeed = 0.0f;
    pMove->m_fMinMoveSpeed = fNaN;
    Write(a_sFolder, "gameplay-move-zero-anim-nan-speed.ob", SaveBinary(*pGo));
    qISerializer::_DestroyObject(pGo);

    // Pad steering at every minor.
    qCEntityCpntPadSteeringSettings* const pPad = New<qCEntityCpntPadSteeringSettings>();
    pPad->m_fSlowPadRatio = pPad->m_fFastPadRatio = 0.5f;
    pGo = NewGo(pPad);
    WriteMinors<qCEntityCpntPadSteeringSettings>(a_sFolder, "gameplay-pad-steering", *pGo, 3);
    qISerializer::_DestroyObject(pGo);

    // Group steering with a detector, at both minors; types -1 and 8 flee.
    qCEntityCpntGroupSteeringSettings* const pGroup = New<qCEntityCpntGroupSteeringSettings>();
    pGroup->m_eSteeringType = qSSteeringType::Seek;
    pGroup->m_oMaxSpeedValuePicker.m_oDefaultValue.SetValue(2.0f);
    pGo = NewGo(pGroup);
    AddSibling<qCEntityCpntGpnDetectorSettings>(*pGo, "Det")->m_bIgnoreOwnEntity = false;
    WriteMinors<qCEntityCpntGroupSteeringSettings>(a_sFolder, "gameplay-group-steering", *pGo, 1);
    for (int iType : {-1, 8})
    {
        pGroup->m_eSteeringType = iType;
        Write(a_sFolder, "gameplay-group-steering-type" + std::to_string(iType) + ".ob", SaveBinary(*pGo));
    }
    qISerializer::_DestroyObject(pGo);

    // A target with hittable, hit points (death: basic damage) and an attacker's swipe.
    qCEntityCpntHitPointSettings* const pHit = New<qCEntityCpntHitPointSettings>();
    pHit->m_oHittablePicker.m_oCpntName.SetName("H"_qs);
    pHit->m_oActivateOnDeath.m_oCpntName.SetName("Dmg"_qs);
    pHit->m_bSavable = true;
    pGo = NewGo(pHit);
    AddSibling<qCEntityCpntHittableSettings>(*pGo, "H");
    qCEntityCpntBasicDamageSettings* const pDamage = AddSibling<qCEntityCpntBasicDamageSettings>(*pGo, "Dmg");
    pDamage->m_bAutoActivate = false;
    pDamage->m_fDamageValue = 10.0f;
    qCEntityCpntSwipeAttackSettings* const pSwipe = AddSibling<qCEntityCpntSwipeAttackSettings>(*pGo, "Swipe");
    pSwipe->m_bSingleAttack = false;
    AddSibling<qCEntityCpntGpnDetectorSettings>(*pGo, "Det")->m_bIgnoreOwnEntity = false;
    AddSibling<qCEntityCpntAttackPosComputerSettings>(*pGo, "Pos")->m_oDetectorPicker.m_oCpntName.SetName("Det"_qs);
    WriteMinors<qCEntityCpntHitPointSettings>(a_sFolder, "gameplay-hit-points", *pGo, 3);
    WriteMinors<qCEntityCpntBasicDamageSettings>(a_sFolder, "gameplay-basic-damage", *pGo, 2);
    WriteMinors<qCEntityCpntSwipeAttackSettings>(a_sFolder, "gameplay-swipe", *pGo, 3);
    pHit->m_fMaxHitPoints = 0.0f;
    Write(a_sFolder, "gameplay-hit-points-zero.ob", SaveBinary(*pGo));
    qISerializer::_DestroyObject(pGo);

    // Controllers (a key past the key table) and the camera (NaN distance and fov).
    qCEntityCpntKeyControllerSettings* const pKey = New<qCEntityCpntKeyControllerSettings>();
    pKey->m_oTargetCpnt.m_oCpntName.SetName("Gpn"_qs);
    pGo = NewGo(pKey);
    AddSibling<qCEntityCpntBasicPadControllerSettings>(*pGo, "Pad")->m_oQuadUpCpnt.m_oCpntName.SetName("Gpn"_qs);
    qCEntityCpntTopDownCameraSettings* const pCamera = AddSibling<qCEntityCpntTopDownCameraSettings>(*pGo, "Cam");
    WriteMinors<qCEntityCpntKeyControllerSettings>(a_sFolder, "gameplay-controls-camera", *pGo, 0);
    pKey->m_eKey = 100000;
    pCamera->m_fDistance = fNaN;
    pCamera->m_fFov = fNaN;
    pCamera->m_fBlendTime = 0.0f;
    Write(a_sFolder, "gameplay-controls-camera-odd.ob", SaveBinary(*pGo));
    qISerializer::_DestroyObject(pGo);
}
} // namespace qEntityCpntGameplaySeeds
