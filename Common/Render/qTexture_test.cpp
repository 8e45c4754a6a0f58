// Textures: the stored form at every version gate, the checks that keep a
// device from reading past a pixel block, edits between Lock and Unlock, the
// pixel operations, the library with cooked files and the context restore,
// and the texture parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qShaderParamHolder.h"
#include "Common/Resource/qGlobalResourceRef.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// A text object file of one texture stored under class version 1.<minor>,
// with the body's values one per line.
std::string _TextureText(unsigned int a_uMinor, std::vector<std::string> const& a_vsBody)
{
    // The class table fixes the indices the body may use: Object=C0 is the texture itself, and a
    // nested mip is written as C4. Only the texture's own minor version varies, and it picks the
    // layout the loader expects.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n*Class0=qCTexture[5878](1." +
                    std::to_string(a_uMinor) +
                    ")<[6070]\n*Class1=qIResource[6070](1.1)<[126890]\n*Class2=qIApiObject[126890](1.0)<[1941868]\n"
                    "*Class3=qISerializable[1941868](1.0)\n*Class4=qCTextureMip[51878](1.0)<[1941868]\n*Objects=0\n"
                    "Object=C0\n{\n";
    // The values carry no field names, so the loader tells them apart by order alone. A body has
    // to list exactly the values its minor version stores, in that order.
    for (std::string const& rs : a_vsBody)
        s += rs + "\n";
    return s + "}\n";
}

