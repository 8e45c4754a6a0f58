// The particle node: its class answers, its settings lookup, its entities
// switched, fed with points and placed, its time step, its file form and
// what a bad file leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"

namespace
{
using kgl::CFxHost;

// A started module, a host with settings "Fx" (complete) and "Half" (one
// component missing), and a node named by its model.
struct SFxScene
{
    SFxScene()
    {
        // The flag is what HasFxEntityComponents will answer: "Fx" lets entities be made, while
        // "Half" is found by name but refused.
        host.m_Settings["Fx"] = true;
        host.m_Settings["Half"] = false;
    }
    // The node at a_vPos, its local "at" along a_vAt (a rotation about y by 90
    // degrees maps z to x), world matrix brought up to date.
    static void Place(CSGLeaf& a_rNode, CVector3 const& a_vPos, bool a_bTurned)
    {
        CMatrix34 m;
        if (a_bTurned)
        {
            m.right = {0.0f, 0.0f, -1.0f};
            m.up = {0.0f, 1.0f, 0.0f};
            m.at = {1.0f, 0.0f, 0.0f};
        }
        else
        {
            m.right.x = m.up.y = m.at.z = 1.0f;
        }
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = a_vPos;
        a_rNode.SetLocalMatrix(&m);
        // The world matrix must be current before the test goes on, since single emitters spawn
        // from it and the position queries use it.
        a_rNode.UpdateSceneGraph(true);
    }
    kgl::CGraphicWorld w;
    CFxHost host;
};

// Copies at most one character less than the array holds, so the array's last byte is never
// written.
void FxModel(CParticlesNodeFx& a_rNode, char const* a_szModel)
{
    std::strncpy(a_rNode.m_szModelName, a_szModel, sizeof a_rNode.m_szModelName - 1);
}

std::vector<std::string> const c_NoCalls;
}  // namespace

TEST(CParticlesNodeFxTest, KindOfAnswersExactlyItsIdentsAndArraysFreeWhatTheyHold)
{
    kgl::CGraphicWorld w;
    CParticlesNodeFx node;
    EXPECT_EQ(CParticlesNodeFx::c_uIdent, 1227u);
    EXPECT_EQ(INodeFx::c_uIdent, 1291u);
    unsigned const auKinds[] = {1227, 1291, 331, 587, 523, 203, 12};
    // Trying every number up to 4095 also catches identifiers that are accepted by mistake, not
    // just listed ones that are refused.
    for (unsigned u = 0; u < 4096; ++u)
    {
        bool const bListed = std::find(std::begin(auKinds), std::end(auKinds), u) != std::end(auKinds);
        EXPECT_EQ(node.IsKindOfClass(u), bListed) << u;
    }
    CParticlesNodeFx* pMade = KCreateClassAs<CParticlesNodeFx>(CParticlesNodeFx::c_uIdent);
    ASSERT_NE(pMade, nullptr) << "registered with the factory";
    KDeleteClass(pMade);
    EXPECT_EQ(node.GetSerializationFlags(), 2u);
    EXPECT_TRUE(node.IsBranch());
    EXPECT_EQ(node.GetNbLods(), 0);
    unsigned short uSize = 0;
    IKBaseClass* pArray = KTCreateArrayClass<CParticlesNodeFx>(3, &uSize);
    ASSERT_NE(pArray, nullptr);
    EXPECT_EQ(uSize, sizeof(CParticlesNodeFx));
    // AddPointToList allocates its arrays before it tries to make an entity, so this element owns
    // memory whether or not an entity can be made.
    static_cast<CParticlesNodeFx*>(pArray)[2].AddPointToList(&node.m_avUnused[0], nullptr);  // owns points
    KTDeleteArrayClass<CParticlesNodeFx>(pArray);  // LSan: the points freed
}

