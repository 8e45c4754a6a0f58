// Spawn pool parameters, pools and the spawn manager: records handed out,
// the motion built against reference matrices and its clock, the file form
// of the parameters, skeleton records read from the file's stream and
// posed once per frame, and the starts by sector.
#include "K/KModules/KGL/Main/CKSpawnPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

namespace
{
using kwn::Bytes;

// Tests parameters, pools and the spawn manager by writing their file form byte by byte, loading
// it and comparing the result with values worked out in the test. This struct serves loads from
// memory, while SSpawnDisk goes through a file on disk for the skeleton records. The tests steer
// posing and building through the global g_ui16ThisRenderFrame, so those that change it put it
// back to 1 at their end. Random times are checked by seeding the generator twice and drawing the
// expected values first.
struct SSpawnBytes
{
    explicit SSpawnBytes(std::function<bool(IKFile*)> const& a_Write)
    {
        kwn::COut out(nullptr);
        m_bWritten = a_Write(out.File());
        m_Bytes = out.Take();
        m_Block.Create(m_Bytes.data(), unsigned(m_Bytes.size()));
        // The memory file takes the address of its block where a disk file would take a name, so
        // the block has to be created first and live as long as the file.
        m_File.Open(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenRead, nullptr);
    }
    bool m_bWritten = false;
    Bytes m_Bytes;
    CFileInMem m_Block;
    CKFileMem m_File;
};

// Axis and type are plain numbers here, so a test can also write values that CSpawnTransform does
// not know.
struct SSpawnStep
{
    uint32_t m_u32Axis;
    std::vector<std::pair<float, float>> m_Curve;
    uint32_t m_u32Type;
    float m_afCoefficients[3];
};

// Writes the bytes without using CKSpawnPoolParams::Save, so Load and Save are each checked
// against an independent layout.
bool WriteSpawnParams(IKFile* a_pFile, std::vector<SSpawnStep> const& a_Steps, uint32_t a_u32Flags, float a_fPeriod,
                      float a_fMaxDistanceSq = 100.0f)
{
    uint32_t const u32Word = 0x5A5A, u32Count = uint32_t(a_Steps.size());
    bool bOk = a_pFile->Write(&u32Word, 4) == 4 && a_pFile->Write(&a_fMaxDistanceSq, 4) == 4 &&
               a_pFile->Write(&u32Count, 4) == 4;
    for (SSpawnStep const& s : a_Steps)
    {
        // The second word is the number of points, followed by x and y of each. A step with three
        // points takes 4 + 8 + 24 + 4 + 12 = 52 bytes.
        uint32_t const au32Curve[2] = {1u, uint32_t(s.m_Curve.size())};
        bOk = bOk && a_pFile->Write(&s.m_u32Axis, 4) == 4 && a_pFile->Write(au32Curve, 8) == 8;
        for (auto const& p : s.m_Curve)
        {
            bOk = bOk && a_pFile->Write(&p.first, 4) == 4 && a_pFile->Write(&p.second, 4) == 4;
        }
        // The coefficients are written for each type, not just the taper, because Load reads 12
        // bytes whatever the type.
        bOk = bOk && a_pFile->Write(&s.m_u32Type, 4) == 4 && a_pFile->Write(s.m_afCoefficients, 12) == 12;
    }
    return bOk && a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&a_fPeriod, 4) == 4;
}

// Parameters read from their file form and post-loaded.
bool LoadSpawnParams(CKSpawnPoolParams& a_rParams, std::vector<SSpawnStep> const& a_Steps, uint32_t a_u32Flags,
                     float a_fPeriod)
{
    SSpawnBytes bytes([&](IKFile* f) { return WriteSpawnParams(f, a_Steps, a_u32Flags, a_fPeriod); });
    // PostLoad makes records from the flags that Load read, so it runs only after a successful
    // load.
    return bytes.m_bWritten && a_rParams.Load(&bytes.m_File, eSerializationLevel) == 1 &&
           a_rParams.PostLoad(eSerializationLevel) == 1;
}