// A filled texture: 4 x 2 RGBA8 with pixels, one stored mip and every field set.
void _Fill(qCTexture& a_ro)
{
    // This setter leaves the change bits alone and frees nothing. The size also fixes what the
    // block and mips must hold to pass the load check: 4 x 2 x 4 = 32 bytes here.
    a_ro._SetDimensions(qCUInt2(4, 2));
    std::vector<unsigned char> const v = qCRenderResourceTreeTest::Pixels(4, 2);
    std::memcpy(a_ro.GetOrAllocPixelsRawSize(v.size(), 4), v.data(), v.size());
    // The argument goes to the constructor that allocates a mip of that many bytes. Level 1 of a 4
    // x 2 RGBA8 image is 2 x 1, so 8 bytes, and level 2 is 1 x 1, so 4 bytes; smaller mips would
    // make the saved texture fail to load.
    a_ro.m_vMips.AddParam(8u);
    std::memcpy(a_ro.m_vMips[0].m_pData, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    a_ro.m_vMips.AddParam(4u);
    // From here on each field gets a value other than its default, so a field lost while loading
    // comes back as the default and changes the second save.
    a_ro.m_uAlphaBlendMode = 2;
    a_ro.m_uUvClampMode = 3;
    a_ro.m_uMinFilter = 1;
    a_ro.m_uMagFilter = 3;
    a_ro.m_bNoMips = true;
    a_ro.m_fMinLod = -2.5f;
    a_ro.m_fMaxLod = 7.0f;
    a_ro.m_fLodBias = 0.25f;
    a_ro.m_bForceClamp = true;
    a_ro.m_uUserWord = 0xDEADBEEF;
}

std::string _Dump(qCTexture const& a_ro)
{
    qCTString<char> s;
    a_ro.DumpInfo(s);
    return s.m_sz;
}

// Copies by length, so the result does not rely on a terminating zero.
std::string _StdStringTexture(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
} // namespace

// Each case stores just the values its minor version knows and checks that they reach the right
// fields, while fields that version does not store keep their defaults.
TEST(qCTexture, EveryVersionGateReadsItsOwnLayout)
{
    struct qSCase
    {
        char const* m_szWhat;
        unsigned int m_uMinor;
        std::vector<std::string> m_vsBody;
        unsigned int m_uAlpha, m_uWidth, m_uClamp, m_uMin, m_uMag;
        bool m_bGenerateMips, m_bNoMips;
    };
    std::vector<std::string> const vsImage = {"u|=3", "u|=1"};   // width 3, height 1
    // Builds the part shared by the layouts from 1.3 on: alpha blend mode 1, the size, the clamp
    // value, the format, the byte count and the bytes. The clamp is passed in because its stored
    // form changes: a packed word in the 1.3 cases, a bool in 1.4 and 1.5, and a plain mode in
    // 1.7. What later versions append comes in through the second argument.
    auto fnImage = [&](std::string const& a_sClamp, std::vector<std::string> a_vsRest) {
        std::vector<std::string> v = {"u|=1"};
        v.insert(v.end(), vsImage.begin(), vsImage.end());
        v.push_back(a_sClamp);
        // R8 takes one byte per pixel, so 3 x 1 needs the 3 bytes announced next; a smaller block
        // would be refused at load.
        v.push_back("u|=1");                       // R8
        v.push_back("u|=3");
        v.push_back("LockedData(bin)=bacadaz");   // 3 bytes
        v.insert(v.end(), a_vsRest.begin(), a_vsRest.end());
        return v;
    };
    // The two oldest layouts hold only two bools: the first alone gives blend mode 2, the second
    // alone mode 1, neither mode 0. In the 1.3 word the low byte is the clamp mode and the next
    // byte the generate-mips flag, so 257 = 0x0101 gives clamp 1 with mips and 3 = 0x0003 gives
    // clamp 3 without. The 1.5 case appends the min and mag filters, and the 1.7 case the no-mips
    // flag after them.
    qSCase const aCases[] = {
        {"1.0 flags A", 0, {"b|=1", "b|=0"}, 2, qCTexture::c_uNoSize, 0, 0, 0, true, false},
        {"1.1 flags B", 1, {"b|=0", "b|=1"}, 1, qCTexture::c_uNoSize, 0, 0, 0, true, false},
        {"1.1 no flag", 1, {"b|=0", "b|=0"}, 0, qCTexture::c_uNoSize, 0, 0, 0, true, false},
        {"1.3 word 0x0101", 3, fnImage("u|=257", {}), 1, 3, 1, 0, 0, true, false},
        {"1.3 word 0x0003", 3, fnImage("u|=3", {}), 1, 3, 3, 0, 0, false, false},
        {"1.4 bool clamp", 4, fnImage("b|=1", {}), 1, 3, 1, 0, 0, true, false},
        {"1.5 bool and filters", 5, fnImage("b|=0", {"u|=2", "u|=3"}), 1, 3, 0, 2, 3, true, false},
        {"1.7 no-mips", 7, fnImage("u|=2", {"u|=1", "u|=1", "b|=1"}), 1, 3, 2, 1, 1, true, true},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCTexture o;
        ASSERT_TRUE(qTestLoadText(_TextureText(c.m_uMinor, c.m_vsBody), o));
        EXPECT_EQ(o.m_uAlphaBlendMode, c.m_uAlpha);
        EXPECT_EQ(o.GetWidth(), c.m_uWidth);
        EXPECT_EQ(o.m_uUvClampMode, c.m_uClamp);
        EXPECT_EQ(o.m_uMinFilter, c.m_uMin);
        EXPECT_EQ(o.m_uMagFilter, c.m_uMag);
        EXPECT_EQ(o.m_bGenerateMips, c.m_bGenerateMips);
        EXPECT_EQ(o.m_bNoMips, c.m_bNoMips);
        if (c.m_uWidth != qCTexture::c_uNoSize)
        {
            EXPECT_EQ(o.m_uPixelFormat, unsigned(qSTexturePixelFormat::R8));
            ASSERT_EQ(o.GetRawPixelsSize(), 3u);
            EXPECT_EQ(std::memcmp(o.GetRawPixels(), "\x01\x02\x03", 3), 0);
            // The inverse size is not among the stored values, so loading has to derive it from
            // the width: 1 / 3 here.
            EXPECT_FLOAT_EQ(o.m_fInvWidth, 1.0f / 3.0f);
        }
        else
            EXPECT_EQ(o.GetRawPixels(), nullptr);
    }
}

// Version 1.12 written by hand, a different value in every field, so that
// two fields read in each other's place fail.
TEST(qCTexture, AHandWrittenCurrentFileFillsEachField)
{
    // In order: blend mode, width, height, clamp mode, format, byte count and pixels, min and mag
    // filter, no-mips flag, the mip vector, min LOD, max LOD, LOD bias, forced clamp and the user
    // word. The sizes agree with each other, as the load check demands: 2 x 1 RGBA8 is 8 bytes,
    // and its single mip of 1 x 1 is 4.
    std::vector<std::string> const vsBody = {
        "u|=1", "u|=2", "u|=1", "u|=3", "u|=0", "u|=8",
        "LockedData(bin)=bacadaeafagahaiaz",          // 01 to 08
        "u|=2", "u|=3", "b|=1",
        "// typeof(_qCVector)", "u|Vector.Length=1", "Vector[0]=C4", "{", "u|Size=4",
        "LockedData(bin)=jakalamaz", "}",             // 09 0A 0B 0C
        "f|=-1.5", "f|=9", "f|=0.5", "b|=1", "u|=77"};
    qCTexture o;
    ASSERT_TRUE(qTestLoadText(_TextureText(12, vsBody), o));
    EXPECT_EQ(o.m_uAlphaBlendMode, 1u);
    EXPECT_EQ(o.GetWidth(), 2u);
    EXPECT_EQ(o.GetHeight(), 1u);
    EXPECT_EQ(o.m_uUvClampMode, 3u);
    EXPECT_EQ(o.m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    ASSERT_EQ(o.GetRawPixelsSize(), 8u);
    EXPECT_EQ(std::memcmp(o.GetRawPixels(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);
    EXPECT_EQ(o.m_uMinFilter, 2u);
    EXPECT_EQ(o.m_uMagFilter, 3u);
    EXPECT_TRUE(o.m_bNoMips);
    ASSERT_EQ(o.m_vMips.GetLength(), 1u);
    ASSERT_EQ(o.m_vMips[0].m_uSize, 4u);
    EXPECT_EQ(std::memcmp(o.m_vMips[0].m_pData, "\x09\x0A\x0B\x0C", 4), 0);
    EXPECT_EQ(o.m_fMinLod, -1.5f);
    EXPECT_EQ(o.m_fMaxLod, 9.0f);
    EXPECT_EQ(o.m_fLodBias, 0.5f);
    EXPECT_TRUE(o.m_bForceClamp);
    EXPECT_EQ(o.m_uUserWord, 77u);
    EXPECT_FLOAT_EQ(o.m_fInvHeight, 1.0f);
    EXPECT_FLOAT_EQ(o.m_fWidth, 2.0f);
}

TEST(qCTexture, CurrentFormRoundTripsByteForByteInBothKinds)
{
    qCTexture oFilled;
    _Fill(oFilled);
    std::string const sText = qTestSaveText(oFilled);
    qCTexture oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    // Comparing whole saves covers each stored field at once, including those not checked one by
    // one below.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oFilled);
    qCTexture oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // A field left out by both saving and loading would still give equal saves, so the loaded
    // values are also checked directly.
    for (qCTexture const* p : {&oText, &oBinary})
    {
        EXPECT_EQ(p->GetWidth(), 4u);
        EXPECT_EQ(p->GetHeight(), 2u);
        EXPECT_EQ(p->m_uUserWord, 0xDEADBEEFu);
        EXPECT_TRUE(p->m_bForceClamp && p->m_bNoMips);
        EXPECT_FLOAT_EQ(p->m_fLodBias, 0.25f);
        ASSERT_EQ(p->m_vMips.GetLength(), 2u);
        EXPECT_EQ(std::memcmp(p->m_vMips[0].m_pData, "\x01\x02\x03\x04", 4), 0);
        EXPECT_EQ(std::memcmp(p->GetRawPixels(), oFilled.GetRawPixels(), 32), 0);
    }
}

TEST(qCTexture, MipCountIsLimitedToOneMillion)
{
    qCTexture oMany;
    // These mips are empty and the texture has no size, so neither a side limit nor a level size
    // is checked and the count alone decides.
    oMany.m_vMips.SetLength(1000000, true);
    std::vector<unsigned char> const v = qTestSaveBinary(oMany);
    qCTexture oLoaded;
    ASSERT_TRUE(qTestLoadBinary(v, oLoaded));
    EXPECT_EQ(oLoaded.m_vMips.GetLength(), 1000000u);
    // Raising the count inside the saved bytes makes a file that announces one mip over the limit,
    // without building and saving a second texture.
    std::string const sMore = ReplaceWord(std::string(v.begin(), v.end()), 1000000, 1000001, false);
    qCTexture oRefused;
    EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(sMore.begin(), sMore.end()), oRefused));
}

// Sizes a device would read are checked at load: a block or mip too short
// for its level, a format past the tables or a side past 16384 is refused;
// a size with no block (render targets, saved without pixels) is kept.
TEST(qCTexture, LoadRefusesBlocksShorterThanTheirLevels)
{
    // A byte count of 0 means no pixel block, the mip list holds the byte sizes of levels 1 to n,
    // and the last field is the result expected both from loading and from the direct check.
    struct qSCase
    {
        char const* m_szWhat;
        unsigned int m_uFormat, m_uWidth, m_uHeight, m_uBytes;
        std::vector<unsigned int> m_vuMips;
        bool m_bLoads;
    };
    // RGBA8 at 4 x 4 needs 64 bytes, then 16 and 4 for its mips; at 4 x 1 the height stays 1 while
    // the width halves, giving 8, 4 and 4. DXT formats count 4 x 4 blocks rounded up: DXT1 at 5 x
    // 5 has 2 x 2 blocks of 8 bytes, so 32, and its 2 x 2 mip still takes one whole block of 8.
    // DXT5 uses 16 bytes a block, so the 3 x 3 mip of 6 x 6 needs 16 and 15 is short. GNF loads
    // with a single byte because its size is not checked.
    qSCase const aCases[] = {
        {"RGBA8 whole", 0, 4, 4, 64, {16, 4}, true},
        {"RGBA8 short", 0, 4, 4, 63, {}, false},
        {"RGBA8 mip short", 0, 4, 4, 64, {15}, false},
        {"RGBA8 halving to 1", 0, 4, 1, 16, {8, 4, 4}, true},
        {"RGBA8 no block", 0, 4, 4, 0, {}, true},
        {"R8 3x3", 1, 3, 3, 9, {}, true},
        {"R8 3x3 short", 1, 3, 3, 8, {}, false},
        {"DXT1 5x5", 4, 5, 5, 32, {8}, true},
        {"DXT1 5x5 short", 4, 5, 5, 31, {}, false},
        {"DXT5 6x6 mip short", 5, 6, 6, 64, {15}, false},
        {"DepthFloat32 short", 2, 2, 2, 15, {}, false},
        {"GNF not read", 6, 4, 4, 1, {}, true},
        {"format 31", 31, 1, 1, 4, {}, true},
        {"format 32", 32, 1, 1, 4, {}, false},
        {"width 16385", 0, 16385, 1, 0, {}, false},
        {"height 16384", 0, 1, 16384, 0, {}, true},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCTexture o;
        // This setter and the plain fields accept inconsistent values, which is how a texture that
        // must be refused can be built and saved at all.
        o._SetDimensions(qCUInt2(c.m_uWidth, c.m_uHeight));
        o.m_uPixelFormat = c.m_uFormat;
        // Without this test the cases with 0 bytes would ask for a block, while they need the
        // pointer to stay null.
        if (c.m_uBytes)
            std::memset(o.GetOrAllocPixelsRawSize(c.m_uBytes, 4), 7, c.m_uBytes);
        for (unsigned int uBytes : c.m_vuMips)
            o.m_vMips.AddParam(uBytes);
        qCTexture oLoaded;
        EXPECT_EQ(qTestLoadBinary(qTestSaveBinary(o), oLoaded), c.m_bLoads);
        // The direct check has to give the same answer on the texture in memory as the loader
        // gives on its saved form.
        EXPECT_EQ(o.HasConsistentData(), c.m_bLoads);
    }
    qCTexture oHuge;   // a byte count past the input allocates nothing
    // The body ends right after a byte count of 4294967295, so the load has to fail for want of
    // data.
    EXPECT_FALSE(qTestLoadText(_TextureText(3, {"u|=1", "u|=4", "u|=4", "u|=0", "u|=0", "u|=4294967295"}), oHuge));
}

TEST(qCTexture, DefaultIsTheTwoByTwoCheckerWithoutMips)
{
    qCTexture o;
    o.LoadDefault();
    EXPECT_TRUE(o.m_bDefaultLoaded);
    EXPECT_EQ(_Dump(o), "2x2 RGBA8 MIP=0");
    EXPECT_FLOAT_EQ(o.m_fInvWidth, 0.5f);
    ASSERT_EQ(o.GetRawPixelsSize(), 16u);
    // Grey and magenta swap places between the two rows. The fourth byte of each pixel is alpha,
    // so the magenta pixels have alpha 0 and the grey ones 0xAA.
    unsigned char const au8Expected[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0x00, 0xFF, 0x00,
                                           0xFF, 0x00, 0xFF, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(o.GetRawPixels(), au8Expected, 16), 0);
    o.FreeRamData();                                    // not owned: only forgotten
    EXPECT_EQ(o.GetRawPixels(), nullptr);
}

TEST(qCTexture, ClassesRegisterOnceUnderTheirIds)
{
    // A copyable class is one whose meta class has a copy constructor. Both texture classes must
    // lack it, since a texture owns its pixel block and deletes its copy constructor, while a mip
    // duplicates its bytes.
    struct qSRow
    {
        unsigned int m_uId;
        unsigned int m_uParent;
        bool m_bCopyable;
    } const aRows[] = {{5878, 6070, false}, {213448578, 6070, false}, {51878, 1941868, true}};
    for (qSRow const& r : aRows)
    {
        qCMetaClass const* const p =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(p, nullptr) << r.m_uId;
        EXPECT_EQ(p->GetSuperClass()->GetId(), r.m_uParent);
        EXPECT_EQ(p->m_pfCopyConstruct != nullptr, r.m_bCopyable) << r.m_uId;
    }
    void* const pTexture = qCMetaClassLister::GrabInstance().TryFindMetaClass(5878)->CreateObject();
    // dynamic_cast cannot start from a void pointer, so the object is first named as its resource
    // base. The untouched void pointer then goes back to the meta class that created the object.
    EXPECT_NE(dynamic_cast<qCTexture*>(static_cast<qIResource*>(pTexture)), nullptr);
    qCTRegisterClass<qCTexture>::MetaClass()->DestroyObject(pTexture);
    void* const pCube = qCMetaClassLister::GrabInstance().TryFindMetaClass(213448578)->CreateObject();
    EXPECT_NE(dynamic_cast<qCCubeMapTexture*>(static_cast<qIResource*>(pCube)), nullptr);
    qCTRegisterClass<qCCubeMapTexture>::MetaClass()->DestroyObject(pCube);
    qIMetaClass* const pBefore = qCTRegisterClass<qCTexture>::MetaClass();
    // A second initialization must change nothing: the same meta class object stays in place and
    // stays registered under the id.
    qCTRegisterClass<qCTexture>::InitializeMetaClass();
    EXPECT_EQ(qCTRegisterClass<qCTexture>::MetaClass(), pBefore);
    EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(5878), pBefore);
    EXPECT_EQ(g_oTextureLibrary.m_eHardwareContext, EHardwareRessourceContext::Graphics);
    EXPECT_EQ(*TryGetResourceFileExtensions(*pBefore), "*.jpg;*.png;*.psd;*.dxt;*.bmp;*.ico;*.tga;*.tif"_qs);
}

TEST(qCTexture, MemoryEstimateAndDumpFollowTheMipChain)
{
    qCTexture o;
    o._SetDimensions(qCUInt2(256, 256));
    EXPECT_EQ(_Dump(o), "256x256 RGBA8 MIP=1");
    // The installed state and the mip flag are set by hand, so the estimate can be checked without
    // a render module.
    o.m_uInstallState = 1;
    o.m_bMipmapped = true;
    unsigned int uRam = 0, uVram = 0;
    o.EstimateMemorySize(uRam, uVram);
    // The base level is 256 x 256 x 4 = 262144 bytes, and a mipmapped texture counts half as much
    // again: 262144 + 131072 = 393216.
    EXPECT_EQ(uVram, 393216u);
    // The request bit alone turns the mip part of the dump to 0, although the texture's own
    // generate-mips flag is still set.
    o.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqNoMips);
    EXPECT_EQ(_Dump(o), "256x256 RGBA8 MIP=0");
    o.m_uPixelFormat = qSTexturePixelFormat::DXT1;
    o.m_bMipmapped = false;
    // DXT1 takes 4 bits per pixel, so 65536 pixels are 32768 bytes, with nothing added now that
    // the mip flag is off.
    EXPECT_EQ(o.GetVideoMemorySize(), 32768u);
    // A texture with no size yet installs without an image: it holds no video memory.
    qCTexture oNoSize;
    ASSERT_TRUE(oNoSize.InstallResource());
    // Cleared so that the 393216 from the first texture cannot show up in this result.
    uRam = uVram = 0;
    oNoSize.EstimateMemorySize(uRam, uVram);
    EXPECT_EQ(uVram, 0u);
    EXPECT_EQ(oNoSize.GetVideoMemorySize(), 0u);
    EXPECT_EQ(_StdStringTexture(qSTexturePixelFormat::GetName(31)), "");
    // An index past the 32 slots must give the same empty name as slot 31 instead of reading
    // beyond the table.
    EXPECT_EQ(_StdStringTexture(qSTexturePixelFormat::GetName(99)), "");
    EXPECT_EQ(qSTexturePixelFormat::GetBitsPerPixel(16), 2u);
    EXPECT_EQ(qSTexturePixelFormat::GetGlInternalFormat(30), 0x93BDu);
}

