// Fog boxes: subs taken by owners with their entities, entities switched off
// and moved down, messages, post-load, the file form and bad files.
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KTestNodeFx.h"

namespace
{
using kgl::CFxHost;

// A fog box named "Fog" (settings complete) with a pool of a_uSubs subs,
// each at position (i, 2i, 0).
struct SFogScene
{
    // The host gets settings for "Fog" whatever a_szName is, so a scene built with another name,
    // such as the empty one, finds none. The pool is filled by hand in place of a Load: sub 1 of 4
    // stands at (1, 2, 0), sub 3 at (3, 6, 0).
    explicit SFogScene(uint32_t a_uSubs, char const* a_szName = "Fog")
    {
        host.m_Settings["Fog"] = true;
        std::strcpy(info.m_szName, a_szName);
        fog.m_pDbgInfo = &info;
        fog.m_pSubs = new CFogBoxNodeFx::SSub[a_uSubs];
        fog.m_ui32SubCount = a_uSubs;
        for (uint32_t i = 0; i < a_uSubs; ++i)
        {
            fog.m_pSubs[i].m_pMatrix = CMatrix34::CreateMatrix();
            fog.m_pSubs[i].m_pMatrix->pos = {float(i), float(2 * i), 0.0f};
        }
    }
    // The debug info is a member of the scene and not an allocation of the node, so the node's
    // pointer to it is cleared before the fog's own destructor runs.
    ~SFogScene()
    {
        fog.Destroy();
        fog.m_pDbgInfo = nullptr;
    }
    // Members are destroyed in reverse order: with the fog declared last, it goes first, while the
    // host and the world still exist.
    kgl::CGraphicWorld w;
    CFxHost host;
    SDbgObjectInfo info = {};
    CFogBoxNodeFx fog;
};

// Only a match at position 0 counts, so "spawn 3 at ..." is counted and "despawn 1 true" is not,
// although it contains the same word.
size_t FogSpawns(std::vector<std::string> const& a_Calls)
{
    size_t n = 0;
    for (auto const& s : a_Calls)
    {
        n += s.rfind("spawn", 0) == 0;
    }
    return n;
}
}  // namespace

TEST(CFogBoxNodeFxTest, OwnersTakeSubsUntilThePoolIsFull)
{
    SFogScene s(4);
    EXPECT_TRUE(s.fog.IsKindOfClass(1675) && s.fog.IsKindOfClass(1291) && s.fog.IsKindOfClass(12));
    EXPECT_FALSE(s.fog.IsKindOfClass(1227));
    CSGLeaf owners[5];
    CMatrix34* pFirst = s.fog.InternSwitchOn(&owners[0], 0.5f);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->flags, 0x00020003u);
    EXPECT_EQ(pFirst->pos.x, 0.0f);
    EXPECT_EQ(pFirst->right.x, 1.0f);
    // Asking again with a known owner overwrites the value (0.5 becomes 0.25) but takes no second
    // sub and makes no second entity, hence the single spawn below.
    EXPECT_EQ(s.fog.InternSwitchOn(&owners[0], 0.25f), pFirst) << "the same owner, the same sub";
    EXPECT_EQ(s.fog.m_pSubs[0].m_fValue, 0.25f);
    EXPECT_EQ(FogSpawns(s.host.TakeCalls()), 1u);
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(s.fog.InternSwitchOn(&owners[i], 1.0f), s.fog.m_pSubs[i].m_pMatrix);
    }
    // Taking the calls also empties the host's log, so the count after the refused fifth owner
    // does not include the spawns of subs 1 to 3.
    s.host.TakeCalls();
    EXPECT_EQ(s.fog.InternSwitchOn(&owners[4], 1.0f), nullptr);
    EXPECT_EQ(FogSpawns(s.host.TakeCalls()), 0u);
    EXPECT_EQ(s.fog.m_ui32SubsInUse, 4u);
    // The answer is the size of the pool, and the owners are gone afterwards while the matrices
    // stay allocated for the next ones.
    EXPECT_EQ(s.fog.ResetAllDynamicSubs(), 4u);
    EXPECT_EQ(s.fog.m_pSubs[2].m_pOwner, nullptr);
}