// Each case first calls the lookup directly and then activates the node, to show that an entity is
// spawned exactly when settings were found.
TEST(CParticlesNodeFxTest, SettingsComeFromTheModelNameOrTheLevelAndNodeName)
{
    struct SCase
    {
        char const* m_szCase;
        bool m_bSettingsGo;
        char const* m_szModel;
        char const* m_szName;  // null: no debug record
        std::vector<std::string> m_Calls;
        bool m_bSettings;
    };
    SCase const aCases[] = {
        {"no settings object", false, "Fx", nullptr, {"has settings go"}, false},
        {"model asked as is", true, "Fx", nullptr, {"has settings go", "vfx Fx"}, true},
        {"no model, named", true, "NO_KPS", "Fire", {"has settings go", "vfx LVL7 - Fire"}, false},
        {"no model, no name", true, "NO_KPS", nullptr, {"has settings go"}, false},
    };
    for (SCase const& c : aCases)
    {
        SFxScene s;
        s.host.m_uLevel = 7;
        s.host.m_bSettingsGo = c.m_bSettingsGo;
        CParticlesNodeFx node;
        FxModel(node, c.m_szModel);
        SDbgObjectInfo info = {};
        if (c.m_szName)
        {
            std::strcpy(info.m_szName, c.m_szName);
            node.m_pDbgInfo = &info;
        }
        EXPECT_EQ(node.GetMirrorEntitySettings() != nullptr, c.m_bSettings) << c.m_szCase;
        EXPECT_EQ(s.host.TakeCalls(), c.m_Calls) << c.m_szCase;
        // The direct lookup above did not store its result in the node, so activation has to ask
        // the host again.
        node.ActivateEmitter(true);
        auto calls = s.host.TakeCalls();
        bool bSpawned = false;
        for (auto const& call : calls)
        {
            // Matching at position 0 only keeps a "despawn" call from counting as a spawn.
            bSpawned |= call.rfind("spawn", 0) == 0;
        }
        EXPECT_EQ(bSpawned, c.m_bSettings) << c.m_szCase;
        // The record is declared after the node and dies before it, so the pointer is cleared
        // while both still exist.
        node.m_pDbgInfo = nullptr;
    }
}

TEST(CParticlesNodeFxTest, SettingsWithoutBothComponentsMakeTheNodeInert)
{
    SFxScene s;
    CParticlesNodeFx node;
    FxModel(node, "Half");
    // The settings are found, but the component check refuses them, and this sets the failure
    // flag.
    node.ActivateEmitter(true);
    EXPECT_TRUE(node.m_bCreationFailed);
    // Taking the calls also empties the log, so the check below sees only what follows.
    s.host.TakeCalls();
    CVector3 const vPoint(1.0f, 2.0f, 3.0f);
    node.AddPointToList(&vPoint, nullptr);
    node.ActivateEmitter(true);
    node.ActivateEmitter(false);
    node.AskEntityImpulse();
    EXPECT_EQ(s.host.TakeCalls(), c_NoCalls);
    // The point was refused before it was counted, because the failure was already known.
    EXPECT_EQ(node.m_ui8PointCount, 0);
}

// Follows a list of three through its whole life: spawn and activate, impulse, deactivate,
// despawn.
TEST(CParticlesNodeFxTest, APointListSwitchedOnSpawnsAtTheLocalMatrixThenImpulses)
{
    SFxScene s;
    CParticlesNodeFx node;
    FxModel(node, "Fx");
    node.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
    node.m_ui8PointCount = 3;
    // The turned matrix has at = (1, 0, 0), which is the direction expected in each spawn.
    SFxScene::Place(node, CVector3(5.0f, 6.0f, 7.0f), true);
    node.ActivateEmitter(true);
    // The settings are looked up once and then cached, while the components are checked again
    // before each spawn. Activation starts only after all three exist.
    std::vector<std::string> const expected = {
        "has settings go",        "vfx Fx",     "components", "spawn 1 at 5 6 7 dir 1 0 0",
        "components",             "spawn 2 at 5 6 7 dir 1 0 0", "components", "spawn 3 at 5 6 7 dir 1 0 0",
        "activate 1",             "activate 2", "activate 3"};
    EXPECT_EQ(s.host.TakeCalls(), expected);
    EXPECT_TRUE(node.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    EXPECT_EQ(s.host.m_pLastNodeFx, &node);
    // The spawns set eFlagImpulse, so the same call now takes the impulse path and creates
    // nothing.
    node.ActivateEmitter(true);
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"impulse 1", "impulse 2", "impulse 3"}));
    node.ActivateEmitter(false);
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"deactivate 1", "deactivate 2", "deactivate 3"}));
    // Switching off keeps the entities listed; only Destroy returns them.
    EXPECT_TRUE(node.HasEntity());
    EXPECT_EQ(node.m_Entities.size(), 3u);
    node.Destroy();
    EXPECT_EQ(s.host.TakeCalls(),
              (std::vector<std::string>{"despawn 1 true", "despawn 2 true", "despawn 3 true"}));
    EXPECT_FALSE(node.HasEntity());
}

