// The firework: a small simulation of rockets and sparks in the hook's own
// space. A rocket climbs with drag and gravity and bursts at the end of its
// life into a random number of sparks; every rocket and spark feeds its
// positions to its kind's particle nodes, which draw the trails. Message
// 0x996 launches one rocket.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKHook.h"

class CParticlesNodeFx;

class CKHkFireWork : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 7;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 450
    static constexpr unsigned short c_usLaunch = 0x996;
    static constexpr uint32_t c_u32Growth = 200;
    // The data's spark counts are not bounded: past this many live sparkles
    // further sparks are dropped rather than the array grown without end.
    static constexpr uint32_t c_u32MaxSparkles = 4096;
    // The sparkles live in pages of this many records, so that no single
    // block grows with the data; the room grows by two pages (200 records).
    static constexpr uint32_t c_u32PageSize = 100;
    static constexpr uint32_t c_u32MaxPages = (c_u32MaxSparkles + c_u32PageSize - 1) / c_u32PageSize;

    // A rocket's or the sparks' settings.
    struct SKind
    {
        CParticlesNodeFx* m_pFirstFx = nullptr;   // not owned
        CParticlesNodeFx* m_pSecondFx = nullptr;  // not owned
        float m_fLifetime = 0.0f;
        float m_fDrag = 0.0f;
        CVector3 m_vSpread;
        float m_fSpeedBase = 0.0f;
        float m_fSpeedSpread = 0.0f;
        float m_fSpeedReserved = 0.0f;
        float m_fCountBase = 0.0f;
        float m_fGravity = 0.0f;
        float m_fCountExtra = 0.0f;
    };
    // One live rocket (1) or spark (0), in the hook's space.
    struct SSparkle
    {
        uint8_t m_u8Rocket = 0;
        float m_fAge = 0.0f;
        float m_fSpeed = 0.0f;
        CVector3 m_vDirection;
        CVector3 m_vPrevious;
        CVector3 m_vPosition;
    };

    CKHkFireWork() = default;
    ~CKHkFireWork() override { Destroy(); }
    CKHkFireWork(CKHkFireWork const&) = delete;
    CKHkFireWork& operator=(CKHkFireWork const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the sparkles freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;  // 0x996: one rocket, 0
    // Type 0, after the hook's record: the rocket's block then the sparks'
    // (references null or particle nodes); the sparkles get room for 200.
    // 0 when the file ends first, a reference names another kind or a value
    // is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;  // the four nodes shown
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;

    void ShootFireWork();
    void ShootExplosionFrom(CVector3 const& a_vPosition);
    void KillSparkle(uint32_t a_u32Index);  // the last moved into its place

    // The draws' formulas, each of one 16-bit draw n: base + trunc(trunc(extra) n / 65536)
    // sparks; a spread of the signed unit 1 - 2 n / 65535.
    static uint32_t SparkCount(float a_fBase, float a_fExtra, uint32_t a_uN);
    static float Spread(float a_fSpread, uint32_t a_uN);

    SSparkle& Sparkle(uint32_t a_u32Index) { return m_apPages[a_u32Index / c_u32PageSize][a_u32Index % c_u32PageSize]; }
    SSparkle const& Sparkle(uint32_t a_u32Index) const
    {
        return m_apPages[a_u32Index / c_u32PageSize][a_u32Index % c_u32PageSize];
    }

    SKind m_Rocket;
    SKind m_Spark;
    SSparkle* m_apPages[c_u32MaxPages] = {};  // owned, the first m_u32Capacity / c_u32PageSize
    uint32_t m_u32Count = 0;
    uint32_t m_u32Capacity = 0;

private:
    static bool ReadKind(IKFile* a_pFile, SKind& a_rKind);
    bool Grow();      // two pages more, within the cap
    SSparkle* Add();  // null past the cap or without memory
};