TEST(CFogBoxNodeFxTest, ATrajectorySubGetsNewCirclesForItsParticles)
{
    SFogScene s(2);
    s.fog.m_ui8Distribution = 1;
    s.fog.m_ui32ParticlesPerSub = 4;
    // Two subs of 4 particles need 8 entries. The filler -1 can't be mistaken for a result, as the
    // radii lie in 8 to 12 and the angles are not negative.
    s.fog.m_Angles.assign(8, -1.0f);
    s.fog.m_Radii.assign(8, -1.0f);
    s.fog.m_afDistance[0] = 10.0f;
    s.fog.m_afDistance[1] = 2.0f;
    CSGLeaf owners[2];
    // The first owner takes sub 0 before the seeding, so whatever it draws does not shift the
    // sequence compared below.
    s.fog.InternSwitchOn(&owners[0], 1.0f);
    std::srand(5);
    std::vector<float> expected;
    for (int j = 0; j < 4; ++j)
    {
        // The same formula as the radii: a draw of 0 gives 10 + 2 = 12, a draw of 65535 gives 10 -
        // 2 = 8.
        expected.push_back(10.0f + 2.0f * (1.0f - 2.0f * float(KRand() & 0xFFFF) / 65535.0f));
    }
    // Seeding again replays the same draws. The comparison therefore also requires that switching
    // on draws once per particle, in particle order, with no other draw before them.
    std::srand(5);
    s.fog.InternSwitchOn(&owners[1], 1.0f);
    for (int j = 0; j < 4; ++j)
    {
        // Sub 1 owns entries 4 to 7. Its four particles are spread over a full circle of their
        // own: 0, pi/2, pi and 3 pi/2.
        EXPECT_FLOAT_EQ(s.fog.m_Angles[4 + j], float(j) * 2.0f * 3.14159265f / 4.0f) << j;
        EXPECT_FLOAT_EQ(s.fog.m_Radii[4 + j], expected[j]) << j;
        EXPECT_GE(s.fog.m_Radii[4 + j], 8.0f);
        EXPECT_LE(s.fog.m_Radii[4 + j], 12.0f);
    }
}

TEST(CFogBoxNodeFxTest, WithoutANameNoSettingsAndTheyAreAskedEveryTime)
{
    SFogScene s(3, "");
    s.fog.ExternSwitchOn();
    s.fog.ExternSwitchOn();
    auto const calls = s.host.TakeCalls();
    EXPECT_EQ(FogSpawns(calls), 0u);
    for (auto const& call : calls)
    {
        EXPECT_NE(call.rfind("vfx", 0), 0u) << "the host is never asked for a model";
    }
    EXPECT_FALSE(s.fog.HasEntity());
    // The fog holds the address of this info, so writing the name in place renames the node. The
    // two failed attempts left no entity behind, and the third call must look the settings up
    // anew.
    s.info.m_szName[0] = 'F', s.info.m_szName[1] = 'o', s.info.m_szName[2] = 'g', s.info.m_szName[3] = 0;
    s.fog.ExternSwitchOn();
    EXPECT_EQ(FogSpawns(s.host.TakeCalls()), 1u) << "asked again, found";
}

TEST(CFogBoxNodeFxTest, SwitchingOffMovesTheFollowingEntitiesDown)
{
    SFogScene s(3);
    for (int i = 0; i < 3; ++i)
    {
        s.fog.ExternSwitchOn();
    }
    // The third entity shows sub 2, whose position is (2, 4, 0); the direction is the "at" row of
    // its matrix, here still (0, 0, 1).
    EXPECT_EQ(s.host.TakeCalls().back(), "spawn 3 at 2 4 0 dir 0 0 1");
    s.fog.ExternSwitchOff(0);
    // Entity i shows sub i by its index alone, so removing index 0 shifts entities 2 and 3 to
    // indices 0 and 1. No entity is made again, which is why the log holds just the one despawn.
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"despawn 1 true"}));
    qCSpawnable* pSecond = CFxHost::Entity(2);
    EXPECT_EQ(s.fog.GetEntityIndex(pSecond), 0u);
    CVector3 const vPos = s.fog.GetEntityPos(pSecond);
    // Entity 2 was made at sub 1, at (1, 2, 0). After the shift its position is looked up through
    // index 0 and comes out as sub 0's.
    EXPECT_EQ(vPos.x, 0.0f) << "sub 0's position";
    EXPECT_EQ(s.fog.GetEntityDir(pSecond).z, 1.0f);
    s.fog.ExternSwitchOff(7);  // out of range: nothing
    EXPECT_EQ(s.fog.m_Entities.size(), 2u);
    EXPECT_TRUE(s.host.TakeCalls().empty());
    // Entity 1 is no longer in the list, so it has no sub to take a position from and the answer
    // is the zero vector.
    EXPECT_EQ(s.fog.GetEntityPos(CFxHost::Entity(1)).y + s.fog.GetEntityPos(CFxHost::Entity(1)).x, 0.0f);
}

