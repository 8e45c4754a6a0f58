// Textures: dictionaries read under the null device, the texture's format
// for the video mode and its name look-up, the texture manager's dynamic
// textures, filtering and localized images, and the animation manager with
// its dictionaries.
#include "K/KModules/KGL/Main/CTextureManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Material/CTextureDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"

namespace
{
using kwn::Bytes;

// The module started, and memory files written (references raw) and read
// back through the file manager with their "ZQB:" stream.
class CTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_W.m_iInitialized, 1);
        ASSERT_TRUE(OpenLwFileSystem());
    }
    void TearDown() override
    {
        // The open files have streams on this file system, so they are closed before it is.
        for (IKFile* pFile : m_Open)
        {
            m_W.m_World.m_Files.CloseFile(pFile);
        }
        CloseLwFileSystem();
    }
    template <class TWrite>
    Bytes Written(TWrite a_Write)
    {
        // Open takes a path, so the address of the memory block is passed in its place. The block
        // is local to this call, and the bytes are therefore copied out before it goes.
        CFileInMem block;
        block.Create(256, 4096);
        CKFileMem file;
        file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenWrite, nullptr);
        file.m_pSavingInterface = nullptr;
        EXPECT_TRUE(a_Write(&file));
        // The marker follows the written data directly. A reader that takes one byte too many or
        // too few does not find 0xC0FFEE at its position afterwards.
        uint32_t u32Marker = 0xC0FFEE;
        file.Write(&u32Marker, 4);
        return Bytes(block.m_pData, block.m_pData + block.m_i32Length);
    }
    // The files read before are closed first: "ZQB:" has two files, and a
    // writer needs one.
    IKFile* Read(Bytes const& a_Bytes)
    {
        for (IKFile* pFile : m_Open)
        {
            m_W.m_World.m_Files.CloseFile(pFile);
        }
        m_Open.clear();
        // Callers pass temporaries, as in Read(Written(...)), so the bytes are copied into
        // m_Blocks and the block object is kept in m_Holders. Both then last as long as the
        // fixture, well beyond the file that reads them.
        m_Blocks.emplace_back(a_Bytes);
        auto* pBlock = new CFileInMem;
        pBlock->Create(m_Blocks.back().data(), unsigned(m_Blocks.back().size()));
        m_Holders.emplace_back(pBlock);
        IKFile* pFile = m_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(pBlock), IKFile::eOpenRead,
                                                     CFileIOManager::eFileMemory, CFileIOManager::ePathData, true, -1,
                                                     nullptr);
        EXPECT_NE(pFile, nullptr);
        EXPECT_NE(pFile->m_pLwStream, nullptr);
        // With no loading interface the references are taken raw, to match the way Written stored
        // them.
        pFile->m_pLoadingInterface = nullptr;
        m_Open.push_back(pFile);
        return pFile;
    }
    // The scene library's live blocks once the files read are closed (their streams are blocks too).
    size_t LiveAfterClosing()
    {
        for (IKFile* pFile : m_Open)
        {
            m_W.m_World.m_Files.CloseFile(pFile);
        }
        m_Open.clear();
        return LwTestMemory::s_Live.size();
    }
    static uint32_t Marker(IKFile* a_pFile)
    {
        // Starts at 0, so a file that has already ended gives a value different from the marker.
        uint32_t u32Marker = 0;
        a_pFile->Read(&u32Marker, 4);
        return u32Marker;
    }

    // Members are destroyed in reverse order: the holders go before the bytes they were created
    // over, and the world goes last. TearDown has closed the files by then.
    kgl::CGraphicWorld m_W;
    std::vector<Bytes> m_Blocks;
    std::vector<std::unique_ptr<CFileInMem>> m_Holders;
    std::vector<IKFile*> m_Open;
};

