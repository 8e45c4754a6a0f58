// The blur, screen-tint and distortion effects: their factory rows, their
// records, the blur's curve, and each node driving its screen object as the
// data's messages and the screen's own changes ask.
#include "Commun/K/KCommonServiceFx/CKCommonScreenFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CDistortionScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
// Answers the three screen objects as the game's unique instances.
class CScreenFxTestCore : public CKCoreManager
{
public:
    // Looks the screen object up by its class ident, as the effect nodes do when they need theirs.
    // An ident outside the three cases gives null, and so does a listed one whose pointer has not
    // been set yet.
    IKSerializable* GetUniqueInstance(unsigned a_uIdent) override
    {
        switch (a_uIdent)
        {
            case CPostRenderingFx::c_uIdent: return m_pPost;
            case CColorizedScreenFx::c_uIdent: return m_pColorizer;
            case CDistortionScreenFx::c_uIdent: return m_pDistortion;
            default: return nullptr;
        }
    }
    // These point at objects the scene owns. They stay null until the scene's constructor fills
    // them in, and this class deletes none of them.
    CPostRenderingFx* m_pPost = nullptr;
    CColorizedScreenFx* m_pColorizer = nullptr;
    CDistortionScreenFx* m_pDistortion = nullptr;
};

// Keeps each colour the HUD is told, in call order, so a test can check both how many calls came
// and what they carried.
class CScreenFxTestHud : public qIZ4HudCallback
{
public:
    void UpdateScreenColorization(CColor a_Color) override { m_Tints.push_back(a_Color); }
    std::vector<CColor> m_Tints;
};

// A bare object with an identity, used to reserve a node. Two instances answer the same type and
// id, so only their addresses tell them apart.
struct CScreenFxOwner : public IKSerializable
{
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1; }
};

// The blur source keeps its intensity as the bits of a float in a 32-bit integer field. Copying
// the four bytes recovers the value without reading an integer through a float pointer, which the
// language does not allow.
float BlurIntensity(CBlurData const& a_rSource)
{
    float fValue = 0.0f;
    std::memcpy(&fValue, &a_rSource.m_ui32Value, 4);
    return fValue;
}

// The colour the HUD is expected to receive when a tint goes off: full white with zero alpha.
bool IsTransparentWhite(CColor const& a_Color)
{
    return a_Color.r == 255 && a_Color.g == 255 && a_Color.b == 255 && a_Color.a == 0;
}

// The three screen objects behind a test core manager, a recording HUD, and
// an effect service with two blur nodes, two tint nodes and one distortion
// node in its variant-0 pools. Frames last a quarter second.
struct SScreenFxScene
{
    // The current core manager is read in the initialiser list, before the body replaces it, so
    // that the destructor can put it back. Members initialise in declaration order, so the graphic
    // world already exists when the pointer is read.
    SScreenFxScene() : m_pBeforeCore(g_pYellowPages->GetCoreManager()), clock(0, 0.25f, 0.25f, 0.25f)
    {
        core.m_pPost = &post;
        core.m_pColorizer = &colorizer;
        core.m_pDistortion = &distortion;
        g_pYellowPages->SetCoreManager(&core);
        qCZ4HudBridge::SetHudCallback(&hud);
        // The order inside a pool matters to the tests: they expect the first start to take
        // element 0 and a start made while that one is busy to take element 1.
        AddPool(CKBlurNodeFx::c_uIdent, {&blurNodes[0], &blurNodes[1]});
        AddPool(CKScreenColorNodeFx::c_uIdent, {&colorNodes[0], &colorNodes[1]});
        AddPool(CKDistortionNodeFx::c_uIdent, {&distortionNode});
        blur.m_pBlurSource = &source;
        color.m_pDescription = &tint;
        distort.m_pDescription = &warp;
    }
    // The body runs before the members are destroyed, so neither global still points at this
    // scene's HUD or core manager once those are gone.
    ~SScreenFxScene()
    {
        qCZ4HudBridge::SetHudCallback(nullptr);
        g_pYellowPages->SetCoreManager(m_pBeforeCore);
    }
    // Fills the service's tables by hand. Each call adds one mapping entry for the ident, holding
    // a single pool, and appends the same nodes to the flat list of pooled effects. The nodes
    // remain members of the scene; the tables hold only pointers to them.
    void AddPool(unsigned a_uIdent, std::vector<IKFx*> const& a_Nodes)
    {
        unsigned const uEntry = service.m_u8MappingCount++;
        // The count has already been raised, so the new size includes the added entry. On the
        // first call the pointer is expected to be null, where realloc acts as malloc. The block
        // may move, so the reference to the entry is taken only afterwards.
        service.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(
            std::realloc(service.m_pMapping, service.m_u8MappingCount * sizeof(CKSrvFx::CMappingindex)));
        CKSrvFx::CMappingindex& rEntry = service.m_pMapping[uEntry];
        rEntry.m_u32Ident = a_uIdent;
        rEntry.m_u8PoolCount = 1;
        rEntry.m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
        rEntry.m_pPools[0].m_u8Count = uint8_t(a_Nodes.size());
        rEntry.m_pPools[0].m_ppInstances = static_cast<IKFx**>(std::calloc(a_Nodes.size(), sizeof(IKFx*)));
        for (size_t i = 0; i < a_Nodes.size(); ++i)
        {
            rEntry.m_pPools[0].m_ppInstances[i] = a_Nodes[i];
            // Grows by one slot per node and raises the count only after the slot exists. The
            // scene's three calls add two, two and one, five nodes in all.
            service.m_ppPooled = static_cast<IKFx**>(
                std::realloc(service.m_ppPooled, (service.m_u8PooledCount + 1u) * sizeof(IKFx*)));
            service.m_ppPooled[service.m_u8PooledCount++] = a_Nodes[i];
        }
    }
    // Hands the service the same clock on each call, so every frame moves the running nodes on by
    // 0.25 seconds: four frames make one second.
    void Frame() { service.Update(&clock); }
    // The keys come as a flat list of time and intensity pairs, hence the division by two: {0, 0,
    // 0.5, 8, 1, 0} holds six floats and makes three keys.
    void SetTimedBlur(float a_fDuration, std::vector<float> const& a_Keys)
    {
        blur.m_u8Flags = CKBlurFxData::c_u8Timed;
        blur.m_fDuration = a_fDuration;
        blur.m_Keys.SetKeys(a_Keys.data(), uint32_t(a_Keys.size() / 2));
    }

