// The arena's ground marks: the record, the cap of 50, the fade and the
// expiry against the game time, the order and frames written into a real
// particle tank, the node hidden while none shows, the pool the marks go
// back to, and the patch left inert without a tank.
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/plugin/ptank/LpPTank.h"

// Named apart: the tests of this library build as one unit.
namespace r5bosspatchtest
{
using P = CKR5BossGroundPatch;
constexpr LwUInt32 c_u32Kinds = lpPTANKDFLAGMATRIX | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGVTX2TEXCOORDS;

// A patch over a node and a particle geometry whose tank holds a_iRoom particles.
struct SPatchWorld
{
    explicit SPatchWorld(int a_iRoom = 50)
    {
        m_Geometry.m_pAtomic = LpPTankAtomicCreate(a_iRoom, c_u32Kinds, 0);
        m_Patch.m_pNode = &m_Node;
        m_Patch.m_pGeometry = &m_Geometry;
        m_Patch.m_u32Colour = 0xC8302010;  // 16, 32, 48, alpha 200
        m_Patch.m_fLength = 3.0f;
        m_Patch.m_fWidth = 2.0f;
        m_Patch.m_fLifetime = 2.0f;
        m_Patch.m_fFadeDuration = 1.0f;
        m_Times.m_pTime = &m_Time;
        m_Graphic.m_World.m_pPages->SetTimeManager(&m_Times);
    }
    ~SPatchWorld()
    {
        m_Patch.ResetPatch();
        m_Graphic.m_World.m_pPages->SetTimeManager(nullptr);
        m_Times.m_pTime = nullptr;
        m_Geometry.Destroy();
    }
    void At(float a_fSeconds) { m_Time.m_afTotals[IKTime::eGame] = a_fSeconds; }
    void Update() { m_Patch.UpdatePatch(&m_Time); }
    int Active() const { return LpPTankAtomicGetActiveParticlesCount(m_Geometry.m_pAtomic); }
    template <class T>
    T const& Entry(LwUInt32 a_uKind, int a_i)
    {
        LpPTankPiece piece;
        LpPTankAtomicLock(m_Geometry.m_pAtomic, &piece, a_uKind, lpPTANKLOCKFORWRITE);
        LpPTankAtomicUnlock(m_Geometry.m_pAtomic);
        return *reinterpret_cast<T const*>(static_cast<char const*>(piece.data) + a_i * piece.stride);
    }
    uint8_t Alpha(int a_i) { return Entry<LwRGBA>(lpPTANKDFLAGPRTCOLOR, a_i).alpha; }
    bool Hidden() const { return m_Node.m_ui32Flags & CSGLeaf::eFlagHidden; }
    // The record both load tests give: this world's node and geometry, colour
    // 0x11223344, length 1.5, width 2.5, lifetime 3.5, fade 4.5.
    void ExpectLoaded(P const& a_rPatch)
    {
        EXPECT_EQ(a_rPatch.m_pNode, &m_Node);
        EXPECT_EQ(a_rPatch.m_pGeometry, &m_Geometry);
        EXPECT_EQ(a_rPatch.m_u32Colour, 0x11223344u);
        EXPECT_EQ(a_rPatch.m_fLength, 1.5f);
        EXPECT_EQ(a_rPatch.m_fWidth, 2.5f);
        EXPECT_EQ(a_rPatch.m_fLifetime, 3.5f);
        EXPECT_EQ(a_rPatch.m_fFadeDuration, 4.5f);
        EXPECT_EQ(a_rPatch.m_u32MarkCount, 0u);
    }

    kgl::CGraphicWorld m_Graphic;
    kr5boss::CFrameTime m_Time{0.1f};
    CTimeManager m_Times;
    CNode m_Node;
    CParticleGeometry m_Geometry;
    P m_Patch;
};
}  // namespace r5bosspatchtest

using namespace r5bosspatchtest;

