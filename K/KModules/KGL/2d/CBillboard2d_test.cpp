// 2D billboards: the box by anchor and aspect, textures and their removal,
// the stored form, and the run-time exchange of the picture on the loading
// thread (a picture read through a test image format, and one never read).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CTexture.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/world/LpTestTextures.h"

namespace
{
using kgl::C2dWorld;


// Checks billboards inside a small test world: their box, their brush's colour and texture, saving
// and loading through a memory file, and the exchange of the picture at run time. Several tests
// use the texture's reference count to check ownership: the creator holds one reference and a
// textured brush holds one more. The run-time tests pair a counting image reader with a temporary
// data folder, so they can tell a refused name from a picture that was read.
CTexture* Billboard2dTexture(char const* a_szName)
{
    return CTexture::Of(LpTestRasterlessTexture(a_szName, nullptr));
}

// The brush has to exist before SetTexture, which is refused without one. The colour has four
// different channel values, so a check on one channel would notice a mix-up.
void Billboard2dSetUp(CBillboard2d& a_rBoard, CTexture* a_pTexture)
{
    a_rBoard.m_pBrush = Lt2dBrushCreate();
    a_rBoard.SetColor(CColor{10, 20, 30, 40});
    CVector2 const uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    a_rBoard.SetUVs(uv);
    a_rBoard.CreateBillboard();
    a_rBoard.SetTexture(a_pTexture);
    a_rBoard.m_u8Flags = IKNode2d::c_u8Enabled;
}

// The world is 1280 by 720, an aspect of 1.7778. Unstretched, a size of 0.2 covers 0.2 / 1.7778 =
// 0.1125 of the width; stretched, it covers the full 0.2.
TEST(CBillboard2d, BoxFollowsAnchorsAndAspect)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CBillboard2d b;
    b.SetBillboardSize(CVector2{0.2f, 0.1f});
    b.m_vPos = CVector2{0.5f, 0.5f};
    struct SCase
    {
        bool m_bStretch;
        uint8_t m_u8H, m_u8V;
        CBox2D m_Box;
    };
    float const fW = 0.2f / 1.7777778f;  // 0.1125
    // Anchor 0 puts the position at the smallest x and the largest y of the box, 1 in the middle,
    // 2 at the largest x and the smallest y. The first case runs from 0.44375 to 0.55625 in x.
    SCase const aCases[] = {
        {false, 1, 1, {0.5f - fW / 2, 0.45f, 0.5f + fW / 2, 0.55f}},
        {true, 1, 1, {0.4f, 0.45f, 0.6f, 0.55f}},
        {false, 0, 0, {0.5f, 0.4f, 0.5f + fW, 0.5f}},
        {false, 2, 2, {0.5f - fW, 0.5f, 0.5f, 0.6f}},
    };
    for (SCase const& r : aCases)
    {
        b.m_bStretch = r.m_bStretch;
        b.m_u8HAnchor = r.m_u8H;
        b.m_u8VAnchor = r.m_u8V;
        CBox2D box;
        b.GetBoundingBox(box);
        EXPECT_NEAR(box.m_fMaxX - box.m_fMinX, r.m_bStretch ? 0.2f : 0.1125f, 1e-6f);
        EXPECT_NEAR(box.m_fMinX, r.m_Box.m_fMinX, 1e-6f);
        EXPECT_NEAR(box.m_fMinY, r.m_Box.m_fMinY, 1e-6f);
        EXPECT_NEAR(box.m_fMaxX, r.m_Box.m_fMaxX, 1e-6f);
        EXPECT_NEAR(box.m_fMaxY, r.m_Box.m_fMaxY, 1e-6f);
    }
    // Each axis has its own factor: 0.2 * 2 = 0.4 and 0.1 * 3 = 0.3.
    b.Scale(CVector2{2.0f, 3.0f});
    EXPECT_FLOAT_EQ(b.m_vSize.x, 0.4f);
    EXPECT_FLOAT_EQ(b.m_vSize.y, 0.3f);
}

