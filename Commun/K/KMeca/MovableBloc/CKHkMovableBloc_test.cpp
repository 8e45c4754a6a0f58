// The movable block: the whole push from the offer to the arrival and the
// lock; the edge cases of linking and pushing as one table; the fall over a
// ledge and the saved positions; the releases; the sliding sound; the
// messages and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/MovableBloc/KTestMovableBlocWorld.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

namespace
{
using kbloc::SBlocWorld;
using B = CKHkMovableBloc;

// The pad directions used throughout: the block's path runs along z from 0 to 6, so this one
// pushes it towards the finish and the next one pushes it back to the start.
CVector3 const c_vForward(0.0f, 0.0f, 1.0f);
CVector3 const c_vBack(0.0f, 0.0f, -1.0f);

// Asks the block for the accessor and takes the first byte of the answer as a yes or no, so the
// tests see what the level logic would read rather than the block's members.
bool Accessor(CKHkMovableBloc& a_rBloc, uint32_t a_u32Id)
{
    return KAskAccessor(&a_rBloc, a_u32Id).Read(0).m_au8[0] != 0;
}

// Both heroes gathered behind the block, pushing: state 2 reached.
void Gather(SBlocWorld& w)
{
    w.CorlanTakes();
    // A fatal assertion in a helper ends only the helper, not the test that called it. Tests that
    // depend on the state reached therefore assert it again themselves.
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateMovingHeros);
    // The cap of 100 frames keeps a hero who never arrives from hanging the test; the assertion
    // that follows then reports the state it stuck in.
    w.RunWhile(B::eStateMovingHeros, 100);
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateHerosLinkedStatic);
}

// Gathered and pushing until the block slides: state 4 reached.
void Slide(SBlocWorld& w)
{
    Gather(w);
    w.PadAll(c_vForward, true);
    // This frame takes the block from state 2 into the start delay. Without it the next loop,
    // which runs only while the block is in the start delay, would end at once.
    w.Frame();
    w.RunWhile(B::eStateStartMoving);
}

