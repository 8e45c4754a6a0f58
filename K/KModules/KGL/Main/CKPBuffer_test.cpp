// The off-screen buffer: its class-wide rasters kept while a buffer is
// loaded, its external-raster table, its extraction and its registration.
#include "K/KModules/KGL/Main/CKPBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwRaster.h"

namespace
{
// Stands in for the renderer's lists and keeps what it is given, in order.
class CPBufferAccumulator : public IAccumulator
{
public:
    void AddRendableObject(IRendableObject* a_pObject) override { m_Added.push_back(a_pObject); }
    std::vector<IRendableObject*> m_Added;
};

constexpr LwInt32 c_iPBufferRasterFlags = LwInt32(lwRASTERTYPETEXTURE) | LwInt32(lwRASTERFORMAT888);

// A buffer's level record: the renderable part only (no parent, no set, flags 0).
std::vector<unsigned char> PBufferRecord()
{
    // Two 8-byte null references and 4 bytes of flags: 20 bytes, all that a buffer's Load reads.
    CKTestMemFile file;
    uint64_t const u64Null = 0;
    uint32_t const u32Flags = 0;
    file.Write(&u64Null, 8);
    file.Write(&u64Null, 8);
    file.Write(&u32Flags, 4);
    return file.m_Bytes;
}
}  // namespace

// Follows two buffers through loading and destruction, with rasters planted in each kind of shared
// slot.
TEST(CKPBufferTest, TheSharedRastersLiveUntilTheLastBufferGoes)
{
    kgl::CGraphicWorld w;
    // The count is static and outlives a test, so a share left over from elsewhere would spoil the
    // numbers below.
    ASSERT_EQ(CKPBuffer::m_si32RefCount, 0);
    // Any value other than -1 will do; it makes the reset by the first load visible.
    CKPBuffer::m_si32OriginalScreenWidth = CKPBuffer::m_si32OriginalScreenHeight = 640;
    CKPBuffer first, second;
    CKTestMemFile in1(PBufferRecord()), in2(PBufferRecord());
    ASSERT_EQ(first.Load(&in1, eSerializationLevel), 1);
    EXPECT_EQ(CKPBuffer::m_si32RefCount, 1);
    EXPECT_EQ(CKPBuffer::m_si32OriginalScreenWidth, -1) << "rebuilt for the screen of the first buffer";
    EXPECT_EQ(CKPBuffer::m_si32OriginalScreenHeight, -1);
    CKPBuffer::m_si32OriginalScreenWidth = 800;
    ASSERT_EQ(second.Load(&in2, eSerializationLevel), 1);
    EXPECT_EQ(CKPBuffer::m_si32RefCount, 2);
    EXPECT_EQ(CKPBuffer::m_si32OriginalScreenWidth, 800) << "only the first buffer resets the size";

    // What the drawing would have built.
    CKPBuffer::m_sapBlitEffectSubRaster[0] = LwRasterCreate(256, 256, 24, c_iPBufferRasterFlags);
    // The test plants a blit raster, the parent and an external one, because InternalDestroy
    // releases these three kinds in separate steps.
    CKPBuffer::m_spEffectParentRaster = LwRasterCreate(8, 8, 24, c_iPBufferRasterFlags);
    EXPECT_EQ(CKPBuffer::RegisterExternalRaster(2, true), 0u);
    CKPBuffer::m_sacExternalRasters[0].m_pRaster = LwRasterCreate(64, 64, 24, c_iPBufferRasterFlags);
    ASSERT_NE(CKPBuffer::m_sapBlitEffectSubRaster[0], nullptr);

    // The count falls from 2 to 1, so the shared rasters and the external entry must survive.
    first.Destroy();
    EXPECT_EQ(CKPBuffer::m_si32RefCount, 1);
    EXPECT_NE(CKPBuffer::m_sapBlitEffectSubRaster[0], nullptr);
    EXPECT_NE(CKPBuffer::m_sacExternalRasters[0].m_pRaster, nullptr);
    EXPECT_EQ(CKPBuffer::m_sui32NbExternalRasters, 1u);
    // A repeated Destroy finds the object no longer counted; without that check it would take the
    // second buffer's share and free rasters still in use.
    first.Destroy();
    EXPECT_EQ(CKPBuffer::m_si32RefCount, 1) << "a buffer counts out once";

    second.Destroy();
    EXPECT_EQ(CKPBuffer::m_si32RefCount, 0);
    EXPECT_EQ(CKPBuffer::m_sapBlitEffectSubRaster[0], nullptr);
    EXPECT_EQ(CKPBuffer::m_spEffectParentRaster, nullptr);
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[0].m_pRaster, nullptr);
    // The entry was registered with level 2, so this shows that the whole entry was reset and not
    // just its raster.
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[0].m_ui32ResampleLevel, CKPBuffer::c_u32NoResample);
    EXPECT_EQ(CKPBuffer::m_sui32NbExternalRasters, 0u);
    // The rasters' memory goes back to the library (LSan in the checked build).
}

