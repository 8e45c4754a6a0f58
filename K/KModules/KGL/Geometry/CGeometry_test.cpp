// Geometries: a level's geometries with their atomics read from the file's
// "ZQB:" stream, cloned or absent, the host's model lookup and
// announcements, a chunk read between the file's own fields, blend and
// accumulator choice, rendering properties, sorting, and the per-frame
// material update through Render.
#include "K/KModules/KGL/Geometry/CGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <type_traits>

#include "Common/Kernel/qHash.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Material/CTextureDictionary.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpMaterial.h"

namespace
{
using kwn::Bytes;

// Loads, alters and draws geometries and compares their fields, the host's announcements and the
// count of live library allocations. The disk fixture writes one record with a marker behind it
// and reads it back, the level test goes through the level importer, and the others set fields
// directly or feed bytes from memory. The allocation count is shared by everything in the process,
// so tests take it before loading and compare it after destroying. The clock class only supplies
// the pure virtual methods; the render test fills in state and delta itself.
class CGeometryTestTime : public IKTime
{
public:
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// A disk file written and read through the file manager, with its stream.
class CGeometryDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Disk.m_bOpen);
        // Open asks for files under the data path, so that path must point to the test's own
        // directory before any test body runs.
        m_World.m_Files.SetDataPath((m_Disk.m_Dir.m_path.string() + "/").c_str());
    }
    IKFile* Open(char const* a_szName, IKFile::EOpenFlags a_eFlags)
    {
        return m_World.m_Files.OpenFile(a_szName, a_eFlags, CFileIOManager::eFileDisk, CFileIOManager::ePathData,
                                        true, -1, nullptr);
    }
    // A geometry's record, then a marker word: the next object's field.
    void Write(char const* a_szName, kgl::SGeometryData const& a_Data)
    {
        IKFile* pFile = Open(a_szName, IKFile::eOpenWrite);
        ASSERT_NE(pFile, nullptr);
        ASSERT_TRUE(kgl::WriteTestGeometry(pFile, a_Data));
        // A reader that takes too much or too little of the record is caught by this word: after a
        // correct load exactly these 4 bytes are left.
        uint32_t u32Marker = 0xC0FFEE;
        pFile->Write(&u32Marker, 4);
        // Closed here, because the tests open the same file again for reading.
        m_World.m_Files.CloseFile(pFile);
    }

    CKTestWorld m_World;
    CKTestDisk m_Disk;
    kgl::CSceneHost m_Host;
};
}  // namespace