// One long run through the states in order: static, gathering, linked, start delay, sliding,
// static again at the finish. Each block of checks relies on the state the one before it left, so
// steps can't be reordered or taken out alone.
TEST(CKHkMovableBloc, HeroesLinkWalkAttachPushAndRideToTheEnd)
{
    SBlocWorld w;
    w.Ready();
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic);
    EXPECT_TRUE(Accessor(w.m_Bloc, B::c_u32AccessorAtStart));
    // Beyond the link distance nothing is offered; within it, pushing into the block, it is.
    w.m_aHeroes[0].Put(CVector3(-0.5f, 0.0f, -3.0f));
    // The pad already pushes straight at the block, so the distance alone is what keeps the offer
    // away: z -3 is 2 m short of the hot spots at z -1.
    w.m_aHeroes[0].SetPad(c_vForward, true);
    w.Frame();
    EXPECT_EQ(w.m_aHeroes[0].m_iOffers, 0);
    w.CorlanTakes();
    EXPECT_EQ(w.m_Outlet.Count("send 0 2366 0"), 1) << "0x93E with kind 0, to Corlan only";
    EXPECT_EQ(w.m_aHeroes[0].ExtGetExternController(), &w.m_Bloc);
    EXPECT_EQ(w.m_Bloc.m_uLeaderHotSpot, 0);
    EXPECT_EQ(w.m_Bloc.m_uSide, 0);
    EXPECT_EQ(w.m_Bloc.m_fDirection, 1.0f);
    // Grummet was given the other place of the side and walks behind it with path finding.
    EXPECT_EQ(w.m_Bloc.m_aHotSpots[1].m_pHero, &w.m_aHeroes[1]);
    // The two links start a frame apart. The leader is linked by the use message itself, while the
    // follower only has his place reserved and stays free until a later frame offers it to him.
    EXPECT_EQ(w.LinkState(0), B::eLinkWalkingStraight) << "a leader walks straight";
    EXPECT_EQ(w.LinkState(1), B::eLinkFree) << "linked on the next frame";
    w.Frame();
    EXPECT_EQ(w.m_aHeroes[1].ExtGetExternController(), nullptr) << "offered only: no control yet";
    EXPECT_EQ(w.m_aHeroes[1].m_pOffer, &w.m_Bloc);
    // The offer alone gives the block no control over Grummet; he has to answer with the use
    // message, as Corlan did. Sent before the offer it would be refused.
    ASSERT_EQ(w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[1]), 0u);
    EXPECT_EQ(w.LinkState(1), B::eLinkWalkingWithPF);
    w.m_aHeroes[1].m_pOffer = nullptr;  // used
    // The first walkable cell k metres behind the hot spot: walkable from 3 behind the block.
    EXPECT_NEAR(w.m_Bloc.m_vGoToPos.z, -3.0f, 1e-5f);
    // The hot spot is at z -1 and cells become walkable at -3, so the search goes 2 m back along
    // z, while x stays at the hot spot's own 0.5.
    EXPECT_NEAR(w.m_Bloc.m_vGoToPos.x, 0.5f, 1e-5f);
    EXPECT_EQ(w.m_Outlet.m_LastCharacter.m_u32Word, B::c_u32WalkMask);
    int const iFrames = w.RunWhile(B::eStateMovingHeros, 100);
    // Fewer than 100 frames shows that the loop ended because the state changed and not because it
    // ran into its cap.
    EXPECT_LT(iFrames, 100);
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateHerosLinkedStatic);
    EXPECT_GT(w.m_aHeroes[1].m_iPFSteps, 0);
    EXPECT_GT(w.m_aHeroes[1].m_iStraightSteps, 0) << "then straight to the hot spot";
    EXPECT_EQ(w.m_aHeroes[1].m_iTeleports, 0) << "within the teleport distance";
    for (int h = 0; h < 2; ++h)
    {
        // Once hung on the block the heroes are carried by its matrix, which is why the next
        // position is read as local to the block and stays the same during the slide.
        EXPECT_EQ(w.m_aHeroNodes[h].m_pParent, &w.m_Movable) << "hung on the block: " << h;
        EXPECT_TRUE(w.m_aHeroes[h].ExtGetImmortality());
        // Held off by 0.5 behind the hot spot, along its z.
        EXPECT_NEAR(w.m_aHeroNodes[h].LocalMatrix().pos.z, -1.5f, 1e-5f) << h;
    }
    // Holding, their clips run on the block's step: the animation time the
    // node keeps (and wraps into the cycle itself) moves on by each frame.
    w.PadAll(CVector3(), false);
    w.Frame();  // back from pushing to holding
    float afTimes[2] = {};
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        for (int h = 0; h < 2; ++h)
        {
            ASSERT_EQ(w.LinkState(h), B::eLinkHolding) << h;
            // The time is taken before the frame and compared after it, for each hero by himself,
            // since the two clips need not be at the same point. A clip that wrapped within these
            // three frames would fail the check.
            afTimes[h] = w.m_aHeroNodes[h].m_fTime;
        }
        w.Frame();
        for (int h = 0; h < 2; ++h)
        {
            EXPECT_NEAR(w.m_aHeroNodes[h].m_fTime, afTimes[h] + 0.1f, 1e-5f) << h;
        }
    }
    // All push: the start delay, then the slide.
    w.PadAll(c_vForward, true);
    // This frame only enters the start delay, with the timer still at 0. The four frames counted
    // below come after it: 0.1, 0.2, 0.3, and the one that finds the delay over.
    w.Frame();
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStartMoving);
    EXPECT_TRUE(w.m_Outlet.m_bSwitchDisabled);
    EXPECT_EQ(w.LinkState(0), B::eLinkPushing);
    EXPECT_EQ(w.LinkState(1), B::eLinkPushing) << "the follower follows the leader's push";
    EXPECT_EQ(w.RunWhile(B::eStateStartMoving), 4) << "0.3 s at 0.1 s a frame, then one to see it";
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateMoving);
    EXPECT_EQ(w.m_Outlet.Count("start forward"), 1);
    // Only the lines that begin with "play " are compared, so the order and number of sounds
    // started is checked whatever else the host recorded: s0 with the slide, s1 added on arrival.
    EXPECT_EQ(w.m_S->m_Host.Only("play "), std::vector<std::string>{"play s0"});
    EXPECT_FALSE(Accessor(w.m_Bloc, B::c_u32AccessorAtStart));
    float fLastZ = 0.0f;
    float fTopSpeed = 0.0f;
    int iMoving = 0;
    for (; iMoving < 100 && w.m_Bloc.GetState() == B::eStateMoving; ++iMoving)
    {
        w.Frame();
        float const fZ = w.m_Movable.LocalMatrix().pos.z;
        // Equal positions are allowed because the slide starts from rest, so its first frame need
        // not move the block.
        EXPECT_GE(fZ, fLastZ);
        fLastZ = fZ;
        // The highest speed is kept over the whole slide because the block may slow down before it
        // arrives; the last speed alone would not show that the top was reached.
        fTopSpeed = std::max(fTopSpeed, w.m_Bloc.m_oProgress.m_fSpeed);
        EXPECT_LE(w.m_Bloc.m_oProgress.m_fSpeed, 2.0f + 1e-5f) << "never past the top speed";
    }
    EXPECT_NEAR(fTopSpeed, 2.0f, 1e-5f) << "reached";
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic);
    EXPECT_NEAR(w.m_Movable.LocalMatrix().pos.z, 6.0f, 1e-4f);
    EXPECT_TRUE(Accessor(w.m_Bloc, B::c_u32AccessorAtFinish));
    EXPECT_EQ(w.m_Outlet.Count("arrive finish"), 1);
    EXPECT_EQ(w.m_S->m_Host.Only("play "), (std::vector<std::string>{"play s0", "play s1"}));
    for (int h = 0; h < 2; ++h)
    {
        EXPECT_EQ(w.m_aHeroes[h].ExtGetExternController(), nullptr) << h;
        EXPECT_EQ(w.LinkState(h), B::eLinkFree) << h;
        EXPECT_EQ(w.m_aHeroNodes[h].m_pParent, &w.m_Root) << "given back where it stands: " << h;
        // The heroes hang on the root again, so their local position is now a world one: the block
        // at 6 and the hold of 1.5 behind it give 4.5.
        EXPECT_NEAR(w.m_aHeroNodes[h].LocalMatrix().pos.z, 4.5f, 1e-4f) << h;
    }
    EXPECT_FALSE(w.m_Outlet.m_bSwitchDisabled);
    // Locked by the level logic at the finish: no new offer.
    ASSERT_EQ(w.m_Bloc.MessageProc(B::c_usLock, nullptr), 0u);
    EXPECT_TRUE(w.m_Bloc.m_bLocked);
    // The count is cleared so that the zero below speaks only of the time after the lock. Corlan
    // then stands at z 4, 1 m behind the hot spots the block has carried to z 5.
    w.m_aHeroes[0].m_iOffers = 0;
    w.m_aHeroes[0].Put(CVector3(-0.5f, 0.0f, 4.0f));
    w.m_aHeroes[0].SetPad(c_vForward, true);
    w.Frame();
    EXPECT_EQ(w.m_aHeroes[0].m_iOffers, 0);
    // The answer 0 means only that the message was known; whether the hero was taken shows in his
    // external controller, which is why both are checked.
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[0]), 0u);
    EXPECT_EQ(w.m_aHeroes[0].ExtGetExternController(), nullptr) << "an offer heard before the lock is refused";
    ASSERT_EQ(w.m_Bloc.MessageProc(B::c_usUnlock, nullptr), 0u);
    w.Frame();
    // Nothing but the lock has changed since the frame without an offer, so this offer proves that
    // the lock alone was holding it back.
    EXPECT_EQ(w.m_aHeroes[0].m_iOffers, 1);
}