TEST(qCTexture, SettersMarkOnlyChangesAndANewSizeDropsThePixels)
{
    qCTexture o;
    o._SetDimensions(qCUInt2(2, 2));
    void* const pPixels = o.GetOrAllocPixelsRaw(4, 4);
    ASSERT_NE(pPixels, nullptr);
    // Allocating the block marked the pixels as changed; locking clears that, so the checks below
    // start from zero.
    o.Lock();
    EXPECT_EQ(o.m_uChangeFlags, 0u);
    // Setting the size it already has must neither set a bit nor free the block, so callers may
    // repeat it at no cost.
    o.SetDimensions(qCUInt2(2, 2));
    EXPECT_EQ(o.m_uChangeFlags, 0u);
    EXPECT_EQ(o.GetRawPixels(), pPixels);
    // Each value differs from what the texture holds at that point, so the first call is a real
    // change. For the filters only the second one changes, and that is enough to set the bit.
    struct
    {
        void (*m_pfSet)(qCTexture&);
        unsigned int m_uBit;
    } const aSetters[] = {
        {[](qCTexture& t) { t.SetAlphaBlendMode(1); }, 0x4}, {[](qCTexture& t) { t.SetPixelFormat(1); }, 0x8},
        {[](qCTexture& t) { t.SetUvClampMode(2); }, 0x10},   {[](qCTexture& t) { t.SetRtFlagGenerateMips(false); }, 0x20},
        {[](qCTexture& t) { t.SetFilterMode(0, 3); }, 0x40},
    };
    for (auto const& c : aSetters)
    {
        o.m_uChangeFlags = 0;
        c.m_pfSet(o);
        EXPECT_EQ(o.m_uChangeFlags, c.m_uBit);
        o.m_uChangeFlags = 0;
        // The same call again finds the value already set and must leave the bits at 0; otherwise
        // an unlock would install the texture again for nothing.
        c.m_pfSet(o);
        EXPECT_EQ(o.m_uChangeFlags, 0u) << c.m_uBit;
    }
    // Going from 2 to 3 pixels in width makes the old block the wrong size, so it is dropped along
    // with setting the size bit.
    o.SetDimensions(qCUInt2(3, 2));
    EXPECT_EQ(o.m_uChangeFlags, 0x1u);
    EXPECT_EQ(o.GetRawPixels(), nullptr);
    o.Unlock();
    o.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqClamp);
    // The stored mode is still 2 from the setter loop. Request bit 128 overrides it with Clamp at
    // install, and the texture's own force flag does the same further down; with neither, the
    // stored 2 is used.
    EXPECT_EQ(o._GetUvClampModeForInstall(), 1u);
    o.m_oRequest = qCRscRequest(1);
    EXPECT_EQ(o._GetUvClampModeForInstall(), 2u);
    o.m_bForceClamp = true;
    EXPECT_EQ(o._GetUvClampModeForInstall(), 1u);
    qCTexture oNoSize;
    EXPECT_EQ(oNoSize.GetOrAllocPixelsRaw(4, 4), nullptr);
}