void ExpectSpawnMatrix(CMatrix34 const& a_Got, kgl::SAnimRef const& a_Want, std::string const& a_sWhat)
{
    kgl::SAnimRef const got = kgl::AnimRefOf(a_Got);
    // Rows 0 to 2 are the axes and row 3 is the position.
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // The tolerance leaves room for float rounding in values around 30.
            EXPECT_NEAR(got.m[i][j], a_Want.m[i][j], 1e-5) << a_sWhat << " [" << i << "][" << j << "]";
        }
    }
}

kgl::SAnimRef SpawnIdentity()
{
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
}

// The time manager's clock in the yellow pages, for GetTransformMatrix.
struct SSpawnClock
{
    // Declare it after the world: its destructor still writes to that world's yellow pages.
    explicit SSpawnClock(kgl::CGraphicWorld& a_rWorld) : m_rWorld(a_rWorld)
    {
        m_Times.m_pTime = &m_Clock;
        a_rWorld.m_World.m_pPages->SetTimeManager(&m_Times);
    }
    ~SSpawnClock()
    {
        // Both pointers are cleared so that neither the manager nor the pages keep an address
        // inside this struct.
        m_Times.m_pTime = nullptr;
        m_rWorld.m_World.m_pPages->SetTimeManager(nullptr);
    }
    kgl::CGraphicWorld& m_rWorld;
    kgl::CTestAnimClock m_Clock{0.1f};
    CTimeManager m_Times;
};
}  // namespace

TEST(CKSpawnPoolParamsTest, RecordsAreHandedOutInTurnOrOneSharedAndStartAtRandomTimes)
{
    kgl::CGraphicWorld w;
    CKSpawnPoolParams params;
    ASSERT_TRUE(LoadSpawnParams(params, {}, CKSpawnPoolParams::eFlagCreateRecords, 2.0f));
    EXPECT_EQ(params.m_ui32NbMatrixData, 10u);
    EXPECT_EQ(params.m_ui32NbActiveMatrixData, 0u) << "nothing runs until started";
    // Ten records are cut to two, so that three calls are enough to show the turn wrapping.
    params.RemoveMatrixData();
    while (params.m_ui32NbMatrixData > 2)
    {
        params.RemoveMatrixData();
    }
    params.StartTransform();
    EXPECT_EQ(params.m_ui32NbActiveMatrixData, 2u);
    // The same seed is set twice: the first draw is the value that GetNewMatrixData must get on
    // its first call. Nothing else may draw in between.
    std::srand(7);
    uint32_t const u32First = std::rand() & 0xFFFF;
    std::srand(7);
    std::vector<uint32_t> handed;
    for (int i = 0; i < 3; ++i)
    {
        handed.push_back(params.GetNewMatrixData());
        if (i == 0)
        {
            // Checked on the first call alone, since the third returns to record 0 and gives it
            // another time.
            EXPECT_FLOAT_EQ(params.m_pMatrixData[0].m_fTime, 2.0f * float(u32First) / 65535.0f);
        }
    }
    EXPECT_EQ(handed, (std::vector<uint32_t>{0, 1, 0}));
    params.Destroy();

    CKSpawnPoolParams shared;
    ASSERT_TRUE(LoadSpawnParams(
        shared, {}, CKSpawnPoolParams::eFlagCreateRecords | CKSpawnPoolParams::eFlagOneRecord, 2.0f));
    EXPECT_EQ(shared.m_ui32NbMatrixData, 1u);
    // A second record is added on purpose, to show that starting still activates just one and that
    // index 0 is always given.
    shared.AddNewMatrixData();
    shared.StartTransform();
    EXPECT_EQ(shared.m_ui32NbActiveMatrixData, 1u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(shared.GetNewMatrixData(), 0u);
    }
    shared.Destroy();
}