TEST(CBillboard2d, TextureColourAndRemoval)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CTexture* pTexture = Billboard2dTexture("face");
    {
        CBillboard2d b;
        EXPECT_FALSE(b.SetTexture(pTexture)) << "no brush";
        Billboard2dSetUp(b, pTexture);
        EXPECT_EQ(b.GetTexture(), pTexture);
        EXPECT_TRUE(b.m_bStaticTexture);
        // One reference is the test's own and one came with the successful SetTexture; the refused
        // call before it added none.
        EXPECT_EQ(pTexture->referenceCount, 2);
        EXPECT_EQ(b.m_pBrush->flatColor.green, 20);
        EXPECT_TRUE(b.RemoveTexture());
        EXPECT_EQ(b.GetTexture(), nullptr);
        EXPECT_EQ(pTexture->referenceCount, 1);
        EXPECT_EQ(b.m_pBrush->flatColor.green, 20) << "the colour is applied again";
        ASSERT_NE(b.m_pPath, nullptr);
        EXPECT_TRUE(b.RenderBillboard(nullptr));
        // Clearing the flags disables the node, so nothing is drawn although path and brush still
        // exist.
        b.m_u8Flags = 0;
        EXPECT_FALSE(b.RenderBillboard(nullptr));
        // The texture is set once more so that the billboard goes out of scope while holding it;
        // the count after the scope then checks the release on destruction.
        b.SetTexture(pTexture);
    }
    EXPECT_EQ(pTexture->referenceCount, 1) << "the billboard let its reference go";
    LwTextureDestroy(pTexture);
}

// Saves a billboard, loads it into a second one and saves that again: equal bytes show that no
// stored field was lost or changed on the way.
TEST(CBillboard2d, StoredFormRoundTripsAndCutFilesFail)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CTexture* pTexture = Billboard2dTexture("face");
    CBillboard2d b;
    Billboard2dSetUp(b, pTexture);
    b.SetBillboardSize(CVector2{0.2f, 0.1f});
    b.m_bStretch = true;
    b.m_u32Spare = 77;
    std::vector<IKSerializable*> objects;
    kgl::C2dTestSaving saving;
    saving.m_pObjects = &objects;
    kgl::C2dTestLoading loading;
    loading.m_pObjects = &objects;
    // The loader hands out this very texture, so the loaded billboard can be compared by pointer.
    loading.m_Textures = {pTexture};
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    kgl::SNode2dData node;
    node.m_u8HAnchor = 1;
    node.m_fY = 0.75f;
    // The node part is written by a helper because the billboard's Save writes just the billboard
    // part, while Load expects the node part in front of it.
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, node));
    ASSERT_TRUE(kgl::SaveWithStream(&file, b));
    auto const load = [&](CBillboard2d& a_rOut, std::vector<unsigned char> const& a_Bytes) {
        return kgl::LoadWithStream(
            w.m_W, a_Bytes, [&](IKFile* f) { return a_rOut.Load(f, eSerializationLevel); }, &loading);
    };
    {
        CBillboard2d loaded;
        ASSERT_EQ(load(loaded, file.m_Bytes), 1);
        EXPECT_EQ(loaded.m_u8HAnchor, 1);
        EXPECT_EQ(loaded.m_vPos.y, 0.75f);
        EXPECT_EQ(loaded.GetTexture(), pTexture);
        // The three references are the test's, the first billboard's and the loaded one's.
        EXPECT_EQ(pTexture->referenceCount, 3) << "the loaded brush holds its own reference";
        EXPECT_EQ(loaded.m_Color, (CColor{10, 20, 30, 40}));
        EXPECT_EQ(loaded.m_u32Spare, 77u);
        EXPECT_EQ(loaded.m_vSize.x, 0.2f);
        EXPECT_TRUE(loaded.m_bStretch);
        EXPECT_TRUE(loaded.m_bStaticTexture);
        // Corner 2 was set to (1, 0) in the set-up, so both coordinates are checked with different
        // values.
        EXPECT_EQ(loaded.m_avUVs[2].x, 1.0f);
        EXPECT_EQ(loaded.m_avUVs[2].y, 0.0f);
        EXPECT_NE(loaded.m_pPath, nullptr);
        CKTestMemFile again;
        again.m_pSavingInterface = &saving;
        ASSERT_TRUE(kgl::WriteTestNode2d(&again, node));
        ASSERT_TRUE(kgl::SaveWithStream(&again, loaded));
        EXPECT_EQ(again.m_Bytes, file.m_Bytes);
    }
    EXPECT_EQ(pTexture->referenceCount, 2);
    // Cuts the file at each length from one byte to one short of the whole. Wherever the cut
    // falls, in the node part, the brush chunk or the last field, Load has to report something
    // other than 1.
    for (size_t uLength = 1; uLength < file.m_Bytes.size(); ++uLength)
    {
        CBillboard2d cut;
        EXPECT_NE(load(cut, std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uLength))), 1)
            << uLength;
    }
    EXPECT_EQ(pTexture->referenceCount, 2) << "a failed read keeps no reference";
    b.RemoveTexture();
    LwTextureDestroy(pTexture);
}