    // Declared first, so it is built before every other member and destroyed after them.
    kgl::CGraphicWorld w;
    CKCoreManager* m_pBeforeCore;
    CScreenFxTestCore core;
    CScreenFxTestHud hud;
    kgl::CFxClock clock;
    CKSrvFx service;
    CPostRenderingFx post;
    CColorizedScreenFx colorizer;
    CDistortionScreenFx distortion;
    CBlurData source;
    CColorizedScreenData tint;
    CDistortionScreenData warp;
    CKBlurFxData blur;
    CKScreenColorFxData color;
    CKDistortionFxData distort;
    CKBlurNodeFx blurNodes[2];
    CKScreenColorNodeFx colorNodes[2];
    CKDistortionNodeFx distortionNode;
};

// Counts, per (type, id), the records of the whole program that register.
class CRowCountingFactory : public CKCoreFactory
{
public:
    // Ignores the creation and deletion functions and only counts. A pair seen for the first time
    // starts at zero in the map, so a class registered twice shows up as 2.
    bool AddPluginInfo(uint16_t a_u16Type, uint16_t a_u16Id, KCreateFunc, KDeleteFunc, KCreateArrayFunc,
                       KDeleteArrayFunc) override
    {
        ++m_Counts[{a_u16Type, a_u16Id}];
        return true;
    }
    std::map<std::pair<unsigned, unsigned>, int> m_Counts;
};
}  // namespace