TEST_F(CGeometryDiskTest, TheAtomicChunkSitsBetweenTheFilesOwnFieldsAndATruncatedOneFailsTheLoad)
{
    kgl::SGeometryData data;
    data.m_sName = "Data\\Hero.kif";
    Write("GEO.KWN", data);
    // Taken after the file is written and before any geometry exists, so whatever is above this
    // count later belongs to a load.
    size_t uLive = LwTestMemory::s_Live.size();
    {
        IKFile* pFile = Open("GEO.KWN", IKFile::eOpenRead);
        ASSERT_NE(pFile, nullptr);
        CSkinGeometry geometry;  // the skinned geometry reads the same layout
        ASSERT_EQ(geometry.Load(pFile, eSerializationLevel), 1);
        // The library reads the chunk through its own stream, yet the file's position must have
        // moved with it: only the 4-byte marker may remain.
        EXPECT_EQ(pFile->Tell(), pFile->GetFileLength() - 4) << "after the chunk, its end";
        uint32_t u32Marker = 0;
        EXPECT_EQ(pFile->Read(&u32Marker, 4), 4u);
        EXPECT_EQ(u32Marker, 0xC0FFEEu);
        ASSERT_NE(geometry.m_pAtomic, nullptr);
        EXPECT_NE(geometry.FindLpGeometry(), nullptr);
        EXPECT_TRUE(geometry.UnlockGeometry());
        EXPECT_EQ(geometry.m_sSecondName, "second");
        EXPECT_EQ(geometry.m_i32Index, 7);
        EXPECT_EQ(geometry.m_Matrix.pos.z, 3.0f);
        EXPECT_EQ(geometry.m_Color.alpha, 200);
        // Only the pointer is compared afterwards, so any distinct address will do for the
        // hierarchy.
        int iHierarchy = 0;
        auto* pHierarchy = reinterpret_cast<LpHAnimHierarchy*>(&iHierarchy);
        EXPECT_TRUE(geometry.AttachHierarchyToSkin(pHierarchy));
        EXPECT_EQ(LpSkinAtomicGetHAnimHierarchy(geometry.m_pAtomic), pHierarchy);
        // The file is closed before the geometry is destroyed: releasing the atomic must not need
        // the stream it came from.
        m_World.m_Files.CloseFile(pFile);
        geometry.Destroy();
        EXPECT_EQ(geometry.m_pAtomic, nullptr);
    }
    // Back at the first count, so Destroy released all that the load had allocated in the library.
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);

    // The chunk cut short: the library's read fails, and with it the load, leaving nothing.
    auto const path = m_Disk.m_Dir.m_path / "GEO.KWN";
    // The 14 bytes are the 4 of the marker and the last 10 of the chunk. The fields before the
    // chunk stay whole, so the load gets as far as the atomic and fails there.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 14);
    IKFile* pFile = Open("GEO.KWN", IKFile::eOpenRead);
    ASSERT_NE(pFile, nullptr);
    CGeometry cut;
    EXPECT_EQ(cut.Load(pFile, eSerializationLevel), 0);
    EXPECT_EQ(cut.m_pAtomic, nullptr);
    m_World.m_Files.CloseFile(pFile);
    // After a failed load there is no atomic to release, and Destroy must cope with that.
    cut.Destroy();
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// Names of every length, loaded one after another into the same geometry:
// short ones kept in place, long ones out of line, the longest cut to 1023
// characters; the name id is that of the name kept.
TEST_F(CGeometryDiskTest, NamesOfEveryLengthLoadAgainIntoTheSameGeometry)
{
    // One geometry for all rounds, so each load also has to release the atomic of the round before
    // and replace both names.
    CGeometry geometry;
    // Long and short lengths alternate, so the name changes its storage in both directions. 1023
    // is the longest kept whole; 1024, 1100 and 2000 are cut.
    for (size_t uLength : {size_t(60), size_t(0), size_t(43), size_t(44), size_t(1), size_t(45), size_t(1023),
                           size_t(1024), size_t(1100), size_t(20), size_t(2000)})
    {
        SCOPED_TRACE(uLength);
        kgl::SGeometryData data;
        data.m_sName.clear();
        for (size_t i = 0; i < uLength; ++i)
        {
            // The letters run through the alphabet rather than repeat one, so a name shifted by a
            // few characters does not compare equal.
            data.m_sName += char('a' + i % 26);
        }
        // Half the length of the first name, at most 1000 characters, so the second name is not
        // cut in any round.
        data.m_sSecondName = std::string(uLength / 2, 'S');
        Write("GEO.KWN", data);
        IKFile* pFile = Open("GEO.KWN", IKFile::eOpenRead);
        ASSERT_NE(pFile, nullptr);
        ASSERT_EQ(geometry.Load(pFile, eSerializationLevel), 1);
        m_World.m_Files.CloseFile(pFile);
        std::string const sKept = data.m_sName.substr(0, CGeometry::c_iNameSize - 1);
        EXPECT_EQ(geometry.m_sName, sKept);
        // The terminator must come right after the kept text, with none left inside it from a
        // shorter name.
        EXPECT_EQ(std::strlen(geometry.m_sName.c_str()), sKept.size());
        // The length field keeps the length from the file even when the text is cut: for 1100
        // characters the name holds 1023 and the field says 1100.
        EXPECT_EQ(geometry.m_i16NameLength, int16_t(uLength));
        EXPECT_EQ(geometry.m_sSecondName, data.m_sSecondName.substr(0, CGeometry::c_iNameSize - 1));
        // LoadGeometry hashes the text it kept, not the text in the file, so the expected id is
        // built from the cut name; an empty name has id 0.
        EXPECT_EQ(geometry.m_ui32NameId,
                  uLength ? qCHashId::BuildId(qCTStr<char>(sKept.c_str(), unsigned(sKept.size())), 1) : 0u);
    }
    geometry.Destroy();
}

// A name copied or assigned across the in-place limit, onto itself, or from
// its own characters keeps its text and frees what it held (the leak check).
TEST(KInlineNameTest, CopiesAndAssignmentsAcrossTheInPlaceLimit)
{
    // One character apart, so that the two lie on either side of the in-place limit.
    std::string const sShort(KInlineName::c_uInline - 1, 's'), sLong(KInlineName::c_uInline, 'L');
    for (std::string const& sFirst : {std::string(), sShort, sLong})
    {
        for (std::string const& sSecond : {std::string(), sShort, sLong, std::string(300, 'x')})
        {
            SCOPED_TRACE(sFirst.size());
            SCOPED_TRACE(sSecond.size());
            KInlineName name(sFirst.c_str());
            EXPECT_EQ(name, sFirst);
            // Taken before the name changes. If the two shared their characters, the later check
            // of the copy would see the second text.
            KInlineName const copy(name);
            name = sSecond.c_str();
            EXPECT_EQ(name, sSecond);
            EXPECT_EQ(copy, sFirst);
            EXPECT_EQ(name.c_str()[name.size()], '\0');
            KInlineName& rSame = name;
            // Assigning a name to itself must not release the characters before they are copied.
            name = rSame;
            EXPECT_EQ(name, sSecond);
            // The source lies inside the name's own buffer. With 300 characters it is the last
            // 150, which must survive being moved to the front; with an empty name it is zero
            // characters.
            name.Assign(name.c_str() + name.size() / 2, name.size() - name.size() / 2);
            EXPECT_EQ(name, sSecond.substr(sSecond.size() / 2));
            // Goes back to the first text, so every pair of lengths is crossed in both directions.
            name = copy;
            EXPECT_EQ(name, sFirst);
            EXPECT_EQ("n:" + name, "n:" + sFirst);
        }
    }
}