// The billboard part's stored order, written here with a different value in
// each field (the brush chunk by the toolkit's writer).
TEST(CBillboard2d, LoadsEachFieldFromItsPlace)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CTexture* pTexture = Billboard2dTexture("face");
    std::vector<IKSerializable*> objects;
    kgl::C2dTestSaving saving;
    saving.m_pObjects = &objects;
    kgl::C2dTestLoading loading;
    loading.m_pObjects = &objects;
    loading.m_Textures = {pTexture};
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, kgl::SNode2dData{}));
    Lt2dBrush* pBrush = Lt2dBrushCreate();
    ASSERT_TRUE(kgl::WithFileStream(&file, [pBrush](LwStream* a_pStream) {
        return Lt2dBrushStreamWrite(pBrush, a_pStream) != nullptr;
    }));
    // The chunk is already in the file and Load builds a brush of its own, so this one can go.
    Lt2dBrushDestroy(pBrush);
    ASSERT_EQ(saving.WriteTexture(&file, pTexture), 6u);
    uint8_t const u8Static = 1;
    uint8_t const au8Colour[4] = {11, 22, 33, 44};
    uint32_t const u32Spare = 0x55667788u;
    float const afSize[2] = {0.3f, 0.15f};
    uint8_t const au8Bytes[2] = {1, 9};  // stretch, spare byte
    float const afUVs[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    // After the brush chunk and the texture come 1 + 4 + 4 + 8 + 2 + 32 = 51 bytes. The order of
    // these writes is the stored order, so a field moved in Load makes the checks below fail.
    file.Write(&u8Static, 1);
    file.Write(au8Colour, 4);
    file.Write(&u32Spare, 4);
    file.Write(afSize, 8);
    file.Write(au8Bytes, 2);
    file.Write(afUVs, 32);
    {
        CBillboard2d b;
        ASSERT_EQ(kgl::LoadWithStream(
                      w.m_W, file.m_Bytes, [&](IKFile* f) { return b.Load(f, eSerializationLevel); }, &loading),
                  1);
        EXPECT_EQ(b.GetTexture(), pTexture);
        EXPECT_TRUE(b.m_bStaticTexture);
        EXPECT_EQ(b.m_Color, (CColor{11, 22, 33, 44}));
        EXPECT_EQ(b.m_u32Spare, 0x55667788u);
        EXPECT_EQ(b.m_vSize.x, 0.3f);
        EXPECT_EQ(b.m_vSize.y, 0.15f);
        EXPECT_TRUE(b.m_bStretch);
        EXPECT_EQ(b.m_u8Spare, 9);
        for (int i = 0; i < 4; ++i)
        {
            // The UVs are stored as x, y pairs: corner 2 takes values 4 and 5, which are 0.5 and
            // 0.6.
            EXPECT_EQ(b.m_avUVs[i].x, afUVs[2 * i]) << i;
            EXPECT_EQ(b.m_avUVs[i].y, afUVs[2 * i + 1]) << i;
        }
        EXPECT_NE(b.m_pPath, nullptr);
    }
    LwTextureDestroy(pTexture);
}

// ---- The run-time exchange -----------------------------------------------------------------

int g_iBillboard2dReads = 0;