TEST(CKR5BossGroundPatch, TheRecordLoadsACutFailsAndAWrongClassReadsAsNone)
{
    SPatchWorld w;
    P source;
    source.m_pNode = &w.m_Node;
    source.m_pGeometry = &w.m_Geometry;
    source.m_u32Colour = 0x11223344;
    source.m_fLength = 1.5f;
    source.m_fWidth = 2.5f;
    source.m_fLifetime = 3.5f;
    source.m_fFadeDuration = 4.5f;
    std::vector<IKSerializable*> objects = {nullptr, &w.m_Node, &w.m_Geometry};
    std::vector<uint8_t> const bytes = kr5boss::WrittenWithHandles(
        {&w.m_Node, &w.m_Geometry}, [&](IKFile* f) { return kr5boss::WriteGroundPatch(f, source); });
    kr5boss::CTextureNameReader table;
    table.m_pObjects = &objects;
    for (size_t uCut = 0; uCut <= bytes.size(); ++uCut)
    {
        P patch;
        CKTestMemFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(uCut)), &table);
        int const iResult = patch.Load(&in, eSerializationLevel);
        EXPECT_EQ(iResult == 1, uCut == bytes.size()) << uCut;
        if (iResult != 1)
        {
            EXPECT_EQ(patch.m_pNode, nullptr) << uCut;
            continue;
        }
        w.ExpectLoaded(patch);
    }
    // A node where the geometry is due.
    source.m_pGeometry = reinterpret_cast<CParticleGeometry*>(&w.m_Node);
    std::vector<uint8_t> const wrong = kr5boss::WrittenWithHandles(
        {&w.m_Node}, [&](IKFile* f) { return kr5boss::WriteGroundPatch(f, source); });
    P patch;
    CKTestMemFile in(wrong, &table);
    ASSERT_EQ(patch.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(patch.m_pNode, &w.m_Node);
    EXPECT_EQ(patch.m_pGeometry, nullptr) << "read as none: the patch shows nothing";
    // Other types read nothing.
    CKTestMemFile empty({}, &table);
    EXPECT_EQ(patch.Load(&empty, eSerializationGame), 1);
}

TEST(CKR5BossGroundPatch, AMarkStaysThenFadesLinearlyAndGoesHidingTheNodeUntilTheNextOne)
{
    SPatchWorld w;
    w.At(10.0f);
    w.m_Patch.AddPatch(CVector3(1.0f, 0.0f, 2.0f), CVector3(0.0f, 0.0f, 1.0f));
    struct SRow
    {
        float m_fAge;
        int m_iActive;
        int m_iAlpha;
    };
    for (SRow const r : {SRow{0.0f, 1, 200}, SRow{2.0f, 1, 200}, SRow{2.5f, 1, 100}, SRow{2.75f, 1, 50},
                         SRow{3.0f, 0, -1}})
    {
        w.At(10.0f + r.m_fAge);
        w.Update();
        EXPECT_EQ(w.Active(), r.m_iActive) << r.m_fAge;
        EXPECT_EQ(w.Hidden(), r.m_iActive == 0) << r.m_fAge;
        if (r.m_iAlpha >= 0)
        {
            EXPECT_EQ(w.Alpha(0), r.m_iAlpha) << r.m_fAge;
            LwRGBA const& c = w.Entry<LwRGBA>(lpPTANKDFLAGPRTCOLOR, 0);
            EXPECT_EQ(c.red, 16);
            EXPECT_EQ(c.blue, 48);
        }
    }
    EXPECT_EQ(w.m_Patch.m_u32MarkCount, 0u);
    EXPECT_EQ(w.m_Patch.m_pMarks, nullptr);
    w.m_Patch.AddPatch(CVector3(), CVector3(1.0f, 0.0f, 0.0f));
    w.Update();
    EXPECT_FALSE(w.Hidden());
    EXPECT_EQ(w.Active(), 1);
}