TEST_F(CGeometryDiskTest, AnAtomicInAFileWithoutAStreamIsLeftOutAndOtherTypesReadNothingYetAnnounce)
{
    kgl::SGeometryData data;
    Write("GEO.KWN", data);
    // The record holds an atomic chunk, but the file is opened without a stream: LoadAtomic reads
    // the byte that announces the chunk and returns success without an atomic.
    IKFile* pFile = m_World.m_Files.OpenFile("GEO.KWN", IKFile::eOpenReadNoStream, CFileIOManager::eFileDisk,
                                             CFileIOManager::ePathData, false, -1, nullptr);
    ASSERT_NE(pFile, nullptr);
    CGeometry geometry;
    EXPECT_EQ(geometry.Load(pFile, eSerializationLevel), 1);
    EXPECT_EQ(geometry.m_pAtomic, nullptr);
    EXPECT_EQ(geometry.m_ui32NameId, 0u);
    // Every other serialization type reads nothing of a geometry, yet each is announced.
    CGeometry other;
    int iBefore = pFile->Tell();
    // These types go to the base class's Load instead of LoadGeometry, so the file position must
    // not move.
    for (uint32_t uType = eSerializationGame; uType <= eSerializationGameObjectCommon; ++uType)
    {
        EXPECT_EQ(other.Load(pFile, ESerializationType(uType)), 1) << uType;
        EXPECT_EQ(pFile->Tell(), iBefore) << uType;
    }
    m_World.m_Files.CloseFile(pFile);
    // One entry from the level load and seven from the loop. A lookup would have added a "find"
    // entry, but a name id of 0 skips it.
    EXPECT_EQ(m_Host.m_Geometries, std::vector<std::string>(8, "loaded ")) << "an empty name is never looked up";
    geometry.Destroy();
    other.Destroy();
}

TEST(CGeometryTest, ALevelsGeometriesReadCloneOrGoWithoutAtomicsAndAreAnnouncedBothWays)
{
    kwn::CLoadingWorld lw;
    kgl::CSceneHost host;
    host.m_Models = {"Data\\Hero.kif"};
    // These seven serve as sources for the writer and as identities for its references; the loaded
    // geometries are separate objects fetched from the loader below.
    CGeometry g[7];
    CMaterial material;
    // The data is captured by value, so each record keeps its own settings until the writer runs
    // it.
    auto Geometry = [&](int a_i, kgl::SGeometryData a_Data) {
        return kwn::SObject(&g[a_i], [a_Data](IKFile* f) { return kgl::WriteTestGeometry(f, a_Data); });
    };
    kgl::SGeometryData hero, unnamed, box, tree, early, late, bare;
    hero.m_sName = "Data\\Hero.kif";
    hero.m_pMaterial = &material;
    // No chunk is written for this one, so LoadAtomic takes its other path and clones the atomic
    // of geometry 0.
    unnamed.m_iAtomic = 0;
    unnamed.m_pCloneOf = &g[0];
    box.m_sName = "Data\\Box.kif";
    box.m_u32Flags = CGeometry::eFlagNoAtomic;
    tree.m_sName = "Data\\Tree.kif";
    tree.m_iAtomic = 0;
    tree.m_pCloneOf = &material;  // not a geometry
    early.m_sName = "early";
    early.m_iAtomic = 0;
    early.m_pCloneOf = &g[5];  // loaded after it
    late.m_sName = "late";
    bare.m_sName = "bare";
    bare.m_iAtomic = 0;
    bare.m_pCloneOf = &g[2];  // a geometry without atomic
    kwn::SLevelClass geometries(10, 2), materials(12, 175);
    // The order is part of the test: geometry 0 comes before its clone 1, while 4 names 5, which
    // has no atomic yet when 4 is read.
    geometries.m_Level = {Geometry(0, hero), Geometry(1, unnamed), Geometry(2, box), Geometry(3, tree),
                          Geometry(4, early), Geometry(5, late),   Geometry(6, bare)};
    kgl::SMaterialData materialData;
    // The material takes its scene-library material from geometry 0, which is why its class is
    // listed after the geometries.
    materialData.m_pGeometry = &g[0];
    materialData.m_u32Flags = 0x3;
    materials.m_Level = {{&material, [materialData](IKFile* f) { return kgl::WriteTestMaterial(f, materialData); }}};
    kwn::CLevelWriter writer({geometries, materials});
    lw.Put("LVL002\\LVL02.KWN", writer.Level());
    // Counted before the import, so that the unload at the end can be checked against it.
    size_t uLive = LwTestMemory::s_Live.size();
    ASSERT_EQ(lw.m_Loading.ImportKLevel(2), 1);

    CGeometry* ap[7];
    for (unsigned i = 0; i < 7; ++i)
    {
        ap[i] = dynamic_cast<CGeometry*>(lw.m_Loading.GetInstance(10, 2, i));
        ASSERT_NE(ap[i], nullptr);
    }
    auto* pMaterial = dynamic_cast<CMaterial*>(lw.m_Loading.GetInstance(12, 175, 0));
    ASSERT_NE(pMaterial, nullptr);
    // Thirteen entries: a lookup and an announcement for each of the six named geometries, and
    // only the announcement for the unnamed one. Each lookup comes before its announcement, since
    // the name is resolved inside the load.
    EXPECT_EQ(host.m_Geometries,
              (std::vector<std::string>{"find Data\\Hero.kif", "loaded Data\\Hero.kif", "loaded ", "find Data\\Box.kif",
                                        "loaded Data\\Box.kif", "find Data\\Tree.kif", "loaded Data\\Tree.kif",
                                        "find early", "loaded early", "find late", "loaded late", "find bare",
                                        "loaded bare"}));
    // The lower-case name hashed as it is and the mixed-case name hashed with lower-casing must
    // give the same id.
    EXPECT_EQ(ap[0]->m_ui32NameId, qCHashId::BuildId(qCTStr<char>("data\\hero.kif"), 0));
    EXPECT_EQ(ap[0]->m_ui32NameId, qCHashId::BuildId(qCTStr<char>("Data\\Hero.kif"), 1));
    EXPECT_NE(ap[0]->m_ui32NameId, 0u);
    EXPECT_EQ(ap[1]->m_ui32NameId, 0u);
    EXPECT_FALSE(ap[0]->m_ModelRef.IsEmpty());
    EXPECT_TRUE(ap[0]->m_ModelRef.m_sArchiveId.Equals(qCTStr<char>("KModels")));
    EXPECT_TRUE(ap[2]->m_ModelRef.IsEmpty()) << "no converted model: the load still succeeds";
    EXPECT_EQ(ap[0]->m_pMaterial, pMaterial);

    ASSERT_NE(ap[0]->m_pAtomic, nullptr);
    ASSERT_NE(ap[1]->m_pAtomic, nullptr);
    EXPECT_NE(ap[1]->m_pAtomic, ap[0]->m_pAtomic) << "a clone, not the same atomic";
    // Cloning copies the atomic but not the geometry behind it, so a change to the one LpGeometry
    // shows in both.
    EXPECT_EQ(ap[1]->FindLpGeometry(), ap[0]->FindLpGeometry());
    EXPECT_EQ(ap[2]->FindLpGeometry(), nullptr);
    EXPECT_EQ(ap[3]->m_pAtomic, nullptr);
    EXPECT_EQ(ap[4]->m_pAtomic, nullptr);
    EXPECT_NE(ap[5]->m_pAtomic, nullptr);
    EXPECT_EQ(ap[6]->m_pAtomic, nullptr) << "the geometry it clones has no atomic";

    // The material: the geometry's first scene-library material, one reference more, its back pointer.
    LpMaterial* pLp = LpGeometryGetMaterial(ap[0]->FindLpGeometry(), 0);
    EXPECT_EQ(pMaterial->m_pLpMaterial, pLp);
    EXPECT_EQ(CMaterial::GetKMaterial(pLp), pMaterial);
    // One reference is held by the geometry's material list and one by the CMaterial.
    EXPECT_EQ(pLp->referenceCount, 2);

    // Emptied so that the entries counted next come from the unload alone.
    host.m_Geometries.clear();
    lw.m_Loading.UnloadKLevel();
    // One for each geometry, including those without a name, a model or an atomic, so loads and
    // destructions balance.
    EXPECT_EQ(host.m_Geometries.size(), 7u);
    EXPECT_EQ(host.m_Geometries[0], "unloaded Data\\Hero.kif");
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << "atomics and materials released";
}