TEST(qCTexture, PixelOperationsKeepAlphaResizeAndClip)
{
    qCTexture oSource;
    oSource._SetDimensions(qCUInt2(2, 2));
    qCColor4u* const pSource = static_cast<qCColor4u*>(oSource.GetOrAllocPixelsRaw(4, 4));
    // Each pixel gets its own colour and an alpha of 50 to 53, so a moved pixel or a lost alpha
    // shows up.
    for (unsigned int i = 0; i < 4; ++i)
        pSource[i] = qCColor4u(uint8_t(10 * i), uint8_t(20 * i), 0, uint8_t(50 + i));
    qCTexture oSame;
    oSame._SetDimensions(qCUInt2(2, 2));
    oSource.CopyTo(oSame);
    EXPECT_EQ(std::memcmp(oSame.GetRawPixels(), pSource, 16), 0);
    qCTexture oHalf;
    oHalf._SetDimensions(qCUInt2(1, 1));
    oSource.CopyTo(oHalf);
    qCColor4u const cHalf = *static_cast<qCColor4u*>(oHalf.GetRawPixels());
    // The tolerance of 1 leaves the rounding of the resize open: the alpha mean of 50, 51, 52 and
    // 53 is 51.5, so both 51 and 52 pass.
    EXPECT_NEAR(cHalf.m_u8R, 15, 1);                    // the mean of 0, 10, 20, 30
    EXPECT_NEAR(cHalf.m_u8A, 51, 1);

    // The colour's own alpha of 0 must be ignored, so the pixels keep 50 to 53.
    oSame.SetPixelsColor(qCColor(1.0f, 0.0f, 1.0f, 0.0f));
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<qCColor4u*>(oSame.GetRawPixels())[i], qCColor4u(255, 0, 255, uint8_t(50 + i)));

    // A 2 x 2 source at (-1, 2) into 3 x 3: only its top-right pixel lands, at (0, 2).
    qCTexture oTarget;
    oTarget._SetDimensions(qCUInt2(3, 3));
    std::memset(oTarget.GetOrAllocPixelsRaw(4, 4), 0, 36);
    // Getting the block always marks the pixels changed, so the bits are cleared here to let the
    // next check see what the blit itself sets.
    oTarget.m_uChangeFlags = 0;
    oTarget.Blit(oSource, qCInt2(-1, 2));
    EXPECT_EQ(oTarget.m_uChangeFlags, 0x2u);
    qCColor4u const* const pTarget = static_cast<qCColor4u const*>(oTarget.GetRawPixels());
    // Source pixel 1 is the top-right one: x = -1 + 1 = 0 and y = 2, which is index 2 x 3 + 0 = 6.
    // The left column falls at x = -1 and the bottom row at y = 3, so both are clipped.
    for (unsigned int i = 0; i < 9; ++i)
        EXPECT_EQ(pTarget[i], i == 6 ? pSource[1] : qCColor4u(0, 0, 0, 0)) << i;
    oTarget.Blit(oSource, qCInt2(5, 0));                 // wholly outside: nothing
    // Here the top row falls at y = -1 and the right column at x = 3, which leaves source pixel 2
    // at index 2.
    oTarget.Blit(oSource, qCInt2(2, -1));                // bottom-left pixel to (2, 0)
    EXPECT_EQ(pTarget[2], pSource[2]);
}

