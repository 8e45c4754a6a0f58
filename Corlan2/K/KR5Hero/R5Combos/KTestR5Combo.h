// Test helpers of the potion combos: the writers of the three data objects'
// records (their Save writes nothing, so the records exist only here),
// shared by their tests and their malformed-input rows, and an outlet that
// records every call and answers as the test sets it. Tests only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace kr5combo
{
// Each field read holds the value written to the same field: a record
// whose reader takes two fields in swapped order fails here.
inline void ExpectSameFloats(std::vector<float*> const& a_Read, std::vector<float*> const& a_Written)
{
    // A fatal check returns from this helper on a size mismatch, which keeps the loop from
    // indexing past the shorter list. The calling test itself runs on.
    ASSERT_EQ(a_Read.size(), a_Written.size());
    for (size_t i = 0; i < a_Read.size(); ++i)
    {
        // Exact equality fits here, since the floats are written as raw bytes with no rounding. A
        // swap of two fields shows only when the test gave them different values.
        EXPECT_EQ(*a_Read[i], *a_Written[i]) << "float " << i;
    }
}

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

// Writes the value's bytes as they lie in memory, so the argument's type sets the field's width.
// An array passed as such goes out whole, but a pointer would write its address, which is why the
// tables are written entry by entry. The three record writers share it.
template <class T>
bool PutTwister(IKFile* a_pFile, T const& a_Value)
{
    // A short write counts as a failure, and the callers' && chains then skip the rest of the
    // record.
    return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value;
}

// The 51 fields in record order. The window count written is the table's
// unless a_pu32WindowCount names another (the table's entries follow, as
// many as it holds); the trigger starters are written empty.
inline bool WriteTwisterRecord(IKFile* a_pFile, CKR5ComboTwisterData& a_rD, STwisterRefs const& a_R,
                               uint32_t const* a_pu32WindowCount = nullptr)
{
    // The components go out one by one as x, y, z, so the record does not depend on how CVector3
    // is laid out or padded in memory.
    auto const Vector = [&](CVector3 const& a_v) {
        return PutTwister(a_pFile, a_v.x) && PutTwister(a_pFile, a_v.y) && PutTwister(a_pFile, a_v.z);
    };
    // Declared as uint32_t because PutTwister takes the width from the type: an empty starter is
    // four zero bytes.
    uint32_t const u32NoTrigger = 0;
    // The && chain runs left to right, so its order is the record's order, and moving a term moves
    // the field. The ladder is not written in one piece: its level word comes third, while its
    // punch count and windows follow much later.
    bool bOk = KWriteReference(a_pFile, a_R.m_pNode) && KWriteReference(a_pFile, a_R.m_pNode2) &&
               PutTwister(a_pFile, a_rD.Ladder.ui32Levels) && a_rD.SkyArcData.Save(a_pFile, eSerializationLevel) &&
               a_rD.GroundArcData.Save(a_pFile, eSerializationLevel) &&
               a_rD.FlashData.Save(a_pFile, eSerializationLevel);
    // Testing bOk first means that nothing more is written after a failure, so a broken record
    // ends at the field that failed.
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
    // The loop runs on the table's own count, not the overriding one, so a false count never reads
    // past the array. With three windows and a count of 1000, the record says 1000 and holds three
    // floats, and the next bytes belong to the fields after the table.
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

// A shock-wave description that can be saved and read back: its curves hold a key each.
inline void SetSavableWave(CKShockWaveFxData& a_rWave, float a_fDuration)
{
    a_rWave.m_fDuration = a_fDuration;
    float const afKey[2] = {0.0f, 1.0f};
    // The count of 1 makes the two floats of afKey a single key, and the three curves get the same
    // one.
    a_rWave.m_Radius.SetKeys(afKey, 1);
    a_rWave.m_Height.SetKeys(afKey, 1);
    a_rWave.m_Alpha.SetKeys(afKey, 1);
}

// A float table written as a count (a_pu32Count, else its own) and its entries.
inline bool PutComboTable(IKFile* a_pFile, float const* a_pTable, uint32_t a_u32Count, uint32_t const* a_pu32Count)
{
    // The count comes first, then the entries really held: a table of two with a given count of 5
    // writes 5 and two floats. A null a_pu32Count writes the true count.
    bool bOk = PutTwister(a_pFile, a_pu32Count ? *a_pu32Count : a_u32Count);
    // With a count of 0 the table is not touched, so its pointer may be null.
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        bOk = bOk && PutTwister(a_pFile, a_pTable[i]);
    }
    return bOk;
}

// As with the twister's references, the base type lets a test put an object of the wrong kind in a
// slot. Slots the test does not set stay null and are still written in their place.
struct SMonolithRefs
{
    IKSerializable* m_pType = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pImpact = nullptr;
    IKSerializable* m_pVibration = nullptr;
    IKSerializable* m_pHdr = nullptr;
};

// The four embedded descriptions alone, as the passes other than 0 and 4 to 6 read them.
inline bool WriteMonolithDescriptions(IKFile* a_pFile, CKR5ComboMonolithRainData& a_rD, ESerializationType a_eType)
{
    // The order is the stream's layout, and a Save that answers anything but 1 fails the whole.
    // WriteMonolithRecord ends with the same four, so both paths change together.
    return a_rD.SkyArcData.Save(a_pFile, a_eType) == 1 && a_rD.FlashData.Save(a_pFile, a_eType) == 1 &&
           a_rD.ShockWaveData.Save(a_pFile, a_eType) == 1 && a_rD.CrashQuake.Save(a_pFile, a_eType) == 1;
}

// Fields 1 to 18 (the counts as given, when given), then the four embedded
// descriptions.
inline bool WriteMonolithRecord(IKFile* a_pFile, CKR5ComboMonolithRainData& a_rD, SMonolithRefs const& a_R,
                                uint32_t const* a_pu32Intervals = nullptr, uint32_t const* a_pu32Windows = nullptr)
{
    // The two tables are fields 10 and 11, and their counts can be falsified separately. A false
    // count in the first also shifts where a reader looks for the second, so a test of the second
    // should leave the first as it is.
    return KWriteReference(a_pFile, a_R.m_pType) && KWriteReference(a_pFile, a_R.m_pSounds) &&
           KWriteReference(a_pFile, a_R.m_pImpact) && PutTwister(a_pFile, a_rD.fDuration) &&
           PutTwister(a_pFile, a_rD.fPunchGain) && PutTwister(a_pFile, a_rD.fGaugeDecay) &&
           PutTwister(a_pFile, a_rD.fRiseHeight) && PutTwister(a_pFile, a_rD.fMonolithSpeed) &&
           PutTwister(a_pFile, a_rD.fTargetRadius) &&
           PutComboTable(a_pFile, a_rD.afThrowIntervals, a_rD.u32ThrowIntervalCount, a_pu32Intervals) &&
           PutComboTable(a_pFile, a_rD.afPunchWindows, a_rD.u32PunchWindowCount, a_pu32Windows) &&
           PutTwister(a_pFile, a_rD.Effects.ui8WeatherPreset) && PutTwister(a_pFile, a_rD.Effects.ui8ScreenBlend) &&
           PutTwister(a_pFile, a_rD.Effects.ScreenColor) && PutTwister(a_pFile, a_rD.fThrowSpread) &&
           KWriteReference(a_pFile, a_R.m_pVibration) && KWriteReference(a_pFile, a_R.m_pHdr) &&
           PutTwister(a_pFile, a_rD.fSpawnCutPeriod) && WriteMonolithDescriptions(a_pFile, a_rD, eSerializationLevel);
}

// A table the data object owns, with room for at least four.
inline void SetRainTable(float*& a_rpTable, uint32_t& a_ru32Count, std::vector<float> const& a_Values)
{
    // The old table is freed first, so the pointer must be null or come from new[]; a pointer to a
    // local or static array would break here.
    delete[] a_rpTable;
    // The trailing () zeroes the room: two values give four floats, the last two 0, while the
    // count says 2. An empty list still allocates four and leaves the count at 0.
    a_rpTable = new float[a_Values.size() > 4 ? a_Values.size() : 4]();
    a_ru32Count = uint32_t(a_Values.size());
    for (size_t i = 0; i < a_Values.size(); ++i)
    {
        a_rpTable[i] = a_Values[i];
    }
}

// The three spiral references open the lightning record, and the volume is the last reference in
// it, just before the spawn cut period. Unset slots stay null.
struct SLightningRefs
{
    IKSerializable* m_apSpiral[3] = {};
    IKSerializable* m_pHit = nullptr;
    IKSerializable* m_pTrail = nullptr;
    IKSerializable* m_pBall = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pVibration = nullptr;
    IKSerializable* m_pHdr = nullptr;
    IKSerializable* m_pVolume = nullptr;
};

// The 46 fields in record order; the window count as given, when given.
inline bool WriteLightningRecord(IKFile* a_pFile, CKR5ComboLightningData& a_rD, SLightningRefs const& a_R,
                                 uint32_t const* a_pu32Windows = nullptr)
{
    bool bOk = true;
    for (IKSerializable* p : a_R.m_apSpiral)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    // The level word is the seventh field, ahead of the four embedded descriptions, while the
    // punch count and the windows come after the duration. The descriptions must answer exactly 1,
    // and the chain stops at the first failure.
    return bOk && KWriteReference(a_pFile, a_R.m_pHit) && KWriteReference(a_pFile, a_R.m_pTrail) &&
           KWriteReference(a_pFile, a_R.m_pBall) && PutTwister(a_pFile, a_rD.Ladder.ui32Levels) &&
           a_rD.ArcData.Save(a_pFile, eSerializationLevel) == 1 && a_rD.FlashData.Save(a_pFile, eSerializationLevel) == 1 &&
           a_rD.PowerBallData.Save(a_pFile, eSerializationLevel) == 1 &&
           a_rD.ShockWaveData.Save(a_pFile, eSerializationLevel) == 1 && PutTwister(a_pFile, a_rD.ui8ArcCount) &&
           PutTwister(a_pFile, a_rD.fHeightOffset) && PutTwister(a_pFile, a_rD.fArcLength) &&
           PutTwister(a_pFile, a_rD.fSpiralSpeed) && PutTwister(a_pFile, a_rD.fSpiralRadius) &&
           PutTwister(a_pFile, a_rD.fSpiralRadiusSpeed) && PutTwister(a_pFile, a_rD.afSpiralHeights) &&
           PutTwister(a_pFile, a_rD.fTrailLength) && PutTwister(a_pFile, a_rD.fTrailFollowSpeed) &&
           PutTwister(a_pFile, a_rD.fTrailSpin) && PutTwister(a_pFile, a_rD.fTrailJitter) &&
           PutTwister(a_pFile, a_rD.fTrailStartHeight) && PutTwister(a_pFile, a_rD.fTrailRadius) &&
           PutTwister(a_pFile, a_rD.fFlashLead) && PutTwister(a_pFile, a_rD.fFlashPeriod) &&
           PutTwister(a_pFile, a_rD.fDuration) && PutTwister(a_pFile, a_rD.Ladder.ui8PunchesPerLevel) &&
           PutComboTable(a_pFile, a_rD.Ladder.pfWindows, a_rD.Ladder.u32WindowCount, a_pu32Windows) &&
           PutTwister(a_pFile, a_rD.Effects.ui8WeatherPreset) && PutTwister(a_pFile, a_rD.fBallScaleRate) &&
           PutTwister(a_pFile, a_rD.fBallScaleLow) && PutTwister(a_pFile, a_rD.fBallScaleHigh) &&
           PutTwister(a_pFile, a_rD.fBallValueA) && PutTwister(a_pFile, a_rD.fBallValueB) &&
           PutTwister(a_pFile, a_rD.fBallFactorTop) && PutTwister(a_pFile, a_rD.fHitShowTime) &&
           KWriteReference(a_pFile, a_R.m_pSounds) && PutTwister(a_pFile, a_rD.fPitchStart) &&
           PutTwister(a_pFile, a_rD.fPitchRate) && PutTwister(a_pFile, a_rD.fLoopPitchLow) &&
           PutTwister(a_pFile, a_rD.fLoopPitchHigh) && PutTwister(a_pFile, a_rD.Effects.ui8ScreenBlend) &&
           PutTwister(a_pFile, a_rD.Effects.ScreenColor) && KWriteReference(a_pFile, a_R.m_pVibration) &&
           KWriteReference(a_pFile, a_R.m_pHdr) && KWriteReference(a_pFile, a_R.m_pVolume) &&
           PutTwister(a_pFile, a_rD.fSpawnCutPeriod);
}

// A table of windows the data object owns (freed by its Destroy).
template <class TData>
inline void SetWindows(TData& a_rD, std::vector<float> const& a_Windows)
{
    // The table must be null or come from new[], as it is freed before being replaced. TData can
    // be any data object with a Ladder member.
    delete[] a_rD.Ladder.pfWindows;
    // An empty list leaves a null table and a count of 0, the case in which SR5ComboLadder::Window
    // answers false and CheckLevel keeps the level with a gauge of 0. Unlike SetRainTable, there
    // is no spare room past the last value.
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
    // TakeEffect counts this down and ReleaseEffect does not raise it again, so a test that wants
    // more nodes sets it itself.
    unsigned m_uFreeNodes = 4;
    // These ints serve as sixteen distinct addresses to hand out as nodes; their values are not
    // used.
    int m_aNodes[16] = {};
    unsigned m_uNextNode = 0;
    std::vector<IKFx*> m_Ended;  // nodes the test says have ended
    CVector3 m_vPlaneNormal{0.0f, 1.0f, 0.0f};
    // A point on the plane satisfies normal . p + distance = 0: with the normal (0, 1, 0), y = 10
    // gives 10 - 10 = 0.
    float m_fPlaneDistance = -10.0f;  // the view's top at y = 10
    // Answers for both UpperFrustumPlane and CameraAxes, so clearing it takes away the two
    // together.
    bool m_bCamera = true;
    // The gauge ratios stay out of m_Log, so expected log lines need not account for gauge
    // updates.
    std::vector<float> m_Gauges;

    // Both numbers are passed on as doubles whatever the format uses, and printf ignores those
    // left over. A format must therefore use conversions such as %.0f, not %d, even for an index.
    // Lines longer than 95 characters are cut.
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
            // The whole line must match: "sound 3" is not found when the log holds "sound 3 loop".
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
            // The separator goes before an entry once there is text, so two calls read "take,
            // release" with no comma at either end.
            s += (s.empty() ? "" : ", ") + e;
        }
        return s;
    }

    void StartEffect(IKFxData*, IKSerializable*) override { Log("effect"); }
    IKFx* TakeEffect(IKFxData*, IKSerializable*) override
    {
        // An empty pool answers null and logs nothing, so the count of "take" lines is the count
        // of nodes given out.
        if (m_uFreeNodes == 0)
        {
            return nullptr;
        }
        --m_uFreeNodes;
        Log("take");
        // The pointer is an address to compare, not a real effect, and must not be dereferenced.
        // After sixteen takes the addresses repeat, so a node listed in m_Ended would then read as
        // ended for its new user too.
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
        // A null node is not running; any other node runs until the test puts it in m_Ended.
        return a_pFx != nullptr;
    }
    void SetArc(IKFx*, CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable*) override
    {
        // Not logged: the last arc's ends are kept for the test to compare, and a later call
        // overwrites them.
        m_vArcStart = a_vStart;
        m_vArcEnd = a_vEnd;
    }
    void UnLockEffect(IKFx*, IKSerializable*) override { Log("unlock"); }
    void ReleaseEffect(IKFx*, IKSerializable*) override { Log("release"); }
    void StartGlow(CKHDRFxData*, IKSerializable*) override { Log("glow on"); }
    void RemoveGlow(CKHDRFxData*, IKSerializable*) override { Log("glow off"); }
    void SwitchEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn) override
    {
        // A null emitter leaves no line, so a test sees only the switches that had an emitter to
        // act on.
        if (a_pEmitter)
        {
            Log(a_bOn ? "emitter on" : "emitter off");
        }
    }
    bool UpperFrustumPlane(CVector3& a_rvNormal, float& a_rfDistance) override
    {
        // The outputs are filled even when the answer is false, so the return value alone tells
        // that there is no camera.
        a_rvNormal = m_vPlaneNormal;
        a_rfDistance = m_fPlaneDistance;
        return m_bCamera;
    }
    void Quake(CKCameraQuakeDatas const*) override { Log("quake"); }
    void Vibration(CKVibrationData*, bool a_bStart) override { Log(a_bStart ? "vibration on" : "vibration off"); }
    void PlaySound(CKSoundDictionaryID*, unsigned a_uIndex, bool a_bLoop, bool a_bRestart) override
    {
        // Loop takes precedence over restart in the text: a call with both set logs as "sound 3
        // loop", and the restart flag does not show.
        Log(a_bLoop ? "sound %.0f loop" : a_bRestart ? "sound %.0f restart" : "sound %.0f", a_uIndex);
    }
    void ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        // Times print with two decimals: preset 3 started by SR5ComboEffects::Start reads "preset
        // 3 in 1.05", and its Stop reads "preset 3 out 0.50".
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
        // Red, green and blue are packed into one number and printed in decimal: (1, 2, 3) gives
        // 65536 + 512 + 3, so "tint 66051". A double holds these 24 bits exactly.
        Log("tint %.0f blend %.0f", double(uint32_t(a_Color.r) << 16 | uint32_t(a_Color.g) << 8 | a_Color.b),
            a_u8Blend);
    }
    void ClearScreenColorization() override { Log("tint off"); }
    bool CameraAxes(CVector3& a_rvRight, CVector3& a_rvUp, CVector3& a_rvForward) override
    {
        // The axes are fixed to the world's, so offsets along right, up and forward can be checked
        // directly as x, y and z.
        a_rvRight = CVector3(1.0f, 0.0f, 0.0f);
        a_rvUp = CVector3(0.0f, 1.0f, 0.0f);
        a_rvForward = CVector3(0.0f, 0.0f, 1.0f);
        return m_bCamera;
    }
    void StopFirstPadMotors() override { Log("motors off"); }

    // ---- The hero's and the rain's and lightning's calls ----
    std::vector<unsigned> m_Stopped;  // sounds stopped, in order (kept apart from the log)
    bool m_bSoundsFree = true;
    unsigned m_uHits = 0;
    std::vector<CVector3> m_Fired;  // the monoliths' sky points
    std::vector<float> m_Pitches;   // the pitch set last on each sound (-1: never)
    SR5EnemyHitProperties m_LastHit;
    // The -1 here and in the camera mode and the emitter circle marks a call that has not come
    // yet, so a test can tell it from a value of 0.
    float m_fTimeScale = -1.0f;
    int m_iCameraMode = -1;
    void Line(std::string const& a_s) { m_Log.push_back(a_s); }
    // Four significant digits, trailing zeros dropped: 2.0 gives "2" and 12.3456 gives "12.35".
    // From 10000 up the exponent form appears, as in "1.235e+04", so expected lines with large
    // positions must use it.
    static std::string F(float a_f)
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, "%.4g", double(a_f));
        return sz;
    }
    void StopSound(CKSoundDictionaryID*, unsigned a_uIndex) override { m_Stopped.push_back(a_uIndex); }
    void PlaySoundWith(CKSoundDictionaryID*, unsigned a_uIndex, SR5SoundRequest const& a_R) override
    {
        // The parts come in a fixed order and drop out when not requested, a negative pitch or
        // minimum distance meaning none: a full line reads "play 2 pitch 1.5 at 0 1 0 range 5-40
        // loop".
        std::string s = "play " + std::to_string(a_uIndex);
        if (a_R.m_fPitch >= 0.0f)
        {
            s += " pitch " + F(a_R.m_fPitch);
        }
        if (!a_R.m_b2D)
        {
            s += " at " + F(a_R.m_vPosition.x) + " " + F(a_R.m_vPosition.y) + " " + F(a_R.m_vPosition.z);
        }
        if (a_R.m_fMinDistance >= 0.0f)
        {
            s += " range " + F(a_R.m_fMinDistance) + "-" + F(a_R.m_fMaxDistance);
        }
        Line(s + (a_R.m_bLoop ? " loop" : ""));
    }
    bool IsSoundFree(CKSoundDictionaryID*, unsigned) override { return m_bSoundsFree; }
    void SetSoundPitch(CKSoundDictionaryID*, unsigned a_uIndex, float a_fPitch) override
    {
        // The list grows to reach the index: a first pitch on sound 3 makes four entries, of which
        // 0 to 2 hold -1. The test must check the size before reading a sound that may not have
        // been set.
        if (m_Pitches.size() <= a_uIndex)
        {
            m_Pitches.resize(a_uIndex + 1, -1.0f);
        }
        m_Pitches[a_uIndex] = a_fPitch;
    }
    void PadTimedVibration(IKSerializable*, uint8_t a_u8Channel, uint8_t a_u8Motor1, uint8_t a_u8Motor2,
                           float a_fDuration) override
    {
        // The line holds channel, first motor/second motor and duration, as in "vibration 1 200/0
        // 0.5". std::to_string prints the uint8_t values as numbers, where streaming them would
        // print characters.
        Line("vibration " + std::to_string(a_u8Channel) + " " + std::to_string(a_u8Motor1) + "/" +
             std::to_string(a_u8Motor2) + " " + F(a_fDuration));
    }
    void StopPadVibration(IKSerializable*, uint8_t a_u8Channel) override
    {
        Line("vibration stop " + std::to_string(a_u8Channel));
    }
    void CameraSectorMode(uint8_t a_u8Mode) override { m_iCameraMode = a_u8Mode; }
    void SetTimeScale(float a_fScale) override { m_fTimeScale = a_fScale; }
    void LaunchShockWave(IKFx*, CVector3 const& a_vAt, IKSerializable* a_pBoundingOwner, IKSerializable*) override
    {
        // The ending " hits" shows that a bounding owner was passed; without one the line stops
        // after the position.
        Line("wave at " + F(a_vAt.x) + " " + F(a_vAt.y) + " " + F(a_vAt.z) + (a_pBoundingOwner ? " hits" : ""));
    }
    void LaunchExplosion(IKFx*, CVector3 const&, IKSerializable*) override { Line("explosion"); }
    void AttachFireBall(IKFx*, CSGLeaf*, IKSerializable*) override { Line("fire ball on"); }
    void FadeOffFireBall(IKFx*, IKSerializable*) override { Line("fire ball off"); }
    void PlacePowerBall(IKFx*, CVector3 const& a_vAt, IKSerializable*) override { m_vBall = a_vAt; }
    // The start set by SetArc stays as it was, so the pair then holds the old start and the new
    // end.
    void MoveArcEnd(IKFx*, CVector3 const& a_vEnd, IKSerializable*) override { m_vArcEnd = a_vEnd; }
    void AddEmitterPoint(CParticlesNodeFx*, CVector3 const& a_vAt) override
    {
        Line("impact at " + F(a_vAt.x) + " " + F(a_vAt.y) + " " + F(a_vAt.z));
    }
    void SetEmitterCircle(CParticlesNodeFx*, float a_fValue) override { m_fCircle = a_fValue; }
    void FireProjectile(IKProjectileType*, CVector3 const& a_vFrom, CVector3 const&, float, IKSerializable*) override
    {
        // Just the starting point is kept; the target, the speed argument and the owner are not
        // recorded.
        m_Fired.push_back(a_vFrom);
    }
    void HitEnemy(CKHkR5Enemy*, SR5EnemyHitProperties const& a_Hit, CVector3 const&) override
    {
        // Hits are counted, but only the last one's properties are kept. The enemy pointer is not
        // touched, so it need not point to a real enemy.
        ++m_uHits;
        m_LastHit = a_Hit;
    }
    void PlaceShockVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vAt, float a_fRadius) override
    {
        m_vVolume = a_vAt;
        // The position is noted and the base class then does its own placing, so a test's volume
        // goes through the same code as with a plain outlet.
        CKR5ComboOutlet::PlaceShockVolume(a_pVolume, a_vAt, a_fRadius);
    }
    void WakeShockVolume(IKBoundingVolume* a_pVolume, bool a_bAwake) override
    {
        Line(a_bAwake ? "volume awake" : "volume asleep");
        // The call is passed on to the hero's own WakeVolume as well as logged, so the volume
        // handed in must be one that function can take.
        CKHkR5Hero::WakeVolume(a_pVolume, a_bAwake);
    }
    CVector3 m_vBall;
    CVector3 m_vVolume;
    float m_fCircle = -1.0f;

    CVector3 m_vArcStart;
    CVector3 m_vArcEnd;
};
}  // namespace kr5combo