TEST(CGeometryTest, UpdatePropertiesChoosesBlendAndAccumulatorFromOneTable)
{
    struct Case
    {
        uint32_t m_u32Flags;
        uint32_t m_u32Material;
        uint32_t m_u32Blend;
        int m_iIndex;  // into the conversion row; -1: the accumulator stays
    };
    // c_uRow3 sets both conversion bits, which gives row 3; UpdateProperties accepts rows 0 to 2.
    // The two force bits are tried one at a time.
    uint32_t const c_uRow1 = 1u << 15, c_uRow3 = 3u << 15, c_uForce = 1u << 10, c_uForce11 = 1u << 11;
    uint32_t const c_uB = 1u << 7, c_uFixed = 1u << 5, c_uSecond = 1u << 12, c_uAlt = 1u << 17;
    const Case cases[] = {
        {0, 0, 0, 0},                                // nothing blends: opaque
        {2u << 7, 0, 0, 0},                          // a stored mode without cause goes
        {c_uForce, 0, 1, 5},                         // forced: mode 0 becomes 1, translucent pair
        {c_uForce11 | c_uAlt, 0, 1, 4},              // the alternative of that pair
        {c_uForce | (2u << 7), 0, 2, 5},             // a stored mode kept
        {0, CMaterial::eFlagBlending, 1, 1},         // material blending, not translucent
        {c_uB * 3, CMaterial::eFlagBlending, 3, 5},  // bit 8 (the mode's high bit) counts as translucent
        {0, CMaterial::eFlagBlending | CMaterial::eFlagTranslucent, 1, 5},
        {c_uSecond, CMaterial::eFlagBlending, 1, 3},
        {c_uSecond | c_uAlt | c_uForce, 0, 1, 2},     // the second pair wins over translucency
        {c_uSecond, 0, 0, 0},                         // opaque: index 0 whatever bit 12 says
        {c_uRow1 | c_uForce, 0, 1, 5},                // another conversion row
        {c_uFixed | c_uForce, 0, 1, -1},              // fixed: the blend changes, the accumulator not
        {c_uRow3 | c_uForce, 0, 1, -1},               // no such row: the accumulator stays
    };
    for (Case const& c : cases)
    {
        CMaterial material;
        material.m_ui32Flags = c.m_u32Material;
        CGeometry geometry;
        geometry.m_pMaterial = &material;
        // All five accumulator bits are set at the start, so an accumulator left alone reads 0x1F
        // and can be told from one that was recomputed.
        geometry.m_ui32RenderingFlags = c.m_u32Flags | 0x1F;
        geometry.UpdateProperties();
        uint32_t u32Row = (c.m_u32Flags >> 15) & 3;
        EXPECT_EQ(uint32_t(geometry.GetBlendMode()), c.m_u32Blend) << std::hex << c.m_u32Flags;
        // A case with index -1 expects the starting value; the others expect the table's entry for
        // the row in their own flags.
        uint32_t u32Expected = c.m_iIndex < 0 ? 0x1F : CRenderer::m_saaui32AccumulatorConversion[u32Row][c.m_iIndex];
        EXPECT_EQ(geometry.GetAccumulatorIndex(), u32Expected) << std::hex << c.m_u32Flags;
        // 0x19F covers the accumulator bits (0x1F) and the blend mode (0x180), the two fields
        // UpdateProperties may change.
        EXPECT_EQ(geometry.m_ui32RenderingFlags & ~0x19Fu, c.m_u32Flags & ~0x19Fu) << "other bits untouched";
    }

    // SetBlendMode: the current mode changes nothing, another recomputes.
    CGeometry geometry;
    geometry.m_ui32RenderingFlags = 0x1F;
    // The mode is 0 already, so SetBlendMode returns before the recomputation and the accumulator
    // keeps its starting value.
    geometry.SetBlendMode(CMaterial::eBlendOpaque);
    EXPECT_EQ(geometry.GetAccumulatorIndex(), 0x1Fu);
    // The new mode differs, so it is stored and the properties are recomputed; with no force bit
    // and no material the mode falls back to 0, which selects column 0 of row 0.
    geometry.SetBlendMode(CMaterial::eBlendAdditive);
    EXPECT_EQ(geometry.GetAccumulatorIndex(), CRenderer::m_saaui32AccumulatorConversion[0][0]);
    EXPECT_EQ(geometry.GetBlendMode(), CMaterial::eBlendOpaque) << "nothing asks for blending";
}