// A destination that already holds a block of one byte per pixel (or of
// compressed levels) is never written past that block.
TEST(qCTexture, CopyToStaysInsideTheDestinationsBlock)
{
    qCTexture oSource;
    oSource._SetDimensions(qCUInt2(4, 4));
    std::memset(oSource.GetOrAllocPixelsRaw(4, 4), 0x5A, 64);
    // A side of 4 takes the plain copy, where 64 source bytes meet a block of 16. A side of 2
    // takes the resize, whose four RGBA pixels need 16 bytes while the block holds 4.
    for (unsigned int uSide : {4u, 2u})
    {
        SCOPED_TRACE(uSide);
        qCTexture oDestination;
        oDestination._SetDimensions(qCUInt2(uSide, uSide));
        oDestination.SetPixelFormat(qSTexturePixelFormat::R8);
        unsigned char* const pBlock = static_cast<unsigned char*>(oDestination.GetOrAllocPixelsRaw(1, 1));
        ASSERT_EQ(oDestination.GetRawPixelsSize(), uSide * uSide);
        std::memset(pBlock, 0, uSide * uSide);
        oSource.CopyTo(oDestination);
        // The copy must work with the block it finds and not swap it for a larger one.
        EXPECT_EQ(oDestination.GetRawPixels(), pBlock);
        // Equal sizes: the block's bytes are the source's first pixels; a
        // resize needs a full 4-byte block and leaves this one alone.
        EXPECT_EQ(std::vector<unsigned char>(pBlock, pBlock + uSide * uSide),
                  std::vector<unsigned char>(uSide * uSide, uSide == 4 ? 0x5A : 0));
        EXPECT_EQ(oDestination.m_uChangeFlags & qCTexture::ChangePixels, unsigned(qCTexture::ChangePixels));
    }
}