// A table of cases, each run in a world of its own that is already loaded and ready. A case
// changes what it needs, drives the frames itself and checks its own result.
TEST(CKHkMovableBloc, EdgeCasesOfLinkingAndPushing)
{
    struct SCase
    {
        char const* m_szName;
        std::function<void(SBlocWorld&)> m_Run;
    };
    std::vector<SCase> const cases = {
        {"pushing towards the end it stands at stays in state 2",
         [](SBlocWorld& w) {
             // The braces make a one-element list that lives only to the end of this statement, so
             // the block has to take the value over during the call.
             w.m_Bloc.SetGameState(std::data({SApplyGameState{B::c_u32GameStatePosition, 1}}));
             // Unloading and loading the sector puts the block at its saved position, which moves
             // it from z 0 to 6 without a slide.
             w.m_Bloc.SectorUnload(0);
             w.m_Bloc.SectorLoaded(0);
             ASSERT_NEAR(w.m_Movable.LocalMatrix().pos.z, 6.0f, 1e-4f);
             // The block was moved outside a frame, so the world is brought up to date before a
             // hero is placed against its new position.
             w.UpdateWorld();
             w.m_aHeroes[0].Put(CVector3(-0.5f, 0.0f, 4.0f));
             w.m_aHeroes[0].SetPad(c_vForward, true);
             w.Frame();
             ASSERT_EQ(w.m_aHeroes[0].m_pOffer, &w.m_Bloc);
             ASSERT_EQ(w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[0]), 0u);
             w.RunWhile(B::eStateMovingHeros, 100);
             ASSERT_EQ(w.m_Bloc.GetState(), B::eStateHerosLinkedStatic);
             w.PadAll(c_vForward, true);
             // Five frames are 0.5 s: longer than the 0.3 s start delay, so a wrongly started push
             // would show, and shorter than the 1 s time-out, so the heroes are not let go
             // meanwhile.
             for (int i = 0; i < 5; ++i)
             {
                 w.Frame();
                 EXPECT_EQ(w.m_Bloc.GetState(), B::eStateHerosLinkedStatic);
             }
             EXPECT_NEAR(w.m_Movable.LocalMatrix().pos.z, 6.0f, 1e-4f) << "nothing moves";
         }},
        {"linked heroes that do not push are let go after the time-out",
         [](SBlocWorld& w) {
             Gather(w);
             // The stick still points at the block and only the push is missing, so a direction
             // without the push must not count as pushing.
             w.PadAll(c_vForward, false);
             EXPECT_EQ(w.RunWhile(B::eStateHerosLinkedStatic), 11) << "1 s at 0.1 s a frame, then the test";
             EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic);
             EXPECT_EQ(w.m_aHeroes[0].ExtGetExternController(), nullptr);
             EXPECT_EQ(w.m_aHeroes[1].ExtGetExternController(), nullptr);
         }},
        {"a pause in pushing during the start delay resets the timer only",
         [](SBlocWorld& w) {
             Gather(w);
             w.PadAll(c_vForward, true);
             w.Frame();
             w.Frame();
             w.Frame();
             ASSERT_EQ(w.m_Bloc.GetState(), B::eStateStartMoving);
             // Three frames give 0.2 and not 0.3, because the first one only enters the state and
             // the next two add 0.1 each.
             EXPECT_NEAR(w.m_Bloc.m_fTimer, 0.2f, 1e-5f);
             w.PadAll(c_vForward, false);
             w.Frame();
             EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStartMoving);
             EXPECT_EQ(w.m_Bloc.m_fTimer, 0.0f);
             EXPECT_EQ(w.LinkState(0), B::eLinkHolding) << "kept linked, holding";
             EXPECT_EQ(w.LinkState(1), B::eLinkHolding);
             w.PadAll(c_vForward, true);
             // Had the timer kept its 0.2, two frames would do: one to reach 0.3 and one to see
             // it. Four show that it began again from 0.
             EXPECT_EQ(w.RunWhile(B::eStateStartMoving), 4) << "the whole delay again";
         }},
        {"a side-1 hot spot starts a push only with flag 0x4000",
         [](SBlocWorld& w) {
             w.m_aHeroes[0].Put(CVector3(-0.5f, 0.0f, 2.0f));
             w.m_aHeroes[0].SetPad(c_vBack, true);
             w.Frame();
             // The hero stands on the far side and pushes back at the block, so place and
             // direction are right and the missing flag is the only reason for no offer.
             EXPECT_EQ(w.m_aHeroes[0].m_iOffers, 0);
             // The flag is changed on the live block without a reload; the next frame must already
             // offer the place, so the flag is read anew and not kept from loading.
             w.m_Bloc.m_u32Flags |= B::eFlagBothSides;
             w.Frame();
             EXPECT_EQ(w.m_aHeroes[0].m_iOffers, 1);
             EXPECT_EQ(w.m_Bloc.m_uSide, 1);
             // The hot spots are split evenly into two sides: of four, 0 and 1 belong to side 0
             // and 2 and 3 to side 1, so the first place of side 1 has index 2.
             EXPECT_EQ(w.m_Bloc.m_uLeaderHotSpot, 2);
             w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[0]);
             EXPECT_EQ(w.m_Bloc.m_fDirection, -1.0f) << "pushing against the block's forward axis";
         }},
        {"with two hot spots the leader pushes alone",
         [](SBlocWorld& w) {
             w.m_D.m_HotSpots = {&w.m_aSpots[0], &w.m_aSpots[2]};
             // The world was made ready with four hot spots before the case began, so that record
             // is dropped before the changed one is loaded.
             w.m_Bloc.Destroy();
             w.Ready();
             w.CorlanTakes();
             // With two hot spots each side has a single place. Index 1 is now the place on the
             // other side, so it must stay empty although a follower is waiting.
             EXPECT_EQ(w.m_Bloc.m_aHotSpots[1].m_pHero, nullptr) << "no place given to Grummet";
             w.RunWhile(B::eStateMovingHeros, 100);
             EXPECT_EQ(w.m_Bloc.GetState(), B::eStateHerosLinkedStatic);
             EXPECT_EQ(w.m_aHeroes[1].m_iOffers, 0);
             // No new pad is set: Corlan still pushes as he did when he took the offer, so this
             // frame starts the delay.
             w.Frame();
             w.RunWhile(B::eStateStartMoving);
             EXPECT_EQ(w.m_Bloc.GetState(), B::eStateMoving);
         }},
        {"a jump or an action lets go at once and the follower follows",
         [](SBlocWorld& w) {
             // Both rounds use the same world, so the second one also shows that a block let go
             // can be gathered at and pushed again.
             for (bool bJump : {true, false})
             {
                 Gather(w);
                 w.PadAll(c_vForward, true);
                 w.Frame();
                 ASSERT_EQ(w.m_Bloc.GetState(), B::eStateStartMoving);
                 // Direction and push stay as they were and only the jump or the action is new, so
                 // the release can't come from a pad that stopped pushing. Only Corlan's pad
                 // changes, yet both heroes must be freed.
                 w.m_aHeroes[0].SetPad(c_vForward, true, bJump, !bJump);
                 w.Frame();
                 EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic) << bJump;
                 for (int h = 0; h < 2; ++h)
                 {
                     EXPECT_EQ(w.m_aHeroes[h].ExtGetExternController(), nullptr) << bJump << h;
                     EXPECT_EQ(w.LinkState(h), B::eLinkFree) << bJump << h;
                 }
                 EXPECT_FALSE(w.m_Outlet.m_bSwitchDisabled);
                 // An offer left from this round would still be standing when the second round
                 // gathers, so it is cleared.
                 w.m_aHeroes[0].m_pOffer = nullptr;
             }
         }},
        {"exactly half the cone is not inside it",
         [](SBlocWorld& w) {
             float const fHalf = 45.0f * 0.01745329f;
             // A unit vector 45 degrees off the block's forward. The angle passed to the test is
             // the full cone, so 90 puts this vector exactly on the edge, while 90.5 allows 45.25
             // and takes it in.
             CVector3 const vEdge(std::sin(fHalf), 0.0f, std::cos(fHalf));
             EXPECT_FALSE(w.m_Bloc.IsJoyDirValid(0, vEdge, 90.0f));
             EXPECT_TRUE(w.m_Bloc.IsJoyDirValid(0, vEdge, 90.5f));
             EXPECT_FALSE(w.m_Bloc.IsJoyDirValid(0, c_vForward, 0.0f)) << "no cone at all";
             EXPECT_TRUE(w.m_Bloc.IsJoyDirValid(2, c_vBack, 10.0f)) << "side 1 faces the other way";
             // The four hot spots are numbered 0 to 3, so index 4 must be answered with no instead
             // of being read past the array.
             EXPECT_FALSE(w.m_Bloc.IsJoyDirValid(4, c_vForward, 90.0f)) << "no such hot spot";
         }},
        {"a walker ending its walk beyond the teleport distance is put in place",
         [](SBlocWorld& w) {
             w.CorlanTakes();
             w.Frame();
             // Grummet is held still while his walk begins, so that he can be moved by hand
             // afterwards without having come any closer.
             w.m_aHeroes[1].m_bWalks = false;
             w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[1]);
             w.Frame();
             w.m_aHeroes[1].m_bWalks = true;
             // Arrived (as a timed-out walk reports), but 3 m short of the target.
             w.m_aHeroes[1].Put(CVector3(3.5f, 0.0f, -3.0f));
             // With the target set to where he stands the walk counts as finished. His real goal
             // is at x 0.5 and he is at 3.5, so the gap of 3 m is over the teleport distance of 2.
             w.m_aHeroes[1].m_vTrackingTarget = w.m_aHeroes[1].m_vPosition;
             w.Frame();
             EXPECT_EQ(w.m_aHeroes[1].m_iTeleports, 1);
             EXPECT_TRUE(w.m_Bloc.m_aHeroLinks[1].m_bTeleported);
             w.m_aHeroes[1].m_bWalks = false;  // not waiting for the straight walk
             w.RunWhile(B::eStateMovingHeros, 20);
             EXPECT_GE(w.LinkState(1), B::eLinkHolding) << "attached";
         }},
        {"a point in no path-finding node walks to the hot spot itself",
         [](SBlocWorld& w) {
             w.m_Outlet.m_fGraphEnd = 0.0f;
             w.CorlanTakes();
             w.Frame();
             w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[1]);
             // The search for a walkable cell would have given -3, as in the first test; without a
             // path-finding node the goal stays on the hot spot at -1.
             EXPECT_NEAR(w.m_Bloc.m_vGoToPos.z, -1.0f, 1e-5f);
         }},
        {"a hero past the push component's entries cannot link",
         [](SBlocWorld& w) {
             // With a single entry only hero 0 has push data. Hero 1 is then placed and aimed just
             // as a valid leader would be, so the missing entry is all that can stop him.
             w.m_Push.m_ucCount = 1;
             w.m_aHeroes[1].Put(CVector3(-0.5f, 0.0f, -2.0f));
             w.m_aHeroes[1].SetPad(c_vForward, true);
             w.m_aHeroes[0].Put(CVector3(10.0f, 0.0f, 0.0f));
             w.m_aHeroes[0].m_u8LeaderIndex = 1;
             w.m_aHeroes[1].m_u8LeaderIndex = 1;
             // The leader lists are built from the indices, so the change takes effect only after
             // this call; the assertion after it makes sure that Grummet is a leader and not
             // refused for being a follower.
             w.m_Group.UpdateLeadersAndTrackersLists();
             ASSERT_TRUE(w.m_aHeroes[1].ExtIsLeader());
             w.Frame();
             EXPECT_EQ(w.m_aHeroes[1].m_iOffers, 0);
             // A use message sent directly, without an offer, has to be refused as well, or the
             // block would look for an entry the component does not have.
             EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[1]), 0u);
             EXPECT_EQ(w.m_aHeroes[1].ExtGetExternController(), nullptr);
             EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic);
         }},
    };
    // A fatal assertion inside a case leaves only that case's function, so the remaining cases
    // still run, and the trace adds the case's name to each failure.
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        SBlocWorld w;
        w.Ready();
        c.m_Run(w);
    }
}