// Stands in for a real decoder: it ignores the file's content and returns a blank 2 by 2 picture.
// The counter tells the tests whether the exchange got as far as reading.
LwImage* Billboard2dReadPicture(LwChar const*)
{
    ++g_iBillboard2dReads;
    LwImage* pImage = LwImageCreate(2, 2, 32);
    return pImage ? LwImageAllocatePixels(pImage) : nullptr;
}

// A data folder of the test's own holding PIC.PNG.
struct SBillboard2dFolder
{
    SBillboard2dFolder()
    {
        // mkdtemp writes the chosen name over the six X characters, so the template must be a
        // writable array. On failure m_sDir stays empty, which the tests check before going on.
        char szTemplate[] = "/tmp/kbillboardXXXXXX";
        if (char* p = mkdtemp(szTemplate))
        {
            m_sDir = std::string(p) + "/";
            if (FILE* f = std::fopen((m_sDir + "PIC.PNG").c_str(), "wb"))
            {
                std::fputs("picture", f);
                std::fclose(f);
            }
        }
    }
    ~SBillboard2dFolder()
    {
        std::remove((m_sDir + "PIC.PNG").c_str());
        // rmdir removes empty folders only, so a test that adds further files has to delete them
        // itself.
        rmdir(m_sDir.c_str());
    }
    std::string m_sDir;
};

TEST(CBillboard2d, RunTimeReplacement)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    SBillboard2dFolder folder;
    ASSERT_FALSE(folder.m_sDir.empty());
    CFileIOManager& rFiles = w.m_W.m_World.m_Files;
    // Points the file manager at the temporary folder, so the name PIC leads to the PIC.PNG
    // created there.
    std::snprintf(rFiles.m_szDataPath, sizeof rFiles.m_szDataPath, "%s", folder.m_sDir.c_str());
    ASSERT_TRUE(LwImageRegisterImageFormat("png", Billboard2dReadPicture, nullptr));
    CTexture* pTexture = Billboard2dTexture("face");
    CBillboard2d b;
    EXPECT_FALSE(b.RunTimeReplaceTexture("PIC", true)) << "no texture";
    Billboard2dSetUp(b, pTexture);

    // The name it has, in another case: true at once, no thread.
    EXPECT_TRUE(b.RunTimeReplaceTexture("FACE", false));
    EXPECT_FALSE(g_bReplacing.load());
    // With no exchange running, the answer is already true.
    EXPECT_TRUE(b.IsRunTimeTextureReplaced());

    // Waiting: back after the rename, the picture read.
    g_iBillboard2dReads = 0;
    EXPECT_TRUE(b.RunTimeReplaceTexture("PIC", true));
    EXPECT_FALSE(g_bReplacing.load());
    EXPECT_STREQ(LwTextureGetName(pTexture), "PIC");
    EXPECT_EQ(g_iBillboard2dReads, 1);
    EXPECT_EQ(b.GetTexture(), pTexture) << "the texture keeps its identity";

    // A name whose path does not fit would read another file: refused, nothing renamed.
    std::string const sLong(2000, 'N');
    // The name itself is 2000 characters long. The call returns false and leaves the replacing
    // flag clear, so later requests are not blocked.
    EXPECT_FALSE(b.RunTimeReplaceTexture(sLong.c_str(), true));
    EXPECT_FALSE(g_bReplacing.load());
    EXPECT_STREQ(LwTextureGetName(pTexture), "PIC");

    // Without waiting: a second request while the first runs is refused. A
    // picture that never reads ends the exchange all the same, the texture
    // unchanged, so that asking again reads again.
    g_iBillboard2dReads = 0;
    EXPECT_TRUE(b.RunTimeReplaceTexture("NOPE", false));
    EXPECT_FALSE(b.RunTimeReplaceTexture("PIC", false));
    // Polls up to 10000 times with a pause of 1 ms, hence the 10 s limit in the message below.
    for (int i = 0; i < 10000 && !b.IsRunTimeTextureReplaced(); ++i)
    {
        usleep(1000);
    }
    ASSERT_TRUE(b.IsRunTimeTextureReplaced()) << "the exchange ends within 10 s";
    EXPECT_STREQ(LwTextureGetName(pTexture), "PIC");
    EXPECT_EQ(g_iBillboard2dReads, 0) << "no file: the format is not asked";
    // The test and the brush hold one reference each; a third would mean that the exchange had
    // kept its own.
    EXPECT_EQ(pTexture->referenceCount, 2) << "the exchange let its reference go";
    // Once the picture is there, asking again reads it.
    std::string const sLate = folder.m_sDir + "NOPE.PNG";
    if (FILE* f = std::fopen(sLate.c_str(), "wb"))
    {
        std::fputs("picture", f);
        std::fclose(f);
    }
    // This works because the failed attempt left the name at PIC. Had the texture been renamed to
    // NOPE, the request would count as already done and return true without reading.
    EXPECT_TRUE(b.RunTimeReplaceTexture("NOPE", true));
    // The extra picture has to go before the folder's destructor runs, or the folder would not be
    // empty.
    std::remove(sLate.c_str());
    EXPECT_EQ(g_iBillboard2dReads, 1);
    EXPECT_STREQ(LwTextureGetName(pTexture), "NOPE");
    b.RemoveTexture();
    LwTextureDestroy(pTexture);
}
}  // namespace