// Checks registration from two sides: a counting factory shows that each listed row is registered
// exactly once, then the real factory makes the six screen-effect classes so that their kinds and
// links can be asked of live objects.
TEST(CKCommonScreenFxTest, RegistrationTableRowsAreEachRegisteredOnceWithTheirKinds)
{
    CRowCountingFactory counting;
    CRegisterClass::RegisterAll(&counting);
    struct SRow
    {
        unsigned m_uType;
        unsigned m_uId;
        char const* m_szName;
        int m_iCount;
    };
    SRow const aRows[] = {
        {12, 229, "CKDistortionFxData", 1},  {12, 240, "CKWaterSplashFxData", 1},
        {12, 238, "CKWaterWaveFxData", 1},   {12, 242, "CKPowerBallFxData", 1},
        {12, 243, "CKPowerBallNodeFx", 1},
        {12, 10, "CKBlurFxData", 1},         {12, 12, "CKBlurNodeFx", 1},
        {12, 65, "CKScreenColorFxData", 1},  {12, 67, "CKScreenColorNodeFx", 1},
        {12, 227, "CKDistortionNodeFx", 1},  {4, 89, "CKGrpLevelManager", 1},
        {4, 99, "CKCommonBaseGroup", 1},     {12, 235, "CKPlayer", 1},
        {12, 244, "CKExtendedMarkerBeacon", 1},
    };
    for (SRow const& row : aRows)
    {
        // Uses find because indexing would insert the missing pair. A row that was never
        // registered counts as 0 and is reported by name.
        auto const it = counting.m_Counts.find({row.m_uType, row.m_uId});
        EXPECT_EQ(it == counting.m_Counts.end() ? 0 : it->second, row.m_iCount) << row.m_szName;
    }

    // The six screen-effect classes made by the factory: their kinds and,
    // for the data, the node class each starts.
    CKTestWorld w;
    struct SKind
    {
        unsigned m_uId;
        unsigned m_uIdent;
        std::vector<unsigned> m_Kinds;
        unsigned m_uAssociated;  // data only
    };
    // An ident here is the id times 64 plus the type: 10 * 64 + 12 = 652 for the blur data, and 12
    // * 64 + 12 = 780 for its node. The last column of a data row is therefore the ident of the
    // matching node row, which is how the service finds the pool to start from.
    SKind const aKinds[] = {
        {10, 652, {652, 12364, 6, 12}, 780},
        {12, 780, {780, 5260, 5452, 12}, 0},
        {65, 4172, {4172, 12364, 6, 12}, 4300},
        {67, 4300, {4300, 5260, 5452, 12}, 0},
        {229, 14668, {14668, 12364, 6, 12}, 14540},
        {227, 14540, {14540, 5260, 5452, 12}, 0},
    };
    for (SKind const& row : aKinds)
    {
        SCOPED_TRACE(row.m_uIdent);
        EXPECT_EQ(KMakeIdent(12, row.m_uId), row.m_uIdent);
        IKBaseClass* pObject = InternKCreateClassTI(12, row.m_uId);
        ASSERT_NE(pObject, nullptr);
        // Asks about every ident below 16384, that is 256 ids of 64 types, so a kind answered by
        // mistake fails just as a missing one does. The largest ident listed, 14668, lies inside
        // the range.
        for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
        {
            bool const bListed = std::find(row.m_Kinds.begin(), row.m_Kinds.end(), uIdent) != row.m_Kinds.end();
            EXPECT_EQ(pObject->IsKindOfClass(uIdent), bListed) << uIdent;
        }
        // Data objects name the node class they start; nodes have no such link, so their 0 in the
        // table is not compared. Nodes are checked for the free state instead, since a new one
        // must be available to the service.
        if (auto* pData = dynamic_cast<IKFxData*>(pObject))
        {
            EXPECT_EQ(pData->GetAssociatedFxClassIdentifier(), row.m_uAssociated);
        }
        else
        {
            auto* pFx = dynamic_cast<IKFx*>(pObject);
            ASSERT_NE(pFx, nullptr);
            EXPECT_EQ(pFx->m_u8State, IKFx::c_u8Free);
        }
        KDeleteClass(pObject);
    }
}

// Uses keys with a different intensity at each end, 0 first and 2 last, so that a time before the
// first key shows which end is taken.
TEST(CKCommonScreenFxTest, IntensityIsLinearBetweenKeysAndTheLastKeysOutsideThem)
{
    CKBlurFxData data;
    EXPECT_EQ(data.GetIntensityCoef(0.5f), 0.0f) << "no keys: no blur";
    float const afKeys[] = {0.0f, 0.0f, 1.0f, 10.0f, 3.0f, 2.0f};
    data.m_Keys.SetKeys(afKeys, 3);
    struct SCase
    {
        float m_fTime;
        float m_fIntensity;
    };
    // At 2.0 the time is halfway between the keys {1, 10} and {3, 2}, so the result is 10 + 0.5 *
    // (2 - 10) = 6. At -1.0 the answer is 2, the last key's value, and not the 0 of the nearest
    // key.
    SCase const aCases[] = {
        {0.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f},  // at a key's time: that key's
        {2.0f, 6.0f}, {3.0f, 2.0f},                  // the last key's time
        {9.0f, 2.0f}, {-1.0f, 2.0f},                 // past the last key, before the first
    };
    for (SCase const& c : aCases)
    {
        EXPECT_FLOAT_EQ(data.GetIntensityCoef(c.m_fTime), c.m_fIntensity) << c.m_fTime;
    }
}