TEST(CKR5BossGroundPatch, MarksAreWrittenNewestFirstLyingOnTheFloorAlongTheirDirectionAndSized)
{
    SPatchWorld w;
    w.At(1.0f);
    w.m_Patch.AddPatch(CVector3(1.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
    w.At(1.5f);
    w.m_Patch.AddPatch(CVector3(5.0f, 0.5f, 7.0f), CVector3(1.0f, 0.0f, 0.0f));
    w.Update();
    ASSERT_EQ(w.Active(), 2);
    LwMatrix const& newest = w.Entry<LwMatrix>(lpPTANKDFLAGMATRIX, 0);
    LwMatrix const& oldest = w.Entry<LwMatrix>(lpPTANKDFLAGMATRIX, 1);
    EXPECT_EQ(newest.pos.x, 5.0f);
    EXPECT_EQ(newest.pos.z, 7.0f);
    EXPECT_EQ(oldest.pos.x, 1.0f);
    // Facing down; the length (3) along the direction, the width (2) across.
    EXPECT_FLOAT_EQ(newest.at.y, -1.0f);
    EXPECT_FLOAT_EQ(newest.up.x, 3.0f);
    EXPECT_FLOAT_EQ(std::fabs(newest.right.z), 2.0f);
    EXPECT_FLOAT_EQ(oldest.up.z, 3.0f);
    EXPECT_FLOAT_EQ(std::fabs(oldest.right.x), 2.0f);
    EXPECT_EQ(newest.flags & 0x20001u, 0u);
    LwTexCoords const* pCorners = &w.Entry<LwTexCoords>(lpPTANKDFLAGVTX2TEXCOORDS, 1);
    EXPECT_EQ(pCorners[0].u, 0.0f);
    EXPECT_EQ(pCorners[1].v, 1.0f);
    EXPECT_TRUE(_lpPTankAtomicRecord(w.m_Geometry.m_pAtomic)->instanceFlags & lpPTANKIFLAGACTIVECOUNT);
}

TEST(CKR5BossGroundPatch, TheFiftyFirstIsIgnoredAndASmallTankShowsOnlyWhatItHolds)
{
    for (int iRoom : {50, 20})
    {
        SPatchWorld w(iRoom);
        for (int i = 0; i < 51; ++i)
        {
            w.m_Patch.AddPatch(CVector3(float(i), 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
        }
        EXPECT_EQ(w.m_Patch.m_u32MarkCount, 50u);
        EXPECT_EQ(w.m_Patch.m_pMarks->m_vPosition.x, 49.0f) << "the 51st is not kept";
        w.Update();
        EXPECT_EQ(w.Active(), iRoom);
        EXPECT_EQ(w.Entry<LwMatrix>(lpPTANKDFLAGMATRIX, 0).pos.x, 49.0f);
        EXPECT_EQ(w.m_Patch.m_u32MarkCount, 50u);
    }
}

TEST(CKR5BossGroundPatch, ResetAndTheDestructorGiveEveryMarkBackToThePool)
{
    SPatchWorld w;
    CFreeList& pool = P::MarkPool();
    {
        P first;
        for (int i = 0; i < 50; ++i)
        {
            first.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
        }
    }
    void* const pBlocks = pool.m_pBlocks;
    ASSERT_NE(pBlocks, nullptr);
    // Fifty again, reset, fifty again: the pool needs no new block.
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        for (int i = 0; i < 50; ++i)
        {
            w.m_Patch.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
        }
        EXPECT_EQ(w.m_Patch.m_u32MarkCount, 50u);
        w.m_Patch.ResetPatch();
        EXPECT_EQ(w.m_Patch.m_u32MarkCount, 0u);
        EXPECT_EQ(w.m_Patch.m_pMarks, nullptr);
    }
    EXPECT_EQ(pool.m_pBlocks, pBlocks);
}

TEST(CKR5BossGroundPatch, WithoutANodeAGeometryOrATankThePatchAgesItsMarksAndShowsNothing)
{
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        SPatchWorld w;
        CParticleGeometry none;  // as in the program, whose particle geometries load no atomic
        P& patch = w.m_Patch;
        if (iCase == 0)
        {
            patch.m_pNode = nullptr;
        }
        else
        {
            patch.m_pGeometry = iCase == 1 ? nullptr : &none;
        }
        w.At(0.0f);
        patch.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
        w.Update();
        EXPECT_EQ(w.Active(), 0) << iCase;
        EXPECT_EQ(w.Hidden(), iCase != 0) << iCase;  // a node without a tank to show hides
        EXPECT_EQ(patch.m_u32MarkCount, 1u) << iCase;
        w.At(3.0f);
        w.Update();
        EXPECT_EQ(w.m_Patch.m_u32MarkCount, 0u) << iCase;
    }
}

TEST(CKR5BossGroundPatch, ADurationThatIsNotANumberOfZeroOrMoreReadsAsNone)
{
    SPatchWorld w;
    P source = {};
    source.m_fLifetime = std::nanf("");
    source.m_fFadeDuration = -2.0f;
    std::vector<IKSerializable*> objects = {nullptr};
    std::vector<uint8_t> const bytes =
        kr5boss::WrittenWithHandles({}, [&](IKFile* f) { return kr5boss::WriteGroundPatch(f, source); });
    kr5boss::CTextureNameReader table;
    table.m_pObjects = &objects;
    CKTestMemFile in(bytes, &table);
    ASSERT_EQ(w.m_Patch.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(w.m_Patch.m_fLifetime, 0.0f);
    EXPECT_EQ(w.m_Patch.m_fFadeDuration, 0.0f);
    EXPECT_EQ(w.m_Patch.m_pNode, nullptr);
    w.m_Patch.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
    w.Update();  // expired at once
    EXPECT_EQ(w.m_Patch.m_u32MarkCount, 0u);
}

// Bytes written by hand, a different value in each field, so two fields read
// in each other's place fail.
TEST(CKR5BossGroundPatch, AHandWrittenRecordLoadsFieldByField)
{
    SPatchWorld w;
    std::vector<IKSerializable*> objects = {nullptr, &w.m_Node, &w.m_Geometry};
    kr5boss::CTextureNameReader table;
    table.m_pObjects = &objects;
    std::vector<uint8_t> const bytes = {
        1,    0,    0,    0,     // node: handle 1
        2,    0,    0,    0,     // geometry: handle 2
        2,    0,    'g',  'p',   // texture: a name of two bytes
        0x44, 0x33, 0x22, 0x11,  // colour: red, green, blue, alpha
        0,    0,    0xC0, 0x3F,  // length 1.5
        0,    0,    0x20, 0x40,  // width 2.5
        0,    0,    0x60, 0x40,  // lifetime 3.5
        0,    0,    0x90, 0x40,  // fade 4.5
    };
    CKTestMemFile in(bytes, &table);
    P patch;
    ASSERT_EQ(patch.Load(&in, eSerializationLevel), 1);
    w.ExpectLoaded(patch);
    EXPECT_EQ(size_t(in.Tell()), bytes.size()) << "the whole record and no more";
}

// A tank that lacks one of the three kinds shows nothing, and the kinds it
// did lock are unlocked again: none stays marked for writing.
TEST(CKR5BossGroundPatch, ATankLackingAKindIsLeftUnlocked)
{
    for (LwUInt32 uMissing : {lpPTANKDFLAGMATRIX, lpPTANKDFLAGPRTCOLOR, lpPTANKDFLAGVTX2TEXCOORDS})
    {
        SPatchWorld w;
        LpPTankAtomicDestroy(w.m_Geometry.m_pAtomic);
        w.m_Geometry.m_pAtomic = LpPTankAtomicCreate(50, c_u32Kinds & ~uMissing, 0);
        w.At(0.0f);
        w.m_Patch.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
        w.Update();
        EXPECT_EQ(w.Active(), 0) << uMissing;
        EXPECT_TRUE(w.Hidden()) << uMissing;
        EXPECT_EQ(_lpPTankAtomicRecord(w.m_Geometry.m_pAtomic)->lockFlags, 0u) << uMissing;
    }
}

// A mark born at a time that is not a number has no age: it is dropped at
// the next update rather than kept for ever, holding one of the 50 places.
TEST(CKR5BossGroundPatch, AMarkWithoutAnAgeIsDropped)
{
    SPatchWorld w;
    w.At(std::nanf(""));
    for (int i = 0; i < 50; ++i)
    {
        w.m_Patch.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
    }
    w.At(1.0f);
    w.Update();
    EXPECT_EQ(w.m_Patch.m_u32MarkCount, 0u);
    EXPECT_EQ(w.Active(), 0);
    w.m_Patch.AddPatch(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
    w.Update();
    EXPECT_EQ(w.Active(), 1);
}

// The patch holds one reference of its texture from a whole record on: a
// second load trades it for the new one, a cut record keeps none, and
// Destroy gives it back once however often it is called.
TEST(CKR5BossGroundPatch, HoldsOneReferenceOfItsTexture)
{
    struct CGivenTexture : kr5boss::CTextureNameReader
    {
        unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override
        {
            unsigned const uRead = CTextureNameReader::ReadTexture(a_pFile, a_pTexture);
            a_pTexture = uRead ? m_pTexture : nullptr;
            return uRead;
        }
        CTexture* m_pTexture = nullptr;
    };
    SPatchWorld w;
    CTexture* pTexture = CTexture::Of(LwTextureCreate(nullptr));
    std::vector<IKSerializable*> objects = {nullptr};
    CGivenTexture table;
    table.m_pObjects = &objects;
    table.m_pTexture = pTexture;
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 't'};
    bytes.resize(bytes.size() + 20, 0);
    size_t const uAfterTexture = 11;
    for (size_t uCut = uAfterTexture; uCut < bytes.size(); ++uCut)
    {
        P patch;
        CKTestMemFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(uCut)), &table);
        EXPECT_NE(patch.Load(&in, eSerializationLevel), 1) << uCut;
        EXPECT_EQ(pTexture->referenceCount, 1) << uCut;
    }
    P patch;
    for (int iLoad = 0; iLoad < 2; ++iLoad)
    {
        CKTestMemFile in(bytes, &table);
        ASSERT_EQ(patch.Load(&in, eSerializationLevel), 1);
        EXPECT_EQ(patch.m_pTexture, pTexture);
        EXPECT_EQ(pTexture->referenceCount, 2) << "load " << iLoad;
    }
    patch.Destroy();
    patch.Destroy();
    EXPECT_EQ(patch.m_pTexture, nullptr);
    EXPECT_EQ(pTexture->referenceCount, 1);
    LwTextureDestroy(pTexture);
}
