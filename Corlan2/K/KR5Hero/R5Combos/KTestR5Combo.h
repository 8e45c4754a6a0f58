// Test helpers of the potion combos: the writer of the Twister's record (its
// Save writes nothing, so the record exists only here), shared by its tests
// and its malformed-input row, and an outlet that records every call and
// answers as the test sets it. Tests only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace kr5combo
{
// The objects the record names, written as given so that a test can name
// objects of other kinds.
struct STwisterRefs
{
    IKSerializable* m_pNode = nullptr;
    IKSerializable* m_pNode2 = nullptr;
    IKSerializable* m_apFunnel[3] = {};
    IKSerializable* m_pBurst = nullptr;
    IKSerializable* m_pRing = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pVibration = nullptr;
    IKSerializable* m_pHdr = nullptr;
};

template <class T>
bool PutTwister(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value;
}

// The 51 fields in record order. The window count written is the table's
// unless a_pu32WindowCount names another (the table's entries follow, as
// many as it holds); the trigger starters are written empty.
inline bool WriteTwisterRecord(IKFile* a_pFile, CKR5ComboTwisterData& a_rD, STwisterRefs const& a_R,
                               uint32_t const* a_pu32WindowCount = nullptr)
{
    auto const Vector = [&](CVector3 const& a_v) {
        return PutTwister(a_pFile, a_v.x) && PutTwister(a_pFile, a_v.y) && PutTwister(a_pFile, a_v.z);
    };
    uint32_t const u32NoTrigger = 0;
    bool bOk = KWriteReference(a_pFile, a_R.m_pNode) && KWriteReference(a_pFile, a_R.m_pNode2) &&
               PutTwister(a_pFile, a_rD.Ladder.ui32Levels) && a_rD.SkyArcData.Save(a_pFile, eSerializationLevel) &&
               a_rD.GroundArcData.Save(a_pFile, eSerializationLevel) &&
               a_rD.FlashData.Save(a_pFile, eSerializationLevel);
    for (IKSerializable* pFunnel : a_R.m_apFunnel)
    {
        bOk = bOk && KWriteReference(a_pFile, pFunnel);
    }
    bOk = bOk && KWriteReference(a_pFile, a_R.m_pBurst) && Vector(a_rD.vThirdParticleOffset) &&
          Vector(a_rD.vGroundArcOffset) && PutTwister(a_pFile, a_rD.fGroundArcPeriod) &&
          PutTwister(a_pFile, a_rD.fDuration) && PutTwister(a_pFile, a_rD.fOrbitRadius) &&
          PutTwister(a_pFile, a_rD.fCenterSphereRadius) && PutTwister(a_pFile, a_rD.fSpeedLow) &&
          PutTwister(a_pFile, a_rD.fSpeedHigh) && PutTwister(a_pFile, a_rD.fTurnRateLow) &&
          PutTwister(a_pFile, a_rD.fTurnRateHigh) && PutTwister(a_pFile, a_rD.fSpinSpeedLow) &&
          PutTwister(a_pFile, a_rD.fSpinSpeedHigh) && PutTwister(a_pFile, a_rD.fScaleLow) &&
          PutTwister(a_pFile, a_rD.fScaleHigh) && PutTwister(a_pFile, a_rD.fScaleRate) &&
          PutTwister(a_pFile, a_rD.afUvScroll) && PutTwister(a_pFile, a_rD.afUvScrollHigh) &&
          a_rD.StartQuake.Save(a_pFile, eSerializationLevel) && PutTwister(a_pFile, a_rD.Ladder.ui8PunchesPerLevel) &&
          PutTwister(a_pFile, a_rD.fOrbitSpeedLow) && PutTwister(a_pFile, a_rD.fOrbitSpeedHigh) &&
          PutTwister(a_pFile, a_pu32WindowCount ? *a_pu32WindowCount : a_rD.Ladder.u32WindowCount);
    for (uint32_t i = 0; i < a_rD.Ladder.u32WindowCount; ++i)
    {
        bOk = bOk && PutTwister(a_pFile, a_rD.Ladder.pfWindows[i]);
    }
    return bOk && PutTwister(a_pFile, a_rD.ui8MaxCaptured) && PutTwister(a_pFile, a_rD.fFunnelRadiusBottom) &&
           PutTwister(a_pFile, a_rD.fFunnelHeightBottom) && PutTwister(a_pFile, a_rD.fFunnelRadiusTop) &&
           PutTwister(a_pFile, a_rD.fFunnelHeightTop) && PutTwister(a_pFile, a_rD.fCaptureRadiusLow) &&
           PutTwister(a_pFile, a_rD.fCaptureRadiusHigh) && PutTwister(a_pFile, a_rD.fRiseSpeedLow) &&
           PutTwister(a_pFile, a_rD.fRiseSpeedHigh) && PutTwister(a_pFile, a_rD.fAttraction) &&
           PutTwister(a_pFile, a_rD.fSpawnCutPeriod) && PutTwister(a_pFile, a_rD.Effects.ui8WeatherPreset) &&
           PutTwister(a_pFile, a_rD.fRingScaleRate) && KWriteReference(a_pFile, a_R.m_pRing) &&
           PutTwister(a_pFile, a_rD.fRingSwingAngle) && PutTwister(a_pFile, a_rD.fRingSwingSpeed) &&
           PutTwister(a_pFile, u32NoTrigger) && PutTwister(a_pFile, u32NoTrigger) &&
           KWriteReference(a_pFile, a_R.m_pSounds) && PutTwister(a_pFile, a_rD.Effects.ui8ScreenBlend) &&
           PutTwister(a_pFile, a_rD.Effects.ScreenColor) && KWriteReference(a_pFile, a_R.m_pVibration) &&
           KWriteReference(a_pFile, a_R.m_pHdr);
}

// A table of windows the data object owns (freed by its Destroy).
inline void SetWindows(CKR5ComboTwisterData& a_rD, std::vector<float> const& a_Windows)
{
    delete[] a_rD.Ladder.pfWindows;
    a_rD.Ladder.pfWindows = a_Windows.empty() ? nullptr : new float[a_Windows.size()];
    a_rD.Ladder.u32WindowCount = uint32_t(a_Windows.size());
    for (size_t i = 0; i < a_Windows.size(); ++i)
    {
        a_rD.Ladder.pfWindows[i] = a_Windows[i];
    }
}

// Records what a combo asks of the world, one line a call, and answers from
// its fields: arc nodes from a small pool, effects running until the test
// ends them, the camera's plane and axes as set.
class CTestComboOutlet : public CKR5ComboOutlet
{
public:
    std::vector<std::string> m_Log;
    unsigned m_uFreeNodes = 4;
    int m_aNodes[16] = {};
    unsigned m_uNextNode = 0;
    std::vector<IKFx*> m_Ended;  // nodes the test says have ended
    CVector3 m_vPlaneNormal{0.0f, 1.0f, 0.0f};
    float m_fPlaneDistance = -10.0f;  // the view's top at y = 10
    bool m_bCamera = true;
    std::vector<float> m_Gauges;

    void Log(char const* a_szFormat, double a_d1 = 0.0, double a_d2 = 0.0)
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, a_szFormat, a_d1, a_d2);
        m_Log.push_back(sz);
    }
    bool Has(std::string const& a_s) const
    {
        for (std::string const& s : m_Log)
        {
            if (s == a_s)
            {
                return true;
            }
        }
        return false;
    }
    std::string Joined() const
    {
        std::string s;
        for (std::string const& e : m_Log)
        {
            s += (s.empty() ? "" : ", ") + e;
        }
        return s;
    }

    void StartEffect(IKFxData*, IKSerializable*) override { Log("effect"); }
    IKFx* TakeEffect(IKFxData*, IKSerializable*) override
    {
        if (m_uFreeNodes == 0)
        {
            return nullptr;
        }
        --m_uFreeNodes;
        Log("take");
        return reinterpret_cast<IKFx*>(&m_aNodes[m_uNextNode++ % 16]);
    }
    bool IsEffectRunning(IKFx* a_pFx) override
    {
        for (IKFx* pEnded : m_Ended)
        {
            if (pEnded == a_pFx)
            {
                return false;
            }
        }
        return a_pFx != nullptr;
    }
    void SetArc(IKFx*, CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable*) override
    {
        m_vArcStart = a_vStart;
        m_vArcEnd = a_vEnd;
    }
    void UnLockEffect(IKFx*, IKSerializable*) override { Log("unlock"); }
    void ReleaseEffect(IKFx*, IKSerializable*) override { Log("release"); }
    void StartGlow(CKHDRFxData*, IKSerializable*) override { Log("glow on"); }
    void RemoveGlow(CKHDRFxData*, IKSerializable*) override { Log("glow off"); }
    void SwitchEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn) override
    {
        if (a_pEmitter)
        {
            Log(a_bOn ? "emitter on" : "emitter off");
        }
    }
    bool UpperFrustumPlane(CVector3& a_rvNormal, float& a_rfDistance) override
    {
        a_rvNormal = m_vPlaneNormal;
        a_rfDistance = m_fPlaneDistance;
        return m_bCamera;
    }
    void Quake(CKCameraQuakeDatas const*) override { Log("quake"); }
    void Vibration(CKVibrationData*, bool a_bStart) override { Log(a_bStart ? "vibration on" : "vibration off"); }
    void PlaySound(CKSoundDictionaryID*, unsigned a_uIndex, bool a_bLoop, bool a_bRestart) override
    {
        Log(a_bLoop ? "sound %.0f loop" : a_bRestart ? "sound %.0f restart" : "sound %.0f", a_uIndex);
    }
    void StopSound(CKSoundDictionaryID*, unsigned) override {}
    void ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        Log("preset %.0f in %.2f", a_u8Preset, a_fTime);
    }
    void StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        Log("preset %.0f out %.2f", a_u8Preset, a_fTime);
    }
    void ActivateTrigger(CTriggerStarter const&) override { Log("trigger"); }
    void SetCurrentCombo(uint8_t a_u8Combo) override { Log("combo %.0f", a_u8Combo); }
    void UpdateComboGauge(float a_fRatio) override { m_Gauges.push_back(a_fRatio); }
    void SpamPrompt(bool a_bShow) override { Log(a_bShow ? "prompt on" : "prompt off"); }
    void ColorizeScreen(CColor const& a_Color, uint8_t a_u8Blend) override
    {
        Log("tint %.0f blend %.0f", double(uint32_t(a_Color.r) << 16 | uint32_t(a_Color.g) << 8 | a_Color.b),
            a_u8Blend);
    }
    void ClearScreenColorization() override { Log("tint off"); }
    bool CameraAxes(CVector3& a_rvRight, CVector3& a_rvUp, CVector3& a_rvForward) override
    {
        a_rvRight = CVector3(1.0f, 0.0f, 0.0f);
        a_rvUp = CVector3(0.0f, 1.0f, 0.0f);
        a_rvForward = CVector3(0.0f, 0.0f, 1.0f);
        return m_bCamera;
    }
    void StopFirstPadMotors() override { Log("motors off"); }

    CVector3 m_vArcStart;
    CVector3 m_vArcEnd;
};
}  // namespace kr5combo