TEST(CKHkMovableBloc, FallsOverTheLedgeTipsAndLiesFallen)
{
    SBlocWorld w;
    // The ledge is at half of the 6 m path, so the block loses its ground in mid-slide, well
    // before the finish.
    w.m_Outlet.m_fLedgeZ = 3.0f;
    w.Ready();
    Gather(w);
    w.PadAll(c_vForward, true);
    w.Frame();
    w.RunWhile(B::eStateStartMoving);
    int i = 0;
    for (; i < 100 && w.m_Bloc.GetState() == B::eStateMoving; ++i)
    {
        // Despite its name this accessor answers no during the slide and yes during the fall; both
        // halves are checked in this test.
        EXPECT_FALSE(Accessor(w.m_Bloc, B::c_u32AccessorMoving));
        w.Frame();
        // The state is read again because the frame may just have begun the fall, and from then on
        // the block gives no ground.
        if (w.m_Bloc.GetState() == B::eStateMoving)
        {
            EXPECT_NE(w.m_Bloc.ExtGetGroundIfOnGround(), nullptr) << "sliding on the ground it found";
        }
    }
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateFalling);
    EXPECT_GT(w.m_Bloc.m_fAbscissa, 3.0f) << "past the ledge";
    EXPECT_EQ(w.m_aHeroes[0].ExtGetExternController(), nullptr) << "the push is left";
    EXPECT_FALSE(w.m_Sounds.m_aSound[0].HasPlayingInstance()) << "the slide's sound stopped";
    EXPECT_TRUE(Accessor(w.m_Bloc, B::c_u32AccessorMoving));
    EXPECT_EQ(w.m_Bloc.ExtGetGroundIfOnGround(), nullptr) << "a falling block is no ground";
    // The two questions differ in the fall: the block still names its ground when asked for it
    // plainly, but not when asked for ground that it stands on.
    EXPECT_NE(w.m_Bloc.ExtGetGround(), nullptr);
    EXPECT_NE(w.m_Bloc.m_u32Flags & B::eFlagTurning, 0u);
    w.RunWhile(B::eStateFalling);
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic);
    EXPECT_FALSE(Accessor(w.m_Bloc, B::c_u32AccessorMoving));
    EXPECT_NE(w.m_Bloc.m_u32Flags & B::eFlagFallen, 0u);
    EXPECT_TRUE(Accessor(w.m_Bloc, B::c_u32AccessorAtFinish));
    EXPECT_EQ(w.m_Leaf.m_pParent, &w.m_Movable);
    EXPECT_NEAR(w.m_Leaf.LocalMatrix().pos.y, -0.5f, 1e-5f) << "on the fallen mount";
    // A fall ends the push at the finish too, and the level must hear of it once, not once for the
    // slide and again for the landing.
    EXPECT_EQ(w.m_Outlet.Count("arrive finish"), 1);
    // The saved positions: 0 the start, 1 the finish, 2 the finish fallen.
    struct SCase
    {
        uint32_t m_u32Value;
        bool m_bFinish;
        bool m_bFallen;
    };
    // Each value gets a new world, so nothing from the fall above or from the value before it can
    // pass for the restored position.
    for (SCase const& c : {SCase{0, false, false}, SCase{1, true, false}, SCase{2, true, true}})
    {
        SBlocWorld s;
        s.Ready();
        SApplyGameState const state{B::c_u32GameStatePosition, c.m_u32Value};
        EXPECT_EQ(s.m_Bloc.SetGameState(&state), 1);
        s.m_Bloc.SectorUnload(0);
        s.m_Bloc.SectorLoaded(0);
        EXPECT_EQ(Accessor(s.m_Bloc, B::c_u32AccessorAtFinish), c.m_bFinish) << c.m_u32Value;
        EXPECT_EQ(Accessor(s.m_Bloc, B::c_u32AccessorAtStart), !c.m_bFinish) << c.m_u32Value;
        EXPECT_EQ((s.m_Bloc.m_u32Flags & B::eFlagFallen) != 0, c.m_bFallen) << c.m_u32Value;
        EXPECT_NEAR(s.m_Movable.LocalMatrix().pos.z, c.m_bFinish ? 6.0f : 0.0f, 1e-4f) << c.m_u32Value;
        EXPECT_EQ(s.m_Leaf.m_pParent, &s.m_Movable) << c.m_u32Value;
    }
    SApplyGameState const other{5, 1};
    // The value 1 would be valid for the position, so the refusal comes from the id.
    EXPECT_EQ(w.m_Bloc.SetGameState(&other), 0);
}