// The entities follow their node through the host: a destroyed fog box
// takes them with it, as the particle node does.
TEST(CFogBoxNodeFxTest, DestroyDespawnsEveryEntity)
{
    SFogScene s(3);
    s.fog.ExternSwitchOn();
    s.fog.ExternSwitchOn();
    s.host.TakeCalls();
    // Two of the three subs have an entity, so two despawns are expected, in list order. The
    // scene's destructor calls Destroy once more, which has to work on a fog already emptied.
    s.fog.Destroy();
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"despawn 1 true", "despawn 2 true"}));
    EXPECT_FALSE(s.fog.HasEntity());
}

TEST(CFogBoxNodeFxTest, MessagesSetTheLevels)
{
    struct SCase
    {
        unsigned short m_u16Id;
        unsigned m_uAnswer;
        float m_fLevel;
    };
    // The first message copies the reference level 7 to the level, the second sets the level to 0,
    // and both set the factor to 1. The ids on either side answer 1 and must leave level 3 and
    // factor 5 as they were.
    SCase const aCases[] = {{0x1A00, 0, 7.0f}, {0x1A01, 0, 0.0f}, {0x1A02, 1, 3.0f}, {0x19FF, 1, 3.0f}};
    kgl::CGraphicWorld w;
    for (SCase const& c : aCases)
    {
        CFogBoxNodeFx fog;
        fog.m_fReferenceLevel = 7.0f;
        fog.m_afLevel[0] = 3.0f;
        fog.m_afLevel[1] = 5.0f;
        EXPECT_EQ(fog.MessageProc(c.m_u16Id, nullptr), c.m_uAnswer) << c.m_u16Id;
        EXPECT_EQ(fog.m_afLevel[0], c.m_fLevel) << c.m_u16Id;
        EXPECT_EQ(fog.m_afLevel[1], c.m_uAnswer == 0 ? 1.0f : 5.0f) << c.m_u16Id;
    }
}