TEST(CParticlesNodeFxTest, ASingleEmitterSpawnsOnceAtItsWorldPlace)
{
    SFxScene s;
    CParticlesNodeFx node;
    FxModel(node, "Fx");
    SFxScene::Place(node, CVector3(1.0f, 2.0f, 3.0f), true);
    // With the default emitter kind the node makes one entity, from its world matrix.
    node.ActivateEmitter(true);
    std::vector<std::string> const expected = {"has settings go", "vfx Fx", "components",
                                               "spawn 1 at 1 2 3 dir 1 0 0", "activate 1"};
    EXPECT_EQ(s.host.TakeCalls(), expected);
    EXPECT_FALSE(node.m_ui32Flags & CParticlesNodeFx::eFlagImpulse) << "only an impulse sets it for one emitter";
    // The entity is still there, so the host gets the activation and no new lookup, check or
    // spawn.
    node.ActivateEmitter(true);
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"activate 1"}));
    node.ActivateEmitter(false);
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"deactivate 1"}));
    EXPECT_TRUE(node.HasEntity());
    qCSpawnable* pEntity = CFxHost::Entity(1);
    // The node has no point list, so position and direction come straight from its world matrix.
    CVector3 const vPos = node.GetEntityPos(pEntity);
    CVector3 const vDir = node.GetEntityDir(pEntity);
    EXPECT_EQ(vPos.x, 1.0f);
    EXPECT_EQ(vPos.z, 3.0f);
    EXPECT_EQ(vDir.x, 1.0f);
    node.Destroy();
}

TEST(CParticlesNodeFxTest, PointsSpawnAlongTheirDirectionAndStopAtSixtyFour)
{
    SFxScene s;
    CParticlesNodeFx node;
    FxModel(node, "Fx");
    node.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
    // An emitting node switches on the entity of each point as it is added, without a call to
    // ActivateEmitter.
    node.m_ui32Flags |= CParticlesNodeFx::eFlagEmitting;
    CVector3 const vFirst(1.0f, 0.0f, 0.0f);
    CVector3 const vDirection(0.0f, 0.0f, -1.0f);
    // With no direction given, the entity is spawned facing (0, 1, 0).
    node.AddPointToList(&vFirst, nullptr);
    node.AddPointToList(&vFirst, &vDirection);
    std::vector<std::string> const expected = {"has settings go", "vfx Fx", "components",
                                               "spawn 1 at 1 0 0 dir 0 1 0", "activate 1", "components",
                                               "spawn 2 at 1 0 0 dir 0 0 -1", "activate 2"};
    EXPECT_EQ(s.host.TakeCalls(), expected);
    EXPECT_TRUE(node.m_ui32Flags & CParticlesNodeFx::eFlagChanged);
    // This loop makes 68 calls on top of the two above. The first 62 fill the list to 64 and the
    // last 6 are refused.
    for (int i = 2; i < 70; ++i)
    {
        node.AddPointToList(&vFirst, nullptr);
    }
    EXPECT_EQ(node.m_ui8PointCount, 64);
    EXPECT_EQ(node.m_Entities.size(), 64u);
    node.Destroy();
}