// Each way of ending a push must leave the same result: no controller, no link, no immortality, no
// hero hung on the block, and hero switching allowed again.
TEST(CKHkMovableBloc, EveryReleaseGivesControlBackAndSwitchingReturns)
{
    struct SCase
    {
        char const* m_szName;
        std::function<void(SBlocWorld&)> m_Release;
    };
    std::vector<SCase> const cases = {
        {"restart", [](SBlocWorld& w) { w.m_Bloc.Restart(); }},
        {"sector unloaded", [](SBlocWorld& w) { w.m_Bloc.SectorUnload(0); }},
        {"sector loaded again", [](SBlocWorld& w) { w.m_Bloc.SectorLoaded(0); }},
        {"default state", [](SBlocWorld& w) { w.m_Bloc.SetDefaultState(false); }},
        {"slide and arrive",
         [](SBlocWorld& w) {
             w.PadAll(c_vForward, true);
             w.Frame();
             w.RunWhile(B::eStateStartMoving);
             w.RunWhile(B::eStateMoving);
         }},
        {"the stick pulled away",
         [](SBlocWorld& w) {
             // The push is kept and only the direction turns round, out of the cone, which frees
             // the heroes on the next frame; merely not pushing would have to wait for the
             // time-out.
             w.m_aHeroes[0].SetPad(c_vBack, true);
             w.Frame();
         }},
    };
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        SBlocWorld w;
        w.Ready();
        Gather(w);
        w.Frame();
        // Checked before the release, so that the same flag being off afterwards is the release's
        // doing.
        EXPECT_TRUE(w.m_Outlet.m_bSwitchDisabled);
        c.m_Release(w);
        for (int h = 0; h < 2; ++h)
        {
            EXPECT_EQ(w.m_aHeroes[h].ExtGetExternController(), nullptr) << h;
            EXPECT_EQ(w.m_Bloc.m_aHeroLinks[h].m_uLinkState, B::eLinkFree) << h;
            EXPECT_EQ(w.m_Bloc.m_aHeroLinks[h].m_pHotSpot, nullptr) << h;
            EXPECT_FALSE(w.m_aHeroes[h].ExtGetImmortality()) << h;
            // Only the block is ruled out as parent, since the point is that a later move of the
            // block no longer carries the hero.
            EXPECT_NE(w.m_aHeroNodes[h].m_pParent, &w.m_Movable) << h;
        }
        EXPECT_FALSE(w.m_Outlet.m_bSwitchDisabled);
        EXPECT_EQ(w.m_Bloc.m_uLeaderHotSpot, B::c_u8None);
    }
    // Two players: one leader lets go while the other holds; the block goes
    // back to gathering and the switch stays disabled.
    SBlocWorld w(2);
    ASSERT_EQ(w.m_Group.ExtGetNumberOfLeaders(), 2);
    w.Ready();
    w.CorlanTakes();
    // A second leader is not given a place by the first one's link as a follower is. He has to
    // stand and push at his own hot spot, get an offer and answer it.
    w.m_aHeroes[1].Put(CVector3(0.5f, 0.0f, -2.0f));
    w.m_aHeroes[1].SetPad(c_vForward, true);
    w.Frame();
    ASSERT_EQ(w.m_aHeroes[1].m_pOffer, &w.m_Bloc);
    w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[1]);
    w.RunWhile(B::eStateMovingHeros, 100);
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateHerosLinkedStatic);
    w.Frame();
    // Grummet stops pushing but stays linked, well within his time-out, while Corlan jumps. Only
    // one link ends, so the block has to go back to gathering and not to static.
    w.m_aHeroes[1].SetPad(c_vForward, false);
    w.m_aHeroes[0].SetPad(c_vForward, true, true);
    w.Frame();
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateMovingHeros) << "Grummet still holds";
    EXPECT_EQ(w.m_aHeroes[0].ExtGetExternController(), nullptr);
    EXPECT_EQ(w.m_aHeroes[1].ExtGetExternController(), &w.m_Bloc);
    EXPECT_TRUE(w.m_Outlet.m_bSwitchDisabled);
}

