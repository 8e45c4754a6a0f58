// A trigger domain: a node of the level's tree of triggers. An active domain
// updates its active sub-domains, then evaluates its triggers; messages, the
// loading of the sector it is bound to and the game-state save switch it on
// and off. It publishes its active bit as accessor 1.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKTrigger;

class CKTriggerDomain : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 163;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    enum EFlags : uint32_t
    {
        eFlagActive = 0x1,
        eFlagActiveAtStart = 0x2,
        eFlagFirstTriggerOnly = 0x8,  // after a trigger fires, the rest wait for the next frame
    };
    enum EMessage : uint16_t
    {
        eMessageActivate = 0x2200,
        eMessageDeactivate = 0x2201,
        eMessageToggle = 0x2202,
        eMessageAccept = 0x2203,
    };

    ~CKTriggerDomain() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, every pass
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 4: the active bit
    // Type 0: the domain's data, its arrays sized to their counts (1 for 0);
    // 0 when short or when a sub-domain or trigger is of another kind.
    // Type 4: the active bit, then Awake or Asleep.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: 0 when the domain lies among its own sub-domains.
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // accessor 1: the active bit
    virtual void SectorLoaded(int a_iSector);
    virtual void SectorUnload(int a_iSector);

    void Start();
    void Stop();
    void Update();
    void Awake();
    void Asleep();
    bool GetActiveAccessor(unsigned) const { return IsActive(); }
    bool IsActive() const { return (m_u32Flags & eFlagActive) != 0; }
    void SetActive(bool a_bActive);

    CKTrigger** m_ppTriggers = nullptr;
    uint32_t m_u32TriggerCapacity = 0;
    uint32_t m_u32TriggerCount = 0;
    CKTriggerDomain** m_ppSubDomains = nullptr;
    uint32_t m_u32SubDomainCapacity = 0;
    uint32_t m_u32SubDomainCount = 0;
    IKSerializable* m_pUnused = nullptr;  // kept from the data, not used
    uint32_t m_u32Sector = 0;             // 0: bound to no sector
    uint32_t m_u32Flags = 0;

private:
    void FreeArrays();
    void TakeStartActivity();

    // The load's loop search: where each domain stands in it.
    CKTriggerDomain* m_pSearchParent = nullptr;
    uint32_t m_u32SearchNext = 0;  // the next sub-domain to visit
    uint8_t m_u8SearchState = 0;   // 0 not reached, 1 on the path, 2 done
};