// Follows one timed node from its start message to its end, checking the source's intensity, the
// pass and the node's state after each quarter second.
TEST(CKCommonScreenFxTest, ATimedBlurFollowsItsCurveAndStopsByItself)
{
    SScreenFxScene s;
    s.SetTimedBlur(1.0f, {0.0f, 0.0f, 0.5f, 8.0f, 1.0f, 0.0f});
    // The curve runs between 0 and 8, so -1 cannot come from it. Finding it still there after the
    // start proves that starting switches the pass on without writing an intensity.
    float const fUnset = -1.0f;
    std::memcpy(&s.source.m_ui32Value, &fUnset, 4);

    ASSERT_EQ(s.blur.MessageProc(eKScreenFxStart, nullptr), 0u);
    CKBlurNodeFx& node = s.blurNodes[0];
    EXPECT_FALSE(node.IsFree());
    EXPECT_EQ(node.m_u8State & IKFx::eStateReserved, 0) << "given back at once: it ends by itself";
    EXPECT_EQ(s.blur.m_pHeld, nullptr);
    EXPECT_TRUE(s.post.IsActive());
    EXPECT_EQ(s.post.m_pBlurParameters, &s.source);
    EXPECT_EQ(BlurIntensity(s.source), fUnset) << "set by the updates only";

    struct SFrame
    {
        float m_fIntensity;
        bool m_bOn;
    };
    // The elapsed times are 0.25, 0.5, 0.75 and 1.0. The curve rises from 0 to 8 and falls back,
    // giving 4, 8 and 4. In the fourth frame the duration is reached and the node stops without
    // writing, so the source keeps 4 although the curve's value at 1.0 is 0.
    SFrame const aFrames[] = {{4.0f, true}, {8.0f, true}, {4.0f, true}, {4.0f, false}};
    for (size_t i = 0; i < std::size(aFrames); ++i)
    {
        s.Frame();
        EXPECT_FLOAT_EQ(BlurIntensity(s.source), aFrames[i].m_fIntensity) << i;
        EXPECT_EQ(s.post.IsActive(), aFrames[i].m_bOn) << i;
        EXPECT_EQ(node.IsFree(), !aFrames[i].m_bOn) << i;
    }
}

// Two timed nodes of one data object share its source and the one pass. A node's stop asks only
// whether the pass still shows that source, so the first to finish switches the pass off while the
// second is still running.
TEST(CKCommonScreenFxTest, ATimedBlurRestartedRunsASecondNodeAndTheFirstToEndSwitchesThePassOff)
{
    SScreenFxScene s;
    s.SetTimedBlur(1.0f, {0.0f, 0.0f, 0.5f, 8.0f, 1.0f, 0.0f});
    ASSERT_EQ(s.blur.MessageProc(eKScreenFxStart, nullptr), 0u);
    s.Frame();
    s.Frame();
    ASSERT_EQ(s.blur.MessageProc(eKScreenFxStart, nullptr), 0u);
    EXPECT_FALSE(s.blurNodes[1].IsFree());

    // Both nodes busy: a third start finds none and changes nothing.
    s.post.SetActive(false);
    // The message counts as handled even though no node was available. The pass was switched off
    // just before so that a start which touched it would be seen.
    EXPECT_EQ(s.blur.MessageProc(eKScreenFxStart, nullptr), 0u);
    EXPECT_FALSE(s.post.IsActive());
    // Put back by hand because a running node's update does not switch the pass on; without this
    // the check after the next frame would fail.
    s.post.SetActive(true);

    s.Frame();  // first at 0.75, second at 0.25
    EXPECT_TRUE(s.post.IsActive());
    // The first node reaches 1.0 and stops, while the second reaches 0.5 and writes the curve's
    // peak of 8 to the shared source.
    s.Frame();  // the first ends
    EXPECT_FALSE(s.post.IsActive());
    EXPECT_TRUE(s.blurNodes[0].IsFree());
    EXPECT_FALSE(s.blurNodes[1].IsFree());
    EXPECT_FLOAT_EQ(BlurIntensity(s.source), 8.0f) << "the second runs on at 0.5";
    // Two more frames take the second node through 0.75 to 1.0, where it ends and is free again.
    s.Frame();
    s.Frame();
    EXPECT_TRUE(s.blurNodes[1].IsFree());
}

