// The post-rendering effect: its record, its rasters, when it extracts and
// what it caches while off; the blur and HDR records.
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"

#include <gtest/gtest.h>

#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CKPBuffer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
// Keeps the added objects in call order and owns none of them, so a test can check which list an
// object went to and how often.
class CPostAccumulator : public IAccumulator
{
public:
    void AddRendableObject(IRendableObject* a_pObject) override { m_Added.push_back(a_pObject); }
    std::vector<IRendableObject*> m_Added;
};

// A renderable that counts its extractions.
class CPostExtracted : public IRendableObject
{
public:
    void Render(IKTime*) override {}
    // The count is the only trace an extraction leaves: the node adds itself to no accumulator, so
    // whatever the lists hold came from the effect.
    void UpdateAndExtract(IAccumulator**, IKTime*) override { ++m_iExtracted; }
    int m_iExtracted = 0;
};

// Doesn't override IsKindOfClass, so it never answers to the renderable ident; a reference to it
// reads back but must be turned down as a trigger.
class CPostNotRendable : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 900; }
};

// Builds the bytes CPostRenderingFx::Load reads for type 0. The two null references and the flags
// are the renderable part; the extracted object, the trigger and the two levels follow, so the
// order of the writes is the format under test.
std::vector<unsigned char> PostRecord(IKSerializable* a_pExtracted, IKSerializable* a_pTrigger, uint32_t a_u32Flags,
                                      uint32_t a_u32First, uint32_t a_u32Second)
{
    CKTestMemFile file;
    KWriteReference(&file, nullptr);
    KWriteReference(&file, nullptr);
    file.Write(&a_u32Flags, 4);
    KWriteReference(&file, a_pExtracted);
    KWriteReference(&file, a_pTrigger);
    file.Write(&a_u32First, 4);
    file.Write(&a_u32Second, 4);
    return file.m_Bytes;
}

// The accumulators of a frame, each recording.
struct SPostFrame
{
    // The pointers lead into this same object, so a copied frame would still point at the lists of
    // the first one. Use it in place.
    SPostFrame()
    {
        for (int i = 0; i < 21; ++i)
        {
            m_apLists[i] = &m_aLists[i];
        }
    }
    CPostAccumulator m_aLists[21];
    IAccumulator* m_apLists[21];
};
}  // namespace