// The size is 64 by 32, so that width and height cannot be confused. The format leaves the raster
// type out, since the manager adds it when it makes the raster.
SDynamicTextureData TextureRecord(char const* a_szName, uint8_t a_u8Create)
{
    SDynamicTextureData r;
    std::strcpy(r.m_szName, a_szName);
    r.m_i16NameLength = int16_t(std::strlen(a_szName));
    r.m_u8CreateRaster = a_u8Create;
    r.m_u32Width = 64;
    r.m_u32Height = 32;
    r.m_u32Depth = 32;
    r.m_u32Format = 0x500;
    return r;
}

// The device's mode answers replaced: the current mode has the given depth (0: no mode).
struct STextureDevice
{
    STextureDevice() : m_fpSaved(_lwEngineHead()->m_dDevice.m_fpSystem)
    {
        // System is a static function without an object, so the function it passes requests on to
        // must be static as well.
        s_fpNull = m_fpSaved;
        _lwEngineHead()->m_dDevice.m_fpSystem = System;
    }
    ~STextureDevice() { _lwEngineHead()->m_dDevice.m_fpSystem = m_fpSaved; }
    static LwBool System(LwInt32 a_iRequest, void* a_pOut, void* a_pIn, LwInt32 a_iParam)
    {
        // Reports mode 0 as the current one. The request below then describes that mode with the
        // depth under test.
        if (s_iDepth && a_iRequest == lwDEVICESYSTEMGETMODE)
        {
            *static_cast<LwInt32*>(a_pOut) = 0;
            return 1;
        }
        if (s_iDepth && a_iRequest == lwDEVICESYSTEMGETMODEINFO)
        {
            *static_cast<LwVideoMode*>(a_pOut) = LwVideoMode{640, 480, s_iDepth, 1};
            return 1;
        }
        // Everything else goes to the null device. With s_iDepth at 0 the two mode requests do
        // too, which is how the case without a mode is made.
        return s_fpNull(a_iRequest, a_pOut, a_pIn, a_iParam);
    }
    LwSystemFunc m_fpSaved;
    static inline LwSystemFunc s_fpNull = nullptr;
    static inline LwInt32 s_iDepth = 0;
};
}  // namespace

TEST_F(CTextureTest, DictionariesAreReadWholeAndStayEmptyUnderTheNullDevice)
{
    // Taken before the first file is opened. The final count is taken after closing the files, so
    // the two can be compared directly.
    size_t uLive = LwTestMemory::s_Live.size();
    for (std::vector<std::string> names : {std::vector<std::string>{}, std::vector<std::string>{"rock", "grass"}})
    {
        IKFile* pFile = Read(Written([&](IKFile* f) { return kgl::WriteTestTextureDictionary(f, names); }));
        CTextureDictionary dictionary;
        ASSERT_EQ(dictionary.Load(pFile, eSerializationLevel), 1);
        ASSERT_NE(dictionary.m_pTexDictionary, nullptr);
        EXPECT_EQ(Marker(pFile), 0xC0FFEEu) << "every record consumed, images included";
        // The list stays empty for both names too: the records are read through, but no texture
        // comes out of them under this device.
        EXPECT_TRUE(_lwLinkListEmpty(&dictionary.m_pTexDictionary->textureList));
        EXPECT_EQ(LwTexDictionaryGetCurrent(), nullptr);
        dictionary.Destroy();
    }
    // A count the bytes left cannot hold fails before anything is made.
    Bytes huge = Written([](IKFile* f) { return kgl::WriteTestTextureDictionary(f, {"a"}); });
    // Raises the count stored at the front from 1 to 255 while the data still holds a single
    // texture.
    huge[0] = 0xFF;
    CTextureDictionary dictionary;
    EXPECT_EQ(dictionary.Load(Read(huge), eSerializationLevel), 0);
    EXPECT_EQ(dictionary.m_pTexDictionary, nullptr);
    EXPECT_EQ(LiveAfterClosing(), uLive);
}