TEST(CGeometryTest, SetAlphaMarksTranslucencyAndRecomputesOnlyWhenThatChanges)
{
    // Counts the recomputations.
    struct CCounted : public CGeometry
    {
        void UpdateProperties() override
        {
            // Counts and then runs the real method, so the flags checked below are those a plain
            // geometry would have.
            ++m_iUpdates;
            CGeometry::UpdateProperties();
        }
        int m_iUpdates = 0;
    };
    struct SStep
    {
        uint8_t m_u8Alpha;
        bool m_bTranslucent;
        int m_iUpdates;  // so far
    };
    // At 255 the alpha bit is clear already and nothing is recomputed. 200 sets it (1), 100 and 0
    // leave it set, 255 clears it (2) and 254 sets it again (3).
    SStep const aSteps[] = {{255, false, 0}, {200, true, 1}, {100, true, 1}, {0, true, 1}, {255, false, 2},
                            {254, true, 3}};
    CCounted geometry;
    geometry.m_Color = {10, 20, 30, 255};
    // Bit 11 is the force bit that SetAlpha does not own; it is set from the start so that each
    // step can check it survives.
    geometry.m_ui32RenderingFlags = 0x1Fu | 1u << 11;
    for (SStep const& step : aSteps)
    {
        geometry.SetAlpha(step.m_u8Alpha);
        EXPECT_EQ(geometry.m_Color.alpha, step.m_u8Alpha);
        // SetAlpha writes the alpha alone; the other channels keep their values.
        EXPECT_EQ(geometry.m_Color.red, 10);
        EXPECT_EQ((geometry.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit) != 0, step.m_bTranslucent);
        EXPECT_EQ(geometry.m_iUpdates, step.m_iUpdates) << int(step.m_u8Alpha);
        EXPECT_TRUE(geometry.m_ui32RenderingFlags & (1u << 11)) << "the other force bit stays";
    }
    // Translucent: the recomputation blends.
    EXPECT_EQ(geometry.GetBlendMode(), CMaterial::eBlendAlpha);
}