TEST(CKSpawnPoolParamsTest, EachStepBuildsAsItsReferenceAndTheClockAdvancesByTwoDeltas)
{
    kgl::CGraphicWorld w;
    SSpawnClock clock(w);
    double const v = 30.0;  // every curve: 30 from x = 0 to 1
    // A flat curve gives 30 wherever it is sampled, so the cases do not depend on the record's
    // time.
    std::vector<std::pair<float, float>> const flat = {{0.0f, 30.0f}, {1.0f, 30.0f}};
    kgl::SAnimRef mTaper = SpawnIdentity();
    // The taper's x row becomes 1 + 0.1 * 30 = 4, 0.2 * 30 = 6 and -0.05 * 30 = -1.5.
    mTaper.m[0][0] = 1 + 0.1 * v;
    mTaper.m[0][1] = 0.2 * v;
    mTaper.m[0][2] = -0.05 * v;
    kgl::SAnimRef mScale = SpawnIdentity();
    mScale.m[1][1] = v;
    kgl::SAnimRef mMove = SpawnIdentity();
    mMove.m[3][2] = v;
    struct Case
    {
        std::vector<SSpawnStep> m_Steps;
        kgl::SAnimRef m_Want;
        char const* m_szWhat;
    };
    std::vector<Case> const cases = {
        {{{1, flat, CSpawnTransform::eRotate, {}}}, kgl::AnimRefBone(v, 0, 0), "rotate about y"},
        {{{1, flat, CSpawnTransform::eScale, {}}}, mScale, "scale y"},
        {{{2, flat, CSpawnTransform::eTranslate, {}}}, mMove, "translate z"},
        {{{0, flat, CSpawnTransform::eTaper, {0.1f, 0.2f, -0.05f}}}, mTaper, "taper x"},
        // Translate, then rotate keeping the position, then a scale applied before.
        {{{2, flat, CSpawnTransform::eTranslate, {}},
          {1, flat, CSpawnTransform::eRotate, {}},
          {1, flat, CSpawnTransform::eScale, {}}},
         kgl::AnimRefMul(mScale, [&] {
             // The position is set after the rotation is made, since the rotate step turns the
             // axes and leaves the position at z = 30. Had it been turned about y as well, x would
             // no longer be 0.
             kgl::SAnimRef r = kgl::AnimRefBone(v, 0, 0);
             r.m[3][2] = v;
             return r;
         }()),
         "translate, rotate, scale"},
        // An axis beyond z and a type beyond taper are no steps.
        {{{3, flat, CSpawnTransform::eTranslate, {}}, {0, flat, 4, {}}}, SpawnIdentity(), "unknown steps"},
    };
    for (Case const& c : cases)
    {
        CKSpawnPoolParams params;
        ASSERT_TRUE(LoadSpawnParams(params, c.m_Steps, CKSpawnPoolParams::eFlagCreateRecords, 1.0f));
        params.StartTransform();
        // New records carry the stamp 0xFFFF, so any other frame number makes them build. Each
        // case has fresh parameters and can use 61 again.
        g_ui16ThisRenderFrame = 61;
        CMatrix34 const* pMatrix = params.GetTransformMatrix(0);
        ASSERT_NE(pMatrix, nullptr);
        ExpectSpawnMatrix(*pMatrix, c.m_Want, c.m_szWhat);
        EXPECT_EQ(params.m_pMatrixData[0].m_ui16LastBuildFrame, 61);
        params.Destroy();
    }

    // The clock: period 1, delta 0.1: 0.75 -> 0.95 -> 0 (0.95 + 0.2 passes the period).
    CKSpawnPoolParams params;
    // The translate along z is used because its effect can be read from one number, pos.z.
    ASSERT_TRUE(LoadSpawnParams(params, cases[2].m_Steps, CKSpawnPoolParams::eFlagCreateRecords, 1.0f));
    EXPECT_EQ(params.GetTransformMatrix(0)->flags & lwMATRIXINTERNALIDENTITY, lwMATRIXINTERNALIDENTITY)
        << "stopped: the identity";
    params.StartTransform();
    // The time is set by hand, since a start leaves it as it was. The next build adds 2 * 0.1.
    params.m_pMatrixData[0].m_fTime = 0.75f;
    g_ui16ThisRenderFrame = 62;
    params.GetTransformMatrix(0);
    EXPECT_FLOAT_EQ(params.m_pMatrixData[0].m_fTime, 0.95f);
    // Same frame number: the stamp matches, so neither the matrix nor the time may change.
    params.GetTransformMatrix(0);
    EXPECT_FLOAT_EQ(params.m_pMatrixData[0].m_fTime, 0.95f) << "built once a frame";
    g_ui16ThisRenderFrame = 63;
    params.GetTransformMatrix(0);
    // Compared exactly, because the restart assigns 0 and does not keep the 0.15 by which 1.15
    // passes the period.
    EXPECT_EQ(params.m_pMatrixData[0].m_fTime, 0.0f);
    // Paused: the identity, the time kept.
    clock.m_Clock.m_i32State = IKTime::ePaused;
    params.m_pMatrixData[0].m_fTime = 0.5f;
    g_ui16ThisRenderFrame = 64;
    // A running clock would give 30 here.
    EXPECT_EQ(params.GetTransformMatrix(0)->pos.z, 0.0f);
    EXPECT_EQ(params.m_pMatrixData[0].m_fTime, 0.5f);
    clock.m_Clock.m_i32State = IKTime::eRunning;
    // A period that is not positive samples the curves at 0.
    params.m_fPeriod = 0.0f;
    // Only the point at x = 0 is set to 7 while the other end stays 30, so a result of 7 proves
    // where the curve was sampled.
    params.m_pTransforms[0].m_Curve.m_pPoints[0].y = 7.0f;
    // Called directly, which skips the frame check of GetTransformMatrix.
    params.BuildMatrice(0, &clock.m_Clock);
    EXPECT_FLOAT_EQ(params.m_pMatrixData[0].m_pMatrix->pos.z, 7.0f);
    // Stopping puts every active record back to the identity.
    params.StopTransform();
    // Read without another build: StopTransform itself must have replaced the 7.
    EXPECT_EQ(params.m_pMatrixData[0].m_pMatrix->pos.z, 0.0f);
    EXPECT_EQ(params.m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning, 0u);
    // The switch has to start the stopped motion, and the next one has to stop it.
    params.SetAutoUpdatable(true);
    EXPECT_NE(params.m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning, 0u);
    params.SetAutoUpdatable(false);
    EXPECT_EQ(params.m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning, 0u);
    params.Destroy();
    // The frame number is global, so it is put back for the tests that follow.
    g_ui16ThisRenderFrame = 1;
}

