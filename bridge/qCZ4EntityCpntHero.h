// The hero's mirror component: every frame the entity follows the hero, a
// leader component follows the hero's leadership and two named bones publish
// their world points; the hero's events (fury level, water, shadow, cable
// car) switch the components its settings pick.
#pragma once

#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "bridge/qCZ4EntityCpnt.h"

class CAnimatedNode;
class IKHkHero;
class qCEntityCpntFx;
class qCEntityCpntGameUi;
class qCEntityCpntState;
class qCUIWindow;
class qCZ4EntityCpntHeroSettings;

class qCZ4EntityCpntHero : public qCZ4EntityCpnt, public IKHeroEntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntHero, qIEntityCpnt, 261911960)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uHeroIdent = 13954;        // the game's hero hook kind
    static constexpr unsigned int c_uAnimatedNodeIdent = 1355;
    static constexpr unsigned int c_uNoBone = 255;
    static constexpr int c_iWaterHeightValueId = 266157757;
    static constexpr int c_iFirstBoneValueId = 266854740;
    static constexpr int c_iSecondBoneValueId = 266854741;

    explicit qCZ4EntityCpntHero(qCZ4EntityCpntHeroSettings const& a_roSettings);

    // The base's, then the hero's bones when both names are given.
    void Init(qCEntity& a_roEntity) override;
    void Link() override;
    void Unlink() override;   // forgets the leader and the fury levels only
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void PostUpdate(qSTime const& a_roTime) override;

    // Each does nothing when its level's component was not found; the other
    // levels are switched only when found.
    void SetHeroFuryLevel1(bool a_bOn) override { _SetFuryLevel(0, a_bOn); }
    void SetHeroFuryLevel2(bool a_bOn) override { _SetFuryLevel(1, a_bOn); }
    void SetHeroFuryLevel3(bool a_bOn) override { _SetFuryLevel(2, a_bOn); }

    void SetIsInWater(bool a_bInWater) override;
    void UpdateWaterHeight(float a_fHeight) override;   // sends on every call
    void HideShadow(bool a_bHide) override;             // hiding activates the state
    void ShowTelephericCrossHair(bool a_bShow) override;
    void ShowTelephericBalance();
    void HideTelephericBalance();
    void UpdateTelephericBalanceAngle(float a_fAngle);  // radians

    IKHkHero* GetHook() const { return m_pHook; }
    bool IsInWater() const { return m_bInWater; }
    float GetWaterHeight() const { return m_fWaterHeight; }
    CAnimatedNode* GetBoneNode() const { return m_pBoneNode; }
    unsigned int GetFirstBone() const { return m_uFirstBone; }
    unsigned int GetSecondBone() const { return m_uSecondBone; }
    qCUIWindow* GetBalanceCursor() const { return m_pBalanceCursor; }
    float GetBalanceAngle() const { return m_fBalanceAngle; }

protected:
    void _SetKBackPointer(bool a_bSet) override;

private:
    void _SetFuryLevel(unsigned int a_uLevel, bool a_bOn);
    // A stored flag and the component it switches: nothing while unchanged.
    static void _Switch(bool& a_rbFlag, bool a_bOn, qIEntityCpnt* a_pCpnt);

    qCZ4EntityCpntHeroSettings const& m_roHeroSettings;
    IKHkHero* m_pHook = nullptr;                           // the hero hook; null for another kind
    qIEntityCpnt* m_pLeader = nullptr;
    qIEntityCpnt* m_apFuryLevels[3] = {nullptr, nullptr, nullptr};
    qCEntityCpntGameUi* m_pBalanceUi = nullptr;
    float m_fBalanceAngle = 0.0f;
    qCUIWindow* m_pBalanceCursor = nullptr;                // "CURSOR_FRAME" of the balance UI's window
    bool m_bInWater = false;
    // Stays null until the entity system has an effect component kind: no
    // unfiltered search that could pick a wrong component.
    qCEntityCpntFx* m_pInWaterFx = nullptr;
    float m_fWaterHeight = 0.0f;
    CAnimatedNode* m_pBoneNode = nullptr;
    unsigned int m_uFirstBone = c_uNoBone;
    unsigned int m_uSecondBone = c_uNoBone;
    bool m_bShadowHidden = false;
    qCEntityCpntState* m_pHiddenShadowState = nullptr;
    bool m_bCrossHairShown = false;
    qIEntityCpnt* m_pCrossHair = nullptr;
    tEntityValueSignal m_oWaterHeightSignal;
    tEntityValueSignal m_oFirstBoneSignal;
    tEntityValueSignal m_oSecondBoneSignal;
};