TEST(CGeometryTest, RenderingPropertiesAndTheSortingCoefficient)
{
    // Supplies the renderer and the camera, without which ComputeSortingCoef would answer 0.
    kgl::CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CMaterial material;
    CGeometry geometry;
    geometry.m_pMaterial = &material;
    geometry.m_Color = {1, 2, 3, 77};
    struct Case
    {
        uint32_t m_u32Flags;
        uint32_t m_u32Material;
        bool m_bTranslucent;
        bool m_bAlphaTest;
    };
    // In the second case the low material bits are 1, an alpha test, and bit 11 makes it
    // translucent. With 3 there is no alpha test, although bit 0 is set. In the last case bit 8
    // alone is enough for translucency.
    for (Case c : {Case{0, 0, false, false}, Case{1u << 11, 1, true, true}, Case{0, 2, true, false},
                   Case{0, 3, true, false}, Case{1u << 8, 0, true, false}})
    {
        // Bit 7 is set in every case, so the stored blend mode is odd. UpdateProperties is not
        // called, so even the first case, which has no cause to blend, reports its mode as stored.
        geometry.m_ui32RenderingFlags = c.m_u32Flags | (1u << 7);
        material.m_ui32Flags = c.m_u32Material;
        bool bTranslucent = false, bAlphaTest = false;
        unsigned char ucAlpha = 0;
        CMaterial::EBlendMode eMode = CMaterial::eBlendOpaque;
        geometry.GetRenderingProperties(bTranslucent, ucAlpha, bAlphaTest, eMode);
        EXPECT_EQ(bTranslucent, c.m_bTranslucent) << c.m_u32Flags << " " << c.m_u32Material;
        EXPECT_EQ(bAlphaTest, c.m_bAlphaTest) << c.m_u32Material;
        EXPECT_EQ(ucAlpha, 77);
        // For bit 8 the shift gives 2, and bit 7 makes it 3; the other cases give 0 and then 1.
        EXPECT_EQ(eMode, CMaterial::EBlendMode(((c.m_u32Flags >> 7) & 3) | 1));
    }

    // An atomic without a geometry is enough, because the sorting reads only its world sphere. The
    // geometry now owns it, and Destroy releases it.
    geometry.m_pAtomic = LpAtomicCreate();
    LwFrame* pCameraFrame = LwCameraGetFrame(g_spLwCamera);
    ASSERT_NE(pCameraFrame, nullptr);
    LwV3d const vEye = LwFrameGetLTM(pCameraFrame)->pos;
    // The offset (3, -4, 0) has a squared length of 9 + 16 = 25, and the factor 0.5 makes the
    // coefficient 12.5. The distance itself, 5, would give 2.5.
    geometry.m_pAtomic->worldSphere.center = {vEye.x + 3.0f, vEye.y - 4.0f, vEye.z};
    w.m_pRenderer->m_fDistanceSortingFactor = 0.5f;
    geometry.ComputeSortingCoef(IRendableObject::eSortingByCoefficient);
    EXPECT_FLOAT_EQ(geometry.m_fSortingCoef, 12.5f);
    geometry.Destroy();
}

TEST(CGeometryTest, ASharedPerFrameMaterialIsUpdatedOnceARenderFrameThroughRender)
{
    kgl::CGraphicWorld w;
    LpAtomic* pAtomic = LpAtomicCreate();
    LpGeometry* pLpGeometry = LpTestGeometrySmall();
    LpAtomicSetGeometry(pAtomic, pLpGeometry, 0);
    // Gives up the creator's reference. The atomic holds its own since LpAtomicSetGeometry, so the
    // pointer stays valid for the next lines.
    LpGeometryDestroy(pLpGeometry);
    CMaterial material;
    // A separate reference for the CMaterial, so its scene-library material does not depend on the
    // geometry staying alive.
    material.m_pLpMaterial = LpMaterialAddRef(LpGeometryGetMaterial(pLpGeometry, 0));
    // Type 5, per-frame update, pass 0 scrolling U at 0.25 a second.
    material.m_ui32Flags = (5u << 3) | CMaterial::eFlagPerFrameUpdate | (1u << 11);
    material.m_apTransformMatrices[0] = CMatrix34::CreateMatrix();
    material.m_Fx.m_aTransform[0].m_fSpeedU = 0.25f;
    CGeometry a, b;
    a.m_pAtomic = pAtomic;
    // The clone shares the LpGeometry, so both geometries draw with the same scene-library
    // material.
    b.m_pAtomic = LpAtomicClone(pAtomic);
    a.m_pMaterial = b.m_pMaterial = &material;
    a.m_Color = {9, 8, 7, 6};
    CGeometryTestTime time;
    time.m_i32State = IKTime::eRunning;
    // With a delta of one second and a speed of 0.25 a second, each update moves the matrix by
    // 0.25.
    time.m_afDeltas[IKTime::eGame] = 1.0f;
    g_ui16ThisRenderFrame = 40;
    a.Render(&time);
    // Checked between the two draws: b has a colour of its own, all zero, and puts it on the same
    // material when it is drawn.
    EXPECT_EQ(LpMaterialGetColor(material.m_pLpMaterial)->blue, 7) << "the geometry's colour on the material";
    // Still frame 40, and a has stamped the material, so this draw must not update it: the offset
    // stays 0.25 instead of becoming 0.5.
    b.Render(&time);
    EXPECT_FLOAT_EQ(material.m_apTransformMatrices[0]->pos.x, 0.25f);
    g_ui16ThisRenderFrame = 41;
    // Drawn in the other order this time: b makes the update of frame 41 and a finds the stamp.
    // The offset grows by one step to 0.5.
    b.Render(&time);
    a.Render(&time);
    EXPECT_FLOAT_EQ(material.m_apTransformMatrices[0]->pos.x, 0.5f);
    time.m_i32State = IKTime::ePaused;
    // A new frame number gets the update past the stamp, so it is the paused clock that keeps the
    // offset at 0.5.
    g_ui16ThisRenderFrame = 42;
    a.Render(&time);
    EXPECT_FLOAT_EQ(material.m_apTransformMatrices[0]->pos.x, 0.5f) << "nothing while the time does not run";
    // The frame number is a global, so it is not left at this test's last value.
    g_ui16ThisRenderFrame = 1;
    a.Destroy();
    EXPECT_EQ(a.m_pMaterial, nullptr) << "a destroyed geometry forgets its material";
    EXPECT_EQ(b.m_pMaterial, &material);
    b.Destroy();
    // Destroyed after both geometries, since b pointed to it up to its own Destroy.
    material.Destroy();
}