TEST(CKSpawnPoolParamsTest, LoadThenSaveGivesTheSameBytesAndBadCountsFail)
{
    kgl::CGraphicWorld w;
    // One step with three points and one with none, so that a wrong curve length would shift the
    // fields behind it.
    std::vector<SSpawnStep> const steps = {{1, {{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, -2.0f}}, 3, {0.5f, 0.25f, 2.0f}},
                                           {2, {}, 0, {}}};
    // 0x0D combines the create, auto-updatable and one-record flags; the motion is not marked
    // running.
    SSpawnBytes bytes([&](IKFile* f) { return WriteSpawnParams(f, steps, 0x0D, 2.5f, 64.0f); });
    CKSpawnPoolParams params;
    ASSERT_EQ(params.Load(&bytes.m_File, eSerializationLevel), 1);
    EXPECT_EQ(params.m_ui32NbTransforms, 2u);
    EXPECT_EQ(params.m_fMaxDistanceSq, 64.0f);
    EXPECT_EQ(params.m_ui32ParamsFlags, 0x0Du);
    EXPECT_EQ(params.m_ui32ParamsWord, 0x5A5Au);
    EXPECT_EQ(params.m_fPeriod, 2.5f);
    // The first step field by field: axis, curve, type, coefficients.
    CSpawnTransform const& first = params.m_pTransforms[0];
    EXPECT_EQ(first.m_ui32Axis, 1u);
    ASSERT_EQ(first.m_Curve.m_ui32Count, 3u);
    EXPECT_EQ(first.m_Curve.m_pPoints[1].x, 0.5f);
    EXPECT_EQ(first.m_Curve.m_pPoints[1].y, 3.0f);
    EXPECT_EQ(first.m_Curve.m_pPoints[2].y, -2.0f);
    EXPECT_EQ(first.m_ui32Type, 3u);
    EXPECT_EQ(first.m_afCoefficients[0], 0.5f);
    EXPECT_EQ(first.m_afCoefficients[1], 0.25f);
    EXPECT_EQ(first.m_afCoefficients[2], 2.0f);
    EXPECT_EQ(params.m_pTransforms[1].m_ui32Axis, 2u);
    SSpawnBytes saved([&](IKFile* f) { return params.Save(f, eSerializationLevel) == 1; });
    // Comparing whole byte strings also covers the second step's fields that are not checked one
    // by one.
    EXPECT_EQ(saved.m_Bytes, bytes.m_Bytes);
    params.Destroy();

    // A transform count the bytes cannot hold, and a file cut in a curve.
    SSpawnBytes huge([&](IKFile* f) {
        // The count claims 268435456 steps with no bytes behind it, so Load must refuse it before
        // sizing the array.
        uint32_t const au32Head[3] = {0, 0, 0x10000000};
        return f->Write(au32Head, 12) == 12;
    });
    CKSpawnPoolParams refused;
    EXPECT_EQ(refused.Load(&huge.m_File, eSerializationLevel), 0);
    // 30 bytes end inside the first curve's points. After the 12 bytes of header 18 are left, less
    // than the 48 that two steps need at least, so the count is refused.
    Bytes cut(bytes.m_Bytes.begin(), bytes.m_Bytes.begin() + 30);
    SSpawnBytes shortened([&](IKFile* f) { return f->Write(cut.data(), unsigned(cut.size())) == cut.size(); });
    EXPECT_EQ(refused.Load(&shortened.m_File, eSerializationLevel), 0);
    refused.Destroy();
}