// A texture blitted into itself lands as a copy of it would: each row is
// read before it is written over.
TEST(qCTexture, BlitIntoItselfReadsTheRowsBeforeWritingThem)
{
    // The 48 bytes of 4 x 3 RGBA8 all differ, so a row or pixel read after being overwritten
    // cannot pass unnoticed.
    auto fnFilled = [](qCTexture& a_ro)
    {
        a_ro._SetDimensions(qCUInt2(4, 3));
        unsigned char* const p = static_cast<unsigned char*>(a_ro.GetOrAllocPixelsRaw(4, 4));
        for (unsigned int i = 0; i < 48; ++i)
            p[i] = static_cast<unsigned char>(i);
    };
    // The offsets cover each direction of overlap: sideways moves overlap within a row, moving
    // down would overwrite rows not yet read if they were copied from the top, and the last two
    // move along both axes with clipping.
    for (qCInt2 const oAt : {qCInt2(1, 0), qCInt2(-1, 0), qCInt2(0, 1), qCInt2(1, 2), qCInt2(-2, -1)})
    {
        SCOPED_TRACE(std::to_string(oAt.m_iX) + "," + std::to_string(oAt.m_iY));
        qCTexture oSelf, oCopy, oExpected;
        fnFilled(oSelf);
        fnFilled(oCopy);
        fnFilled(oExpected);
        // The expected result comes from a separate texture with equal contents, where source and
        // destination cannot overlap.
        oExpected.Blit(oCopy, oAt);
        oSelf.Blit(oSelf, oAt);
        EXPECT_EQ(std::memcmp(oSelf.GetRawPixels(), oExpected.GetRawPixels(), 48), 0);
    }
}