// Runs an untimed blur for a while, then ends it in one of four ways. Each way gets a scene of its
// own, so that no node or pass state carries over.
TEST(CKCommonScreenFxTest, AnUntimedBlurStaysUntilReleasedPassedOffOrReplaced)
{
    enum EEnd
    {
        eRelease,       // 0x1B01
        ePassOff,       // 0x1B02
        eOtherSource,   // the pass shows another blur
        eStartedAgain,  // a second start replaces the held node
    };
    for (EEnd eEnd : {eRelease, ePassOff, eOtherSource, eStartedAgain})
    {
        SCOPED_TRACE(eEnd);
        SScreenFxScene s;
        // A value set from outside, which must survive the frames because only a timed node writes
        // the source's intensity.
        float const fSeven = 7.0f;
        std::memcpy(&s.source.m_ui32Value, &fSeven, 4);
        ASSERT_EQ(s.blur.MessageProc(eKScreenFxStart, nullptr), 0u);
        CKBlurNodeFx& node = s.blurNodes[0];
        EXPECT_EQ(s.blur.m_pHeld, &node);
        EXPECT_TRUE(node.IsReservedBy(&s.blur));
        // Eight frames are two seconds. The data's duration is still 0 here, so a node that
        // ignored the timed flag would already have stopped in the first frame.
        for (int i = 0; i < 8; ++i)
        {
            s.Frame();
        }
        EXPECT_TRUE(s.post.IsActive());
        EXPECT_FALSE(node.IsFree());
        EXPECT_EQ(BlurIntensity(s.source), 7.0f) << "an untimed blur leaves the intensity alone";

        // Declared ahead of the switch because a jump to a later case label may not pass over the
        // initialisation of a variable in the same scope.
        CBlurData other;
        switch (eEnd)
        {
            case eRelease:
                EXPECT_EQ(s.blur.MessageProc(eKScreenFxStop, nullptr), 0u);
                EXPECT_TRUE(node.IsFree());
                EXPECT_EQ(s.blur.m_pHeld, nullptr);
                EXPECT_FALSE(s.post.IsActive());
                break;
            case ePassOff:
                // Switching the pass off does not release the node. The data still holds it, so
                // the stop message is needed as well to give it back.
                EXPECT_EQ(s.blur.MessageProc(eKScreenFxPassOff, nullptr), 0u);
                EXPECT_FALSE(s.post.IsActive());
                EXPECT_EQ(s.blur.MessageProc(eKScreenFxStop, nullptr), 0u);
                EXPECT_TRUE(node.IsFree()) << "released later as usual";
                break;
            case eOtherSource:
                // Changes the source directly, as another blur taking over the pass would. The
                // node notices at its next update and must stop without switching off a pass that
                // is no longer its own.
                s.post.m_pBlurParameters = &other;
                s.Frame();
                EXPECT_TRUE(node.m_u8State & IKFx::eStateStopped);
                EXPECT_TRUE(s.post.IsActive()) << "the other blur's pass is left on";
                break;
            case eStartedAgain:
                // The new node is the second of the pool, not the first again. Both nodes have the
                // same source, so comparing sources cannot tell the old node's stop from the new
                // one's; the pass has to be on once the whole message is done.
                EXPECT_EQ(s.blur.MessageProc(eKScreenFxStart, nullptr), 0u);
                EXPECT_EQ(s.blur.m_pHeld, &s.blurNodes[1]);
                EXPECT_TRUE(node.IsFree());
                EXPECT_TRUE(s.post.IsActive()) << "the old node's stop must not blank the new one's pass";
                s.Frame();
                EXPECT_FALSE(s.blurNodes[1].m_u8State & IKFx::eStateStopped);
                break;
        }
    }
    SScreenFxScene s;
    // The first number after the three known messages, which must be answered with 1, not handled.
    EXPECT_EQ(s.blur.MessageProc(0x1B03, nullptr), 1u);
}

