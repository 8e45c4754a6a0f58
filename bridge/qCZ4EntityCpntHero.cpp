/*
 * Couples an entity to a hero hook of the game, in both directions. Linking work comes first:
 * _SetKBackPointer records the hook, Init resolves the bone names to indexes through it, and Link
 * turns the settings' pickers into component pointers. PostUpdate then pulls the hero's state
 * through the hook once per call, while the event methods are pushed from outside and act on the
 * pointers Link stored. A null pointer stands for something not found, and the code using it skips
 * that work.
 */
#include "bridge/qCZ4EntityCpntHero.h"

#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/GameEntity/qEntityValue.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/qUIWindow.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "bridge/qCZ4EntityCpntHeroSettings.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntHero);

void qCZ4EntityCpntHero::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// The settings are kept by reference, not copied, so they must outlive the component; Init and
// Link read them again each time they run.
qCZ4EntityCpntHero::qCZ4EntityCpntHero(qCZ4EntityCpntHeroSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, c_uHeroIdent), m_roHeroSettings(a_roSettings)
{
}

void qCZ4EntityCpntHero::_SetKBackPointer(bool a_bSet)
{
    // An object of the hero kind that is not a hero hook is not ours to follow.
    IKHkHero* const pHero = dynamic_cast<IKHkHero*>(m_pKObject);
    // The cast also gives null for a null object. When clearing, the hook is told first and
    // m_pHook is dropped after, so neither side keeps the other.
    if (pHero)
        pHero->SetHeroEntityCpnt(a_bSet ? this : nullptr);
    m_pHook = a_bSet ? pHero : nullptr;
}

void qCZ4EntityCpntHero::Init(qCEntity& a_roEntity)
{
    qCZ4EntityCpnt::Init(a_roEntity);
    qCTString<char> const& rsFirst = m_roHeroSettings.m_sFirstBoneName;
    qCTString<char> const& rsSecond = m_roHeroSettings.m_sSecondBoneName;
    if (!m_pHook || !rsFirst.GetLength() || !rsSecond.GetLength())
        return;
    IKSerializable* const pLeaf = m_pHook->GetSceneLeafObject();
    // This kind check is what makes the static_cast below valid; a leaf of another kind leaves the
    // component without bones.
    if (!pLeaf || !pLeaf->IsKindOfClass(c_uAnimatedNodeIdent))
        return;
    CAnimatedNode* const pNode = static_cast<CAnimatedNode*>(pLeaf);
    // Every bone is looked at: the last one of a name wins.
    unsigned int const uBones = pNode->GetNbBones();
    // Index 255 is the "no bone" mark, so the walk stops before it and the highest index that can
    // be stored is 254.
    for (unsigned int u = 0; u < uBones && u < c_uNoBone; ++u)
    {
        // A record may fill its size with no terminator.
        qCTStr<char> const sBone = qCZ4AnimNodeAdditionnalData::GetBoneRecordName(pNode->GetBoneName(u));
        // The first name takes precedence. With both names "Hand" and bones Hand, Foot, Hand, the
        // first index ends at 2 and the second stays 255.
        if (sBone.Equals(rsFirst))
            m_uFirstBone = u;
        else if (sBone.Equals(rsSecond))
            m_uSecondBone = u;
    }
    // A set m_pBoneNode implies that both indexes are valid; PostUpdate relies on this and tests
    // only the node.
    if (m_uFirstBone != c_uNoBone && m_uSecondBone != c_uNoBone)
        m_pBoneNode = pNode;
}