// A sliding block turns its shown forward axis towards the path at its rate,
// the axis kept unit long between frames. From x towards the path's z at a
// chord of 0.5 a frame, worked by hand: 28.68 degrees shown on the second
// frame, 58.67 on the third (67.5 if the turned axis were left shortened).
TEST(CKHkMovableBloc, TheForwardAxisTurnsTowardsThePathAtItsRateKeptUnitLong)
{
    SBlocWorld w;
    w.Ready();
    Slide(w);
    ASSERT_EQ(w.m_Bloc.GetState(), B::eStateMoving);
    // The axes are set only once the block slides and lie at a right angle to the path, so that
    // the whole turn happens within the measured frames.
    w.m_Bloc.m_vCurrentAt = CVector3(1.0f, 0.0f, 0.0f);
    w.m_Bloc.m_vCurrentUp = CVector3(0.0f, 1.0f, 0.0f);
    w.m_Bloc.m_fAtRotationSpeed = 5.0f;  // 0.5 a frame of 0.1 s
    // A frame shows the axis as the frame before left it, hence the first 0. One step of 0.5 from
    // (1, 0, 0) straight towards (0, 0, 1) gives (0.646, 0, 0.354), which is 28.675 degrees. Made
    // unit long, (0.877, 0, 0.480), and stepped again it gives (0.447, 0, 0.735), which is 58.671.
    float const afDegrees[3] = {0.0f, 28.675f, 58.671f};
    for (float fExpected : afDegrees)
    {
        w.Frame();
        // The angles hold only for a sliding block, so a block that arrived or fell early is
        // reported as such and not as a wrong angle.
        ASSERT_EQ(w.m_Bloc.GetState(), B::eStateMoving);
        LwMatrix const& m = w.m_Movable.LocalMatrix();
        // Measured from x towards z, so 0 is the axis as set above and 90 would be in line with
        // the path.
        EXPECT_NEAR(std::atan2(m.at.z, m.at.x) * 57.29578f, fExpected, 0.01f);
    }
}

TEST(CKHkMovableBloc, SlidingSoundFollowsTheSpeed)
{
    SBlocWorld w;
    w.Ready();
    Slide(w);
    CKSound const& slide = w.m_Sounds.m_aSound[0];
    EXPECT_TRUE(slide.HasPlayingInstance());
    EXPECT_EQ(slide.GetVolume(), 0.0f) << "from silence";
    w.Frame();
    EXPECT_EQ(slide.GetVolume(), 0.0f) << "at rest on its first frame";
    EXPECT_NEAR(slide.GetPitch(), 0.9f, 1e-6f);
    bool bFull = false;
    while (w.m_Bloc.GetState() == B::eStateMoving)
    {
        // The speed is read before the frame because the sound is set from the speed the frame
        // starts with. At 1 the volume is 0.5 and the pitch 0.95; at the top speed of 2 both are
        // 1.
        float const v = w.m_Bloc.m_oProgress.m_fSpeed;
        w.Frame();
        // The frame that arrives ends the slide and its sound, so volume and pitch are no longer
        // compared.
        if (w.m_Bloc.GetState() != B::eStateMoving)
        {
            break;
        }
        EXPECT_NEAR(slide.GetVolume(), v / 2.0f, 1e-5f);
        EXPECT_NEAR(slide.GetPitch(), v / 20.0f + 0.9f, 1e-5f);
        // The exact comparison is meant: the speed has to stop at the top speed itself, and the
        // check after the loop makes sure that full volume was really covered.
        bFull = bFull || v == 2.0f;
    }
    EXPECT_TRUE(bFull);
    // A top speed of 0 makes no fraction: silent at 0.9.
    SBlocWorld z;
    // Set before the world is made ready. Volume is speed over top speed, so here it would be 0
    // over 0, which must not reach the sound.
    z.m_Cpnt.m_fMaxSpeed = 0.0f;
    z.Ready();
    Gather(z);
    z.PadAll(c_vForward, true);
    z.Frame();
    z.RunWhile(B::eStateStartMoving);
    z.Frame();
    // The first sliding frame is silent for any block, so a second one is run in which a bad
    // fraction would show.
    z.Frame();
    EXPECT_EQ(z.m_Sounds.m_aSound[0].GetVolume(), 0.0f);
    EXPECT_NEAR(z.m_Sounds.m_aSound[0].GetPitch(), 0.9f, 1e-6f);
}

