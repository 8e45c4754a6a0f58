// The ".KWN" malformed-input harness's row for the level potion group: its
// record with no references and with emitters, the shock volume and the
// sound dictionary named, read over a table of what it names; the harness's
// mutations give the refusals (a short record at any field, references of
// other classes, counts past the bytes). An accepted group is used: started,
// drunk, updated through its sequence, given its messages, stopped and
// destroyed, on an outlet that reaches nothing (the services are not this
// row's). Included by KTestKwnMalformed.h after KTestKwnMeca.h. Tests only.
#pragma once

#include "Corlan2/K/KR5Potions/CKGrpR5LevelPotion.h"
#include "Corlan2/K/KR5Potions/CKR5PotionOutlet.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kwnmalformed
{
// Answers as a level without Corlan, camera or pad would, and acts on nothing.
class CKwnQuietPotionOutlet : public CKR5PotionOutlet
{
public:
    bool PlayerIsDead() override { return false; }
    bool CorlanUnderCombo() override { return false; }
    CVector3 CorlanGround() override { return CVector3(); }
    CVector3 CorlanHead() override { return CVector3(0.0f, 2.0f, 0.0f); }
    bool TakeCorlan(IKSerializable*, CAnimationDictionary*) override { return true; }
    bool CorlanAnimationEnds(float) override { return true; }
    void ReleaseCorlan() override {}
    void StartEffect(IKFxData*, IKSerializable*) override {}
    IKFx* TakeEffect(IKFxData*, IKSerializable*) override { return nullptr; }
    void StartGlow(CKHDRFxData*, IKSerializable*) override {}
    void RemoveGlow(CKHDRFxData*, IKSerializable*) override {}
    void SwitchEmitter(CParticlesNodeFx*, bool) override {}
    void PlaceEmitter(CParticlesNodeFx*, CVector3 const&) override {}
    void KillParticles(CParticlesNodeFx*) override {}
    bool UpperFrustumPlane(CVector3&, float&) override { return false; }
    void Quake(CKCameraQuakeDatas const*) override {}
    void PlaceShockVolume(IKBoundingVolume* a_pVolume, CVector3 const&, float a_fRadius) override
    {
        if (a_pVolume)
        {
            a_pVolume->m_fRadius = a_fRadius;
        }
    }
    void WakeShockVolume(IKBoundingVolume*, bool) override {}
    void Vibration(CKVibrationData*, bool) override {}
    void ReInitCombos() override {}
    void PlaySound(CKSoundDictionaryID*, unsigned, bool, bool) override {}
    void StopSound(CKSoundDictionaryID*, unsigned) override {}
    void ChangePreset(uint8_t, float, IKSerializable const*) override {}
    void StopPreset(uint8_t, float, IKSerializable const*) override {}
    void ActivateTrigger(CTriggerStarter const& a_Trigger) override { a_Trigger.Activate(); }
};

struct SKwnPotion
{
    SKwnPotion() : m_Table({&m_aEmitters[0], &m_aEmitters[1], &m_Volume, &m_Sounds, &m_Leaf}) {}
    CParticlesNodeFx m_aEmitters[2];
    CKBoundingSphere m_Volume;
    CKSoundDictionaryID m_Sounds;
    CSGLeaf m_Leaf;
    kgl::CTestAnimClock m_Clock{0.125f};
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> LevelPotionSeeds(CKwnWorld&)
{
    SKwnPotion o;
    std::vector<Bytes> seeds;
    for (bool bNamed : {false, true})
    {
        CKGrpR5LevelPotion group;
        group.fReuseDelay = 1.0f;
        group.fWarningTime = 0.5f;
        group.fDuration = 2.0f;
        group.fArcTime = 0.25f;
        group.fSparkPeriod = 0.25f;
        group.fShockMaxRadius = 1.0f;
        group.fShockGrowth = 4.0f;
        group.fHaloHoldTime = 0.25f;
        group.fHaloDecayRate = 10.0f;
        group.fHaloAmplitude = 1.0f;
        group.afRingDelays[0] = group.afRingDelays[1] = 0.25f;
        group.fShockDelay = 0.125f;
        group.fCrackleMaxInterval = 0.5f;
        group.fKnockBack1 = 2.0f;
        group.fKnockBack2 = 3.0f;
        group.ui8WeatherPreset = 1;
        if (bNamed)
        {
            group.pSparkParticles = &o.m_aEmitters[0];
            group.pHaloParticles = &o.m_aEmitters[1];
            group.pRingParticles = &o.m_aEmitters[0];
            group.apPillarParticles[1] = &o.m_aEmitters[1];
            group.pShockVolume = &o.m_Volume;
            group.pSounds = &o.m_Sounds;
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kmeca::WriteGroupBasics(f) && group.Save(f, eSerializationLevel) == 1;
        }));
        group.Destroy();
    }
    return seeds;
}

inline int ReadLevelPotion(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPotion o;
    CKwnQuietPotionOutlet outlet;
    CKGrpR5LevelPotion group;
    group.m_pOutlet = &outlet;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && group.PostLoad(eSerializationLevel) == 1)
    {
        group.Start();
        group.IsAPotionActivable();
        group.ExtActivatePotion();
        // A potion of any duration or timing the mutations give: a bounded run.
        for (int i = 0; i < 64 && group.bActive; ++i)
        {
            group.Update(&o.m_Clock);
        }
        group.ExtActivatePotion();
        group.ExtGetPotionRatioTime();
        group.ExtLaunchTribalExplosion();
        SR5EnemyHitProperties hit;
        for (unsigned short u16 : {uint16_t(0x1304), uint16_t(0x0940), uint16_t(0x2601), uint16_t(0x0900)})
        {
            group.MessageProc(u16, &hit);
        }
        group.Restart();
        group.Stop();
    }
    group.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