TEST_F(CTextureTest, TheDevicesTextureFormatAndNameLookUp)
{
    struct Case
    {
        LwInt32 m_iDepth;
        unsigned m_uWithAlpha, m_uWithout;
    };
    // Each row is a depth, then the format with alpha and the one without. Alpha makes a
    // difference only at 16 and 32 bits. Depths 12, 15 and 36 are not supported and give 0, the
    // same answer as no mode at all.
    for (Case c : {Case{0, 0, 0}, Case{16, 0x300, 0x200}, Case{24, 0x600, 0x600}, Case{32, 0x500, 0x600},
                   Case{15, 0, 0}, Case{4, 0x4000, 0x4000}, Case{8, 0x2000, 0x2000}, Case{12, 0, 0}, Case{36, 0, 0}})
    {
        STextureDevice device;
        STextureDevice::s_iDepth = c.m_iDepth;
        EXPECT_EQ(CTexture::GetCurrentDeviceTextureFormat(true), c.m_uWithAlpha) << c.m_iDepth;
        EXPECT_EQ(CTexture::GetCurrentDeviceTextureFormat(false), c.m_uWithout) << c.m_iDepth;
    }
    // The depth is static and outlives the device objects, so it is put back for whatever test
    // replaces the device next.
    STextureDevice::s_iDepth = 0;

    static int s_iLookUps = 0;
    // The counter is static because a lambda that captures nothing is needed for a plain callback.
    // It is set to 0 again here in case the test runs more than once in one process.
    s_iLookUps = 0;
    LwTextureCallBackFind fpSaved = LwTextureGetFindCallBack();
    LwTextureSetFindCallBack([](LwChar const*) -> LwTexture* {
        ++s_iLookUps;
        return nullptr;
    });
    std::string const s31(31, 'a'), s32(32, 'a');
    // The whole path has 36 characters and is still looked up, so the limit applies to the name
    // after the folder. A name of 31 characters and its terminator fill 32 bytes.
    CTexture::ReadTexture(("Data\\" + s31).c_str());
    EXPECT_EQ(s_iLookUps, 1) << "31 characters are looked up";
    EXPECT_EQ(CTexture::ReadTexture(("Data\\" + s32).c_str()), nullptr);
    EXPECT_EQ(s_iLookUps, 1) << "32 give null without a look-up";
    LwTextureSetFindCallBack(fpSaved);

    // Rasters: exchanged; an image the null device makes no raster of changes nothing.
    CTexture* pA = CTexture::Of(LwTextureCreate(LwRasterCreate(4, 4, 32, lwRASTERTYPETEXTURE)));
    CTexture* pB = CTexture::Of(LwTextureCreate(nullptr));
    LwRaster* pRaster = pA->raster;
    // Only one of the two textures has a raster, so the checks below show a real exchange: the
    // raster arrives at pB, and pA is left with pB's null.
    EXPECT_TRUE(pA->SwitchTextureRasterWithTexture(pB));
    EXPECT_EQ(pB->raster, pRaster);
    EXPECT_EQ(pA->raster, nullptr);
    LwImage* pImage = LwImageCreate(2, 2, 32);
    EXPECT_FALSE(pB->ReplaceTextureRasterFromImage(pImage));
    EXPECT_EQ(pB->raster, pRaster);
    LwImageDestroy(pImage);
    LwTextureDestroy(pA);
    LwTextureDestroy(pB);
}