namespace
{
// A pool's record as its Load reads it: parameter references, flags, records.
bool WriteSpawnPool(IKFile* a_pFile, std::vector<IKSerializable*> a_Params, uint32_t a_u32Flags, int a_iRecords)
{
    uint32_t const u32Params = uint32_t(a_Params.size()), u32Records = uint32_t(a_iRecords);
    bool bOk = a_pFile->Write(&u32Params, 4) == 4 &&
               (a_Params.empty() || KWriteReferences(a_pFile, a_Params.data(), u32Params)) &&
               a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&u32Records, 4) == 4;
    for (int i = 0; bOk && i < a_iRecords; ++i)
    {
        // Different times, 0, 0.25 and 0.5, let the test tell the records apart.
        float const fTime = 0.25f * float(i);
        bOk = kgl::WriteTestSkeleton(a_pFile) && a_pFile->Write(&fTime, 4) == 4;
    }
    return bOk;
}

// Opens the file system and a world whose data path is a test directory, so a pool can be written
// and read as a real file.
struct SSpawnDisk
{
    SSpawnDisk()
    {
        m_bOpen = OpenLwFileSystem();
        w.m_World.m_Files.SetDataPath((m_Dir.m_path.string() + "/").c_str());
        w.m_Graphic.Update(nullptr);
    }
    ~SSpawnDisk() { CloseLwFileSystem(); }
    // Returns -1 when the file could not be opened or written, which keeps trouble in the setup
    // apart from the 0 of a refused load.
    int LoadPool(CKSpawnPool& a_rPool, std::function<bool(IKFile*)> const& a_Write)
    {
        IKFile* pFile = Open(IKFile::eOpenWrite);
        if (!pFile || !a_Write(pFile))
        {
            return -1;
        }
        // The file is closed before it is opened for reading, so that what was written is
        // complete.
        w.m_World.m_Files.CloseFile(pFile);
        pFile = Open(IKFile::eOpenRead);
        int const iLoaded = a_rPool.Load(pFile, eSerializationLevel);
        w.m_World.m_Files.CloseFile(pFile);
        return iLoaded;
    }
    IKFile* Open(IKFile::EOpenFlags a_eFlags)
    {
        // One fixed name serves each load, so a later pool replaces the file of the earlier one.
        return w.m_World.m_Files.OpenFile("POOL.KWN", a_eFlags, CFileIOManager::eFileDisk, CFileIOManager::ePathData,
                                          true, -1, nullptr);
    }

