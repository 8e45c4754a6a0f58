// The off-screen buffer (13, 13): the rasters every screen effect shares (four
// blit sub-rasters and up to four external rasters the effects register),
// kept while at least one buffer is loaded. The state is class-wide; a buffer
// object only counts. Only the drawing fills the rasters, and no pass draws
// here, so they stay unbuilt; what is kept is the bookkeeping.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"

struct LwRaster;

// One raster an effect registered with the buffer.
struct SKPBufferExternalRaster
{
    LwRaster* m_pRaster = nullptr;
    uint32_t m_ui32ResampleLevel = 0xFFFFFFFF;  // none; else the blit sub-raster whose size it takes
    uint8_t m_ui8Is8Bits = 0;
    uint8_t m_ui8NeedRebuild = 0;
};

class CKPBuffer : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 13);
    static constexpr uint32_t c_u32MaxExternalRasters = 4;
    static constexpr uint32_t c_u32NoRaster = 0xFFFFFFFF;  // a registration refused
    static constexpr uint32_t c_u32NoResample = 0xFFFFFFFF;

    using SExternalRaster = SKPBufferExternalRaster;

    ~CKPBuffer() override { InternalDestroy(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 13; }
    void Destroy() override;  // InternalDestroy, then the renderable's
    int RecursiveRegistration(ESerializationType a_eType) override;  // registers itself twice; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0 counts the buffer in
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime*) override;  // accumulator 16
    void Render(IKTime*) override {}

    // Counts this buffer in (once per object); the new count.
    int32_t InternalCreate();
    // Counts it out again if it was counted; the last one out frees every
    // shared raster and forgets the external entries.
    void InternalDestroy();
    bool IsCounted() const { return m_bCounted; }
    // The next entry's index, or c_u32NoRaster when the four are taken.
    static uint32_t RegisterExternalRaster(uint32_t a_ui32ResampleLevel, bool a_b8Bits);
    // False for an index that names no entry.
    static bool ExternalRasterChangeResample(uint32_t a_ui32Index, uint32_t a_ui32ResampleLevel);

    static inline int32_t m_si32RefCount = 0;
    static inline int32_t m_si32OriginalScreenWidth = -1;
    static inline int32_t m_si32OriginalScreenHeight = -1;
    static inline LwRaster* m_sapBlitEffectSubRaster[4] = {};  // 256, 128, 64, 32 pixels square
    static inline int32_t m_si32BlitEffectSubRasterRef = 0;
    static inline uint16_t m_sui16LastPushedFrame = 0;
    static inline SExternalRaster m_sacExternalRasters[c_u32MaxExternalRasters] = {};
    static inline uint32_t m_sui32NbExternalRasters = 0;
    static inline bool m_sbExternalRasterNeedRefresh = false;
    static inline LwRaster* m_spEffectParentRaster = nullptr;

private:
    // Whether this object is in the count: a buffer destroyed twice, or one
    // whose load failed, must not count out another buffer's share.
    bool m_bCounted = false;
};