// Ends a held tint in four ways and counts the HUD calls. The HUD is told only when the stop
// message or the node's own stop takes away a tint that is still the data's; a tint already off or
// replaced causes no call.
TEST(CKCommonScreenFxTest, TheTintNodeTellsTheHudOnceWhenItsOwnTintEnds)
{
    enum EEnd
    {
        eStopMessage,      // 0x1B01 on the data
        eNodeStop,         // the node stopped while its tint shows
        eOffElsewhere,     // the screen switched off by someone else
        eOtherTint,        // the screen shows another description
    };
    struct SCase
    {
        EEnd m_eEnd;
        size_t m_uHudCalls;
        bool m_bScreenOn;
    };
    SCase const aCases[] = {
        {eStopMessage, 1, false},
        {eNodeStop, 1, false},
        {eOffElsewhere, 0, false},
        {eOtherTint, 0, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_eEnd);
        SScreenFxScene s;
        // A hold tint does not end by itself, so the data reserves the node and keeps a pointer to
        // it. With a fade mode nothing would be held and the checks below would not apply.
        s.tint.m_u8ColorBlendMode = CColorizedScreenFx::eColorHold;
        ASSERT_EQ(s.color.MessageProc(eKScreenFxStart, nullptr), 0u);
        CKScreenColorNodeFx& node = s.colorNodes[0];
        EXPECT_EQ(s.color.m_pHeld, &node);
        EXPECT_TRUE(node.IsReservedBy(&s.color));
        EXPECT_TRUE(s.colorizer.IsActive());
        EXPECT_EQ(s.colorizer.m_pParameters, &s.tint);
        EXPECT_EQ(s.color.MessageProc(eKScreenFxStart, nullptr), 0u);
        EXPECT_TRUE(s.colorNodes[1].IsFree()) << "the held node still runs: nothing starts";
        s.Frame();
        EXPECT_FALSE(node.m_u8State & IKFx::eStateStopped);

        CColorizedScreenData other;
        switch (c.m_eEnd)
        {
            // The message acts on the screen and the HUD; the node then finds the tint off at its
            // next update and stops. That second step must not tell the HUD again.
            case eStopMessage: EXPECT_EQ(s.color.MessageProc(eKScreenFxStop, nullptr), 0u); break;
            case eNodeStop: node.StopFx(); break;
            case eOffElsewhere: s.colorizer.SetActive(false); break;
            // The description is replaced before the node is stopped, so the stop sees a tint that
            // is not its data's and leaves the screen on.
            case eOtherTint: s.colorizer.m_pParameters = &other; node.StopFx(); break;
        }
        // The first frame lets the node notice what happened to the screen. The second shows that
        // a stopped node does nothing more, so the HUD count stays as it was.
        s.Frame();
        s.Frame();
        EXPECT_TRUE(node.m_u8State & IKFx::eStateStopped);
        EXPECT_EQ(s.colorizer.IsActive(), c.m_bScreenOn);
        ASSERT_EQ(s.hud.m_Tints.size(), c.m_uHudCalls);
        for (CColor const& tint : s.hud.m_Tints)
        {
            EXPECT_TRUE(IsTransparentWhite(tint));
        }

        // Started again: the stopped node is given back and a new one runs.
        s.colorizer.m_pParameters = nullptr;
        // The screen's description was cleared just before, so finding the data's tint there
        // afterwards proves that this start set it. The held node has stopped by now, so it does
        // not block the start as a running one would.
        ASSERT_EQ(s.color.MessageProc(eKScreenFxStart, nullptr), 0u);
        ASSERT_NE(s.color.m_pHeld, nullptr);
        EXPECT_FALSE(s.color.m_pHeld->m_u8State & IKFx::eStateStopped);
        EXPECT_TRUE(s.colorizer.IsActive());
        EXPECT_EQ(s.colorizer.m_pParameters, &s.tint);
    }
}

// In both fade modes the node runs without an owner and the data keeps no pointer to it, so a
// later start has no held node to wait for.
TEST(CKCommonScreenFxTest, ATintThatEndsByItselfIsNotHeldAndTheDataAnswersOnlyItsMessages)
{
    for (uint8_t u8Mode : {uint8_t(CColorizedScreenFx::eColorFade), uint8_t(CColorizedScreenFx::eColorFadeAndBack)})
    {
        SScreenFxScene s;
        s.tint.m_u8ColorBlendMode = u8Mode;
        ASSERT_EQ(s.color.MessageProc(eKScreenFxStart, nullptr), 0u);
        EXPECT_EQ(s.color.m_pHeld, nullptr) << int(u8Mode);
        EXPECT_FALSE(s.colorNodes[0].IsFree());
        EXPECT_EQ(s.colorNodes[0].m_u8State & IKFx::eStateReserved, 0);
        EXPECT_TRUE(s.colorizer.IsActive());
    }
    SScreenFxScene s;
    // The three data objects share the message numbers but not the answers: the tint does not know
    // the pass-off message and the distortion does not know the stop message, so each returns 1.
    EXPECT_EQ(s.color.MessageProc(eKScreenFxPassOff, nullptr), 1u);
    EXPECT_EQ(s.distort.MessageProc(eKScreenFxStop, nullptr), 1u);
}