TEST_F(CTextureTest, DynamicTexturesAreMadeInTheirDictionaryAndFoundByExactName)
{
    CTextureManager* pManager = m_W.m_Graphic.m_pTextureManager;
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(m_W.m_World.m_pPages->GetTextureManager(), pManager);
    size_t uLive = LwTestMemory::s_Live.size();
    CTextureDictionary dictionary;
    // The dictionary is filled in by hand rather than loaded. Its reference goes through the file
    // raw, so the object must stay alive until the manager has read it.
    dictionary.m_pTexDictionary = LwTexDictionaryCreate();
    // Two records share a name but differ in their create flag, so the checks can tell which of
    // them a look-up returned.
    std::vector<SDynamicTextureData> records = {TextureRecord("sky", 1), TextureRecord("sky", 0),
                                                TextureRecord("Water", 0)};
    IKFile* pFile = Read(Written([&](IKFile* f) { return kgl::WriteTestDynamicTextures(f, records, &dictionary); }));
    ASSERT_EQ(pManager->Load(pFile, eSerializationLevel), 1);
    EXPECT_EQ(Marker(pFile), 0xC0FFEEu);
    unsigned uCount = 0;
    SDynamicTextureData* pRecords = pManager->GetAllDynamicTexture(uCount);
    ASSERT_EQ(uCount, 3u);
    CTexture* pSky = pManager->GetDynamicTextureByName("sky");
    ASSERT_NE(pSky, nullptr);
    EXPECT_EQ(pSky, pRecords[0].m_pTexture) << "the first of two equal names";
    // The manager compares names exactly, while the dictionary's own look-up further down finds
    // "Water" under "water".
    EXPECT_EQ(pManager->GetDynamicTextureByName("SKY"), nullptr);
    EXPECT_EQ(pManager->GetDynamicTextureByName("Water"), pRecords[2].m_pTexture);
    // The search goes by pointer, so it reaches the second "sky", which the look-up by name never
    // returns.
    EXPECT_EQ(pManager->GetTextureData(pRecords[1].m_pTexture), &pRecords[1]);
    ASSERT_NE(pSky->raster, nullptr);
    EXPECT_EQ(pSky->raster->m_iWidth, 64);
    // The record's format 0x500 carries no type; the manager added it when it created the raster.
    EXPECT_EQ(pSky->raster->m_uType, lwRASTERTYPETEXTURE);
    EXPECT_EQ(pRecords[1].m_pTexture->raster, nullptr) << "create-raster 0";
    EXPECT_EQ(LwTexDictionaryFindNamedTexture(dictionary.m_pTexDictionary, "water"), pRecords[2].m_pTexture);

    // Filtering: mode 1 with no options; the table with them.
    struct Case
    {
        uint32_t m_u32Options;
        bool m_bMipmapped;
        LwInt32 m_iMode;
    };
    for (Case c : {Case{0, true, 1}, Case{1, false, 2}, Case{3, false, 2}, Case{2, true, 5}, Case{6, true, 6},
                   Case{7, true, 6}, Case{5, true, 2}})
    {
        m_W.m_Graphic.m_u32RenderOptions = c.m_u32Options;
        // The raster's format byte is set by hand, because only its bit 0x80 matters to the
        // filtering: 0x85 has it and 0x05 does not.
        pSky->raster->m_uFormat = c.m_bMipmapped ? 0x85 : 0x05;
        pManager->AutoApplyFiltering(pSky);
        EXPECT_EQ(LwTextureGetFilterMode(pSky), c.m_iMode) << c.m_u32Options << " " << c.m_bMipmapped;
    }
    m_W.m_Graphic.m_u32RenderOptions = 0;

    // No records: the dictionary reference is read all the same.
    IKFile* pEmpty = Read(Written([&](IKFile* f) { return kgl::WriteTestDynamicTextures(f, {}, &dictionary); }));
    // This load starts by releasing the three earlier textures. pSky and pRecords must not be used
    // after it.
    ASSERT_EQ(pManager->Load(pEmpty, eSerializationLevel), 1);
    EXPECT_EQ(Marker(pEmpty), 0xC0FFEEu);
    EXPECT_EQ(pManager->GetAllDynamicTexture(uCount), nullptr);
    EXPECT_EQ(uCount, 0u);
    EXPECT_TRUE(_lwLinkListEmpty(&dictionary.m_pTexDictionary->textureList)) << "the earlier textures left it";
    dictionary.Destroy();
    EXPECT_EQ(LiveAfterClosing(), uLive);
}

