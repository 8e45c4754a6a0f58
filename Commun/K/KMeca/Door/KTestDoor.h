// Test helpers of the door and the foldaway bridge: writers of their level
// records, a detector whose detections follow a script, and a trigger
// starter over compared data the test owns, and a camera service that only
// stands where a test puts it. Tests and the ".KWN" harness only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/CTriggerStarter.h"

namespace kdoor
{
class CCameraAt : public TKTestClass<1, 3, CKSrvCamera>
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    void Destroy() override {}
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
};

// The door's record after the hook's.
struct SDoorData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    float m_fOpeningDistance = 2.0f;
    float m_fSpeed = 1.0f;
    uint16_t m_u16ActionTable = 0;
    std::vector<IKSerializable*> m_ZoneA;
    std::vector<IKSerializable*> m_ZoneB;
    int m_iPairCount = -1;  // -1: the lists' size
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_apMeshes[2] = {nullptr, nullptr};
    IKSerializable* m_pSecondLeaf = nullptr;
    IKSerializable* m_apBlocking[2] = {nullptr, nullptr};
    uint32_t m_au32TriggerCounts[2] = {0, 0};  // references written: m_pSounds each, or the entries below
    IKSerializable* m_apTriggerEntries[2] = {nullptr, nullptr};  // what the opened and closed triggers raise
};

// The door's own fields, after the hook basics a level record starts with.
inline bool WriteDoorFields(IKFile* a_pFile, SDoorData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    uint8_t const u8Pairs = a_D.m_iPairCount < 0 ? uint8_t(a_D.m_ZoneA.size()) : uint8_t(a_D.m_iPairCount);
    bool bOk = PutValue(a_pFile, a_D.m_fOpeningDistance) && PutValue(a_pFile, a_D.m_fSpeed) &&
               PutValue(a_pFile, a_D.m_u16ActionTable) && PutValue(a_pFile, u8Pairs);
    for (IKSerializable* p : a_D.m_ZoneA)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_ZoneB)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pSounds) && KWriteReference(a_pFile, a_D.m_apMeshes[0]) &&
          KWriteReference(a_pFile, a_D.m_apMeshes[1]) && KWriteReference(a_pFile, a_D.m_pSecondLeaf) &&
          KWriteReference(a_pFile, a_D.m_apBlocking[0]) && KWriteReference(a_pFile, a_D.m_apBlocking[1]);
    if (a_eType == eSerializationLevel)
    {
        for (int t = 0; t < 2; ++t)
        {
            bOk = bOk && PutValue(a_pFile, a_D.m_au32TriggerCounts[t]);
            for (uint32_t i = 0; i < a_D.m_au32TriggerCounts[t]; ++i)
            {
                bOk = bOk && KWriteReference(a_pFile, a_D.m_apTriggerEntries[t] ? a_D.m_apTriggerEntries[t] : a_D.m_pSounds);
            }
        }
    }
    return bOk;
}

inline bool WriteDoor(IKFile* a_pFile, SDoorData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    return (a_eType != eSerializationLevel || kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags)) &&
           WriteDoorFields(a_pFile, a_D, a_eType);
}

// One segment's parts in the record's order: mesh B, railing, mesh A, plank, mesh C.
struct SBridgeSegment
{
    IKSerializable* m_pMeshB = nullptr;
    IKSerializable* m_pRailing = nullptr;
    IKSerializable* m_pMeshA = nullptr;
    IKSerializable* m_pPlank = nullptr;
    IKSerializable* m_pMeshC = nullptr;
};

struct SBridgeData
{
    IKSerializable* m_pLeaf = nullptr;
    std::vector<SBridgeSegment> m_Segments;
    int m_iSegmentCount = -1;  // -1: the list's size
    // Plank maximum speed, plank acceleration, stiffness, damping, threshold, maximum deviation.
    float m_afMotion[6] = {4.0f, 8.0f, 200.0f, 10.0f, 0.01f, 0.5f};
    IKSerializable* m_pSounds = nullptr;
    uint32_t m_u32TriggerCount = 0;
    float m_fPlankLength = 1.0f;
    float m_fRailingHeight = 0.8f;
    float m_fLastPlankRise = 0.3f;
};

// The bridge's own fields, after the hook basics its record starts with.
inline bool WriteBridgeFields(IKFile* a_pFile, SBridgeData const& a_D)
{
    using kmeca::PutValue;
    uint8_t const u8Count =
        a_D.m_iSegmentCount < 0 ? uint8_t(a_D.m_Segments.size()) : uint8_t(a_D.m_iSegmentCount);
    bool bOk = PutValue(a_pFile, u8Count);
    for (SBridgeSegment const& s : a_D.m_Segments)
    {
        bOk = bOk && KWriteReference(a_pFile, s.m_pMeshB) && KWriteReference(a_pFile, s.m_pRailing) &&
              KWriteReference(a_pFile, s.m_pMeshA) && KWriteReference(a_pFile, s.m_pPlank) &&
              KWriteReference(a_pFile, s.m_pMeshC);
    }
    for (float f : a_D.m_afMotion)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pSounds) && PutValue(a_pFile, a_D.m_u32TriggerCount);
    for (uint32_t i = 0; i < a_D.m_u32TriggerCount; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, a_D.m_pSounds);
    }
    return bOk && PutValue(a_pFile, a_D.m_fPlankLength) && PutValue(a_pFile, a_D.m_fRailingHeight) &&
           PutValue(a_pFile, a_D.m_fLastPlankRise);
}

inline bool WriteBridge(IKFile* a_pFile, SBridgeData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf) && WriteBridgeFields(a_pFile, a_D);
}

// A zone detector whose detection bits come from a script, one entry per
// Detect (entered, inside, left); past the script the last entry stays.
class CScriptDetector : public CKDetectorBase
{
public:
    enum EBits : uint32_t
    {
        eOut = 0,
        eEnter = eFlagEntered | eFlagInside,
        eIn = eFlagInside,
        eLeave = eFlagLeft,
    };
    CScriptDetector() { m_u32Flags = eFlagActive; }
    void Detect() override
    {
        uint32_t const u32Bits = m_uNext < m_Script.size() ? m_Script[m_uNext++] : eOut;
        m_u32Flags = (m_u32Flags & ~eFlagEvents) | u32Bits;
        ++m_iDetections;
    }
    // The next detections.
    void Then(std::vector<uint32_t> a_Script)
    {
        m_Script = std::move(a_Script);
        m_uNext = 0;
    }
    std::vector<uint32_t> m_Script;
    size_t m_uNext = 0;
    int m_iDetections = 0;
};

// A trigger starter whose one event the test owns, read back by Fired.
struct STestTrigger
{
    explicit STestTrigger(CTriggerStarter& a_rStarter) : m_rStarter(a_rStarter)
    {
        m_rStarter.m_ppEvents = m_apEvents;
        m_rStarter.m_ui32Count = 1;
    }
    ~STestTrigger()
    {
        m_rStarter.m_ppEvents = nullptr;
        m_rStarter.m_ui32Count = 0;
    }
    STestTrigger(STestTrigger const&) = delete;
    STestTrigger& operator=(STestTrigger const&) = delete;
    // Whether it fired since the last look.
    bool Fired() { return m_Event.TakeEvent(); }

    CTriggerStarter& m_rStarter;
    CKComparedData m_Event;
    CKComparedData* m_apEvents[1] = {&m_Event};
};
}  // namespace kdoor
