// The bases of every effect object: IKFx (12, 85) with its owner and state,
// IKNodeFx (12, 82) shown by a scene-graph node, IKNode2dFx (12, 86) shown by
// a 2D node. Effect objects are level objects in the effect service's pools;
// an owner that steers one reserves it, and the setters of every kind act
// only for that owner.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CSGLeaf;
class IKFxData;
class IKNode2d;

class IKFx : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 85);
    enum EStateBit : uint8_t
    {
        eStateStopped = 1,
        eStateReserved = 2,
    };
    static constexpr uint8_t c_u8Free = eStateStopped;  // stopped and not reserved
    // The bits above these are the kinds' own (options and phases of a run).
    static constexpr uint8_t c_u8ServiceBits = eStateStopped | eStateReserved;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }

    // For the reserving owner: the reservation ends, the effect runs on.
    virtual void UnLockFx(IKSerializable* a_pOwner);
    // For the reserving owner: the reservation ends and the effect stops.
    virtual void ReleaseFx(IKSerializable* a_pOwner);
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void StartFx() = 0;
    virtual void RestartFx() = 0;
    virtual void StopFx() = 0;
    virtual void PauseFx() = 0;
    virtual void ResumeFx() = 0;
    virtual void UpdateFx(IKTime* a_pTime) = 0;
    virtual IKFxData* GetFxData() const = 0;
    virtual void SetFxData(IKFxData* a_pData) = 0;  // data of another kind is taken as none
    virtual void SetFxOwner(IKSerializable* a_pOwner) { m_pOwner = a_pOwner; }
    virtual void SetFxDataAndOwner(IKFxData* a_pData, IKSerializable* a_pOwner)
    {
        SetFxData(a_pData);
        m_pOwner = a_pOwner;
    }
    virtual bool IsUniqueFx() const { return false; }

    // Whether a setter called by a_pOwner may act: reserved, and by it.
    bool IsReservedBy(IKSerializable const* a_pOwner) const
    {
        return (m_u8State & eStateReserved) != 0 && m_pOwner == a_pOwner;
    }
    bool IsFree() const { return (m_u8State & c_u8ServiceBits) == c_u8Free; }
    // The two service bits set to a_u8Bits; the kind's own bits kept.
    void SetServiceState(uint8_t a_u8Bits) { m_u8State = uint8_t((m_u8State & ~c_u8ServiceBits) | a_u8Bits); }

    IKSerializable* m_pOwner = nullptr;
    uint8_t m_u8State = c_u8Free;  // the service hands out only free effects
};

class IKNodeFx : public IKFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 82);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFx::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pNode = nullptr; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // the node's
    // The node reference (8 raw bytes without a loading interface); a
    // reference that is no scene-graph leaf fails, none is kept as null.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    void Show() override;
    void Hide() override;
    void StartFx() override { m_u8State &= uint8_t(~eStateStopped); }
    void RestartFx() override {}
    void StopFx() override { m_u8State |= eStateStopped; }
    void PauseFx() override { Hide(); }
    void ResumeFx() override { Show(); }
    void UpdateFx(IKTime*) override {}

    CSGLeaf* m_pNode = nullptr;
};

class IKNode2dFx : public IKFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 86);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFx::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pNode = nullptr; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // the node's
    // The node reference; a reference that is no 2D node fails.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    // In and out of the 2D manager's main scene.
    void Show() override;
    void Hide() override;
    // 2D effects run reserved from their start, and are free once stopped.
    void StartFx() override { m_u8State = eStateReserved; }
    void RestartFx() override {}
    void StopFx() override { m_u8State = c_u8Free; }
    void PauseFx() override { Hide(); }
    void ResumeFx() override { Show(); }
    void UpdateFx(IKTime*) override {}

    IKNode2d* m_pNode = nullptr;
};