TEST(CParticlesNodeFxTest, APerFramePointListDeactivatesThePointsNotAddedAgain)
{
    SFxScene s;
    CParticlesNodeFx node;
    FxModel(node, "Fx");
    node.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
    node.m_ui32Flags |= CParticlesNodeFx::eFlagPerFramePoints;
    CFxHost::Entity(0);
    CVector3 const vPoint(0.0f, 0.0f, 0.0f);
    // The two points spawn entities 1 and 2; the emitting flag is not set, so neither gets
    // activated.
    node.AddPointToList(&vPoint, nullptr);
    node.AddPointToList(&vPoint, nullptr);
    // Both entities still have a point at this moment, so none is switched off. The count then
    // falls to the saved one, which is 0.
    node.UpdateAndExtract(nullptr, nullptr);  // frame 2 begins
    EXPECT_EQ(node.m_ui8PointCount, 0);
    // Two slots exist already, so this point takes slot 0 again and nothing is spawned.
    node.AddPointToList(&vPoint, nullptr);
    s.host.TakeCalls();
    node.UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"deactivate 2"}));
    // No point was added since the last update, so the loop covers both slots. Entity 2 is told
    // again although it was switched off before.
    node.UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(s.host.TakeCalls(), (std::vector<std::string>{"deactivate 2", "deactivate 1"})) << "last first";
    node.Destroy();
}