// Covers the other ways in and out of the count: a direct InternalCreate, a truncated load, a load
// of another type and plain destruction.
TEST(CKPBufferTest, CreatedAndFailedBuffersCountLikeLoadedOnes)
{
    kgl::CGraphicWorld w;
    ASSERT_EQ(CKPBuffer::m_si32RefCount, 0);
    {
        // The inner scope makes the destructors run before the final check of the count.
        CKPBuffer made;
        EXPECT_EQ(made.InternalCreate(), 1);
        EXPECT_EQ(made.InternalCreate(), 1) << "one object, one share";
        CKPBuffer cut;
        std::vector<unsigned char> bytes = PBufferRecord();
        // One byte short in the flags, so the renderable part fails and InternalCreate is not
        // reached.
        bytes.pop_back();
        CKTestMemFile in(bytes);
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0);
        EXPECT_EQ(CKPBuffer::m_si32RefCount, 1) << "a failed load is not counted";
        cut.Destroy();
        EXPECT_EQ(CKPBuffer::m_si32RefCount, 1) << "nor counted out";
        CKPBuffer game;
        CKTestMemFile none;
        // The empty file is enough because this type succeeds without data, yet it must not take a
        // share.
        EXPECT_EQ(game.Load(&none, eSerializationGame), 1);
        EXPECT_EQ(CKPBuffer::m_si32RefCount, 1) << "only level buffers count";
    }
    // The first buffer was never given a Destroy call, so its share can only have been returned by
    // the destructor.
    EXPECT_EQ(CKPBuffer::m_si32RefCount, 0) << "deleting a counted buffer counts it out";
}

// Fills the table, checks the refusal, then changes the level of an existing entry.
TEST(CKPBufferTest, AFifthExternalRasterIsRefused)
{
    kgl::CGraphicWorld w;
    CKPBuffer buffer;
    buffer.InternalCreate();
    uint32_t const au32Levels[4] = {0, CKPBuffer::c_u32NoResample, 3, 1};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Lowered on each pass, so that each registration has to raise it itself.
        CKPBuffer::m_sbExternalRasterNeedRefresh = false;
        EXPECT_EQ(CKPBuffer::RegisterExternalRaster(au32Levels[i], i == 1), i);
        CKPBuffer::SExternalRaster const& e = CKPBuffer::m_sacExternalRasters[i];
        EXPECT_EQ(e.m_ui32ResampleLevel, au32Levels[i]);
        EXPECT_EQ(e.m_ui8Is8Bits, i == 1 ? 1 : 0);
        EXPECT_EQ(e.m_ui8NeedRebuild, 1);
        EXPECT_TRUE(CKPBuffer::m_sbExternalRasterNeedRefresh);
    }
    // A refusal must leave the number of entries at 4, or later index checks would accept a slot
    // past the array.
    EXPECT_EQ(CKPBuffer::RegisterExternalRaster(2, false), CKPBuffer::c_u32NoRaster);
    EXPECT_EQ(CKPBuffer::m_sui32NbExternalRasters, 4u);

    // Both marks are cleared first, so finding them set shows that the level change asks for a
    // rebuild.
    CKPBuffer::m_sacExternalRasters[2].m_ui8NeedRebuild = 0;
    CKPBuffer::m_sbExternalRasterNeedRefresh = false;
    EXPECT_TRUE(CKPBuffer::ExternalRasterChangeResample(2, 0));
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[2].m_ui32ResampleLevel, 0u);
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[2].m_ui8NeedRebuild, 1);
    EXPECT_TRUE(CKPBuffer::m_sbExternalRasterNeedRefresh);
    // A caller that kept the result of a refused registration is turned away; index 4 below is the
    // first one past the table.
    EXPECT_FALSE(CKPBuffer::ExternalRasterChangeResample(CKPBuffer::c_u32NoRaster, 1));
    EXPECT_FALSE(CKPBuffer::ExternalRasterChangeResample(4, 1));
    // The table is static, so the last buffer has to go for it to be empty again.
    buffer.Destroy();
    EXPECT_EQ(CKPBuffer::m_sui32NbExternalRasters, 0u);
}

// The buffer is not counted here, which shows that neither extraction nor registration needs a
// share.
TEST(CKPBufferTest, ItExtractsIntoThePostEffectListAndRegistersTwice)
{
    kgl::CGraphicWorld w;
    kgl::CRegistrationLog saving;
    CKPBuffer buffer;
    // Separate lists for each index, so an object added to the wrong one shows up in the loop
    // below.
    CPBufferAccumulator aAccumulators[21];
    IAccumulator* apAccumulators[21];
    for (int i = 0; i < 21; ++i)
    {
        apAccumulators[i] = &aAccumulators[i];
    }
    buffer.UpdateAndExtract(apAccumulators, nullptr);
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ(aAccumulators[i].m_Added.size(), i == 16 ? 1u : 0u) << i;
    }
    EXPECT_EQ(buffer.RecursiveRegistration(eSerializationLevel), 1);
    // The log keeps duplicates, so the base's registration and the buffer's own appear as two
    // entries.
    EXPECT_EQ(saving.m_Registered, (std::vector<IKSerializable*>{&buffer, &buffer}));
}
