// The small blocs: animation modes and the shadow they feed, attaching to a
// bone or a hot spot and putting back, teleports, groups, pauses and fired
// events, each driven as its scene drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KTestBlocs.h"

using namespace kcin;
using namespace kbloctest;

namespace
{
// Checks the small cinematic blocs by setting their fields directly, starting them and stepping a
// test clock by hand, then comparing the update in which each one ends and what it did to its
// actor, object or events. A fixture owns the world and clock that the tests share, and most tests
// walk a table of rows with a new bloc for each row. The usual order is flags and scene first,
// then fields, then StartElement, then clock step and update in pairs. The last tests leave
// playback aside and feed the blocs serialized bytes, complete, cut short or with wrong
// references.
constexpr uint32_t c_u32SmallFlow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
constexpr float c_fSmallNaN = std::numeric_limits<float>::quiet_NaN();

// GoogleTest builds a new fixture for each test, so no world or clock carries over between tests.
// Rows inside one test do share both: the clock keeps running from row to row, so expected times
// have to be relative to its current total and not absolute.
class CSmallBlocTest : public ::testing::Test
{
protected:
    // The bloc alone in a scene, started as the scene's first link would be.
    template <class T>
    T* Bloc(uint32_t a_u32Flags = c_u32SmallFlow)
    {
        // The flags are written before the scene is built around the bloc, and the caller fills in
        // the remaining fields afterwards. The bloc is returned not yet started, so whatever
        // StartElement reads must be set between this call and the start.
        auto* p = m_W.Make<T>(T::c_uIdent);
        p->m_u32Flags = a_u32Flags;
        m_W.Scene({p}, 1);
        return p;
    }
    // Steps the clock and updates until the bloc ends; the update it ended in, 0 for none.
    int UpdatesToEnd(IKCinematicBloc* a_pBloc, float a_fDelta, int a_iMax, std::function<void()> const& a_Before = {})
    {
        for (int i = 1; i <= a_iMax; ++i)
        {
            // The clock moves before the update, so the first update already sees a total one
            // delta later than the start. A bloc that takes its start time in its first update
            // therefore measures zero elapsed time there.
            m_Clock.Step(a_fDelta);
            if (a_Before)
            {
                // The hook runs between the clock step and the update, which lets a test stand in
                // for per-frame engine work that the bloc relies on.
                a_Before();
            }
            a_pBloc->UpdateElement(&m_Clock);
            if (!a_pBloc->IsActive())
            {
                return i;
            }
        }
        // Reaching the limit while still active gives 0, which is why a table row uses 0 for a
        // bloc that must not end by itself.
        return 0;
    }