void qCZ4EntityCpntHero::Link()
{
    qCZ4EntityCpnt::Link();
    qCEntity& roEntity = *m_pEntity;
    m_pLeader = m_roHeroSettings.m_oLeaderPicker.GetCpnt(roEntity);
    m_apFuryLevels[0] = m_roHeroSettings.m_oFuryLevel1Picker.GetCpnt(roEntity);
    m_apFuryLevels[1] = m_roHeroSettings.m_oFuryLevel2Picker.GetCpnt(roEntity);
    m_apFuryLevels[2] = m_roHeroSettings.m_oFuryLevel3Picker.GetCpnt(roEntity);
    m_pBalanceUi = m_roHeroSettings.m_oBalanceUiPicker.GetCpntT<qCEntityCpntGameUi>(roEntity);
    m_pInWaterFx = m_roHeroSettings.m_oInWaterFxPicker.GetCpntT<qCEntityCpntFx>(roEntity);
    m_pHiddenShadowState = m_roHeroSettings.m_oHiddenShadowStatePicker.GetCpntT<qCEntityCpntState>(roEntity);
    m_pCrossHair = m_roHeroSettings.m_oCrossHairPicker.GetCpnt(roEntity);
    // The cursor is looked up only here, so one added to the window later is found at the next
    // Link.
    qCUIWindow* const pWindow = m_pBalanceUi ? m_pBalanceUi->GetWindow() : nullptr;
    m_pBalanceCursor = pWindow ? pWindow->FindChildByIdentifierRecT<qCUIWindow>("CURSOR_FRAME"_qs) : nullptr;
}

void qCZ4EntityCpntHero::Unlink()
{
    // With these null, PostUpdate returns at its first test and _SetFuryLevel does nothing until
    // Link runs again.
    m_pLeader = nullptr;
    m_apFuryLevels[0] = m_apFuryLevels[1] = m_apFuryLevels[2] = nullptr;
    qCZ4EntityCpnt::Unlink();
}

tEntityValueSignal* qCZ4EntityCpntHero::GrabValueSignal(int a_iId)
{
    switch (a_iId)
    {
    // The signals are members, so the returned address is good only while this component lives.
    case c_iWaterHeightValueId: return &m_oWaterHeightSignal;
    case c_iFirstBoneValueId: return &m_oFirstBoneSignal;
    case c_iSecondBoneValueId: return &m_oSecondBoneSignal;
    default: return qCZ4EntityCpnt::GrabValueSignal(a_iId);
    }
}

void qCZ4EntityCpntHero::PostUpdate(qSTime const&)
{
    // A missing leader component stops the whole update, position and bones included, not just the
    // leader switch.
    if (!m_pHook || !m_pLeader)
        return;
    bool const bLeader = m_pHook->ExtIsLeader();
    // Compared with the component's real state rather than a stored flag, so a leader switched by
    // other code is brought back in step at the next update.
    if (bLeader && !m_pLeader->IsActivated())
        SafeActivate(m_pLeader);
    else if (!bLeader && m_pLeader->IsActivated())
        SafeDeactivate(m_pLeader);

    if (CSGMovable const* const pNode = m_pHook->GetSceneLeaf<CSGMovable>())
    {
        LwV3d const& roPos = pNode->WorldMatrix().pos;
        m_pEntity->SetPosition(V2V(CVector3(roPos.x, roPos.y, roPos.z)));
    }

    if (!m_pBoneNode)
        return;
    // These matrices are relative to the node. If either is missing, neither signal is sent, so
    // listeners get both points or none.
    LwMatrix const* const pFirst = m_pBoneNode->GetNodeRelativeBoneMatrix(m_uFirstBone);
    LwMatrix const* const pSecond = m_pBoneNode->GetNodeRelativeBoneMatrix(m_uSecondBone);
    if (!pFirst || !pSecond)
        return;
    CVector3 const aBones[2] = {CVector3(pFirst->pos.x, pFirst->pos.y, pFirst->pos.z),
                                CVector3(pSecond->pos.x, pSecond->pos.y, pSecond->pos.z)};
    CVector3 aWorld[2];
    // The node's world matrix brings both points to world space. With the node at (11, 21, 31) and
    // turned about y only, a bone at (0, 3, 0) comes out at (11, 24, 31).
    CMatrix34(m_pBoneNode->WorldMatrix()).TransformPoints(aWorld, aBones, 2);
    m_oFirstBoneSignal.Call(qCEntityValueUnion(V2V(aWorld[0])));
    m_oSecondBoneSignal.Call(qCEntityValueUnion(V2V(aWorld[1])));
}

