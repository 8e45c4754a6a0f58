// The bonus spitter component (6, 45): spits a queue of bonuses through the
// game's bonus group, one every interval, thrown with a random spread or
// aimed at the first leader. Its owner (a mechanism) updates it every frame
// and reads the spat flag.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"

class IKTime;

class CKBonusSpitterCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 45;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2886

    // One queue entry; the nodes come from the engine's shared small-slot lists.
    struct SEntry
    {
        SEntry* m_pNext = nullptr;
        uint16_t m_u16Type = 0;
        uint16_t m_u16Count = 0;
    };

    CKBonusSpitterCpnt() = default;
    ~CKBonusSpitterCpnt() override;  // both lists' nodes back to the free list
    CKBonusSpitterCpnt(CKBonusSpitterCpnt const&) = delete;
    CKBonusSpitterCpnt& operator=(CKBonusSpitterCpnt const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: position, throw, interval, spread, aim, then the typical list.
    // 0, lists empty, when the file ends first, the count cannot be in the
    // file or a float is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Spit(uint16_t a_u16Type, uint16_t a_u16Count);  // before what is queued
    void StartTypicalSpit();
    void StopSpit();
    void Update(IKTime* a_pTime);
    bool HasSpat() const { return m_bSpat; }
    bool IsIdle() const { return m_pQueue == nullptr; }

    static SEntry* TakeNode();          // null when memory runs out
    static void GiveNode(SEntry* a_p);
    static void GiveList(SEntry*& a_rpHead);

    SEntry* m_pQueue = nullptr;
    SEntry* m_pTypical = nullptr;
    CVector3 m_vSpawnPosition;
    CVector3 m_vThrow;
    float m_fInterval = 0.0f;
    float m_fSpread = 0.0f;
    uint8_t m_u8AimAtLeader = 0;
    float m_fTimer = 0.0f;
    bool m_bSpat = false;
};