    CCinematicWorld m_W;
    CBlocClock m_Clock;
};

// ---- Animation ------------------------------------------------------------------------

TEST_F(CSmallBlocTest, AnimationModesEndAsTheirModeSays)
{
    // One animation mode with its inputs and the update it must end in. Worked through for the
    // timed row: the updates see 0, 0.1, 0.2 and 0.3 s elapsed, and 0.3 is the first to pass 0.25,
    // so it ends in update 4. The row whose duration is no number must end in update 1 instead of
    // running on forever.
    struct SRow
    {
        char const* m_szName;
        uint8_t m_u8Mode;
        uint32_t m_u32Anim;
        float m_fDuration, m_fRangeStart, m_fRangeEnd, m_fDelta;
        int m_iEndsAt;             // 0: never within 20 updates
        float m_fStartPosition;    // the play position set at the start
    };
    // The range row reaches its end exactly without stopping: the updates see 0.5, 0.75, 1.0 and
    // 1.25, and only the last lies past 1.0, so it ends in update 4. The row to the end of the
    // animation stops earlier, in the update that sees 0.75, when one more step of 0.25 would
    // bring it to 1 s.
    SRow const aRows[] = {
        {"timed 0.25 s", 0, 2, 0.25f, 0.0f, 0.0f, 0.1f, 4, 0.0f},
        {"to the end of a 1 s animation", CKPlayAnimCinematicBloc::eToEnd, 0, 0.0f, 0.0f, 0.0f, 0.25f, 4, 0.0f},
        {"range 0.5 to 1.0", CKPlayAnimCinematicBloc::eRange, 1, 0.0f, 0.5f, 1.0f, 0.25f, 4, 0.5f},
        {"range already past its end", CKPlayAnimCinematicBloc::eRange, 1, 0.0f, 1.5f, 1.0f, 0.25f, 1, 1.5f},
        {"loop", CKPlayAnimCinematicBloc::eLoop, 1, 0.0f, 0.0f, 0.0f, 0.25f, 0, 0.0f},
        {"timed, duration no number", 0, 1, c_fSmallNaN, 0.0f, 0.0f, 0.1f, 1, 0.0f},
    };
    for (SRow const& row : aRows)
    {
        CBlocActor actor(m_W);
        auto* pBloc = Bloc<CKPlayAnimCinematicBloc>();
        pBloc->m_pActor = actor.m_pData;
        pBloc->m_u8Mode = row.m_u8Mode;
        pBloc->m_u32Animation = row.m_u32Anim;
        pBloc->m_fDuration = row.m_fDuration;
        pBloc->m_fRangeStart = row.m_fRangeStart;
        pBloc->m_fRangeEnd = row.m_fRangeEnd;
        pBloc->StartElement();
        ASSERT_TRUE(pBloc->IsActive()) << row.m_szName;
        // The start itself must choose the animation and set the play position, before any update
        // has run. A range starts at its range start, the other modes at zero.
        EXPECT_EQ(actor.m_pNode->m_pNextAnimation, &actor.m_aAnims[row.m_u32Anim]) << row.m_szName;
        EXPECT_FLOAT_EQ(actor.m_pNode->m_fTime, row.m_fStartPosition) << row.m_szName;
        // The engine's pose step gives the node its animation time each frame.
        CAnimatedNode* pNode = actor.m_pNode;
        // No engine frame runs here, so the hook copies the play position into the animation time.
        // Without it the animation time would not follow the play position, and the modes that end
        // by position would have nothing to end on.
        int const iEnd = UpdatesToEnd(pBloc, row.m_fDelta, 20, [pNode] { pNode->m_fAnimTime = pNode->m_fTime; });
        EXPECT_EQ(iEnd, row.m_iEndsAt) << row.m_szName;
        // The update that ends the bloc does not advance the position. The range row makes three
        // advances, 0.5 + 3 * 0.25 = 1.25, and a row ending in update 1 leaves the position where
        // the start put it. The loop row never ends and advances in all 20.
        int const iAdvances = row.m_iEndsAt ? row.m_iEndsAt - 1 : 20;
        EXPECT_NEAR(actor.m_pNode->m_fTime, row.m_fStartPosition + float(iAdvances) * row.m_fDelta, 1e-4f)
            << row.m_szName << ": the play position advances by dt in every update but the last";
        // An ended bloc must be back at the start time -1. The loop row is still running after 20
        // updates and must hold the time of its first one, which is 19 deltas before the current
        // total.
        EXPECT_EQ(pBloc->m_fStartTime, row.m_iEndsAt ? -1.0f : m_Clock.GetTotal(IKTime::eGame) - 19 * row.m_fDelta)
            << row.m_szName;
    }
}

TEST_F(CSmallBlocTest, AnimationFeedsTheShadowWithoutAContactAndEndsWithoutAnActor)
{
    CBlocActor actor(m_W);
    auto* pBloc = Bloc<CKPlayAnimCinematicBloc>();
    pBloc->m_pActor = actor.m_pData;
    // Loop mode keeps the bloc running, so the single update below feeds the shadow and does not
    // end the bloc.
    pBloc->m_u8Mode = CKPlayAnimCinematicBloc::eLoop;
    // The normal begins sideways so that the expected upward one can only come from the update.
    // With no contact the shadow takes the actor's own position as its point and straight up as
    // its normal.
    actor.m_Shadow.m_vNormal = CVector3(1.0f, 0.0f, 0.0f);
    actor.Matrix().pos = CVector3(1.0f, 2.0f, 3.0f);
    pBloc->StartElement();
    m_Clock.Step(0.1f);
    pBloc->UpdateElement(&m_Clock);
    EXPECT_EQ(actor.m_Shadow.m_vPoint, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(actor.m_Shadow.m_vNormal, CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(actor.m_Shadow.m_fHeight, 0.2f);

    // Index 0 is an animation that exists, so that pass fails only for its missing actor. The
    // other two have an actor but an index outside the dictionary, and the largest 32-bit value
    // also catches a bounds check that wraps round or compares signed.
    for (uint32_t u32Anim : {0u, 3u, 0xFFFFFFFFu})
    {
        auto* pAlone = Bloc<CKPlayAnimCinematicBloc>();
        pAlone->m_u32Animation = u32Anim;
        pAlone->m_pActor = u32Anim == 0 ? nullptr : actor.m_pData;
        pAlone->StartElement();
        EXPECT_FALSE(pAlone->IsActive()) << "no actor, or an animation the dictionary lacks: " << u32Anim;
        // Ending at the start still counts as having played, so the played flag must be set
        // although no update ever ran.
        EXPECT_TRUE(pAlone->m_u32Flags & IKCinematicElement::ePlayed) << u32Anim;
    }
}

TEST_F(CSmallBlocTest, PlayedPlayOnceAnimationStillSetsItsAnimation)
{
    CBlocActor actor(m_W);
    // With both flags set the bloc counts as already played and must end inside StartElement. It
    // still has to hand its animation to the node, so that a repeated scene leaves the actor in
    // the same animation as the first run.
    auto* pBloc = Bloc<CKPlayAnimCinematicBloc>(c_u32SmallFlow | IKCinematicElement::ePlayOnce |
                                                IKCinematicElement::ePlayed);
    pBloc->m_pActor = actor.m_pData;
    pBloc->m_u32Animation = 2;
    pBloc->StartElement();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(actor.m_pNode->m_pNextAnimation, &actor.m_aAnims[2]);
}

// ---- Attach ---------------------------------------------------------------------------

TEST_F(CSmallBlocTest, AttachHangsTheObjectAndPutsItBackWithItsStartMatrix)
{
    // One way to hang the object and one way to end the bloc. With m_u8Attach at 0 the order is
    // reversed: the object is taken off its parent at the start and hung on the bone when the bloc
    // ends.
    struct SRow
    {
        char const* m_szName;
        uint8_t m_u8Attach, m_u8UseHotSpot;
        bool m_bInterrupt;  // else stopped
    };
    SRow const aRows[] = {
        {"attach to bone 2, interrupted", 1, 0, true},
        {"attach to bone 2, stopped", 1, 0, false},
        {"detach at the start, attach at the interrupt", 0, 0, true},
        {"hot spot, interrupted", 1, 1, true},
    };
    for (SRow const& row : aRows)
    {
        CBlocActor actor(m_W);
        auto* pRoot = m_W.Make<CSGBranch>(CSGBranch::c_uIdent);
        auto* pHolder = m_W.Make<CSGBranch>(CSGBranch::c_uIdent);
        auto* pObject = m_W.Make<CSGLeaf>(CSGLeaf::c_uIdent);
        m_W.m_World.m_pPages->SetCommunSectorRootNode(pRoot);
        CSGHotSpot hotSpot;
        // The hot spot only names a node, so attaching to it must make the object a child of that
        // holder and not of the actor's node.
        hotSpot.m_pNode = pHolder;
        pRoot->AttachChild(pObject);
        pObject->LocalMatrix().pos = CVector3(4.0f, 5.0f, 6.0f);
        // Taken by value before the bloc touches the object, as the reference for the matrix that
        // has to come back at the end.
        CMatrix34 const start(pObject->LocalMatrix());

        auto* pBloc = Bloc<CKAttachObjectsCinematicBloc>();
        // This comes before the fields are set by hand, and after the object has its position. The
        // fields below then describe the row on top of what the load prepared.
        pBloc->Load(nullptr, eSerializationActivePlayer);  // the start matrix, as every load makes it
        pBloc->m_pActor = actor.m_pData;
        pBloc->m_pObject = pObject;
        pBloc->m_u8Attach = row.m_u8Attach;
        pBloc->m_u8UseHotSpot = row.m_u8UseHotSpot;
        pBloc->m_pHotSpot = &hotSpot;
        pBloc->m_u32Bone = 2;
        pBloc->m_u8RestoreParent = 1;
        pBloc->m_pBoneMatrix = CMatrix34::CreateMatrix();
        pBloc->m_vBoneOffset = CVector3(0.5f, 0.0f, 0.0f);
        pBloc->StartElement();
        ASSERT_TRUE(pBloc->IsActive()) << row.m_szName;
        if (row.m_u8UseHotSpot)
        {
            EXPECT_EQ(pObject->m_pParent, pHolder) << row.m_szName;
        }
        else if (row.m_u8Attach)
        {
            EXPECT_EQ(pObject->m_pParent, actor.m_pNode) << row.m_szName;
            EXPECT_EQ(pObject->m_ui8BoneIndex, 2) << row.m_szName;
        }
        else
        {
            // Detaching at the start leaves the object with no parent at all, not even the root
            // registered as the common sector root above.
            EXPECT_EQ(pObject->m_pParent, nullptr) << row.m_szName << ": no previous parent known, left detached";
        }
        if (row.m_u8Attach)
        {
            // The saved offset is the object's local position from before the attach, not the bone
            // offset of (0.5, 0, 0) set above.
            EXPECT_EQ(pBloc->m_vSavedOffset, CVector3(4.0f, 5.0f, 6.0f)) << row.m_szName;
        }
        m_Clock.Step(0.1f);
        pBloc->UpdateElement(&m_Clock);
        EXPECT_TRUE(pBloc->IsActive()) << row.m_szName << ": runs until ended from outside";
        // Moves the object away while it is attached, so the position check after the end passes
        // only if the bloc really writes the start matrix back.
        pObject->LocalMatrix().pos = CVector3(9.0f, 9.0f, 9.0f);
        if (row.m_bInterrupt)
        {
            pBloc->InterruptElement();
        }
        else
        {
            pBloc->Stop();
        }
        EXPECT_FALSE(pBloc->IsActive()) << row.m_szName;
        if (row.m_u8Attach)
        {
            // Interrupt and stop must give the same result: the object is under its old root
            // again, with the position and facing it had before the start.
            EXPECT_EQ(pObject->m_pParent, pRoot) << row.m_szName;
            EXPECT_EQ(CVector3(pObject->LocalMatrix().pos), CVector3(start.pos)) << row.m_szName;
            EXPECT_EQ(CVector3(pObject->LocalMatrix().at), CVector3(start.at)) << row.m_szName;
        }
        else
        {
            // In the detach row the end is what attaches, so the object finishes on bone 2 of the
            // actor's node and is not returned to the root.
            EXPECT_EQ(pObject->m_pParent, actor.m_pNode) << row.m_szName;
            EXPECT_EQ(pObject->m_ui8BoneIndex, 2) << row.m_szName;
        }
        if (pObject->m_pParent)
        {
            // Leaves the object without a parent before the row's actor and hot spot go out of
            // scope, so no row passes a hanging object on to the next.
            pObject->m_pParent->DetachChild(pObject);
        }
    }
}

TEST_F(CSmallBlocTest, AttachWithoutObjectOrNodeEnds)
{
    CBlocActor actor(m_W);
    auto* pObject = m_W.Make<CSGLeaf>(CSGLeaf::c_uIdent);
    // Pass 0 has an actor but no object, pass 1 an object but no actor. Both must end within the
    // start and leave the object without a parent.
    for (int i = 0; i < 2; ++i)
    {
        auto* pBloc = Bloc<CKAttachObjectsCinematicBloc>();
        pBloc->m_pActor = i == 0 ? actor.m_pData : nullptr;
        pBloc->m_pObject = i == 0 ? nullptr : pObject;
        pBloc->StartElement();
        EXPECT_FALSE(pBloc->IsActive()) << i;
        EXPECT_EQ(pObject->m_pParent, nullptr) << i;
    }
}

// ---- Teleport -------------------------------------------------------------------------

TEST_F(CSmallBlocTest, TeleportActsAfterItsDelay)
{
    // The position is stored in tenths, so 100, 20, -50 gives 10, 2, -5. The heading is a byte in
    // which 64 of 256 is a quarter turn.
    CBlocBeacons beacons({{100, 20, -50, 64}});  // (10, 2, -5), a quarter turn: facing +x
    // A delay and destination with the update in which the bloc must end. The first update counts
    // as zero elapsed, so a delay of 0.25 sees 0, 0.1, 0.2 and 0.3 and acts in update 4. A delay
    // that is no number acts at once, and an unknown beacon ends the bloc without moving the
    // actor.
    struct SRow
    {
        char const* m_szName;
        float m_fDelay;
        uint8_t m_u8Index;
        int m_iEndsAt;
        bool m_bMoved;
    };
    SRow const aRows[] = {
        {"delay 0", 0.0f, 0, 1, true},
        {"delay 0.25 at 0.1 s a frame", 0.25f, 0, 4, true},
        {"delay no number", c_fSmallNaN, 0, 1, true},
        {"a beacon that names nothing", 0.0f, 7, 1, false},
    };
    for (SRow const& row : aRows)
    {
        CBlocActor actor(m_W);
        actor.Matrix().pos = CVector3(1.0f, 1.0f, 1.0f);
        auto* pBloc = Bloc<CKTeleportCinematicBloc>();
        pBloc->m_pActor = actor.m_pData;
        pBloc->m_fDelay = row.m_fDelay;
        // The last of the four destination bytes is the beacon's index. Only index 0 exists in
        // this test, so 7 finds nothing.
        uint8_t const au8[4] = {0, 0, 0, row.m_u8Index};
        std::memcpy(pBloc->m_au8Destination, au8, 4);
        pBloc->StartElement();
        int iEnd = 0;
        for (int i = 1; i <= 10 && !iEnd; ++i)
        {
            m_Clock.Step(0.1f);
            pBloc->UpdateElement(&m_Clock);
            if (!pBloc->IsActive())
            {
                iEnd = i;
            }
            else
            {
                // Until the bloc ends the actor must stay exactly where it was: the move and the
                // end belong to the same update.
                EXPECT_EQ(CVector3(actor.Matrix().pos), CVector3(1.0f, 1.0f, 1.0f)) << row.m_szName << " before " << i;
            }
        }
        EXPECT_EQ(iEnd, row.m_iEndsAt) << row.m_szName;
        if (row.m_bMoved)
        {
            EXPECT_NEAR(actor.Matrix().pos.x, 10.0f, 1e-4f) << row.m_szName;
            EXPECT_NEAR(actor.Matrix().pos.y, 2.0f, 1e-4f) << row.m_szName;
            EXPECT_NEAR(actor.Matrix().pos.z, -5.0f, 1e-4f) << row.m_szName;
            EXPECT_NEAR(actor.Matrix().at.x, 1.0f, 1e-5f) << row.m_szName;
            EXPECT_NEAR(actor.Matrix().at.z, 0.0f, 1e-5f) << row.m_szName;
            // A turned actor needs all its axes to agree. With at = (1, 0, 0), the cross product
            // of (0, 1, 0) and at is (0, 0, -1), hence the -1 here. A right axis with the other
            // sign would mirror the actor.
            EXPECT_NEAR(actor.Matrix().right.z, -1.0f, 1e-5f) << row.m_szName << ": right = Y x at";
            EXPECT_EQ(CVector3(actor.Matrix().up), CVector3(0.0f, 1.0f, 0.0f)) << row.m_szName;
        }
        else
        {
            EXPECT_EQ(CVector3(actor.Matrix().pos), CVector3(1.0f, 1.0f, 1.0f)) << row.m_szName;
        }
    }
}

// ---- Group ----------------------------------------------------------------------------

TEST_F(CSmallBlocTest, InterruptedGroupCutsItsRunningMembersWithoutTheirSuccessors)
{
    CTestBloc* pA = m_W.Bloc("a", 5);
    CTestBloc* pB = m_W.Bloc("b", 1);
    auto* pGroup = m_W.Make<CKGroupBlocCinematicBloc>(CKGroupBlocCinematicBloc::c_uIdent);
    pGroup->m_u32Flags = c_u32SmallFlow;
    m_W.Scene({pGroup, pB, pA}, 1);
    CCinematicWorld::Links(pA, 1, IKCinematicElement::c_u16NoLink, 1);  // a then b
    pGroup->m_ppMembers = new IKCinematicElement*[2]{pA, pB};
    pGroup->m_u32MemberCount = 2;
    pGroup->m_pInnerStart = pA;
    pGroup->m_pInnerEnd = pB;
    // Taken away from a on purpose, so that the check after the start shows the group itself
    // giving its members the flag.
    pA->m_u32Flags &= ~uint32_t(IKCinematicElement::eFollowsLinks);
    pGroup->StartElement();
    EXPECT_TRUE(pA->m_u32Flags & IKCinematicElement::eFollowsLinks) << "every member follows its links";
    EXPECT_EQ(m_W.Take(), (std::vector<std::string>{"a:start"}));
    pGroup->InterruptElement();
    // The list has no b:start. The member is interrupted and ended, but its link to b must not be
    // followed, or cutting a group would set its next member running.
    EXPECT_EQ(m_W.Take(), (std::vector<std::string>{"a:interrupt", "a:end"}));
    EXPECT_FALSE(pA->IsActive());
    EXPECT_FALSE(pGroup->IsActive());
    EXPECT_FALSE(pB->IsActive());
    // The group is already inactive here, and a stop must still leave its member with the flag for
    // following links.
    pGroup->Stop();
    EXPECT_TRUE(pA->m_u32Flags & IKCinematicElement::eFollowsLinks) << "the stop gives the links back";
}

TEST_F(CSmallBlocTest, GroupEndsOnceItsInnerEndHasPlayed)
{
    CTestBloc* pA = m_W.Bloc("a", 1);
    CTestBloc* pB = m_W.Bloc("b", 2);
    auto* pGroup = m_W.Make<CKGroupBlocCinematicBloc>(CKGroupBlocCinematicBloc::c_uIdent);
    pGroup->m_u32Flags = c_u32SmallFlow;
    m_W.Scene({pGroup, pB, pA}, 1);
    CCinematicWorld::Links(pA, 1, IKCinematicElement::c_u16NoLink, 1);
    pGroup->m_ppMembers = new IKCinematicElement*[2]{pA, pB};
    pGroup->m_u32MemberCount = 2;
    pGroup->m_pInnerStart = pA;
    pGroup->m_pInnerEnd = pB;
    pGroup->StartElement();
    int iEnd = 0;
    for (int i = 1; i <= 6 && !iEnd; ++i)
    {
        // The order matters: a is updated before b, so b, started when a ends, gets its first
        // update in the same frame and its second in frame 2. Updated the other way round, b would
        // end one frame later. The clock is not stepped, since the test blocs end by their number
        // of updates.
        for (IKCinematicElement* p : {static_cast<IKCinematicElement*>(pA), static_cast<IKCinematicElement*>(pB)})
        {
            if (p->IsActive())
            {
                p->UpdateElement(&m_Clock);
            }
        }
        // The group comes after its members, so it sees in the same frame that its inner end has
        // played.
        pGroup->UpdateElement(&m_Clock);
        iEnd = pGroup->IsActive() ? 0 : i;
    }
    EXPECT_EQ(iEnd, 2) << "a ends in 1 and starts b, updated in the same frame; b ends in 2, the group after it";

    auto* pEmpty = Bloc<CKGroupBlocCinematicBloc>();
    pEmpty->StartElement();
    EXPECT_FALSE(pEmpty->IsActive()) << "a group without inner elements ends";
}

TEST_F(CSmallBlocTest, GroupsLeadingBackToThemselvesDoNotRecurse)
{
    // A group that is its own inner start, and one whose inner start is the
    // scene's start door, which starts the group again.
    auto* pSelf = Bloc<CKGroupBlocCinematicBloc>();
    // Starting the inner start would start this same group again without end. The bloc must notice
    // this and finish inactive, both in PreStart and in StartElement.
    pSelf->m_pInnerStart = pSelf;
    pSelf->m_pInnerEnd = pSelf;
    pSelf->PreStart();
    pSelf->StartElement();
    EXPECT_FALSE(pSelf->IsActive());

    auto* pLoop = m_W.Make<CKGroupBlocCinematicBloc>(CKGroupBlocCinematicBloc::c_uIdent);
    pLoop->m_u32Flags = c_u32SmallFlow;
    CKCinematicScene* pScene = m_W.Scene({pLoop}, 1);
    // The loop here runs through the scene and not directly through the group: the door starts the
    // group, and the group starts the door. The group stays active because its inner end is itself
    // and has not finished.
    pLoop->m_pInnerStart = pScene->m_pStartDoor;
    pLoop->m_pInnerEnd = pLoop;
    pScene->StartCinematic();
    EXPECT_TRUE(pLoop->IsActive()) << "started, the loop back cut by the scene's budget";
    pScene->StopCinematic();
}

// ---- Pause ----------------------------------------------------------------------------

TEST_F(CSmallBlocTest, PauseEndsOnceItsTimeIsNoLongerPositive)
{
    struct SRow
    {
        float m_fDuration;
        int m_iEndsAt;
    };
    // Each update checks the remaining time before taking its delta off. From 0.25 the updates
    // find 0.25, 0.15, 0.05 and -0.05, so the fourth ends it; 0.05 needs a second update for the
    // same reason. A value that is no number does not compare as positive and ends in the first.
    SRow const aRows[] = {{0.0f, 1}, {0.25f, 4}, {0.05f, 2}, {-1.0f, 1}, {c_fSmallNaN, 1}};
    for (SRow const& row : aRows)
    {
        auto* pBloc = Bloc<CKPauseCinematicBloc>();
        pBloc->m_fDuration = row.m_fDuration;
        pBloc->StartElement();
        EXPECT_EQ(UpdatesToEnd(pBloc, 0.1f, 10), row.m_iEndsAt) << row.m_fDuration;
    }
}

// ---- Start event ----------------------------------------------------------------------

TEST_F(CSmallBlocTest, StartEventFiresOnlyWhenUpdated)
{
    // The same bloc with and without the updated flag. Starting it fires nothing: the events occur
    // in its update, so without the flag it stays active through all three frames with both events
    // untouched, until the scene is stopped.
    for (uint32_t u32Flags : {c_u32SmallFlow, uint32_t(IKCinematicElement::eFollowsLinks)})
    {
        CKComparedData aEvents[2];
        CKComparedData* apEvents[2] = {&aEvents[0], &aEvents[1]};
        auto* pBloc = m_W.Make<CKStartEventCinematicBloc>(CKStartEventCinematicBloc::c_uIdent);
        pBloc->m_u32Flags = u32Flags;
        pBloc->m_Triggers.m_ppEvents = apEvents;
        pBloc->m_Triggers.m_ui32Count = 2;
        CKCinematicScene* pScene = m_W.Scene({pBloc}, 1);
        pScene->StartCinematic();
        m_W.Run(pScene, 3);
        bool const bUpdated = (u32Flags & IKCinematicElement::eUpdated) != 0;
        EXPECT_EQ(aEvents[0].HasOccurred(), bUpdated) << u32Flags;
        EXPECT_EQ(aEvents[1].HasOccurred(), bUpdated) << u32Flags;
        EXPECT_EQ(pBloc->IsActive(), !bUpdated) << u32Flags;
        pScene->StopCinematic();
        // The event array lives on this loop's stack, so the bloc must let go of it before the
        // array goes out of scope.
        pBloc->m_Triggers.m_ppEvents = nullptr;
        pBloc->m_Triggers.m_ui32Count = 0;
    }
}

// ---- Level data -----------------------------------------------------------------------

TEST_F(CSmallBlocTest, LevelDataRoundTripsAndShortDataFails)
{
    CBlocActor actor(m_W);
    CKCinematicScene* pScene = m_W.Scene({}, 0);
    auto* pObject = m_W.Make<CSGLeaf>(CSGLeaf::c_uIdent);
    auto* pMember = m_W.Make<CKPauseCinematicBloc>(CKPauseCinematicBloc::c_uIdent);
    CMatrix34 bone;
    bone.right = CVector3(1.0f, 0.0f, 0.0f);
    bone.up = CVector3(0.0f, 1.0f, 0.0f);
    bone.at = CVector3(0.0f, 0.0f, 1.0f);
    bone.pos = CVector3(0.0f, 0.5f, 0.0f);
    CKTestMemFile boneFile;
    ASSERT_EQ(bone.SaveMatrix(&boneFile), 1);  // as the level tools write it, its type computed
    SBytes boneBytes{boneFile.m_Bytes};
    // The bytes a bloc kind adds after the common bloc data, and whether saving writes them again.
    // The group and the start event load their tail but save only the common part.
    struct SRow
    {
        unsigned m_uIdent;
        SBytes m_Tail;
        bool m_bSavesTail;
    };
    SRow const aRows[] = {
        {CKPlayAnimCinematicBloc::c_uIdent, SBytes().F32(2.0f).U32(1).F32(-1.0f).U8(0x5).F32(0.5f).F32(1.5f), true},
        {CKAttachObjectsCinematicBloc::c_uIdent,
         SBytes().U32(m_W.Handle(pObject)).U32(c_u32Null).U32(c_u32Null).U8(1).U32(3)
             .F32(0.1f).F32(0.2f).F32(0.3f).F32(1.0f).F32(2.0f).F32(3.0f).U8(1).U8(0)
             .Raw(boneBytes.m_Bytes.data(), 64).U32(c_u32Null),
         true},
        {CKTeleportCinematicBloc::c_uIdent, SBytes().F32(0.5f).U8(0).U8(0).U8(0).U8(0), true},
        {CKGroupBlocCinematicBloc::c_uIdent,
         SBytes().U32(1).U32(m_W.Handle(pMember)).U32(m_W.Handle(pMember)).U32(m_W.Handle(pMember)), false},
        {CKPauseCinematicBloc::c_uIdent, SBytes().F32(1.5f), true},
        {CKStartEventCinematicBloc::c_uIdent, SBytes().U32(0), false},
    };
    for (SRow const& row : aRows)
    {
        auto* pBloc = m_W.Make<IKCinematicBloc>(row.m_uIdent);
        SBytes data = BlocBase(m_W, actor.m_pData, c_u32SmallFlow, pScene);
        // Kept apart from the full data because its length marks where the tail begins, both for
        // the shorter save and for the cuts below.
        SBytes const base = data;
        data.Raw(row.m_Tail.m_Bytes.data(), row.m_Tail.m_Bytes.size());
        ASSERT_EQ(m_W.Load(pBloc, data), 1) << row.m_uIdent;
        EXPECT_EQ(pBloc->m_pActor, actor.m_pData) << row.m_uIdent;
        EXPECT_EQ(pBloc->m_pScene, pScene) << row.m_uIdent;
        EXPECT_EQ(m_W.Save(pBloc), row.m_bSavesTail ? data.m_Bytes : base.m_Bytes) << row.m_uIdent;
        // Tries every length from an empty tail to one byte short. The pause's four bytes of tail
        // give four cuts, with 0 to 3 bytes left. They all go into the bloc that was loaded
        // before, so a load must also cope with a bloc that already holds data.
        for (size_t uCut = base.m_Bytes.size(); uCut < data.m_Bytes.size(); ++uCut)
        {
            SBytes cut;
            cut.Raw(data.m_Bytes.data(), uCut);
            EXPECT_EQ(m_W.Load(pBloc, cut), 0) << row.m_uIdent << " cut at " << uCut;
        }
        pBloc->Destroy();
    }
}

TEST_F(CSmallBlocTest, ReferencesOfTheWrongKindAndHugeCountsFail)
{
    CKCinematicScene* pScene = m_W.Scene({}, 0);
    auto* pListener = m_W.Make<CListener>(CListener::c_uIdent);
    auto* pGroup = m_W.Make<CKGroupBlocCinematicBloc>(CKGroupBlocCinematicBloc::c_uIdent);
    SBytes const base = BlocBase(m_W, nullptr, c_u32SmallFlow, pScene);
    // Only two references follow the count, so even 3 asks for more than the data holds. The huge
    // counts also test the size arithmetic: 0x40000000 entries of four bytes come to 2^32, which
    // is 0 in 32 bits and would pass a careless length check.
    for (uint32_t u32Count : {0xFFFFFFFFu, 0x40000000u, 3u})
    {
        SBytes data = base;
        data.U32(u32Count).U32(c_u32Null).U32(c_u32Null);
        EXPECT_EQ(m_W.Load(pGroup, data), 0) << u32Count;
        // After a failed load the count must be zero, so that later code does not walk an array
        // that was never filled.
        EXPECT_EQ(pGroup->m_u32MemberCount, 0u) << u32Count;
    }
    SBytes wrong = base;
    // The handle is valid and names a real object, but one of another kind. The load has to check
    // the kind and not just that the reference resolves.
    wrong.U32(1).U32(m_W.Handle(pListener)).U32(c_u32Null).U32(c_u32Null);
    EXPECT_EQ(m_W.Load(pGroup, wrong), 0) << "a member that is no element";
    SBytes empty = base;
    // Zero members is valid data, unlike the cases above: the load succeeds and the array pointer
    // stays null.
    empty.U32(0).U32(c_u32Null).U32(c_u32Null);
    EXPECT_EQ(m_W.Load(pGroup, empty), 1);
    EXPECT_EQ(pGroup->m_ppMembers, nullptr) << "no array for no members";
}
}  // namespace