TEST(CKHkMovableBloc, MessagesAnswers)
{
    SBlocWorld w;
    w.Ready();
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usAccepted, nullptr), 0u);
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usAcceptedToo, nullptr), 0u);
    // An id the block does not handle is answered with 1, in contrast to the 0 of those it knows,
    // even when it does nothing about them.
    EXPECT_EQ(w.m_Bloc.MessageProc(0x9A0, nullptr), 1u);
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usFall, nullptr), 0u);
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic) << "falls only while sliding";
    // Data that is no hero is not taken, nor a hero never offered a place.
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usUse, &w.m_Cpnt), 0u);
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usUse, nullptr), 0u);
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usUse, &w.m_aHeroes[0]), 0u);
    EXPECT_EQ(w.m_aHeroes[0].ExtGetExternController(), nullptr);
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateStatic);
    // A lock asked away from the finish waits for an end.
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usLock, nullptr), 0u);
    EXPECT_FALSE(w.m_Bloc.m_bLocked);
    Gather(w);
    w.PadAll(c_vForward, true);
    w.Frame();
    w.RunWhile(B::eStateStartMoving);
    // The fall message counts only in the sliding state, so the block is first brought there and
    // moved for a frame. The ground is still under it, so the message alone causes the fall.
    w.Frame();
    EXPECT_EQ(w.m_Bloc.MessageProc(B::c_usFall, nullptr), 0u);
    EXPECT_EQ(w.m_Bloc.GetState(), B::eStateFalling);
    w.RunWhile(B::eStateFalling);
    EXPECT_TRUE(w.m_Bloc.m_bLocked) << "locked on arrival";
    // Deactivated, it does nothing.
    uint8_t u8Off = 0;
    w.m_Bloc.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    // The lock taken on arrival would also stop the offer. It is lifted first, so that the missing
    // offer below is due to the deactivation.
    w.m_Bloc.MessageProc(B::c_usUnlock, nullptr);
    w.m_aHeroes[0].m_iOffers = 0;
    w.m_aHeroes[0].Put(CVector3(-0.5f, 0.0f, 4.0f));
    w.Frame();
    EXPECT_EQ(w.m_aHeroes[0].m_iOffers, 0);
}

// Each field of both records takes its own value, so that two fields read
// in each other's place fail here; a value that is not finite is refused.
TEST(CKHkMovableBloc, EachStoredFieldLandsInItsOwnMemberAndNoneIsNotFinite)
{
    CCollisionMesh mesh;
    CParticlesNodeFx dust;
    CSGHotSpot aFx[2];
    CKCameraSector aSectors[2];
    SBlocWorld w;
    // References that may be empty are filled too, so that all twelve point to different objects
    // and two swapped ones can't both pass as null.
    w.m_D.m_apRefs[4] = &mesh;
    w.m_D.m_apRefs[5] = &dust;
    w.m_D.m_apMounts[2] = &aFx[0];
    w.m_D.m_apMounts[3] = &aFx[1];
    w.m_D.m_apCameras[0] = &aSectors[0];
    w.m_D.m_apCameras[1] = &aSectors[1];
    // Every float gets a value of its own starting from 1.25; the component's start from 10.5.
    kmeca::FillCountingUp(w.m_D.m_afValues, 1.25f);
    CKTestMemFile out;
    kbloc::WriteBloc(&out, w.m_D);
    CKTestMemFile in(out.m_Bytes);
    CKHkMovableBloc bloc;
    ASSERT_EQ(bloc.Load(&in, eSerializationLevel), 1);
    IKSerializable const* const apRead[12] = {bloc.m_pPushCpnt,         bloc.m_pBlocCpnt,      bloc.m_pMovable,
                                              bloc.m_pBlocLeaf,         bloc.m_pCollisionMesh, bloc.m_pDustFx,
                                              bloc.m_pMountHotSpot,     bloc.m_pFallenMountHotSpot,
                                              bloc.m_pBackFxHotSpot,    bloc.m_pFrontFxHotSpot,
                                              bloc.m_apCameraSectors[0], bloc.m_apCameraSectors[1]};
    // Entry by entry the same order as the members above. A new reference has to be added at the
    // same place in both lists, and the count raised.
    IKSerializable const* const apWritten[12] = {w.m_D.m_apRefs[0],   w.m_D.m_apRefs[1],   w.m_D.m_apRefs[2],
                                                 w.m_D.m_apRefs[3],   w.m_D.m_apRefs[4],   w.m_D.m_apRefs[5],
                                                 w.m_D.m_apMounts[0], w.m_D.m_apMounts[1], w.m_D.m_apMounts[2],
                                                 w.m_D.m_apMounts[3], w.m_D.m_apCameras[0], w.m_D.m_apCameras[1]};
    kmeca::ExpectSameReferences(apRead, apWritten, 12, "reference");
    float const afRead[6] = {bloc.m_fObstacleHalfWidth, bloc.m_fFallAcceleration, bloc.m_fFallMaxSpeed,
                             bloc.m_fFallRotationSpeed, bloc.m_fGoToTimeOut,      bloc.m_fTeleportDistance};
    kmeca::ExpectCountingUp(afRead, 6, 1.25f, "float");
    bloc.Destroy();
    kbloc::SBlocCpntData d{&w.m_Sounds.m_Sounds};
    kmeca::FillCountingUp(d.m_afValues, 10.5f);
    CKTestMemFile cpntOut;
    kbloc::WriteBlocCpnt(&cpntOut, d);
    CKTestMemFile cpntIn(cpntOut.m_Bytes);
    CKMovableBlocCpnt c;
    ASSERT_EQ(c.Load(&cpntIn, eSerializationLevel), 1);
    float const afCpnt[8] = {c.m_fPushAngle,    c.m_fStartDelay,    c.m_fLinkDistance, c.m_fMaxSpeed,
                             c.m_fAcceleration, c.m_fRotationSpeed, c.m_fLinkTimeOut,  c.m_fFallHeight};
    kmeca::ExpectCountingUp(afCpnt, 8, 10.5f, "component float");
    // A top speed or an obstacle width that is not a number would never let
    // the slide end, or put a box no grid cell can hold.
    for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        for (int i = 0; i < 6; ++i)
        {
            // Only one value of a record that has just loaded well is spoiled, so each refusal can
            // be traced to that field. Six fields and two bad values make twelve records here, and
            // the component's eight make sixteen.
            kbloc::SBlocData bad = w.m_D;
            bad.m_afValues[i] = f;
            CKTestMemFile badOut;
            kbloc::WriteBloc(&badOut, bad);
            CKTestMemFile badIn(badOut.m_Bytes);
            CKHkMovableBloc refused;
            EXPECT_EQ(refused.Load(&badIn, eSerializationLevel), 0) << "float " << i << " " << f;
            EXPECT_EQ(refused.m_aHotSpots, nullptr) << "nothing kept";
            // Destroying a block whose load was refused must work as well, since it has no hot
            // spots to give back.
            refused.Destroy();
        }
        for (int i = 0; i < 8; ++i)
        {
            kbloc::SBlocCpntData bad = d;
            bad.m_afValues[i] = f;
            CKTestMemFile badOut;
            kbloc::WriteBlocCpnt(&badOut, bad);
            CKTestMemFile badIn(badOut.m_Bytes);
            CKMovableBlocCpnt refused;
            EXPECT_EQ(refused.Load(&badIn, eSerializationLevel), 0) << "component float " << i << " " << f;
        }
    }
}