TEST(qCTexture, InstallGoesThroughTheModuleAndUnlockReinstallsOnChanges)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCTexture o;
    // Installing without a size succeeds with no device call, and the texture then counts as
    // installed. That is why the first unlock after setting a size and pixels reaches the module.
    EXPECT_TRUE(o.InstallResource());                   // no size: no device work
    EXPECT_EQ(oLog.m_s, "");
    o.Lock();
    o.SetDimensions(qCUInt2(2, 2));
    o.GetOrAllocPixelsRaw(4, 4);
    o.Unlock();
    // The logged number is the set of change bits in hexadecimal: size 0x1 and pixels 0x2 make 3.
    EXPECT_EQ(oLog.m_s, "InstallTexture(3) ");
    EXPECT_EQ(o.GetRawPixels(), nullptr);               // freed: the request does not keep them
    oLog.m_s.clear();
    o.Lock();
    o.Unlock();                                         // nothing changed
    EXPECT_EQ(oLog.m_s, "");
    o.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
    o.Lock();
    // The install above freed the block, so this allocates a new one and marks the pixels changed.
    // Clearing that bit next leaves the clamp change, 0x10, as the one the module sees.
    o.GetOrAllocPixelsRaw(4, 4);
    o.ClearSpecificLockFlags(qCTexture::ChangePixels);
    o.SetUvClampMode(3);
    o.Unlock();
    EXPECT_EQ(oLog.m_s, "InstallTexture(10) ");
    EXPECT_NE(o.GetRawPixels(), nullptr);
    oModule.m_bFailTextures = true;
    // Without the keep bit a successful install would free the pixels, so finding them afterwards
    // shows that the failure path leaves them for another try.
    o.m_oRequest = qCRscRequest(1);
    EXPECT_FALSE(o.InstallResource());
    EXPECT_NE(o.GetRawPixels(), nullptr);               // a failed install keeps the CPU data
}

// Adds nothing to the fixture; it gives the library tests a suite name of their own.
class qCTextureLibraryTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCTextureLibraryTest, CookedTexturesLoadAndAMissingOneIsTheChecker)
{
    // The source has to be listed and scanned before the cooked file is written, because writing
    // needs an existing archive entry to tell it where the file goes.
    AddSource("Textures/Wall.png");
    Scan();
    qCResourceRef const oWall = TextureRef("Textures", "Wall.png");
    ASSERT_TRUE(WriteRgba(oWall, 4, 2));
    // The keep bit holds the pixels in memory past any install, so they can be compared below.
    qCTResourcePtr<qCTexture> const p = qCTexture::Request(oWall, qCRscRequest(qCTexture::c_uRqKeepPixels));
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_FALSE(p->m_bDefaultLoaded);
    EXPECT_EQ(p->GetResourceState(), qIResource::Loaded);
    EXPECT_EQ(p->m_uChangeFlags, 0xFFFFFFFFu);
    ASSERT_EQ(p->GetRawPixelsSize(), 32u);
    EXPECT_EQ(std::memcmp(p->GetRawPixels(), Pixels(4, 2).data(), 32), 0);
    qCTString<char> sShort;
    p->BuildShortName(sShort);
    EXPECT_EQ(std::string(sShort.m_sz), "Wall.png");

    // A missing texture still gives a usable object, so the caller finds out through the default
    // flag and not through a null pointer.
    qCTResourcePtr<qCTexture> const pMissing = qCTexture::Request(TextureRef("Textures", "None.png"), qCRscRequest::Default);
    ASSERT_NE(pMissing.Get(), nullptr);
    EXPECT_TRUE(pMissing->m_bDefaultLoaded);
    EXPECT_EQ(_Dump(*pMissing), "2x2 RGBA8 MIP=0");

    // Global references of both groups load and release.
    qCTGlobalResourceRef<qCTexture, 0> oGlobal("Textures", "Wall.png");
    qCTGlobalResourceRef<qCTexture, 253024354> oEditor("Textures", "Wall.png");
    oGlobal.Initialize();
    oEditor.Initialize();
    // Loading works by group: only the reference declared with this number is filled, and the one
    // in group 0 stays null until its own load.
    qIGlobalResourceRef::LoadAll(253024354, qCRscRequest::Default);
    EXPECT_EQ(oGlobal.GetResource(), nullptr);
    ASSERT_NE(oEditor.GetResource(), nullptr);
    EXPECT_EQ(oEditor.GetResource()->GetWidth(), 4u);
    qIGlobalResourceRef::LoadAll(0, qCRscRequest::Default);
    // Both references name the same file, so the library hands out one shared texture and the
    // pointers are equal.
    EXPECT_EQ(oGlobal.GetResource(), oEditor.GetResource());
    qIGlobalResourceRef::UnloadAll(253024354);
    EXPECT_EQ(oEditor.GetResource(), nullptr);
}