// One record as the data files hold it, each field a different value: a
// reader that swapped two fields would not read these back.
TEST(CTextureManagerRecordTest, ARecordReadsItsFieldsInTheirOrder)
{
    // The record takes 2 + 3 + 1 + 16 = 22 bytes. The 0xAB behind it is the 23rd byte and must
    // still be unread afterwards.
    CKTestMemFile file({3, 0, 'd', 'y', 'n', 1, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0, 0x00, 0x85, 0, 0, 0xAB});
    SDynamicTextureData record;
    ASSERT_TRUE(record.Load(&file));
    EXPECT_STREQ(record.m_szName, "dyn");
    EXPECT_EQ(record.m_i16NameLength, 3);
    EXPECT_EQ(record.m_u8CreateRaster, 1);
    EXPECT_EQ(record.m_u32Width, 0x11u);
    EXPECT_EQ(record.m_u32Height, 0x22u);
    EXPECT_EQ(record.m_u32Depth, 0x33u);
    // The bytes 0x00, 0x85, 0, 0 are a little-endian word, so the value is 0x8500. Nothing is
    // added to it on reading.
    EXPECT_EQ(record.m_u32Format, 0x8500u);
    unsigned char ucNext = 0;
    EXPECT_EQ(file.Read(&ucNext, 1), 1u);
    EXPECT_EQ(ucNext, 0xAB);
}

// A level's dictionary may be destroyed before the manager lets go of its
// dynamic textures (the sector that holds it unloads, or the game unloads
// its objects first): the manager's textures outlive it and are released by
// the manager alone, with nothing left behind.
TEST_F(CTextureTest, DynamicTexturesOutliveTheirDictionary)
{
    CTextureManager* pManager = m_W.m_Graphic.m_pTextureManager;
    ASSERT_NE(pManager, nullptr);
    size_t uLive = LwTestMemory::s_Live.size();
    // Both orders run from the same starting count, so a reference released too rarely in either
    // of them shows up as a live block.
    for (bool bDictionaryFirst : {true, false})
    {
        SCOPED_TRACE(bDictionaryFirst ? "dictionary destroyed first" : "manager first");
        CTextureDictionary dictionary;
        dictionary.m_pTexDictionary = LwTexDictionaryCreate();
        std::vector<SDynamicTextureData> records = {TextureRecord("sky", 1), TextureRecord("fog", 0)};
        IKFile* pFile =
            Read(Written([&](IKFile* f) { return kgl::WriteTestDynamicTextures(f, records, &dictionary); }));
        ASSERT_EQ(pManager->Load(pFile, eSerializationLevel), 1);
        if (bDictionaryFirst)
        {
            // Gives up the dictionary's reference to each texture; the manager's own still keeps
            // them alive.
            dictionary.Destroy();
            CTexture* pSky = pManager->GetDynamicTextureByName("sky");
            ASSERT_NE(pSky, nullptr);
            EXPECT_EQ(pSky->dictionary, nullptr);
            ASSERT_NE(pSky->raster, nullptr) << "still the manager's";
            EXPECT_EQ(pSky->raster->m_iWidth, 64);
            // Releases the last reference to each texture, together with the raster of "sky". This
            // must work although the dictionary is gone.
            pManager->Destroy();
        }
        else
        {
            // Here the manager gives back both references, its own and the dictionary's. The list
            // is therefore empty before the dictionary itself is destroyed.
            pManager->Destroy();
            EXPECT_TRUE(_lwLinkListEmpty(&dictionary.m_pTexDictionary->textureList));
            dictionary.Destroy();
        }
        EXPECT_EQ(LiveAfterClosing(), uLive);
    }
}