TEST(CKHkMovableBloc, RecordAndItsFailures)
{
    SBlocWorld w;
    // Only loaded, not made ready, so that what the record gives can be told from what post-load
    // adds.
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Bloc.m_uHotSpotCount, 4);
    EXPECT_EQ(w.m_Bloc.m_aHotSpots[3].m_pHotSpot, &w.m_aSpots[3]);
    EXPECT_EQ(w.m_Bloc.m_aHotSpots[3].m_uIndex, 3);
    EXPECT_EQ(w.m_Bloc.m_pPath, &w.m_Path);
    EXPECT_EQ(w.m_Bloc.m_fTeleportDistance, 2.0f);
    EXPECT_EQ(w.m_Bloc.m_aHeroLinks, nullptr) << "made at post-load";
    EXPECT_EQ(w.m_Bloc.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(w.m_Bloc.m_uHeroLinkCount, 2);
    EXPECT_EQ(w.m_Bloc.GetStateCount(), 6);
    // Loading and post-load register the six states but enter none; the block becomes static only
    // when it is made ready.
    EXPECT_EQ(w.m_Bloc.GetState(), B::c_u8None);
    CKTestMemFile saved;
    EXPECT_EQ(w.m_Bloc.Save(&saved, eSerializationLevel), 1);
    CKTestMemFile probe;
    kmeca::CTestMeca meca;
    meca.Save(&probe, eSerializationLevel);
    // A bare mechanism is saved next to it and the bytes compared, so the block must add nothing
    // of its own to a save.
    EXPECT_EQ(saved.m_Bytes, probe.m_Bytes) << "the base's only";
    // Hot-spot counts that have no two equal sides, or more than the bytes left.
    for (int iCount : {0, 1, 3, 255})
    {
        SBlocWorld b;
        b.m_D.m_iHotSpotCount = iCount;
        // 0 gives no side a place, 1 and 3 can't be halved, and 255 asks for more references than
        // the record holds, which has to be noticed before they are read.
        EXPECT_EQ(b.Load(), 0) << iCount;
        EXPECT_EQ(b.m_Bloc.m_aHotSpots, nullptr) << iCount;
    }
    CKTestMemFile out;
    kbloc::WriteBloc(&out, w.m_D);
    // Every length from nothing to one byte short is tried; the full length is left out because it
    // is the one that loads. Each cut must fail and keep no hot spots, wherever the reading
    // stopped.
    for (size_t u = 0; u < out.m_Bytes.size(); ++u)
    {
        CKHkMovableBloc bloc;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + std::ptrdiff_t(u)));
        EXPECT_EQ(bloc.Load(&in, eSerializationLevel), 0) << u;
        EXPECT_EQ(bloc.m_aHotSpots, nullptr) << u;
        bloc.Destroy();
    }
    // A reference of another kind.
    SBlocWorld b;
    // The reference is valid and the count is right, but the object is no hot spot, so the load
    // has to check the kind of what it refers to.
    b.m_D.m_HotSpots[1] = &b.m_Movable;
    EXPECT_EQ(b.Load(), 0);
    // The component's record: cut anywhere it fails.
    CKTestMemFile cpnt;
    kbloc::SBlocCpntData const d{&w.m_Sounds.m_Sounds};
    kbloc::WriteBlocCpnt(&cpnt, d);
    CKTestMemFile cpntIn(cpnt.m_Bytes);
    CKMovableBlocCpnt c;
    // The whole record is loaded first; otherwise the failures below could come from a bad record
    // and not from the cut.
    ASSERT_EQ(c.Load(&cpntIn, eSerializationLevel), 1);
    EXPECT_EQ(c.m_fFallHeight, 1.5f);
    EXPECT_EQ(c.m_pSounds, &w.m_Sounds.m_Sounds);
    for (size_t u = 0; u < cpnt.m_Bytes.size(); ++u)
    {
        CKMovableBlocCpnt cut;
        CKTestMemFile in(std::vector<uint8_t>(cpnt.m_Bytes.begin(), cpnt.m_Bytes.begin() + std::ptrdiff_t(u)));
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << u;
    }
}
}  // namespace
