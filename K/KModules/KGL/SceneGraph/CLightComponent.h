// One light of a scene light (12, 41): a colour whose alpha is its weight in
// light sets, a direction, a flags word and, with flags bit 3, a blink that
// walks the colour along a colour line. It reads and writes only its own
// record; the light that owns it hands it its frame.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

struct LwFrame;

class CLightComponent : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 41);
    static constexpr uint32_t c_u32FlagBlink = 0x08;       // blink data follows the fixed record
    static constexpr uint32_t c_u32FlagContributes = 0x10;  // the colour counts in light sets
    static constexpr uint32_t c_u32BlinkKeys = 20;

    struct CBlinkData
    {
        float m_fPeriod = 1.0f;   // seconds
        float m_fElapsed = 0.0f;
        CColorLine m_oColorLine;

        bool UpdateBlink(IKTime* a_pTime, CLightComponent* a_pComponent);
        int Load(IKFile* a_pFile, ESerializationType a_eType);  // period, colour line; 0 when short
        int Save(IKFile* a_pFile, ESerializationType a_eType) const;
        static int SeekToEnd(IKFile* a_pFile, ESerializationType a_eType);
    };

    CLightComponent() = default;
    ~CLightComponent() override { Destroy(); }
    CLightComponent(CLightComponent const&) = delete;
    CLightComponent& operator=(CLightComponent const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the blink data freed
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 41; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // 28 bytes; with flags bit 3 the blink follows. 0 when the file ends first
    // (the blink data is then gone).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }

    bool AllocateBlinkData();  // keeps blink data already there; false when out of memory
    void AutoUpdateBehavior(IKTime* a_pTime);
    bool IsBlinking() const { return (m_ui32Flags & c_u32FlagBlink) != 0 && m_pBlinkData; }

    uint32_t m_ui32Flags = 0;
    CColor m_Color = g_opacWhite;
    uint32_t m_ui32Value1 = 0;  // carried with the light; nothing reads it
    uint32_t m_ui32Value2 = 0;
    LwFrame* m_pFrame = nullptr;  // the owning light's frame; not saved
    CBlinkData* m_pBlinkData = nullptr;
    CVector3 m_vDirection{0.0f, 0.0f, 1.0f};
};