TEST(CGeometryTest, TheGraphicsDataClassesAnswerTheirKinds)
{
    struct Case
    {
        IKSerializable const* m_pObject;
        // The geometry classes' own idents fit id times 64 plus type: 2 * 64 + 10 = 138 and 3 * 64
        // + 10 = 202. The material's, 175 * 64 + 12 = 11212, fits it as well.
        std::vector<unsigned> m_Kinds;
        unsigned m_uNotKind;
    };
    CGeometry geometry;
    CSkinGeometry skin;
    CMaterial material;
    CTextureDictionary textures;
    CAnimationDictionary animations;
    CAnimationManager manager;
    // Kinship runs one way: the skinned geometry also answers to 138, the plain one does not
    // answer to 202.
    for (Case const& c : {Case{&geometry, {138, 2701, 12}, 202}, Case{&skin, {202, 138, 2701, 12}, 74},
                          Case{&material, {11212, 12}, 138}, Case{&textures, {137, 12}, 73},
                          Case{&animations, {73, 12}, 137}, Case{&manager, {525, 12}, 2701}})
    {
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(c.m_pObject->IsKindOfClass(uKind)) << uKind;
        }
        EXPECT_FALSE(c.m_pObject->IsKindOfClass(c.m_uNotKind)) << c.m_uNotKind;
    }
    EXPECT_EQ(geometry.GetSerializationFlags(), 2u);
    EXPECT_EQ(material.GetSerializationFlags(), 2u);
    EXPECT_EQ(textures.GetSerializationFlags(), 2u);
    EXPECT_EQ(manager.GetSerializationFlags(), 0u);
}

// A reference of a kind is the object seen through the class graph: exactly
// what a dynamic cast answers, whether the object is the class asked, a
// subclass of it, a base of it or another kind, and whether the kind is asked
// of the object or of another object of its class.
TEST(CGeometryTest, AReferenceOfAKindIsWhatTheClassGraphMakesOfTheObject)
{
    CGeometry geometry, otherGeometry;
    CSkinGeometry skin, otherSkin;
    CMaterial material, otherMaterial;
    struct Case
    {
        char const* m_szWhat;
        IKSerializable* m_pObject;
        IKSerializable* m_pSample;  // another object of its class
        unsigned m_uIdent;
    };
    for (Case const& c : {Case{"none", nullptr, nullptr, CGeometry::c_uIdent},
                          Case{"a geometry", &geometry, &otherGeometry, CGeometry::c_uIdent},
                          Case{"a skinned geometry", &skin, &otherSkin, CGeometry::c_uIdent},
                          Case{"a skinned geometry of its own kind", &skin, &otherSkin, CSkinGeometry::c_uIdent},
                          Case{"a material", &material, &otherMaterial, CGeometry::c_uIdent},
                          Case{"a geometry as a material", &geometry, &otherGeometry, CMaterial::c_uIdent}})
    {
        SCOPED_TRACE(c.m_szWhat);
        // Taken from the object itself, so the helpers are measured against its own answer. No
        // object is of no kind.
        bool const bKind = c.m_pObject && c.m_pObject->IsKindOfClass(c.m_uIdent);
        // Asked of the object itself, of another of its class, or of itself as its own sample.
        auto Check = [&c, bKind](auto* a_pType) {
            using T = std::remove_pointer_t<decltype(a_pType)>;
            // Two conditions: the object must be of the kind asked, and the cast to T must
            // succeed. a_pType is null and only carries the type T.
            T* const pExpected = bKind ? dynamic_cast<T*>(c.m_pObject) : nullptr;
            EXPECT_EQ(KReferenceOfKind<T>(c.m_pObject, c.m_uIdent), pExpected);
            EXPECT_EQ(KReferenceOfKindBySample<T>(c.m_pObject, c.m_pSample, c.m_uIdent), pExpected);
            // Naming the object as its own sample must change nothing in the answer.
            EXPECT_EQ(KReferenceOfKindBySample<T>(c.m_pObject, c.m_pObject, c.m_uIdent), pExpected);
        };
        Check(static_cast<CGeometry*>(nullptr));
        // A geometry is of the geometries' kind without being skinned.
        Check(static_cast<CSkinGeometry*>(nullptr));
        Check(static_cast<IRendableObject*>(nullptr));
        // This is the second base of CGeometry, so its address can differ from the object's;
        // handing on the bare pointer without adjusting it would fail here.
        Check(static_cast<CSBaseNode<CGeometry*>*>(nullptr));
    }
    EXPECT_EQ(KReferenceOfKind<CGeometry>(&skin, CGeometry::c_uIdent), static_cast<CGeometry*>(&skin));
    // The ident is right but the object is not a CSkinGeometry, so the answer must be null and not
    // a pointer of the wrong type.
    EXPECT_EQ(KReferenceOfKind<CSkinGeometry>(&geometry, CGeometry::c_uIdent), nullptr);
}