// A texture installed without request bit 2 has no pixels left: a restored
// context reads them from the disk again before the install.
TEST_F(qCTextureLibraryTest, ContextRestoreReloadsFreedPixelsFromDisk)
{
    AddSource("Textures/Wall.png");
    Scan();
    qCResourceRef const oWall = TextureRef("Textures", "Wall.png");
    ASSERT_TRUE(WriteRgba(oWall, 2, 2));
    // Notes at each install whether the texture still has its pixels at that moment; afterwards
    // they may already be freed, so a later look would not tell.
    struct qCPixelModule : qCRecordingRenderModule
    {
        using qCRecordingRenderModule::qCRecordingRenderModule;
        bool InstallTexture(qCTexture& a_ro) override
        {
            m_vbHadPixels.push_back(a_ro.GetRawPixels() != nullptr);
            return qCRecordingRenderModule::InstallTexture(a_ro);
        }
        std::vector<bool> m_vbHadPixels;
    };
    qSRenderCallLog oLog;
    qCPixelModule oModule(oLog);
    qCTResourcePtr<qCTexture> const p = qCTexture::Request(oWall, qCRscRequest::Default);
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_EQ(p->GetRawPixels(), nullptr);
    g_oLibraryManager.HardwareContextLost(EHardwareRessourceContext::Graphics);
    EXPECT_EQ(p->m_uInstallState, 0u);
    g_oLibraryManager.HardwareContextRestored(EHardwareRessourceContext::Graphics);
    EXPECT_EQ(p->m_uInstallState, 1u);
    // The first entry belongs to the original load and the last to the restore. A restore that
    // skipped the disk would reach the module with a null block, and the last entry would be
    // false.
    ASSERT_GE(oModule.m_vbHadPixels.size(), 2u);
    EXPECT_TRUE(oModule.m_vbHadPixels.front());
    EXPECT_TRUE(oModule.m_vbHadPixels.back());
}

TEST_F(qCTextureLibraryTest, TextureParametersKeepTheirReferences)
{
    AddSource("Textures/Wall.png");
    Scan();
    qCResourceRef const oWall = TextureRef("Textures", "Wall.png");
    ASSERT_TRUE(WriteRgba(oWall, 2, 2));
    qCShaderParamSet oSet;
    qCTextureShaderParam* const pTexture = oSet.AddParamTexture(qCGfxId("u_diffuse"));
    oSet.AddParamCubeMapTexture(qCGfxId("u_sky"));
    qCTString<char> s;
    pTexture->FormatValue(s);
    EXPECT_EQ(std::string(s.m_sz), "<NULL>");
    EXPECT_NE(oSet.SetParamTexture(qCGfxId("u_diffuse"), qCTexture::Request(oWall, qCRscRequest::Default)), nullptr);
    // The id exists but belongs to a cube map parameter, so the call gives null and the parameter
    // stays as it was, as the null cube map after loading confirms.
    EXPECT_EQ(oSet.SetParamTexture(qCGfxId("u_sky"), qCTResourcePtr<qCTexture>()), nullptr);   // another type
    EXPECT_EQ(oSet.FindOrAddParamTexture(qCGfxId("u_diffuse")), pTexture);
    s.Clear();
    pTexture->FormatValue(s);
    EXPECT_EQ(std::string(s.m_sz), "Wall.png");
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCShaderParamSet oLoaded;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSet), oLoaded) : qTestLoadText(qTestSaveText(oSet), oLoaded));
        ASSERT_EQ(oLoaded.GetParamCount(), 2u);
        auto* const pLoaded = dynamic_cast<qCTextureShaderParam*>(oLoaded.GetParam(0));
        ASSERT_NE(pLoaded, nullptr);
        // The file holds a reference and not the pixels, so loading requests the texture again and
        // gets the very object that is already in memory.
        EXPECT_EQ(pLoaded->GetValue().Get(), pTexture->GetValue().Get());
        auto* const pCube = dynamic_cast<qCCubeMapTextureShaderParam*>(oLoaded.GetParam(1));
        ASSERT_NE(pCube, nullptr);
        EXPECT_EQ(pCube->GetValue().Get(), nullptr);
    }
    qCShaderParamSet oArray;
    qCTextureArrayShaderParam* const pArray = oArray.AddParamTextureArray(qCGfxId("u_layers"), 3);
    // The parameter is added for 3 textures but set with 2, and the text below lists just those
    // two, with the empty one shown as <NULL>.
    qCTResourcePtr<qCTexture> const apTwo[2] = {pTexture->GetValue(), qCTResourcePtr<qCTexture>()};
    oArray.SetParamTextureArray(qCGfxId("u_layers"), qCTBuffer<qCTResourcePtr<qCTexture> const>(apTwo, 2));
    s.Clear();
    pArray->FormatValue(s);
    EXPECT_EQ(std::string(s.m_sz), "[Wall.png, <NULL>]");
    qCTextureShaderParamHolder oHolder;
    qCShaderParamSet oHeld;
    oHolder.Init(oHeld, qCGfxId("u_mask"), pTexture->GetValue());
    EXPECT_EQ(static_cast<qCTextureShaderParam*>(oHeld._FindParam(qCGfxId("u_mask")))->GetValue().Get(),
              pTexture->GetValue().Get());
    // The holder added its parameter to this set in Init, so the same set has to be passed here
    // for it to be taken out again.
    oHolder.Destroy(oHeld);
    EXPECT_EQ(oHeld.GetParamCount(), 0u);
}
