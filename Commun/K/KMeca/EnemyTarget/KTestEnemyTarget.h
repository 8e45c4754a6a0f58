// Test helpers of the enemy targets: the writers of the target's and the
// pit's records, and a hook of the enemy kind.
// Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/KTestClasses.h"

namespace kenemytarget
{
// A hook of the enemy kind, for the pit's aim and arrival messages.
class CTestEnemy : public TKTestClass<2, 904, IKHook>
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // The base knows this class as (2, 904); answering for (2, 80) as well lets it pass a
        // check for the enemy kind without a real enemy. Every other ident is left to the base.
        return a_uIdent == KMakeIdent(2, 80) || TKTestClass::IsKindOfClass(a_uIdent);
    }
};

// Members stand in the order the record holds them, and each has a default or starts empty, so a
// test sets just the fields it is about. A reference left null is still handed to the writer, so
// no field drops out of the record.
struct STargetData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pDetector = nullptr;
    uint8_t m_u8TurnsPerHit = 2;
    uint8_t m_u8EnemiesNeeded = 3;
    int32_t m_i32BonusKind = -1;
    float m_fLockAngle = 90.0f;
    float m_fSpinSpeed = 20.0f;
    IKSerializable* m_pHitVolume = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pCounter = nullptr;
    IKSerializable* m_pFrontNode = nullptr;
    std::vector<IKSerializable*> m_HitTriggers;
    std::vector<IKSerializable*> m_FullTriggers;
    IKSerializable* m_pTargetCpnt = nullptr;
};

// Writes the count, then one reference per entry; an empty list is a lone count of 0. Once a write
// fails bOk stays false, so the later entries are passed over and the caller gets false.
inline bool WriteTriggerList(IKFile* a_pFile, std::vector<IKSerializable*> const& a_List)
{
    // The cast fixes the count at 32 bits, whatever the width of size_t.
    bool bOk = kmeca::PutValue(a_pFile, uint32_t(a_List.size()));
    for (IKSerializable* p : a_List)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// The fields after the zonable base's record; the trigger lists only with the level's type.
inline bool WriteEnemyTargetFields(IKFile* a_pFile, STargetData const& a_D,
                                   ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    bool const bLevel = a_eType == eSerializationLevel;
    // The && chain runs left to right, so the order of the operands is the order of the record,
    // and moving one changes the layout. With another type than the level's, the target component
    // comes straight after the front node.
    return PutValue(a_pFile, a_D.m_u8TurnsPerHit) && PutValue(a_pFile, a_D.m_u8EnemiesNeeded) &&
           PutValue(a_pFile, a_D.m_i32BonusKind) && PutValue(a_pFile, a_D.m_fLockAngle) &&
           PutValue(a_pFile, a_D.m_fSpinSpeed) && KWriteReference(a_pFile, a_D.m_pHitVolume) &&
           KWriteReference(a_pFile, a_D.m_pSounds) && KWriteReference(a_pFile, a_D.m_pCounter) &&
           KWriteReference(a_pFile, a_D.m_pFrontNode) &&
           (!bLevel || (WriteTriggerList(a_pFile, a_D.m_HitTriggers) && WriteTriggerList(a_pFile, a_D.m_FullTriggers))) &&
           KWriteReference(a_pFile, a_D.m_pTargetCpnt);
}

// Other types than the level's carry neither the hook's record nor the trigger lists.
inline bool WriteEnemyTarget(IKFile* a_pFile, STargetData const& a_D,
                             ESerializationType a_eType = eSerializationLevel)
{
    // For another type the first test is already true, so the || skips the hook's record and the
    // detector, and the output opens with m_u8TurnsPerHit. For the level's type the detector
    // follows the hook's record, the order in which IKHkMecaZonable::Load reads them.
    return (a_eType != eSerializationLevel ||
            (kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf) && KWriteReference(a_pFile, a_D.m_pDetector))) &&
           WriteEnemyTargetFields(a_pFile, a_D, a_eType);
}

// Members follow the record's order except for the curves: their counts come after the durations,
// their points at the very end, behind m_u8OpensOnEntry.
struct SPitData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pDetector = nullptr;
    IKSerializable* m_pPitVolume = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pSpitter = nullptr;
    IKSerializable* m_apNodes[3] = {};       // base, hinge, lid
    IKSerializable* m_apGrounds[4] = {};     // two rims, open, closed
    IKSerializable* m_pHotSpot = nullptr;
    IKSerializable* m_pCounter = nullptr;
    CVector3 m_vSpare{0.0f, 0.0f, 0.0f};
    float m_fHingeSpeed = 1.0f;
    float m_fLockAngle = 90.0f;
    float m_afDurations[3] = {1.0f, 0.5f, 1.0f};
    std::vector<std::pair<float, float>> m_aCurves[3];  // (time fraction, degrees)
    // A value of 0 or more replaces the written count but not the points, so a record can announce
    // more or fewer points than it holds. 64 bits leave room for -1 beside every uint32_t count.
    int64_t m_ai64Counts[3] = {-1, -1, -1};             // below 0: the points written
    uint8_t m_u8EnemiesNeeded = 2;
    std::vector<IKSerializable*> m_HitTriggers;
    std::vector<IKSerializable*> m_FullTriggers;
    IKSerializable* m_pTargetCpnt = nullptr;
    uint8_t m_u8OpensOnEntry = 1;
};

// Takes no serialization type: the hook's record, the detector and both trigger lists are written
// on every call.
inline bool WriteEnemyPit(IKFile* a_pFile, SPitData const& a_D)
{
    using kmeca::PutValue;
    bool bOk = kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf) && KWriteReference(a_pFile, a_D.m_pDetector) &&
               KWriteReference(a_pFile, a_D.m_pPitVolume) && KWriteReference(a_pFile, a_D.m_pSounds) &&
               KWriteReference(a_pFile, a_D.m_pSpitter);
    // Three references with no count before them: a null node keeps its place.
    for (IKSerializable* p : a_D.m_apNodes)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_apGrounds)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pHotSpot) && KWriteReference(a_pFile, a_D.m_pCounter) &&
          PutValue(a_pFile, a_D.m_vSpare) && PutValue(a_pFile, a_D.m_fHingeSpeed) &&
          PutValue(a_pFile, a_D.m_fLockAngle);
    for (float f : a_D.m_afDurations)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    for (int i = 0; i < 3; ++i)
    {
        // With two points in the first curve and the default counts, the three numbers are 2, 0,
        // 0. With m_ai64Counts[0] = 7 they are 7, 0, 0, and still two points follow.
        uint32_t const u32Count =
            a_D.m_ai64Counts[i] < 0 ? uint32_t(a_D.m_aCurves[i].size()) : uint32_t(a_D.m_ai64Counts[i]);
        bOk = bOk && PutValue(a_pFile, u32Count);
    }
    bOk = bOk && PutValue(a_pFile, a_D.m_u8EnemiesNeeded) && WriteTriggerList(a_pFile, a_D.m_HitTriggers) &&
          WriteTriggerList(a_pFile, a_D.m_FullTriggers) && KWriteReference(a_pFile, a_D.m_pTargetCpnt) &&
          PutValue(a_pFile, a_D.m_u8OpensOnEntry);
    // The points of the three curves run on without a separator, so a reader needs the counts
    // above to tell where one curve ends. The loop goes by the vectors, not by the counts written.
    for (auto const& curve : a_D.m_aCurves)
    {
        for (auto const& point : curve)
        {
            bOk = bOk && PutValue(a_pFile, point.first) && PutValue(a_pFile, point.second);
        }
    }
    return bOk;
}
}  // namespace kenemytarget