namespace
{
struct SFogFile
{
    // The defaults describe a file that loads; each test case changes single fields. The counts
    // drive both the numbers written and the entries that follow them, so a count that contradicts
    // its data has to be patched into the bytes afterwards.
    uint8_t m_u8Distribution = 0;
    uint32_t m_u32InUse = 1;
    uint32_t m_u32Subs = 2;
    uint32_t m_u32Uvs = 72;
    uint32_t m_u32Keys = 8;
    uint32_t m_u32Particles = 3;
    uint32_t m_u32Flags = 0;
};

// The order of the writes is the file format: no field carries a tag, so Load has to take them in
// just this sequence, and a field added or moved here must change in Save and Load too.
bool WriteFogFields(IKFile* f, SFogFile const& a_Data)
{
    // The count in use comes right after the node part and the sub count 4 bytes later; the test
    // of bad counts relies on that offset.
    bool bOk = kgl::WriteTestNodePart(f, a_Data.m_u32Flags) && f->Write(&a_Data.m_u32InUse, 4) == 4 &&
               f->Write(&a_Data.m_u32Subs, 4) == 4;
    for (uint32_t i = 0; i < a_Data.m_u32Subs; ++i)
    {
        // Four rows of four floats, the position in the last row: sub 1 lands at (1, 2, 3).
        float af[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i), 2, 3, 0};
        bOk = bOk && f->Write(af, 64) == 64;
    }
    // The distribution, the setting byte and the three grid counts, as single bytes without
    // padding.
    uint8_t const au8Bytes[5] = {a_Data.m_u8Distribution, 4, 2, 3, 1};
    uint32_t const au32[3] = {5, a_Data.m_u32Particles, 6};
    float const afHalf[3] = {3.0f, 4.0f, 0.0f};
    uint32_t const u32Word2 = 8;
    bOk = bOk && f->Write(au8Bytes, 5) == 5 && f->Write(au32, 12) == 12 && f->Write(afHalf, 12) == 12 &&
          f->Write(&u32Word2, 4) == 4 && f->Write(&a_Data.m_u32Uvs, 4) == 4;
    for (uint32_t i = 0; i < a_Data.m_u32Uvs; ++i)
    {
        float const afUv[2] = {float(i), -float(i)};
        bOk = bOk && f->Write(afUv, 8) == 8;
    }
    uint8_t const au8Anim[2] = {4, 2};
    uint32_t const u32Word3 = 13;
    bOk = bOk && f->Write(au8Anim, 2) == 2 && f->Write(&u32Word3, 4) == 4 && f->Write(&a_Data.m_u32Keys, 4) == 4;
    for (uint32_t i = 0; i < a_Data.m_u32Keys; ++i)
    {
        float const afKey[2] = {float(i), 0.5f};
        uint32_t const au32Colors[2] = {0x11223344u + i, 0x55667788u};
        bOk = bOk && f->Write(afKey, 8) == 8 && f->Write(au32Colors, 8) == 8;
    }
    // Distribution 1 stores an angle and a radius per particle, the others seven floats (start,
    // current, speed). Three particles thus take 6 or 21 floats.
    std::vector<float> afTable(a_Data.m_u8Distribution == 1 ? 2 * a_Data.m_u32Particles : 7 * a_Data.m_u32Particles);
    for (size_t i = 0; i < afTable.size(); ++i)
    {
        // Half the index as the value makes a shifted entry visible in the checks after loading.
        afTable[i] = float(i) * 0.5f;
    }
    float const afSix[6] = {10, 2, 0.1f, 0.2f, 0.3f, 0.4f};
    // The particle table stands before the six distance and rotation floats, the angles and radii
    // after them. Swapping the two branches would move every later field.
    if (a_Data.m_u8Distribution != 1)
    {
        bOk = bOk && f->Write(afTable.data(), unsigned(afTable.size() * 4)) == afTable.size() * 4;
    }
    bOk = bOk && f->Write(afSix, 24) == 24;
    if (a_Data.m_u8Distribution == 1)
    {
        bOk = bOk && f->Write(afTable.data(), unsigned(afTable.size() * 4)) == afTable.size() * 4;
    }
    uint32_t const au32Words[3] = {1, 2, 3};
    float const afLevels[7] = {9.0f, 1.0f, 2.0f, 3.0f, 6.0f, 8.0f, 123.0f};  // reference, levels, size, radius
    return bOk && f->Write(au32Words, 12) == 12 && f->Write(afLevels, 28) == 28;
}

// At this level Save writes the fog's fields without the node part, so these bytes alone can't be
// loaded again.
kwn::Bytes FogSaved(CFogBoxNodeFx& a_rFog)
{
    return kgl::FxWrite([&](IKFile* f) { return a_rFog.Save(f, eSerializationLevel) == 1; });
}
}  // namespace