// A record written by hand, every field a different value, in a file without
// a loading interface (references are raw 8-byte values): reading two fields
// in each other's place fails here.
TEST(CGeometryTest, AHandWrittenRecordIsReadFieldByFieldInItsOrder)
{
    // Both are here for their addresses, which the record stores as references and the load must
    // put into the right members.
    CGeometry next;
    CMaterial material;
    Bytes bytes;
    auto Put = [&bytes](void const* a_p, size_t a_uSize) {
        auto const* p = static_cast<unsigned char const*>(a_p);
        bytes.insert(bytes.end(), p, p + a_uSize);
    };
    auto PutRef = [&Put](void const* a_pObject) {
        // Widened to 64 bits, so a reference takes 8 bytes even where pointers are smaller.
        uint64_t u64 = uint64_t(reinterpret_cast<uintptr_t>(a_pObject));
        Put(&u64, 8);
    };
    // Bit 13 keeps the load away from the atomic. Bit 10 asks for blending while the stored mode
    // is 0, so a recomputation during the load would change the flags and show below.
    uint32_t const u32Flags = CGeometry::eFlagNoAtomic | (1u << 10) | 0x07;
    PutRef(nullptr);  // priority parent
    PutRef(nullptr);  // light set
    Put(&u32Flags, 4);
    PutRef(&next);
    PutRef(&material);
    unsigned char const acColor[4] = {11, 22, 33, 44};
    Put(acColor, 4);
    // Lengths without a terminator: 8 for the first name and 3 for the second, and the bytes that
    // follow carry none either.
    int16_t const i16Name = 8, i16Second = 3;
    Put(&i16Name, 2);
    Put("A\\Rock.k", 8);
    Put(&i16Second, 2);
    Put("two", 3);
    int32_t const i32Index = -77;
    Put(&i32Index, 4);
    float afMatrix[16];
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen different values from 0.5 to 8.0, so each element tells where in the file it
        // came from.
        afMatrix[i] = float(i + 1) * 0.5f;
    }
    Put(afMatrix, sizeof afMatrix);
    bytes.push_back(0xAB);  // the next record's: no atomic-follows byte with bit 13 set

    CKTestMemFile file(bytes);
    CGeometry geometry;
    ASSERT_EQ(geometry.Load(&file, eSerializationLevel), 1);
    // Everything but the last byte has been read; a load that looked for the atomic byte in spite
    // of the flag would have taken that one too.
    EXPECT_EQ(file.m_uPosition, bytes.size() - 1);
    EXPECT_EQ(geometry.m_ui32RenderingFlags, u32Flags);
    EXPECT_EQ(geometry.m_pNext, &next);
    EXPECT_EQ(geometry.m_pMaterial, &material);
    EXPECT_EQ(geometry.m_Color.red, 11);
    EXPECT_EQ(geometry.m_Color.green, 22);
    EXPECT_EQ(geometry.m_Color.blue, 33);
    EXPECT_EQ(geometry.m_Color.alpha, 44);
    EXPECT_EQ(geometry.m_i16NameLength, 8);
    EXPECT_STREQ(geometry.m_sName.c_str(), "A\\Rock.k");
    EXPECT_EQ(geometry.m_i16SecondNameLength, 3);
    EXPECT_EQ(geometry.m_sSecondName, "two");
    EXPECT_EQ(geometry.m_i32Index, -77);
    EXPECT_EQ(geometry.m_Matrix.right.x, 0.5f);
    // The four vectors take four floats each: up starts at the fifth value, 2.5, at.z is the
    // eleventh, 5.5, and pos starts at the thirteenth, 6.5.
    EXPECT_EQ(geometry.m_Matrix.up.x, 2.5f);
    EXPECT_EQ(geometry.m_Matrix.at.z, 5.5f);
    EXPECT_EQ(geometry.m_Matrix.pos.x, 6.5f);
    EXPECT_EQ(geometry.m_Matrix.pos.z, 7.5f);
    // The name is stored with capitals and the expected text is in lower case, so the load must
    // have lower-cased it for the hash while m_sName keeps its capitals.
    EXPECT_EQ(geometry.m_ui32NameId, qCHashId::BuildId(qCTStr<char>("a\\rock.k"), 0));
    EXPECT_EQ(geometry.m_pAtomic, nullptr);
    geometry.Destroy();
}