TEST(CParticlesNodeFxTest, ARemovedEntityLeavesItsSlotAndTheOthersTheirIndices)
{
    SFxScene s;
    CParticlesNodeFx node;
    FxModel(node, "Fx");
    node.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
    // A value other than zero lets GetEntityDir use the stored directions.
    node.m_ui32UseDirections = 1;
    SFxScene::Place(node, CVector3(10.0f, 0.0f, 0.0f), true);
    CVector3 const avPoints[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
    CVector3 const vDirection(0.0f, 0.0f, 1.0f);
    for (CVector3 const& v : avPoints)
    {
        node.AddPointToList(&v, &vDirection);
    }
    qCSpawnable* pSecond = CFxHost::Entity(2);
    // Entity 2 belongs to the middle point, so an erased slot would show up as a changed index for
    // entity 3.
    node.RemoveEntity(pSecond);
    EXPECT_EQ(node.GetEntityIndex(pSecond), CParticlesNodeFx::c_u32NoIndex);
    EXPECT_FALSE(node.HasEntity(pSecond));
    EXPECT_EQ(node.GetEntityIndex(CFxHost::Entity(1)), 0u);
    EXPECT_EQ(node.GetEntityIndex(CFxHost::Entity(3)), 2u);
    // Rotation about y by 90 degrees: local z goes to world x, local x to world -z.
    CVector3 const vPos = node.GetEntityPos(CFxHost::Entity(3));
    CVector3 const vDir = node.GetEntityDir(CFxHost::Entity(3));
    // The third point is (0, 0, 3). The turn makes it (3, 0, 0), and the node's x of 10 is added.
    EXPECT_FLOAT_EQ(vPos.x, 13.0f);
    EXPECT_FLOAT_EQ(vDir.x, 1.0f);
    // The first point is (1, 0, 0), and the turned right axis (0, 0, -1) puts it at z = -1.
    EXPECT_FLOAT_EQ(node.GetEntityPos(CFxHost::Entity(1)).z, -1.0f);
    CVector3 const vNone = node.GetEntityPos(pSecond);
    EXPECT_EQ(vNone.x + vNone.y + vNone.z, 0.0f) << "not listed: zero";
    node.m_ui32UseDirections = 0;
    EXPECT_FLOAT_EQ(node.GetEntityDir(CFxHost::Entity(1)).x, 1.0f) << "the world at axis";
    CVector3 avWorld[4];
    CVector3 avDirs[4];
    // There are three points but room for two, so two are written and 2 is returned.
    EXPECT_EQ(node.GetPointListWorldPositionAndDirection(avWorld, 2, avDirs), 2u);
    EXPECT_FLOAT_EQ(avWorld[1].y, 2.0f);
    // Point 1 is (0, 2, 0). The turn leaves y alone, so only the node's x of 10 is added.
    EXPECT_FLOAT_EQ(avWorld[1].x, 10.0f);
    EXPECT_FLOAT_EQ(avDirs[0].x, 1.0f);
    // PostLoad has not run, so there is no emitter list to copy from. The answer depends only on
    // whether an output array was passed.
    EXPECT_EQ(node.GetPointListLocalPositionAndDirection(avWorld, 4, nullptr, 0), CParticlesNodeFx::c_u32NoIndex);
    EXPECT_EQ(node.GetPointListLocalPositionAndDirection(nullptr, 4, nullptr, 0), 0u);
    node.Destroy();
    EXPECT_EQ(s.host.TakeCalls().back(), "despawn 3 true") << "the null slot skipped";
}

// Runs every pairing of two flags with four clock states: 0x001 lets the node set its step, and
// 0x10000 lets time pass in states 1 and 2.
TEST(CParticlesNodeFxTest, TheTimeStepFollowsTheClockStateAndTheFlags)
{
    kgl::CGraphicWorld w;
    for (uint32_t uFlags : {0u, 0x001u, 0x10000u, 0x10001u})
    {
        for (int32_t iState = 0; iState <= 3; ++iState)
        {
            // The three deltas differ, so a step of 0.25 shows that the first one was read.
            kgl::CFxClock clock(iState, 0.25f, 0.5f, 0.75f);
            CParticlesNodeFx node;
            // A value the update cannot produce here, so that an untouched step can be told from
            // one set to 0.
            node.m_fParticleTimeStep = -1.0f;
            node.m_ui32Flags = uFlags;
            node.UpdateAndExtract(nullptr, &clock);
            float fExpected = -1.0f;
            if (uFlags & 0x001)
            {
                // State 3 never runs, whatever the flags are.
                bool const bRuns = iState == 0 || ((iState == 1 || iState == 2) && (uFlags & 0x10000));
                fExpected = bRuns ? 0.25f : 0.0f;
            }
            EXPECT_EQ(node.m_fParticleTimeStep, fExpected) << uFlags << " state " << iState;
        }
    }
}

namespace
{
using kgl::SParticleFile;

// Builds a whole node file in memory and then drops m_uCut bytes from its end, to imitate a file
// that was cut off.
kwn::Bytes ParticleFile(SParticleFile const& a_Data)
{
    kwn::Bytes bytes = kgl::FxWrite([&](IKFile* a_pFile) { return kgl::WriteTestParticleNode(a_pFile, a_Data); });
    bytes.resize(bytes.size() - a_Data.m_uCut);
    return bytes;
}

// The leading bytes that CNode::Load reads. Save does not write them, so the round trip below adds
// them itself.
kwn::Bytes NodePartBytes()
{
    return kgl::FxWrite([](IKFile* a_pFile) { return kgl::WriteTestNodePart(a_pFile, 0); });
}

// The particle fields Save writes, compared as bytes.
kwn::Bytes SavedFields(CParticlesNodeFx& a_rNode)
{
    return kgl::FxWrite([&](IKFile* a_pFile) { return a_rNode.Save(a_pFile, eSerializationLevel) == 1; });
}
}  // namespace

// Compares the output of two saves and not the file with a save, because Load drops some header
// and word bytes that Save fills in by its own rule.
TEST(CParticlesNodeFxTest, LoadSaveLoadKeepsTheParticleFields)
{
    kgl::CGraphicWorld w;
    // Kind 3 takes the point-list path, while kind 0 stops after the common fields.
    for (uint32_t u32Kind : {0u, 3u})
    {
        SParticleFile data;
        data.m_u32Kind = u32Kind;
        CParticlesNodeFx first;
        ASSERT_EQ(kgl::FxRead(ParticleFile(data), [&](IKFile* f) { return first.Load(f, eSerializationLevel); }), 1);
        EXPECT_STREQ(first.m_szModelName, "Spark");
        EXPECT_EQ(first.m_ui8PointCount, u32Kind == 3 ? 5 : 2) << "the list's count replaces the first";
        EXPECT_EQ(first.m_ui8SettingByte, 9);
        EXPECT_EQ(first.m_ui32SettingWord2, 12u);
        if (u32Kind == 3)
        {
            EXPECT_EQ(first.m_ui32UseDirections, 1u);
            EXPECT_EQ(first.m_ui32PointListWord, 0x77u);
            EXPECT_EQ(first.m_au8PointListHeader[7], 0xA7);
            // The two arrays hold 2 * 64 * 3 = 384 floats. This is the last one, number 383
            // counted from 0, so both were read to their end.
            EXPECT_EQ(first.m_pPointDirections[63].z, 383.0f);
            EXPECT_EQ(first.m_fSavedPointCount, 0.0f);
        }
        kwn::Bytes const saved = SavedFields(first);
        kwn::Bytes again = NodePartBytes();
        // Node part first and particle fields after it, in the order Load reads them.
        again.insert(again.end(), saved.begin(), saved.end());
        CParticlesNodeFx second;
        ASSERT_EQ(kgl::FxRead(again, [&](IKFile* f) { return second.Load(f, eSerializationLevel); }), 1);
        EXPECT_EQ(SavedFields(second), saved) << u32Kind;
        first.Destroy();
        second.Destroy();
    }
}

TEST(CParticlesNodeFxTest, BadFilesFailAndKeepNoPointsAndCountsStayInTheTables)
{
    kgl::CGraphicWorld w;
    struct SCase
    {
        char const* m_szCase;
        SParticleFile m_Data;
        int m_iLoaded;
        uint8_t m_u8Count;
    };
    SParticleFile base;
    SCase aCases[] = {
        {"count 0", base, 1, 0},
        {"count 64", base, 1, 64},
        {"count 255 clamped", base, 1, 64},
        {"single, count 255 clamped", base, 1, 64},
        {"points cut short", base, 0, 0},
        {"name cut short", base, 0, 0},
    };
    aCases[0].m_Data.m_u8ListCount = 0;
    aCases[1].m_Data.m_u8ListCount = 64;
    // A count byte can reach 255, far more than the 64 entries of the arrays.
    aCases[2].m_Data.m_u8ListCount = 255;
    // A kind other than the point list returns early, so this case tests the limit on the first
    // count instead of the second.
    aCases[3].m_Data.m_u32Kind = 1;
    aCases[3].m_Data.m_u8Count = 255;
    // One byte less leaves 1568 of the 1569 bytes the block needs, so Load fails before it
    // allocates.
    aCases[4].m_Data.m_uCut = 1;
    aCases[5].m_Data.m_u32Kind = 1;
    // Six bytes take away the 4-byte kind and the last two characters of the name.
    aCases[5].m_Data.m_uCut = 6;
    for (SCase const& c : aCases)
    {
        CParticlesNodeFx node;
        int const iLoaded =
            kgl::FxRead(ParticleFile(c.m_Data), [&](IKFile* f) { return node.Load(f, eSerializationLevel); });
        EXPECT_EQ(iLoaded, c.m_iLoaded) << c.m_szCase;
        if (iLoaded == 1)
        {
            // The count is compared only after a successful load; a failed one is judged by the
            // absence of points.
            EXPECT_EQ(node.m_ui8PointCount, c.m_u8Count) << c.m_szCase;
        }
        else
        {
            EXPECT_EQ(node.m_pPointPositions, nullptr) << c.m_szCase;
        }
        node.Destroy();
    }
}

namespace
{
// A geometry whose atomic carries one emitter of a class of the header and,
// when asked, the point-list property.
struct SEmitterGeometry
{
    // a_iCapacity: the points (each with a direction) the list's block holds.
    explicit SEmitterGeometry(bool a_bPointList, LwInt32 a_iCapacity = 0)
    {
        LwInt32 const aiCodes[2] = {0, CParticlesNodeFx::c_i32PointListCode};
        // The list's entry is its head plus 24 bytes per point, which is one vector of 12 for the
        // position and one for the direction.
        LwInt32 const aiSizes[2] = {LwInt32(sizeof(LpPrtStdEmitter)),
                                    LwInt32(sizeof(LpPrtAdvPointList)) + 24 * a_iCapacity};
        // The same arrays serve both forms: a count of 1 leaves the list's entry out of the table.
        m_pTable = LpPrtStdPropTabCreate(a_bPointList ? 2 : 1, aiCodes, aiSizes);
        m_pClass = LpPrtStdEClassCreate();
        LpPrtStdEClassSetPropTab(m_pClass, m_pTable);
        geometry.m_pAtomic = LpPrtStdAtomicCreate(m_pClass, nullptr);
        // Radius 4 is easy to tell from the 100000 that PostLoad writes.
        geometry.m_pAtomic->boundingSphere = {{1.0f, 2.0f, 3.0f}, 4.0f};
    }
    // Torn down from user to used: first the geometry with its atomic, then the emitter class,
    // then the table the class points to.
    ~SEmitterGeometry()
    {
        geometry.Destroy();
        LpPrtStdEClassDestroy(m_pClass);
        LpPrtStdPropTabDestroy(m_pTable);
    }
    LpPrtStdEmitter* Emitter() const { return LpPrtStdAtomicGetEmitter(geometry.m_pAtomic); }
    LpPrtAdvPointList* List() const
    {
        LwInt32 const i = LpPrtStdPropTabGetPropOffset(m_pTable, CParticlesNodeFx::c_i32PointListCode);
        // A missing property gives null, the same answer the node should store, so the two can be
        // compared directly.
        return i < 0 ? nullptr : reinterpret_cast<LpPrtAdvPointList*>(reinterpret_cast<LwUInt8*>(Emitter()) + i);
    }
    LpPrtStdPropertyTable* m_pTable = nullptr;
    LpPrtStdEClass* m_pClass = nullptr;
    CGeometry geometry;
};
}  // namespace

TEST(CParticlesNodeFxTest, PostLoadTakesTheEmitterItsPointListAndItsSphere)
{
    kgl::CGraphicWorld w;
    {
        // With no geometry attached, PostLoad must leave the emitter null and must not mark the
        // node as changed.
        CParticlesNodeFx bare;
        bare.PostLoad(eSerializationLevel);
        EXPECT_EQ(bare.m_pEmitter, nullptr);
        EXPECT_FALSE(bare.m_ui32Flags & CParticlesNodeFx::eFlagChanged);
    }
    struct SCase
    {
        char const* m_szCase;
        bool m_bPointList;
        uint32_t m_u32Flags;
        int32_t m_i32ListCount;  // -1: no list
        float m_fRadius;
        uint32_t m_u32EmitterBits;
    };
    SCase const aCases[] = {
        {"list, count written", true, 0x000, 5, 100000.0f, 0},
        {"list, per frame: reset", true, 0x2000, 5, 100000.0f, 0},
        {"emitting, own sphere kept", true, 0x500, 5, 4.0f, 0xA},
        {"no list property", false, 0x100, -1, 100000.0f, 0xA},
    };
    for (SCase const& c : aCases)
    {
        SEmitterGeometry g(c.m_bPointList);
        ASSERT_NE(g.Emitter(), nullptr);
        // Flipping the expected bits makes sure PostLoad has to act: 0 expected starts as 0xA, and
        // 0xA expected starts as 0.
        g.Emitter()->flags = c.m_u32EmitterBits ^ 0xAu;  // the opposite of what PostLoad must leave
        CParticlesNodeFx node;
        node.m_ui32Flags = c.m_u32Flags;
        node.m_ui8PointCount = 5;
        node.AttachGeometry(&g.geometry);
        EXPECT_EQ(node.PostLoad(eSerializationLevel), 1) << c.m_szCase;
        EXPECT_EQ(node.m_pEmitter, g.Emitter()) << c.m_szCase;
        EXPECT_EQ(node.m_pPointListProperty, g.List()) << c.m_szCase;
        if (c.m_i32ListCount >= 0)
        {
            bool const bReset = (c.m_u32Flags & 0x2000) != 0;
            // In the per-frame case the emitter's count is not written and keeps the 0 it was
            // created with, while the node's own count goes from 5 to 0.
            EXPECT_EQ(g.List()->pointCount, bReset ? 0 : c.m_i32ListCount) << c.m_szCase;
            EXPECT_EQ(node.m_ui8PointCount, bReset ? 0 : 5) << c.m_szCase;
        }
        EXPECT_EQ(g.geometry.m_pAtomic->boundingSphere.radius, c.m_fRadius) << c.m_szCase;
        EXPECT_EQ(g.Emitter()->flags & 0xAu, c.m_u32EmitterBits) << c.m_szCase;
        EXPECT_TRUE(node.m_ui32Flags & CParticlesNodeFx::eFlagChanged) << c.m_szCase;
        // The helper owns the geometry and destroys it later, so the node has to let go of it
        // first.
        node.DetachAllGeometries();
        node.Destroy();
        EXPECT_EQ(node.m_pEmitter, nullptr);
    }
}

// The node claims 5 points while the block holds 2, so the copy has to be limited by the block as
// well as by the caller's maximum.
TEST(CParticlesNodeFxTest, LocalPointsAreCopiedFromTheListBlockNoFurtherThanItHolds)
{
    kgl::CGraphicWorld w;
    // The block holds 2 points and 2 directions, laid out as the emitter's
    // creation lays them: points after the head, directions after the points.
    SEmitterGeometry g(true, 2);
    LpPrtAdvPointList* pList = g.List();
    ASSERT_NE(pList, nullptr);
    pList->points = reinterpret_cast<LwV3d*>(pList + 1);
    // The directions start where the two points end, and PointListRoom takes that address as the
    // end of the points.
    pList->directions = pList->points + 2;
    for (int i = 0; i < 2; ++i)
    {
        // The points vary in x and the directions in y, so a mix-up of the two arrays would be
        // noticed.
        pList->points[i] = {float(i + 1), 0.0f, 0.0f};
        pList->directions[i] = {0.0f, float(i + 1), 0.0f};
    }
    CParticlesNodeFx node;
    node.AttachGeometry(&g.geometry);
    node.m_ui8PointCount = 5;
    node.m_ui32Flags = CParticlesNodeFx::eFlagPerFramePoints;  // keeps the block's count as it is
    node.PostLoad(eSerializationLevel);
    ASSERT_EQ(node.m_pPointListProperty, pList);
    // PostLoad reset the count because the list is per frame, so it is raised above the block's
    // capacity again.
    node.m_ui8PointCount = 5;
    CVector3 const vUntouched(-7.0f, -7.0f, -7.0f);
    struct SCase
    {
        unsigned m_uMax;
        unsigned m_uCopied;
    };
    // A maximum of 1 is the smallest limit in the first case. In the second the limits are 5, 64
    // and 2, so two are copied.
    for (SCase const& c : {SCase{1, 1}, SCase{64, 2}})
    {
        CVector3 avPos[8];
        CVector3 avDir[8];
        std::fill(std::begin(avPos), std::end(avPos), vUntouched);
        std::fill(std::begin(avDir), std::end(avDir), vUntouched);
        EXPECT_EQ(node.GetPointListLocalPositionAndDirection(avPos, c.m_uMax, avDir, c.m_uMax),
                  CParticlesNodeFx::c_u32NoIndex);
        // All 8 slots are looked at, so a write past the copied ones would show as a lost -7.
        for (unsigned i = 0; i < 8; ++i)
        {
            bool const bCopied = i < c.m_uCopied;
            EXPECT_EQ(avPos[i].x, bCopied ? float(i + 1) : vUntouched.x) << c.m_uMax << " point " << i;
            EXPECT_EQ(avDir[i].y, bCopied ? float(i + 1) : vUntouched.y) << c.m_uMax << " direction " << i;
        }
    }
    node.DetachAllGeometries();
    node.Destroy();
}

TEST(CParticlesNodeFxTest, AnEmitterClassWithoutAPropertyTableHasNoPointList)
{
    kgl::CGraphicWorld w;
    // No table is set on this class, unlike in SEmitterGeometry, which leads PostLoad to its
    // null-table path.
    LpPrtStdEClass* pClass = LpPrtStdEClassCreate();
    CGeometry geometry;
    geometry.m_pAtomic = LpPrtStdAtomicCreate(pClass, nullptr);
    ASSERT_NE(geometry.m_pAtomic, nullptr);
    CParticlesNodeFx node;
    node.m_ui32Flags = CParticlesNodeFx::eFlagEmitting;
    node.AttachGeometry(&geometry);
    EXPECT_EQ(node.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(node.m_pEmitter, LpPrtStdAtomicGetEmitter(geometry.m_pAtomic));
    EXPECT_EQ(node.m_pPointListProperty, nullptr);
    // The emitting bits are set even without a list, because that step needs only the emitter.
    EXPECT_EQ(node.m_pEmitter->flags & 0xAu, 0xAu);
    node.DetachAllGeometries();
    node.Destroy();
    geometry.Destroy();
    // The class goes last, after the geometry whose emitter refers to it.
    LpPrtStdEClassDestroy(pClass);
}