TEST(CFogBoxNodeFxTest, LoadSaveLoadKeepsTheFogFieldsForBothDistributions)
{
    kgl::CGraphicWorld w;
    for (uint8_t u8Distribution : {0, 1})
    {
        SFogFile data;
        data.m_u8Distribution = u8Distribution;
        CFogBoxNodeFx first;
        ASSERT_EQ(kgl::FxRead(kgl::FxWrite([&](IKFile* f) { return WriteFogFields(f, data); }),
                              [&](IKFile* f) { return first.Load(f, eSerializationLevel); }),
                  1);
        EXPECT_EQ(first.m_ui32SubCount, 2u);
        EXPECT_EQ(first.m_pSubs[1].m_pMatrix->pos.x, 1.0f);
        // The value is not in the file; a loaded sub keeps the default of its constructor.
        EXPECT_EQ(first.m_pSubs[1].m_fValue, 1.0f);
        EXPECT_EQ(first.m_afUvs[2 * 71], 71.0f);
        EXPECT_EQ(first.m_aColorKeys[7].m_u32Color1, 0x11223344u + 7);
        EXPECT_EQ(first.m_fBoundingRadius, 123.0f);
        EXPECT_EQ(u8Distribution == 1 ? first.m_Radii.size() : first.m_Particles.size(), 3u);
        // Each field of the written file in its place.
        EXPECT_EQ(first.m_ui32SubsInUse, 1u);
        EXPECT_EQ(first.m_pSubs[1].m_pMatrix->pos.y, 2.0f);
        EXPECT_EQ(first.m_ui8Distribution, u8Distribution);
        EXPECT_EQ(first.m_ui8SettingByte, 4);
        EXPECT_EQ(first.m_au8Grid[0], 2);
        EXPECT_EQ(first.m_au8Grid[1], 3);
        EXPECT_EQ(first.m_au8Grid[2], 1);
        EXPECT_EQ(first.m_ui32ParticlesPerSub, 5u);
        EXPECT_EQ(first.m_ui32ParticleCount, 3u);
        EXPECT_EQ(first.m_ui32SettingWord1, 6u);
        EXPECT_EQ(first.m_vHalfExtents.x, 3.0f);
        EXPECT_EQ(first.m_vHalfExtents.y, 4.0f);
        EXPECT_EQ(first.m_ui32SettingWord2, 8u);
        EXPECT_EQ(first.m_afUvs[3], -1.0f);
        EXPECT_EQ(first.m_ui8AnimColumns, 4);
        EXPECT_EQ(first.m_ui8AnimRows, 2);
        EXPECT_EQ(first.m_ui32SettingWord3, 13u);
        EXPECT_EQ(first.m_aColorKeys[2].m_fKey, 2.0f);
        EXPECT_EQ(first.m_aColorKeys[2].m_fValue, 0.5f);
        EXPECT_EQ(first.m_aColorKeys[2].m_u32Color2, 0x55667788u);
        if (u8Distribution == 1)
        {
            // Angles 0, 0.5, 1, then radii 1.5, 2, 2.5.
            EXPECT_EQ(first.m_Angles[2], 1.0f);
            EXPECT_EQ(first.m_Radii[0], 1.5f);
        }
        else
        {
            // Particle 1 begins at float 7 of the table: start 7 * 0.5 = 3.5, current at float 10
            // = 5, speed at float 13 = 6.5.
            EXPECT_EQ(first.m_Particles[1].m_afStart[0], 3.5f);
            EXPECT_EQ(first.m_Particles[1].m_afCurrent[0], 5.0f);
            EXPECT_EQ(first.m_Particles[1].m_fSpeed, 6.5f);
        }
        EXPECT_EQ(first.m_afDistance[0], 10.0f);
        EXPECT_EQ(first.m_afDistance[1], 2.0f);
        EXPECT_EQ(first.m_afSecondRotation[0], 0.1f);
        EXPECT_EQ(first.m_afSecondRotation[1], 0.2f);
        EXPECT_EQ(first.m_afFirstRotation[0], 0.3f);
        EXPECT_EQ(first.m_afFirstRotation[1], 0.4f);
        EXPECT_EQ(first.m_aui32SettingWords[0], 1u);
        EXPECT_EQ(first.m_aui32SettingWords[2], 3u);
        EXPECT_EQ(first.m_fReferenceLevel, 9.0f);
        EXPECT_EQ(first.m_afLevel[0], 1.0f);
        EXPECT_EQ(first.m_afLevel[1], 2.0f);
        EXPECT_EQ(first.m_afLevel[2], 3.0f);
        EXPECT_EQ(first.m_afParticleSize[0], 6.0f);
        EXPECT_EQ(first.m_afParticleSize[1], 8.0f);
        EXPECT_EQ(first.m_fBoundingRadius, 123.0f);
        kwn::Bytes const saved = FogSaved(first);
        // Load expects the node part first, so an empty one is put in front of the saved fields.
        kwn::Bytes again = kgl::FxWrite([](IKFile* f) { return kgl::WriteTestNodePart(f, 0); });
        again.insert(again.end(), saved.begin(), saved.end());
        CFogBoxNodeFx second;
        ASSERT_EQ(kgl::FxRead(again, [&](IKFile* f) { return second.Load(f, eSerializationLevel); }), 1);
        // Comparing the bytes of a second save also covers saved fields that have no check of
        // their own above.
        EXPECT_EQ(FogSaved(second), saved) << int(u8Distribution);
        // |(3, 4, 0)| + 0.5 |(6, 8)| = 5 + 5
        EXPECT_EQ(second.PostLoad(eSerializationLevel), 1);
        // PostLoad computes the radius from the half extents and the particle size, so the 123
        // from the file does not survive it.
        EXPECT_FLOAT_EQ(second.m_fBoundingRadius, 10.0f);
        EXPECT_EQ(second.m_fRestartMarker, -1.0f);
        first.Destroy();
        second.Destroy();
    }
}