TEST_F(CTextureTest, LocalizedImagesAreReadAndReleasedWhetherOrNotTheirTextureExists)
{
    CTextureManager* pManager = m_W.m_Graphic.m_pTextureManager;
    LwTexDictionary* pDictionary = LwTexDictionaryCreate();
    // The name look-up searches the current dictionary, so "sign" can be found only once this one
    // has been made current.
    LwTexDictionarySetCurrent(pDictionary);
    CTexture* pSign = CTexture::Of(LwTextureCreate(nullptr));
    LwTextureSetName(pSign, "sign");
    // The only reference to the texture passes to the dictionary. The look-up raises the count to
    // 2 and the manager's release brings it back to 1.
    LwTexDictionaryAddTexture(pDictionary, pSign);
    // Taken after the dictionary and the texture are made, as both still exist when the count is
    // compared.
    size_t uLive = LwTestMemory::s_Live.size();
    // One name has a texture and the other has none. The image of "unknown" must be read and
    // destroyed all the same, or the marker and the live count would be wrong.
    IKFile* pFile = Read(Written([](IKFile* f) { return kgl::WriteTestLocalizedImages(f, {"sign", "unknown"}); }));
    ASSERT_EQ(pManager->Load(pFile, eSerializationLevelTexts), 1);
    EXPECT_EQ(Marker(pFile), 0xC0FFEEu);
    EXPECT_EQ(pSign->referenceCount, 1) << "the looked-up reference released";
    EXPECT_EQ(pSign->raster, nullptr) << "the null device makes no raster to replace it with";
    EXPECT_EQ(LiveAfterClosing(), uLive) << "both images released";
    IKFile* pGlobal = Read(Written([](IKFile* f) { return kgl::WriteTestLocalizedImages(f, {"sign"}); }));
    // This type falls to the default case of the manager's Load, which reports success without
    // touching the file.
    EXPECT_EQ(pManager->Load(pGlobal, eSerializationGlobalTexts), 1);
    EXPECT_EQ(pGlobal->Tell(), 0) << "other types read nothing";
    // Cleared first, so that no destroyed dictionary stays the current one for later tests.
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDictionary);
}

