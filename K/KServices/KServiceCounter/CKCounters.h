// Counters: integer counters (12, 136) changed by messages and time counters
// (12, 135) that advance each frame while running; both raise trigger
// events when they loop or reach their limits and publish their values to
// comparators. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

// Gives both counter kinds a common base with the class type, the message codes and the
// registration for saving, and leaves Init to each kind. Each derived class keeps limits and
// starters from the level data beside a running state of value or time and loop count. Messages,
// and Advance for time counters, change that state; the accessors only read it. Init depends on
// the level data being in place, since an integer counter starts from its loaded start value.
class IKCounter : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 134;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    // One set of codes serves both kinds. Integer counters handle the resets, eMsgToMinimum,
    // eMsgToMaximum, eMsgAdd and eMsgSubtract; time counters handle everything except
    // eMsgToMinimum and eMsgToMaximum.
    enum EMessage : unsigned short
    {
        eMsgResetValue = 0x2100,
        eMsgToMinimum = 0x2101,
        eMsgToMaximum = 0x2102,
        eMsgResetLoops = 0x2103,
        eMsgResetAll = 0x2104,
        eMsgStart = 0x2105,
        eMsgRestart = 0x2106,
        eMsgRestartAll = 0x2107,
        eMsgStop = 0x2108,
        eMsgStopReset = 0x2109,
        eMsgStopResetAll = 0x210A,
        eMsgAdd = 0x210B,
        eMsgSubtract = 0x210C,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    int RecursiveRegistration(ESerializationType a_eType) override;  // level data and game state
    // Puts the running state back to its beginning without touching limits or starters.
    // CKSrvCounter calls it on start.
    virtual void Init() = 0;
};

// A value that moves only when told to: Add wraps it at the maximum and raises the loop count,
// Subtract wraps it below the minimum and lowers the count again.
class CKIntegerCounter : public IKCounter
{
public:
    static constexpr unsigned c_uClassID = 136;
    // Hides the base's c_uIdent and must be declared in each class, because CKSrvCounter checks
    // loaded references against T::c_uIdent.
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // Accepts its own ident, then asks the base, so a counter also answers to IKCounter's
        // ident.
        return a_uIdent == c_uIdent || IKCounter::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0: start, minimum, maximum, maximum loops, then the on-loop,
    // on-minimum and on-maximum-loop starters; type 4: value, loops. 0 when
    // the file ends first.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Init() override;

    void Add(int32_t a_i32Amount);
    void Subtract(int32_t a_i32Amount);

    // The accessors all take one unsigned argument, so they share a parameter list; only the
    // N-loop test uses it.
    int32_t GetValueAccessor(unsigned) const { return m_i32Value; }
    int32_t GetLoopAccessor(unsigned) const { return int32_t(m_u32Loops); }
    bool IsMinValueReachedAccessor(unsigned) const { return m_i32Value == m_i32Min; }
    bool IsMaxValueReachedAccessor(unsigned) const { return m_i32Value == m_i32Max; }
    bool IsStartValueReachedAccessor(unsigned) const { return m_i32Value == m_i32Start; }
    bool IsMaxLoopReachedAccessor(unsigned) const { return m_u32Loops == m_u32MaxLoops; }
    bool IsZeroLoopReachedAccessor(unsigned) const { return m_u32Loops == 0; }
    // True from the given number of loops upward, not just at it; for 0 it is always true.
    bool IsNLoopReachedAccessor(unsigned a_uLoops) const { return m_u32Loops >= a_uLoops; }

    // Not kept within minimum and maximum at all times: wrapping subtracts the whole maximum, so
    // with minimum 2 and maximum 10, reaching 10 leaves 0.
    int32_t m_i32Value = 0;
    uint32_t m_u32Loops = 0;
    int32_t m_i32Start = 0;
    int32_t m_i32Min = 0;
    int32_t m_i32Max = 0;
    uint32_t m_u32MaxLoops = 0;  // 0: unlimited
    CTriggerStarter m_oOnLoop;
    CTriggerStarter m_oOnMinimum;
    CTriggerStarter m_oOnMaxLoop;
};

// A time that grows by the step passed to Advance and wraps at the period. The service calls
// Advance only while the running flag is set; add and subtract messages act regardless of it.
class CKTimeCounter : public IKCounter
{
public:
    static constexpr unsigned c_uClassID = 135;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCounter::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Load type 0: period, maximum loops, on-loop and on-maximum-loop
    // starters; type 4 (also written by Save): current time, loops.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Init() override;

    void Advance(float a_fStep);
    void Rewind(float a_fAmount);
    bool IsRunning() const { return (m_u8Flags & 1) != 0; }
    // Changes bit 0 alone and keeps the other flag bits.
    void SetRunning(bool a_bRunning) { m_u8Flags = a_bRunning ? uint8_t(m_u8Flags | 1) : uint8_t(m_u8Flags & ~1); }

    float GetValueAccessor(unsigned) const { return m_fTime; }
    int32_t GetLoopAccessor(unsigned) const { return int32_t(m_u32Loops); }
    bool IsRunningAccessor(unsigned) const { return IsRunning(); }
    bool IsMaxLoopReachedAccessor(unsigned) const { return m_u32Loops == m_u32MaxLoops; }
    bool IsZeroLoopReachedAccessor(unsigned) const { return m_u32Loops == 0; }
    bool IsNLoopReachedAccessor(unsigned a_uLoops) const { return m_u32Loops >= a_uLoops; }

    // Starts at 0 and is saved with the loops, but the running flag is not part of that record.
    float m_fTime = 0.0f;
    uint32_t m_u32Loops = 0;
    uint8_t m_u8Flags = 0;  // bit 0: running
    // Length of one loop, in the same unit as the step given to Advance.
    float m_fPeriod = 0.0f;
    uint32_t m_u32MaxLoops = 0;  // 0: unlimited
    CTriggerStarter m_oOnLoop;
    CTriggerStarter m_oOnMaxLoop;
};