namespace
{
// A picture name steers only the file's name inside the data folder: a name
// that climbs out of it, names a device or an absolute place reads nothing,
// although a picture of that name waits just outside.
TEST(CBillboard2d, RunTimeReplacementStaysInTheDataFolder)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    SBillboard2dFolder folder;
    ASSERT_FALSE(folder.m_sDir.empty());
    // The data folder sits one level inside the temporary folder, so OUT.PNG lies directly above
    // it, where a climbing name would find it.
    std::string const sData = folder.m_sDir + "data/";
    ASSERT_EQ(mkdir(sData.c_str(), 0700), 0);
    std::string const sOutside = folder.m_sDir + "OUT.PNG";
    if (FILE* f = std::fopen(sOutside.c_str(), "wb"))
    {
        std::fputs("picture", f);
        std::fclose(f);
    }
    CFileIOManager& rFiles = w.m_W.m_World.m_Files;
    std::snprintf(rFiles.m_szDataPath, sizeof rFiles.m_szDataPath, "%s", sData.c_str());
    ASSERT_TRUE(LwImageRegisterImageFormat("png", Billboard2dReadPicture, nullptr));
    CTexture* pTexture = Billboard2dTexture("face");
    CBillboard2d b;
    Billboard2dSetUp(b, pTexture);
    std::string const sAbsolute = folder.m_sDir + "OUT";
    // The names climb with either kind of slash, climb by way of a subfolder, or start with a
    // drive, a full path or a backslash. From the data folder, sub/../../OUT goes down one level
    // and up two, which ends at the picture outside.
    char const* const aszNames[] = {"../OUT", "sub/../../OUT", "..\\OUT", "./../OUT", "C:OUT", sAbsolute.c_str(),
                                    "\\OUT"};
    for (char const* szName : aszNames)
    {
        // Resetting the counter for each name ties a failure to the name that caused it.
        g_iBillboard2dReads = 0;
        EXPECT_FALSE(b.RunTimeReplaceTexture(szName, true)) << szName;
        EXPECT_FALSE(g_bReplacing.load()) << szName;
        EXPECT_EQ(g_iBillboard2dReads, 0) << szName;
        EXPECT_STREQ(LwTextureGetName(pTexture), "face") << szName;
    }
    // A plain name still reads from the data folder itself.
    std::rename(sOutside.c_str(), (sData + "OUT.PNG").c_str());
    EXPECT_TRUE(b.RunTimeReplaceTexture("OUT", true));
    EXPECT_EQ(g_iBillboard2dReads, 1);
    EXPECT_STREQ(LwTextureGetName(pTexture), "OUT");
    std::remove((sData + "OUT.PNG").c_str());
    // The inner folder goes first, since the destructor can remove the outer one only once it is
    // empty.
    rmdir(sData.c_str());
    b.RemoveTexture();
    LwTextureDestroy(pTexture);
}
}  // namespace
