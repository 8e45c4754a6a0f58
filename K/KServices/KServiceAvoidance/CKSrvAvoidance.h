// The avoidance service, service (1, 9), priority 170: characters that keep
// apart hold an avoidance component, subscribe it, and read the push the
// service sums for them once per frame. Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"

class CSGLeaf;

// A plain member of its owner; the owner sets the radius and the node.
class CKAvoidanceCpnt
{
public:
    ~CKAvoidanceCpnt();  // leaves the service when still subscribed

    uint8_t m_u8Subscribed = 0;
    float m_fRadius = 0.0f;
    CSGLeaf* m_pNode = nullptr;
    CVector3 m_vPush;
    uint32_t m_u32NbPushes = 0;
};

class CKSrvAvoidance : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 9;
    static constexpr int32_t c_i32Priority = 170;
    static constexpr uint32_t c_u32MaxComponents = 50;

    CKSrvAvoidance() { m_i32Priority = c_i32Priority; }
    ~CKSrvAvoidance() override;  // out of the yellow pages, so no component reaches it

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: the service, no parent
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: the list emptied
    void Start() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    int InitializeService() override;  // into the yellow pages
    void DestroyService() override {}

    // A full list refuses the component, which stays unsubscribed.
    void Subscribe(CKAvoidanceCpnt* a_pCpnt);
    // The last entry takes the freed place; a stranger is left alone.
    void UnSubscribe(CKAvoidanceCpnt* a_pCpnt);

    CKAvoidanceCpnt* m_apCpnts[c_u32MaxComponents] = {};
    uint32_t m_u32NbCpnts = 0;
};