// Takes the only distortion node through two lives: first started by message without an owner,
// then reserved by one, which is the only case in which a centre leaf is accepted.
TEST(CKCommonScreenFxTest, DistortionStartsByTheServiceAndFollowsALeafForItsOwnerOnly)
{
    SScreenFxScene s;
    CSGLeaf leaf;
    ASSERT_EQ(s.distort.MessageProc(eKScreenFxStart, nullptr), 0u);
    EXPECT_FALSE(s.distortionNode.IsFree());
    EXPECT_EQ(s.distortion.GetDistortionData(), &s.warp);
    EXPECT_TRUE(s.distortion.IsActive());
    // Passing the data that started the effect is not enough: the node was started unreserved, so
    // the leaf is refused and the screen keeps no centre.
    s.distortionNode.SetCenterLeaf(&leaf, &s.distort);
    EXPECT_EQ(s.distortion.m_pCentre, nullptr) << "not reserved: nobody steers it";
    s.Frame();
    EXPECT_FALSE(s.distortionNode.IsFree());

    // The message stops the distortion on the screen, not the node. The node finds its description
    // gone at the next update and, having no owner, is free straight away.
    EXPECT_EQ(s.distort.MessageProc(eKScreenFxPassOff, nullptr), 0u);
    EXPECT_FALSE(s.distortion.IsActive());
    s.Frame();
    EXPECT_TRUE(s.distortionNode.IsFree()) << "its description is gone from the screen";

    CScreenFxOwner owner, other;
    // The pool has a single node, so this reservation can succeed only because the frame before
    // freed it.
    ASSERT_EQ(s.service.StartReservedEffect(&s.distort, &owner), &s.distortionNode);
    // This object has the same type and id as the real owner, so the refusal must rest on which
    // object asks, not on its class.
    s.distortionNode.SetCenterLeaf(&leaf, &other);
    EXPECT_EQ(s.distortionNode.m_pCentre, nullptr);
    EXPECT_EQ(s.distortion.m_pCentre, nullptr);
    s.distortionNode.SetCenterLeaf(&leaf, &owner);
    EXPECT_EQ(s.distortionNode.m_pCentre, &leaf);
    EXPECT_EQ(s.distortion.m_pCentre, &leaf);

    // Another distortion takes the screen: the node stops and leaves it running.
    CDistortionScreenData warp2;
    // Replaces the description on the screen. The node's next update sees a different one and
    // stops, and its stop must not switch off the newcomer. The stopped flag is checked here
    // because the node is still reserved.
    s.distortion.StartDistortion(&warp2);
    s.Frame();
    EXPECT_TRUE(s.distortionNode.m_u8State & IKFx::eStateStopped);
    EXPECT_EQ(s.distortion.GetDistortionData(), &warp2);
    EXPECT_TRUE(s.distortion.IsActive());
}