    kgl::CGraphicWorld w;
    LtTestDir m_Dir;
    bool m_bOpen = false;
};
}  // namespace

TEST(CKSpawnPoolTest, SkeletonRecordsLoadAreHandedOutInTurnAndPosedOncePerFrame)
{
    SSpawnDisk d;
    ASSERT_TRUE(d.m_bOpen);
    // Taken before any skeleton exists and compared at the end, after both the good and the failed
    // load.
    size_t const uLive = LwTestMemory::s_Live.size();
    CKSpawnPool pool;
    // Null references are valid entries: they fill two slots and must not fail the load.
    ASSERT_EQ(d.LoadPool(pool, [](IKFile* f) { return WriteSpawnPool(f, {nullptr, nullptr}, 0, 3); }), 1);
    ASSERT_EQ(pool.m_ui32NbHierarchies, 3u);
    EXPECT_EQ(pool.m_ui32NbParams, 2u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(pool.m_pHierarchies[i].m_pHierarchy, nullptr);
        EXPECT_EQ(pool.m_pHierarchies[i].m_ui16LastUpdateFrame, 0xFFFF);
        EXPECT_EQ(pool.m_pHierarchies[i].m_fTime, 0.25f * float(i));
        EXPECT_EQ(LwFrameGetParent(pool.m_pHierarchies[i].m_pFrame), nullptr);
    }

    // The checks below rely on the duration 2.0 and the sphere radius 1.5 given here.
    CAnimation* pWalk = kgl::MakeTestSkeletonAnimation(2.0f, 20.0f, 0.0f, 1.5f, 1.0f);
    {
        // The inner scope ends the nodes before the animation they use and the pool are destroyed.
        CAnimatedNode first, second;
        first.SetNextAnimation(pWalk, 0.0f);
        second.SetNextAnimation(pWalk, 0.0f);
        // Handed in turn; without flag 0x01 a new user starts at a random point.
        std::srand(11);
        std::vector<uint32_t> draws;
        // Four draws for three records, so the last one goes with the wrap back to record 0. The
        // seed is set again before the pool draws the same values.
        for (int i = 0; i < 4; ++i)
        {
            draws.push_back(std::rand() & 0xFFFF);
    }
    std::srand(11);
    std::vector<int> handed;
    for (int i = 0; i < 4; ++i)
    {
        handed.push_back(pool.GetNewHierarchyFromPool(&first));
        EXPECT_FLOAT_EQ(first.m_fTime, 2.0f * float(draws[size_t(i)]) / 65535.0f);
    }
    EXPECT_EQ(handed, (std::vector<int>{0, 1, 2, 0}));
    // With this flag the node's 0.5 has to survive being given a record.
    pool.m_ui32PoolFlags = CKSpawnPool::c_u32KeepTime;
    first.m_fTime = 0.5f;
    pool.GetNewHierarchyFromPool(&first);
    EXPECT_EQ(first.m_fTime, 0.5f);

    // Record 1 shared by two nodes in one frame: posed once, the second only gets the sphere.
    second.SetLocalMatrixToIdentity();
    second.Transform([] {
        // Static because Transform gets a pointer to it after the lambda has returned.
        static CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = {5.0f, 0.0f, 0.0f};
        return &m;
    }());
    // The world matrix must hold the move to x = 5 before the sphere is converted through it.
    second.UpdateSceneGraph(true);
    kgl::CTestAnimClock clock(0.1f);
    g_ui16ThisRenderFrame = 71;
    LwSphere sphereFirst, sphereSecond;
    // Record 1 came from the file with time 0.25 and the clock adds 0.1, hence 0.35.
    EXPECT_TRUE(pool.AttachAndUpdateNodeHierarchy(&first, nullptr, &clock, 1, &sphereFirst));
    EXPECT_EQ(first.m_pHierarchy, pool.m_pHierarchies[1].m_pHierarchy);
    EXPECT_FLOAT_EQ(pool.m_pHierarchies[1].m_fTime, 0.35f);
    EXPECT_EQ(pool.m_pHierarchies[1].m_ui16LastUpdateFrame, 71);
    EXPECT_EQ(pool.m_pHierarchies[1].m_oSphere.radius, 1.5f);
    // Copied by value, so that a second pose of the shared skeleton would show as a difference.
    LwMatrix const mPosed = *first.GetNodeRelativeBoneMatrix(2);
    // A marker: posing this node would overwrite it with the record's 0.35.
    second.m_fTime = 1.75f;
    EXPECT_TRUE(pool.AttachAndUpdateNodeHierarchy(&second, nullptr, &clock, 1, &sphereSecond));
    EXPECT_FLOAT_EQ(pool.m_pHierarchies[1].m_fTime, 0.35f) << "not advanced twice";
    EXPECT_EQ(second.m_fTime, 1.75f) << "the second node is not posed";
    // An exact comparison is right, since both nodes look at the same skeleton.
    EXPECT_EQ(std::memcmp(second.GetNodeRelativeBoneMatrix(2), &mPosed, sizeof mPosed), 0);
    // The node's 5 plus the sphere's own centre at 1.
    EXPECT_FLOAT_EQ(sphereSecond.center.x, 6.0f) << "the record's sphere through the second node";
    EXPECT_FLOAT_EQ(sphereSecond.radius, 1.5f);
    // With three records, 3 is the first index that does not exist.
    EXPECT_FALSE(pool.AttachAndUpdateNodeHierarchy(&second, nullptr, &clock, 3, &sphereSecond));
    g_ui16ThisRenderFrame = 1;
    // The nodes only borrowed the skeletons.
    first.m_pHierarchy = second.m_pHierarchy = nullptr;
    first.Destroy();
    second.Destroy();
    }
    LtAnimAnimationDestroy(pWalk);
    pool.Destroy();
    EXPECT_EQ(pool.m_ui32NbHierarchies, 0u);

    // A record cut short fails the load and leaves no skeleton.
    CKSpawnPool cut;
    // The header promises two records: the first is whole, the second has its skeleton but no
    // time. Load then holds two skeletons and must destroy both.
    EXPECT_EQ(d.LoadPool(cut, [](IKFile* f) {
        uint32_t const au32Head[3] = {0, 0, 2};
        return f->Write(au32Head, 12) == 12 && kgl::WriteTestSkeleton(f) && f->Write("\0\0\0\0", 4) == 4 &&
               kgl::WriteTestSkeleton(f);
    }),
              0);
    EXPECT_EQ(cut.m_ui32NbHierarchies, 0u);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST(CSpawnManagerTest, SectorLoadsStartOnlyTheirAutoUpdatableParametersAndStopsStopThem)
{
    kgl::CGraphicWorld w;
    CKSpawnPoolParams aParams[5];
    CKSpawnPool pool;
    // The constructor's array has room for two, so it is exchanged for one of five. calloc is
    // needed because the pool's destructor uses free.
    std::free(pool.m_vpParams);
    pool.m_vpParams = static_cast<CKSpawnPoolParams**>(std::calloc(5, sizeof(CKSpawnPoolParams*)));
    pool.m_ui32NbParams = 5;
    for (int i = 0; i < 5; ++i)
    {
        // The sets live on the stack, which works because the pool never destroys them.
        pool.m_vpParams[i] = &aParams[i];
        aParams[i].m_ui32ParamsFlags = CKSpawnPoolParams::eFlagAutoUpdatable;
        aParams[i].AddNewMatrixData();
    }
    // Leaves a gap at sector 2, while the fifth set stays at index 4.
    pool.m_vpParams[2] = nullptr;
    CKSpawnPoolParams manual;
    manual.AddNewMatrixData();
    CKSpawnPool second;
    // Fits in the two slots from the constructor. This set lacks the auto-updatable flag.
    second.m_vpParams[0] = &manual;
    second.m_ui32NbParams = 1;

    SSpawnBytes bytes([&](IKFile* f) {
        IKSerializable* apPools[2] = {&pool, &second};
        // The manager's own list names just three sets; the others are reached through the first
        // pool.
        IKSerializable* apParams[3] = {&aParams[0], &manual, &aParams[4]};
        uint32_t const u32Flags = 0, u32Pools = 2, u32Params = 3;
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&u32Pools, 4) == 4 && KWriteReferences(f, apPools, 2) && f->Write(&u32Params, 4) == 4 &&
               KWriteReferences(f, apParams, 3);
    });
    CSpawnManager manager;
    manager.InitializeManager();
    EXPECT_EQ(manager.m_ui32ParamsCapacity, 2u);
    ASSERT_EQ(manager.Load(&bytes.m_File, eSerializationLevel), 1);
    EXPECT_EQ(manager.m_ui32NbPools, 2u);
    EXPECT_EQ(manager.m_ui32NbParams, 3u);
    EXPECT_EQ(manager.m_ui32ParamsCapacity, 4u) << "the smallest even capacity above the count";

    // The second pool has a single set, so sector 3 lies beyond it and just the first pool has
    // something to start.
    manager.PreSectorLoaded(3);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ((aParams[i].m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning) != 0, i == 3) << i;
    }
    // Sector 0 reaches both pools, and the second one's set must stay still for want of its flag.
    manager.PreSectorLoaded(0);
    EXPECT_EQ(manual.m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning, 0u) << "not auto-updatable";
    manager.PreSectorLoaded(2);  // a null entry
    manager.PreSectorLoaded(9);  // beyond the pool
    manager.PreSectorLoaded(-1);
    // Started by hand, so that Stop has a running set it must leave alone.
    manual.StartTransform();
    manager.Stop();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(aParams[i].m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning, 0u) << i;
    }
    EXPECT_NE(manual.m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning, 0u) << "only auto-updatable ones stop";
    EXPECT_TRUE(manager.CanBeUpdated());
    // The flag is set and cleared on the world's renderer, which is where CanBeUpdated has to
    // notice it.
    w.m_pRenderer->m_ui32Flags |= CRenderer::eFlag3DSuspended;
    EXPECT_FALSE(manager.CanBeUpdated());
    w.m_pRenderer->m_ui32Flags &= ~uint32_t(CRenderer::eFlag3DSuspended);
    manager.Destroy();
    EXPECT_EQ(manager.m_ui32NbPools, 0u);
    EXPECT_EQ(manager.m_ui32NbParams, 0u);
    // The sets are the test's own, so it destroys them itself after the manager has let go of its
    // lists.
    for (CKSpawnPoolParams& p : aParams)
    {
        p.Destroy();
    }
    manual.Destroy();
}