TEST(CFogBoxNodeFxTest, OversizedTablesKeepTheirFirstEntriesAndBadCountsFail)
{
    kgl::CGraphicWorld w;
    struct SCase
    {
        char const* m_szCase;
        SFogFile m_Data;
        int m_iLoaded;
        uint32_t m_u32InUse;  // after PostLoad
    };
    SFogFile base;
    SCase aCases[] = {{"80 uvs, 10 keys", base, 1, 1},
                      {"in use above the pool", base, 1, 2},
                      {"flag 0x200 empties the pool", base, 1, 0},
                      {"sub count past the file", base, 0, 0},
                      {"particle count past the file", base, 0, 0}};
    // The tables hold 72 pairs and 8 keys. The 8 pairs and 2 keys too many must still be read
    // past, or the fields behind them would be taken from the wrong place; the reference level
    // checks that.
    aCases[0].m_Data.m_u32Uvs = 80;
    aCases[0].m_Data.m_u32Keys = 10;
    aCases[1].m_Data.m_u32InUse = 9;
    aCases[2].m_Data.m_u32Flags = 0x200;
    for (SCase& c : aCases)
    {
        kwn::Bytes bytes = kgl::FxWrite([&](IKFile* f) { return WriteFogFields(f, c.m_Data); });
        if (c.m_iLoaded == 0)
        {
            // The count patched after writing, so the bytes no longer hold what it says.
            size_t const uNodePart = kgl::FxWrite([](IKFile* f) { return kgl::WriteTestNodePart(f, 0); }).size();
            // The sub count follows the 4 bytes of the count in use. An offset of 0 selects the
            // other failure, the shortened file.
            size_t const uAt = std::strcmp(c.m_szCase, "sub count past the file") == 0 ? uNodePart + 4 : 0;
            if (uAt)
            {
                // At 64 bytes a matrix this count asks for 16 GiB, so it has to be refused against
                // what the file holds.
                uint32_t const u32Huge = 0x10000000;
                std::memcpy(bytes.data() + uAt, &u32Huge, 4);
            }
            else
            {
                // Behind the particle table stand 24 + 12 + 28 = 64 bytes. Cutting 100 also takes
                // 36 of the table's 84, so the three particles announced are no longer all there.
                bytes.resize(bytes.size() - 100);
            }
        }
        CFogBoxNodeFx fog;
        int const iLoaded = kgl::FxRead(bytes, [&](IKFile* f) { return fog.Load(f, eSerializationLevel); });
        EXPECT_EQ(iLoaded, c.m_iLoaded) << c.m_szCase;
        if (iLoaded == 1)
        {
            fog.PostLoad(eSerializationLevel);
            EXPECT_EQ(fog.m_ui32SubsInUse, c.m_u32InUse) << c.m_szCase;
            EXPECT_EQ(fog.m_afUvs[2 * 71], 71.0f) << c.m_szCase;
            EXPECT_EQ(fog.m_aColorKeys[7].m_u32Color1, 0x11223344u + 7) << c.m_szCase;
            EXPECT_EQ(fog.m_fReferenceLevel, 9.0f) << c.m_szCase << ": the fields after the tables in place";
        }
        else
        {
            EXPECT_EQ(fog.m_pSubs, nullptr) << c.m_szCase;
            EXPECT_TRUE(fog.m_Particles.empty()) << c.m_szCase;
        }
        // Destroy is called after a failed load as well, so it must cope with a fog that has no
        // pool.
        fog.Destroy();
    }
}