// The level is a zero-based index from 0 to 2 and is not range-checked; the three public setters
// pass constants.
void qCZ4EntityCpntHero::_SetFuryLevel(unsigned int a_uLevel, bool a_bOn)
{
    qIEntityCpnt* const pLevel = m_apFuryLevels[a_uLevel];
    if (!pLevel)
        return;
    if (!a_bOn)
    {
        if (pLevel->IsActivated())
            SafeDeactivate(pLevel);
        return;
    }
    // A level that is already active returns before the loop, so other active levels stay as they
    // are.
    if (pLevel->IsActivated())
        return;
    // Switching goes in index order, not "off" before "on": turning on level 2 with 1 and 3 active
    // gives off 1, on 2, off 3.
    for (unsigned int u = 0; u < 3; ++u)
    {
        if (u == a_uLevel)
            SafeActivate(pLevel);
        else
            SafeDeactivateCpnt(m_apFuryLevels[u]);
    }
}

void qCZ4EntityCpntHero::_Switch(bool& a_rbFlag, bool a_bOn, qIEntityCpnt* a_pCpnt)
{
    // The test is against the last request, not the component's state. The flag is stored even
    // when there is no component, so the getters still report it.
    if (a_rbFlag == a_bOn)
        return;
    a_rbFlag = a_bOn;
    if (a_pCpnt)
        SafeSetActivate(a_pCpnt, a_bOn);
}

void qCZ4EntityCpntHero::SetIsInWater(bool a_bInWater) { _Switch(m_bInWater, a_bInWater, m_pInWaterFx); }

void qCZ4EntityCpntHero::UpdateWaterHeight(float a_fHeight)
{
    m_fWaterHeight = a_fHeight;
    // Only the height is replaced: an entity at (1, 2, 3) with water at -4 sends (1, -4, 3).
    // Without an entity, x and z are 0.
    qCVec3 v = m_pEntity ? m_pEntity->GetPosition() : qCVec3(0.0f, 0.0f, 0.0f);
    v.m_fY = a_fHeight;
    m_oWaterHeightSignal.Call(qCEntityValueUnion(v));
}

void qCZ4EntityCpntHero::HideShadow(bool a_bHide) { _Switch(m_bShadowHidden, a_bHide, m_pHiddenShadowState); }

void qCZ4EntityCpntHero::ShowTelephericCrossHair(bool a_bShow) { _Switch(m_bCrossHairShown, a_bShow, m_pCrossHair); }

void qCZ4EntityCpntHero::ShowTelephericBalance()
{
    // No flag is kept for the balance UI; its own activation state decides, which makes repeated
    // calls harmless.
    if (m_pBalanceUi && !m_pBalanceUi->IsActivated())
        SafeActivate(m_pBalanceUi);
}

void qCZ4EntityCpntHero::HideTelephericBalance()
{
    if (m_pBalanceUi && m_pBalanceUi->IsActivated())
        SafeDeactivate(m_pBalanceUi);
}

void qCZ4EntityCpntHero::UpdateTelephericBalanceAngle(float a_fAngle)
{
    // Stored before the cursor test, so GetBalanceAngle answers even without a cursor.
    m_fBalanceAngle = a_fAngle;
    if (!m_pBalanceCursor)
        return;
    float const fCos = std::cos(a_fAngle), fSin = std::sin(a_fAngle);
    // A plain rotation with no offset: angle 0 gives (1, 0, 0, 1, 0, 0), and 0.5 gives about
    // (0.878, 0.479, -0.479, 0.878, 0, 0).
    m_pBalanceCursor->m_m2Anim = qCMatrix2(fCos, fSin, -fSin, fCos, 0.0f, 0.0f);
}