TEST(CKCommonScreenFxTest, RecordsRoundTripAndRefuseCutsWrongKindsAndKeysPastTheBytes)
{
    kgl::CGraphicWorld w;
    CBlurData source;
    CColorizedScreenData tint;
    CDistortionScreenData warp;
    // Writes a blur record field by field, independently of Save. The stored key count and the
    // number of keys actually written are separate arguments, so a record can claim more keys than
    // it holds.
    auto blurRecord = [&](IKSerializable* a_pSource, uint8_t a_u8Count, unsigned a_uKeys) {
        return kgl::FxWrite([&](IKFile* a_pFile) {
            // The second header byte is the variant, which the load below must bring back as 2.
            uint8_t const au8Header[2] = {0, 2};
            uint8_t const au8Fields[2] = {CKBlurFxData::c_u8Timed, a_u8Count};
            float const fDuration = 1.5f;
            // The writes are chained so that the first short one ends the record and makes the
            // whole helper report failure.
            bool bOk = a_pFile->Write(&IKFxData::s_ui32Sign, 4) == 4 && a_pFile->Write(au8Header, 2) == 2 &&
                       KWriteReference(a_pFile, a_pSource) && a_pFile->Write(au8Fields, 2) == 2 &&
                       a_pFile->Write(&fDuration, 4) == 4;
            for (unsigned i = 0; bOk && i < a_uKeys; ++i)
            {
                // Key i lies at i seconds with intensity 10 * i. Three keys are {0, 0}, {1, 10}
                // and {2, 20}, so the loaded curve gives 15 at 1.5 seconds.
                float const afKey[2] = {float(i), 10.0f * float(i)};
                bOk = a_pFile->Write(afKey, 8) == 8;
            }
            return bOk;
        });
    };

    kwn::Bytes const record = blurRecord(&source, 3, 3);
    {
        CKBlurFxData data;
        // Any non-null address will do, since the load only has to overwrite it. It does not point
        // at a node and must never be followed.
        data.m_pHeld = reinterpret_cast<CKBlurNodeFx*>(&data);
        ASSERT_EQ(kgl::FxRead(record, [&](IKFile* f) { return data.Load(f, eSerializationLevel); }), 1);
        EXPECT_EQ(data.m_pHeld, nullptr) << "forgotten at load";
        EXPECT_EQ(data.m_u8Variant, 2);
        EXPECT_EQ(data.m_pBlurSource, &source);
        EXPECT_TRUE(data.IsTimed());
        EXPECT_EQ(data.m_fDuration, 1.5f);
        EXPECT_FLOAT_EQ(data.GetIntensityCoef(1.5f), 15.0f);
        // Saving must reproduce the handmade bytes exactly, which ties Save to the same field
        // order and sizes as Load.
        EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return data.Save(f, eSerializationLevel) == 1; }), record);
    }
    // Tries every shorter prefix from one byte up to one less than the full record, so a cut
    // inside each field is covered. No keys may be left behind, even when the cut falls among
    // them.
    for (size_t uCut = 1; uCut < record.size(); ++uCut)
    {
        CKBlurFxData data;
        EXPECT_EQ(kgl::FxRead(kwn::Bytes(record.begin(), record.begin() + long(uCut)),
                              [&](IKFile* f) { return data.Load(f, eSerializationLevel); }),
                  0)
            << uCut;
        EXPECT_EQ(data.m_Keys.m_pfKeys, nullptr);
    }
    struct SCase
    {
        IKSerializable* m_pSource;
        uint8_t m_u8Count;
        unsigned m_uKeys;
        int m_iLoad;
    };
    // A key takes 8 bytes. A count of 255 asks for 2040 bytes where two keys supply 16, and a
    // count of 3 asks for 24, so both are refused. The last row shows that 255, the most a
    // one-byte count can hold, loads when the keys are really there.
    SCase const aCases[] = {
        {&source, 0, 0, 1},   // no keys: intensity 0
        {nullptr, 2, 2, 1},   // no source
        {&source, 255, 2, 0}, // keys past the bytes
        {&source, 3, 2, 0},
        {&tint, 2, 2, 0},     // a source of another kind
        {&source, 255, 255, 1},
    };
    for (SCase const& c : aCases)
    {
        CKBlurFxData data;
        EXPECT_EQ(kgl::FxRead(blurRecord(c.m_pSource, c.m_u8Count, c.m_uKeys),
                              [&](IKFile* f) { return data.Load(f, eSerializationLevel); }),
                  c.m_iLoad)
            << int(c.m_u8Count);
        // A refused record must leave the count at 0, not at the number the record claimed.
        EXPECT_EQ(data.m_Keys.m_u32Count, c.m_iLoad ? c.m_u8Count : 0u);
        if (c.m_iLoad && !c.m_u8Count)
        {
            EXPECT_EQ(data.GetIntensityCoef(0.0f), 0.0f);
        }
    }

    // The tint and the distortion: one description reference, null or of its kind.
    auto descriptionRecord = [](IKSerializable* a_pDescription) {
        return kgl::FxWrite([&](IKFile* a_pFile) {
            uint8_t const au8Header[2] = {0, 0};
            return a_pFile->Write(&IKFxData::s_ui32Sign, 4) == 4 && a_pFile->Write(au8Header, 2) == 2 &&
                   KWriteReference(a_pFile, a_pDescription);
        });
    };
    struct SRef
    {
        IKSerializable* m_pDescription;
        int m_iTint;
        int m_iWarp;
    };
    // The same bytes go to both classes. Each accepts its own description and refuses the other's,
    // both accept a null reference, and both refuse a blur source.
    for (SRef const& r : {SRef{&tint, 1, 0}, SRef{&warp, 0, 1}, SRef{nullptr, 1, 1}, SRef{&source, 0, 0}})
    {
        kwn::Bytes const bytes = descriptionRecord(r.m_pDescription);
        CKScreenColorFxData color;
        CKDistortionFxData distort;
        EXPECT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return color.Load(f, eSerializationLevel); }), r.m_iTint);
        EXPECT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return distort.Load(f, eSerializationLevel); }), r.m_iWarp);
        if (r.m_iTint)
        {
            EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return color.Save(f, eSerializationLevel) == 1; }), bytes);
        }
        if (r.m_iWarp)
        {
            EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return distort.Save(f, eSerializationLevel) == 1; }), bytes);
        }
        // One byte less cuts into the reference itself, so both loads must fail, even for the null
        // reference that was accepted whole.
        kwn::Bytes const cut(bytes.begin(), bytes.end() - 1);
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return color.Load(f, eSerializationLevel); }), 0);
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return distort.Load(f, eSerializationLevel); }), 0);
    }
}