TEST_F(CTextureTest, AnimationsCarryTheirExtendedDataAndDictionariesNameThemByIndex)
{
    CAnimationManager* pManager = m_W.m_Graphic.m_pAnimationManager;
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(m_W.m_World.m_pPages->GetAnimationManager(), pManager);
    IKSerializable** ppFound = nullptr;
    IKSerializable* apOut[1] = {};
    // The search writes into the slots ppFound points to, so one slot is provided and the result
    // is checked through apOut.
    ppFound = apOut;
    EXPECT_TRUE(m_W.m_Graphic.FindNonRecreableInstances(13, 8, 0, ppFound));
    EXPECT_EQ(apOut[0], pManager);
    EXPECT_EQ(LtAnimGetInterpolatorInfo(1)->schemeDataSize, 16) << "the standard scheme's custom data grew";

    size_t uLive = LwTestMemory::s_Live.size();
    IKFile* pFile = Read(Written([](IKFile* f) { return kgl::WriteTestAnimations(f, 3); }));
    ASSERT_EQ(pManager->Load(pFile, eSerializationLevel), 1);
    EXPECT_EQ(Marker(pFile), 0xC0FFEEu);
    ASSERT_EQ(pManager->m_u32Count, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        CAnimation::CKExtendedAnimationData* pData = pManager->GetAnimation(i)->GetExtendedData();
        ASSERT_NE(pData, nullptr);
        // Each animation has its own numbers: the one with index 2 has radius 3 and centre z 6.
        // Data attached to the wrong animation would be noticed.
        EXPECT_EQ(pData->m_fRadius, float(i + 1));
        EXPECT_EQ(pData->m_vCenter.z, float(3 * i));
    }
    // Animation 2: two bones, four keys each.
    CAnimation* pAnimation = pManager->GetAnimation(2);
    EXPECT_EQ(pAnimation->keyFrameCount, 8);
    EXPECT_TRUE(pAnimation->IsAnimationCompatible(4));
    EXPECT_FALSE(pAnimation->IsAnimationCompatible(5));
    {
        // Asked of a node: its skeleton's bones.
        CAnimatedNode node;
        LpHAnimHierarchy hierarchy{};
        node.m_pHierarchy = &hierarchy;
        for (LwInt32 iBones : {4, 5})
        {
            hierarchy.nodeCount = iBones;
            EXPECT_EQ(pAnimation->IsAnimationCompatible(&node), iBones == 4) << iBones;
        }
        // The hierarchy is a local variable the node does not own, so it is taken away before the
        // node is destroyed.
        node.m_pHierarchy = nullptr;
        EXPECT_EQ(pAnimation->IsAnimationCompatible(static_cast<CAnimatedNode const*>(nullptr)), false);
    }
    // The count grows with time: one key at 0, two by 1.5 and all four of a bone's keys by 3.0. A
    // bone index that does not exist gives 0.
    EXPECT_EQ(pAnimation->GetNbPlayedKeyFrames(0.0f, 1), 1u);
    EXPECT_EQ(pAnimation->GetNbPlayedKeyFrames(1.5f, 1), 2u);
    EXPECT_EQ(pAnimation->GetNbPlayedKeyFrames(3.0f, 0), 4u);
    EXPECT_EQ(pAnimation->GetNbPlayedKeyFrames(3.0f, 8), 0u) << "no such bone";
    CAnimation::CKExtendedAnimationData copy;
    copy.CopyParams(pAnimation->GetExtendedData());
    EXPECT_EQ(copy.m_fRadius, 3.0f);
    {
        // The extended data written by hand: radius, then the centre's x, y and z.
        float const afBytes[4] = {7.5f, -1.0f, 2.0f, 4.0f};
        // The four floats are passed as their 16 raw bytes. All the values differ, so fields read
        // in another order would fail the checks.
        CKTestMemFile file(std::vector<unsigned char>(reinterpret_cast<unsigned char const*>(afBytes),
                                                      reinterpret_cast<unsigned char const*>(afBytes) + 16));
        CAnimation::CKExtendedAnimationData data;
        ASSERT_TRUE(data.Load(&file));
        EXPECT_EQ(data.m_fRadius, 7.5f);
        EXPECT_EQ(data.m_vCenter, CVector3(-1.0f, 2.0f, 4.0f));
    }

    // Dictionaries: count 0 has no array; 0xFFFFFFFF and an index outside the table give null.
    CAnimationDictionary empty, named;
    ASSERT_EQ(empty.Load(Read(Written([](IKFile* f) { return kgl::WriteTestAnimationDictionary(f, {}); })),
                         eSerializationLevel),
              1);
    EXPECT_EQ(empty.m_ppAnimations, nullptr);
    // A dictionary without entries has a null array, and the post-load must accept that.
    EXPECT_EQ(empty.PostLoad(eSerializationLevel), 1);
    // The manager holds three animations, so 3 is the first index outside its table, while 2 is
    // the last one inside.
    IKFile* pNamed = Read(Written([](IKFile* f) { return kgl::WriteTestAnimationDictionary(f, {2, 0xFFFFFFFF, 0, 3}); }));
    ASSERT_EQ(named.Load(pNamed, eSerializationLevel), 1);
    EXPECT_EQ(Marker(pNamed), 0xC0FFEEu);
    // The load only stores indices; this step turns them into animations. The manager must already
    // have its own animations loaded by then.
    ASSERT_EQ(named.PostLoad(eSerializationLevel), 1);
    ASSERT_EQ(named.m_u32Count, 4u);
    EXPECT_EQ(named.m_ppAnimations[0], pManager->GetAnimation(2));
    EXPECT_EQ(named.m_ppAnimations[1], nullptr);
    EXPECT_EQ(named.m_ppAnimations[2], pManager->GetAnimation(0));
    EXPECT_EQ(named.m_ppAnimations[3], nullptr);
    EXPECT_EQ(named.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(named.m_ppAnimations[0], pManager->GetAnimation(2)) << "a second post-load keeps the animations";
    // Its entries point to the manager's animations, so it lets go of them before the next load
    // replaces those.
    named.Destroy();

    // A truncated animation chunk fails the load and keeps none.
    Bytes cut = Written([](IKFile* f) { return kgl::WriteTestAnimations(f, 2); });
    // Removes the 4 bytes of the marker and the last 26 bytes of the animation data.
    cut.resize(cut.size() - 30);
    EXPECT_EQ(pManager->Load(Read(cut), eSerializationLevel), 0);
    // The three animations loaded earlier are gone as well, not only the ones from the cut file.
    // The live count below confirms that neither set left blocks behind.
    EXPECT_EQ(pManager->m_u32Count, 0u);
    EXPECT_EQ(LiveAfterClosing(), uLive);
}