// Load fills the effect from the record, then PostLoad registers the rasters with the levels that
// were loaded, so the two have to run in this order.
TEST(CPostRenderingFxTest, ItsRecordLoadsWithTheSecondLevelAlwaysThreeAndRegistersTwoRasters)
{
    kgl::CGraphicWorld w;
    CKPBuffer buffer;
    buffer.InternalCreate();
    CPostExtracted extracted, trigger;
    CPostRenderingFx fx;
    CBlurData blur;
    // Set to something first, so that the null checks after Load prove a reset and not just the
    // default.
    fx.m_pBlurParameters = fx.m_pSecondParameters = &blur;
    // The second level is written as 0; reading back 3 shows the stored value is consumed but not
    // kept.
    CKTestMemFile in(PostRecord(&extracted, &trigger, 0, 1, 0));
    ASSERT_EQ(fx.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, in.m_Bytes.size());
    EXPECT_EQ(fx.m_pExtractedObject, &extracted);
    EXPECT_EQ(fx.m_pTriggerObject, &trigger);
    EXPECT_EQ(fx.m_ui32FirstResampleLevel, 1u);
    EXPECT_EQ(fx.m_ui32SecondResampleLevel, 3u) << "whatever the file says";
    EXPECT_EQ(fx.m_pBlurParameters, nullptr);
    EXPECT_EQ(fx.m_pSecondParameters, nullptr);

    // Moved off the defaults, so the reset in PostLoad can be seen.
    fx.m_vCameraPosition = CVector3(1.0f, 2.0f, 3.0f);
    fx.m_vCameraFacing = CVector3(1.0f, 0.0f, 0.0f);
    // Takes entry 0, so the effect's rasters land on 1 and 2; an effect that assumed fixed indices
    // would fail here.
    ASSERT_EQ(CKPBuffer::RegisterExternalRaster(0, true), 0u) << "another effect's";
    EXPECT_EQ(fx.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(fx.m_ui32FirstRaster, 1u);
    EXPECT_EQ(fx.m_ui32SecondRaster, 2u);
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[1].m_ui32ResampleLevel, 1u);
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[2].m_ui32ResampleLevel, 3u);
    EXPECT_EQ(CKPBuffer::m_sacExternalRasters[2].m_ui8Is8Bits, 0);
    EXPECT_EQ(fx.m_vCameraPosition, CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(fx.m_vCameraFacing, CVector3(0.0f, 0.0f, 1.0f));

    // A second effect gets the last entry and a refusal, which the drawing ignores.
    CPostRenderingFx late;
    // Entries 0 to 2 are taken, so the first raster gets 3 and the second finds no room. PostLoad
    // still returns 1: a refused raster doesn't fail the load.
    EXPECT_EQ(late.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(late.m_ui32FirstRaster, 3u);
    EXPECT_EQ(late.m_ui32SecondRaster, CKPBuffer::c_u32NoRaster);
    buffer.Destroy();
}

TEST(CPostRenderingFxTest, ABadRecordFailsAndOtherPassesReadOnlyTheRenderablePart)
{
    kgl::CGraphicWorld w;
    CPostExtracted extracted;
    CPostNotRendable stranger;
    CPostRenderingFx fx;
    // Only the trigger is of the wrong kind; the extracted object is valid, so the 0 can come only
    // from the trigger's check.
    CKTestMemFile wrong(PostRecord(&extracted, &stranger, 0, 0, 0));
    EXPECT_EQ(fx.Load(&wrong, eSerializationLevel), 0) << "the trigger must be renderable";
    std::vector<unsigned char> const good = PostRecord(&extracted, nullptr, 0, 0, 0);
    // Cuts the record at each shorter length, so a read whose result went unchecked would show up
    // as a 1. The null trigger in it is legal.
    KForEachStrictPrefix(good, [](std::vector<unsigned char> const& a_Cut, size_t a_uLength) {
        CPostRenderingFx cut;
        CKTestMemFile in(a_Cut);
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << a_uLength;
    });
    CKTestMemFile none;
    CBlurData blur;
    fx.m_pBlurParameters = &blur;
    // An empty file still gives 1, so this pass asks for no bytes, yet the borrowed blur
    // parameters are dropped in it too.
    EXPECT_EQ(fx.Load(&none, eSerializationGame), 1);
    EXPECT_EQ(fx.m_pBlurParameters, nullptr);
}

// Runs one update for each mix of flags and checks both sides: what was extracted, and whether the
// camera was cached.
TEST(CPostRenderingFxTest, OffItOnlyCachesTheCameraOnItExtractsItsNodeAndItself)
{
    kgl::CGraphicWorld w;
    ASSERT_NE(g_spLwCamera, nullptr);
    LwMatrix* pCamera = LwFrameGetMatrix(LwCameraGetFrame(g_spLwCamera));
    // Position and facing both differ from the effect's defaults, the origin and (0, 0, 1), so a
    // cached camera can't be mistaken for an untouched one.
    pCamera->pos = LwV3d{4.0f, 5.0f, 6.0f};
    pCamera->at = LwV3d{0.0f, -1.0f, 0.0f};
    CPostExtracted extracted, trigger;
    struct SOnRow
    {
        uint32_t m_u32Flags, m_u32TriggerFlags;
        bool m_bOn;
    };
    // The effect's own flags count through the mask 0x380, so 0x080, 0x100 and 0x200 each switch
    // it on while 0x07F, just below, does not. The trigger counts through 0x80 alone: 0x100 there
    // leaves the effect off.
    SOnRow const aRows[] = {
        {0x000, 0x000, false}, {0x000, 0x100, false},  // the trigger's bit 7 only counts
        {0x07F, 0x07F, false}, {0x080, 0x000, true},
        {0x100, 0x000, true},  {0x200, 0x000, true},
        {0x000, 0x080, true},
    };
    for (SOnRow const& row : aRows)
    {
        CPostRenderingFx fx;
        fx.m_pExtractedObject = &extracted;
        fx.m_pTriggerObject = &trigger;
        fx.m_ui32RenderingFlags = row.m_u32Flags;
        trigger.m_ui32RenderingFlags = row.m_u32TriggerFlags;
        // The node is shared by the rows, so its count starts again for each one.
        extracted.m_iExtracted = 0;
        SPostFrame frame;
        fx.UpdateAndExtract(frame.m_apLists, nullptr);
        EXPECT_EQ(extracted.m_iExtracted, row.m_bOn ? 1 : 0) << row.m_u32Flags << " " << row.m_u32TriggerFlags;
        for (int i = 0; i < 21; ++i)
        {
            // While on, the effect adds itself once, to list 16, and the other twenty stay empty;
            // while off, all do.
            EXPECT_EQ(frame.m_aLists[i].m_Added.size(), row.m_bOn && i == 16 ? 1u : 0u) << i;
        }
        // A fresh effect that is on keeps its defaults, which shows that the camera is cached only
        // while it is off.
        EXPECT_EQ(fx.m_vCameraPosition, row.m_bOn ? CVector3() : CVector3(4.0f, 5.0f, 6.0f));
        EXPECT_EQ(fx.m_vCameraFacing, row.m_bOn ? CVector3(0.0f, 0.0f, 1.0f) : CVector3(0.0f, -1.0f, 0.0f));
    }
    CPostRenderingFx lone;
    lone.m_ui32RenderingFlags = 0x80;
    SPostFrame frame;
    lone.UpdateAndExtract(frame.m_apLists, nullptr);
    EXPECT_EQ(frame.m_aLists[16].m_Added.size(), 1u) << "on without a node: itself only";
}

TEST(CPostRenderingFxTest, TheBlurAndHDRRecordsReadTheirBytesInTheirOrder)
{
    CBlurData blur;
    EXPECT_EQ(blur.m_ui32Mode, 1u);
    EXPECT_EQ(blur.m_afParameters[0], 0.3f);
    EXPECT_EQ(blur.m_afParameters[6], 3.0f);
    EXPECT_EQ(blur.m_ui8Passes, 5);
    EXPECT_EQ(blur.m_Color, g_opacWhite);
    CKTestMemFile blurFile;
    // Each field gets a value unlike its default, so a skipped or swapped read can't pass
    // unnoticed.
    uint32_t const u32Mode = 7, u32Value = 0xDEADBEEF;
    uint8_t const u8Enabled = 0, u8Passes = 9;
    float const afParameters[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CColor const color{1, 2, 3, 4};
    blurFile.Write(&u32Mode, 4);
    blurFile.Write(&u8Enabled, 1);
    blurFile.Write(afParameters, 32);
    blurFile.Write(&u32Value, 4);
    blurFile.Write(&u8Passes, 1);
    blurFile.Write(&color, 4);
    // 4 + 1 + 32 + 4 + 1 + 4 = 46 bytes, with no padding between the fields.
    ASSERT_EQ(blurFile.m_Bytes.size(), CBlurData::c_u32RecordSize);
    blurFile.m_uPosition = 0;
    ASSERT_EQ(blur.Load(&blurFile, eSerializationLevel), 1);
    EXPECT_EQ(blurFile.m_uPosition, 46u);
    EXPECT_EQ(blur.m_ui32Mode, 7u);
    EXPECT_EQ(blur.m_ui8Enabled, 0);
    EXPECT_EQ(blur.m_afParameters[7], 8.0f);
    EXPECT_EQ(blur.m_ui32Value, 0xDEADBEEFu);
    EXPECT_EQ(blur.m_ui8Passes, 9);
    EXPECT_EQ(blur.m_Color, color);

    CHDRData hdr;
    EXPECT_EQ(hdr.m_ui32HDRMode, 2u);
    EXPECT_EQ(hdr.m_fHDRLevel, 0.5f);
    CKTestMemFile hdrFile;
    float const fLevel = 0.75f;
    uint32_t const u32HDRMode = 3;
    // The level comes before the mode here, the reverse of the members' order, so the record can't
    // be read as one block over the object.
    hdrFile.Write(&fLevel, 4);
    hdrFile.Write(&u32HDRMode, 4);
    hdrFile.Write(&color, 4);
    // The byte 9 is borrowed from the blur record; it has to turn up in m_ui8Enabled, the last
    // byte of the 13.
    hdrFile.Write(&u8Passes, 1);
    ASSERT_EQ(hdrFile.m_Bytes.size(), CHDRData::c_u32RecordSize);
    hdrFile.m_uPosition = 0;
    ASSERT_EQ(hdr.Load(&hdrFile, eSerializationLevel), 1);
    EXPECT_EQ(hdr.m_fHDRLevel, 0.75f);
    EXPECT_EQ(hdr.m_ui32HDRMode, 3u);
    EXPECT_EQ(hdr.m_Color, color);
    EXPECT_EQ(hdr.m_ui8Enabled, 9);

    KForEachStrictPrefix(blurFile.m_Bytes, [](std::vector<unsigned char> const& a_Cut, size_t a_uLength) {
        CBlurData cut;
        CKTestMemFile in(a_Cut);
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << a_uLength;
    });
    KForEachStrictPrefix(hdrFile.m_Bytes, [](std::vector<unsigned char> const& a_Cut, size_t a_uLength) {
        CHDRData cut;
        CKTestMemFile in(a_Cut);
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << a_uLength;
    });
    CKTestMemFile none;
    EXPECT_EQ(hdr.Load(&none, eSerializationGame), 1) << "the game pass reads nothing";
    EXPECT_TRUE(CHDRData().IsKindOfClass(6)) << "a component";
}
