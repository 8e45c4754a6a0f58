// The catapult: its record, its messages, and rides played frame by frame
// against test heroes and a recording outlet (the hero group's leaders, the
// volumes' contacts, sounds, pad, camera, triggers).
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/KMeca/Catapult/KTestCatapult.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

namespace
{
using kmeca::CRecordingOutlet;
using kmeca::PutValue;


// Rider Corlan (0), hitter Grummet (1), six catapult animations of 1 s but
// the winding one (4 s, so a turn is 1 s with N = 3), a straight full path
// of length 10 and a short one of 2.
struct SCatapultRig
{
    // Wires a catapult that can be ridden without a loaded level: fields are set by hand and
    // contacts are scripted in the outlet's lists. Failures here use EXPECT because gtest's ASSERT
    // macros return from the function, which a constructor does not allow.
    SCatapultRig()
    {
        for (unsigned i = 0; i < 6; ++i)
        {
            // Index 3 is the winding animation. Its 4 s with a turn count of 3 give the 1 s turn,
            // which is 4 / (3 + 1).
            m_aAnims[i].duration = i == 3 ? 4.0f : 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        for (CAnimationDictionary* p : {&m_CatapultAnims, &m_HeroAnims})
        {
            // Both dictionaries borrow the rig's own array, so the destructor has to take it back
            // from them. The winch shares the catapult's dictionary.
            p->m_ppAnimations = m_apAnims;
            p->m_u32Count = 6;
        }
        m_aHeroes[1].m_u8HeroIndex = 1;
        // One unit from the origin: inside the 6.0 set below as the leader's maximum distance, so
        // a ride is not cut short unless a test moves this hero.
        m_aHeroes[1].m_vPosition = CVector3(1.0f, 0.0f, 0.0f);
        for (khero::CTestHero& hero : m_aHeroes)
        {
            hero.m_bLog = false;
            m_Outlet.m_Heroes.push_back(&hero);
        }
        m_Outlet.m_pPlayer = &m_aHeroes[0];
        m_Outlet.m_pEntrance = &m_Entrance;
        // Gives each trigger a name in the log, so that a test can count how often it was started.
        m_Outlet.m_Triggers = {{&m_Catapult.m_oEnterTrigger, "enter trigger"}, {&m_Catapult.m_oLandTrigger, "land trigger"}};
        EXPECT_TRUE(kmeca::LoadTestLine(m_Line, {CVector3(0, 0, 0), CVector3(10, 0, 0)}));
        // The short path runs along z and the full one along x, so the rider's final position
        // tells which of the two was flown.
        EXPECT_TRUE(kmeca::LoadTestLine(m_ShortLine, {CVector3(0, 0, 0), CVector3(0, 0, 2)}));
        m_Path.m_pPath = &m_Line;
        m_ShortPath.m_pPath = &m_ShortLine;

        CKHkCatapult& c = m_Catapult;
        // Set before Start, so that whatever the catapult asks of the outside from its first call
        // on reaches the recorder and not the live services.
        c.m_pOutlet = &m_Outlet;
        c.m_apRefs[1] = &m_Node;
        c.m_pCatapultAnims = &m_CatapultAnims;
        c.m_pWinchAnims = &m_CatapultAnims;
        c.m_pHeroAnims = &m_HeroAnims;
        c.m_pEntranceVolume = &m_Entrance;
        c.m_pPaletteVolume = &m_Palette;
        c.m_pPath = &m_Path;
        c.m_pShortPath = &m_ShortPath;
        c.m_uiRiderIndex = 0;
        // Three turns are 18.85 rad. One strike at the impulse below winds about 16.7 rad, so a
        // launch takes a second strike.
        c.m_uiTurnsToLaunch = 3;
        c.m_fHitImpulse = 10.0f;
        c.m_fUnwindSpeed = 2.0f;
        c.m_fMaxSpeed = 5.0f;
        c.m_fMinSpeed = 1.0f;
        c.m_fAcceleration = 2.0f;
        c.m_fDeceleration = 2.0f;
        c.m_fLeaderMaxDistance = 6.0f;
        c.m_iContextualAction = 7;
        // The order matters: start, bring the run-time values to rest, then enter the waiting
        // state. A catapult that has just been loaded reports state 255, so frames need a state to
        // be forced first.
        c.Start();
        c.ResetCatapult();
        c.ForceState(CKHkCatapult::eStatique);
    }
    // Runs before the members are destroyed. Pointer and count are cleared together so that no
    // dictionary is left with a count over an array it does not own.
    ~SCatapultRig()
    {
        for (CAnimationDictionary* p : {&m_CatapultAnims, &m_HeroAnims})
        {
            p->m_ppAnimations = nullptr;
            p->m_u32Count = 0;
        }
    }

    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            // One Update stands for one frame, with the same fixed step of 0.01 s each time, so
            // the rides are repeatable.
            m_Catapult.Update(&m_Clock);
        }
    }
    // Rounds instead of truncating: 1.05 s over a step of 0.01 s must give 105 frames even when
    // the float quotient falls just under it.
    void Seconds(float a_fSeconds) { Frames(int(std::lround(a_fSeconds / m_fDt))); }

    // The rider walks in, is offered the catapult and grants it control.
    void Board()
    {
        // One frame of contact makes the catapult send its offer. The test hero does not answer by
        // itself, so the 0x93F reply is sent by hand below.
        m_Outlet.m_Entrance = {{&m_aHeroes[0], nullptr, CVector3()}};
        Frames(1);
        m_Outlet.m_Entrance.clear();
        // A result of 0 means the message was handled. A failed ASSERT leaves this helper alone,
        // not the test that called it.
        ASSERT_EQ(m_Catapult.MessageProc(CKHkCatapult::c_usTakeControl, &m_aHeroes[0]), 0u);
    }
    // Board, then the reception animation plays out into the winding state.
    void BoardAndWait()
    {
        Board();
        // The reception animation lasts 1 s; the five extra frames leave room for the change of
        // state.
        Seconds(1.05f);
        ASSERT_EQ(m_Catapult.GetState(), CKHkCatapult::ePreparation);
    }
    void Strike()
    {
        // A single frame of contact. Clearing it afterwards matters, since a contact that is held
        // counts as one strike and a later call must count as a new one.
        m_Outlet.m_Palette = {{&m_aHeroes[1], &m_Palette, CVector3(1, 2, 3)}};
        Frames(1);
        m_Outlet.m_Palette.clear();
    }

    // Declared first, so it is built before the nodes and volumes and destroyed after them.
    kgl::CGraphicWorld m_World;
    // Must stay above the clock, whose initialiser reads it: members are initialised in the order
    // of their declaration.
    float m_fDt = 1.0f / 100.0f;
    kgl::CTestAnimClock m_Clock{m_fDt};
    CAnimation m_aAnims[6];
    CAnimation* m_apAnims[6] = {};
    CAnimationDictionary m_CatapultAnims;
    CAnimationDictionary m_HeroAnims;
    khero::CTestHero m_aHeroes[2];
    CAnimatedNode m_Node;
    CKBoundingSphere m_Entrance;
    CKBoundingSphere m_Palette;
    CKLine m_Line;
    CKLine m_ShortLine;
    CKFlaggedPath m_Path;
    CKFlaggedPath m_ShortPath;
    CRecordingOutlet m_Outlet;
    // Declared last, so it is destroyed first, while the heroes, paths, volumes and outlet it
    // points to still exist.
    CKHkCatapult m_Catapult;
};
}  // namespace

TEST(CKHkCatapultTest, RegistrationRowsAndKinds)
{
    CKTestWorld w;
    struct SCase
    {
        unsigned m_uType;
        unsigned m_uId;
        unsigned m_uIdent;
        std::vector<unsigned> m_Kinds;
    };
    // Type, id, expected identifier, then kinds inherited through the base classes. The identifier
    // is id * 64 + type: 253 * 64 + 2 = 16194 and 4 * 64 + 6 = 262.
    std::vector<SCase> const cases = {
        {2, 253, 16194, {3458, 2, 766, 1022, 12}},
        {6, 4, 262, {2566, 6, 12}},
    };
    for (SCase const& c : cases)
    {
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uIdent);
        // Creation goes through the factory by type and id, so a class missing from its
        // registration gives null here even though the class itself compiles.
        IKBaseClass* pCreated = InternKCreateClassTI(c.m_uType, c.m_uId);
        ASSERT_NE(pCreated, nullptr) << c.m_uIdent;
        EXPECT_TRUE(pCreated->IsKindOfClass(c.m_uIdent));
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << c.m_uIdent << " " << uKind;
        }
        EXPECT_EQ(pCreated->GetClassID(), c.m_uId);
        KDeleteClass(pCreated);
    }
}

TEST(CKHkCatapultTest, TheRecordLoadsWholeAndSavesWithoutTheTriggerBlocks)
{
    kgl::CGraphicWorld w;
    CAnimatedNode winch;
    CKFlaggedPath path;
    CKFlaggedPath shortPath;
    CKCatapultCpnt cpnt;
    // Hook basics, then the 29 fields; each trigger starter is a count of 0.
    kmeca::SCatapultRecord record;
    record.m_pWinchNode = &winch;
    record.m_u32Rider = 1;
    record.m_u32Turns = 4;
    record.m_pPath = &path;
    record.m_pShortPath = &shortPath;
    // The same component fills the reserved slot and its own typed slot: the reserved one is a
    // plain serializable reference and takes an object of another class.
    record.m_pReserved = &cpnt;
    record.m_pCatapultCpnt = &cpnt;
    CKTestMemFile file;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file));
    // Marks where the catapult's own fields begin. Load reads the hook basics before them, while
    // the bytes expected from Save start here.
    size_t const uBasics = file.m_Bytes.size();
    // Receives the offset of the two trigger counts, which are 4 bytes each and are read by Load
    // but not written by Save.
    size_t uTriggers = 0;
    ASSERT_TRUE(kmeca::WriteCatapultFields(&file, record, &uTriggers));
    std::vector<unsigned char> const& rBytes = file.m_Bytes;

    CKHkCatapult catapult;
    CKTestMemFile in(rBytes);
    ASSERT_EQ(catapult.Load(&in, eSerializationLevel), 1);
    // Reaching the exact end shows that Load consumed the trigger counts too; a wrong size
    // anywhere would leave the position off.
    EXPECT_EQ(in.m_uPosition, rBytes.size());
    EXPECT_EQ(catapult.m_pWinchNode, &winch);
    EXPECT_EQ(catapult.m_uiTurnsToLaunch, 4u);
    EXPECT_EQ(catapult.m_pShortPath, &shortPath);
    EXPECT_EQ(catapult.m_pReserved, &cpnt);
    EXPECT_EQ(catapult.m_pCatapultCpnt, &cpnt);
    // This distance and the action below were not set above: they are the values the test record
    // starts with.
    EXPECT_EQ(catapult.m_fLeaderMaxDistance, 6.5f);
    EXPECT_EQ(catapult.m_iContextualAction, 0x2Au);
    // Loading enters no state, and 255 stands for that. It lies outside the four states of the
    // table.
    EXPECT_EQ(catapult.GetState(), 255);

    CKTestMemFile out;
    ASSERT_EQ(catapult.Save(&out, eSerializationLevel), 1);
    // The expected save is the loaded record from the end of the basics up to the triggers, joined
    // to what follows their 8 bytes.
    std::vector<unsigned char> expected(rBytes.begin() + long(uBasics), rBytes.begin() + long(uTriggers));
    expected.insert(expected.end(), rBytes.begin() + long(uTriggers + 8), rBytes.end());
    EXPECT_EQ(out.m_Bytes, expected);

    // Other serialization types carry nothing of the catapult's own.
    CKTestMemFile other;
    EXPECT_EQ(catapult.Save(&other, eSerializationGame), 1);
    EXPECT_TRUE(other.m_Bytes.empty());

    // A record cut anywhere fails; a path of another class fails too.
    for (size_t uCut = 0; uCut < rBytes.size(); ++uCut)
    {
        // A fresh catapult for each length, from an empty file to one byte short, so nothing read
        // by an earlier attempt can hide a missing check.
        CKHkCatapult cut;
        CKTestMemFile part(std::vector<unsigned char>(rBytes.begin(), rBytes.begin() + long(uCut)));
        EXPECT_EQ(cut.Load(&part, eSerializationLevel), 0) << uCut;
    }
    std::vector<unsigned char> wrong = rBytes;
    // Converted to the serializable base before its bytes are copied, because the record stores
    // references as raw pointers of that type.
    IKSerializable* pNotAPath = &winch;
    // The full path's reference comes after four references, two 32-bit numbers and three
    // dictionaries: 32 + 8 + 24 = 64 bytes past the basics, with 8-byte pointers.
    size_t const uPathAt = uBasics + 4 * 8 + 8 + 3 * 8;
    std::memcpy(wrong.data() + uPathAt, &pNotAPath, sizeof pNotAPath);
    CKHkCatapult bad;
    CKTestMemFile wrongIn(wrong);
    EXPECT_EQ(bad.Load(&wrongIn, eSerializationLevel), 0);

    // The component round-trips whole.
    CKTestMemFile cpntOut;
    CParticlesNodeFx fx;
    cpnt.m_pImpulseFx = &fx;
    ASSERT_EQ(cpnt.Save(&cpntOut, eSerializationLevel), 1);
    CKCatapultCpnt back;
    CKTestMemFile cpntIn(cpntOut.m_Bytes);
    ASSERT_EQ(back.Load(&cpntIn, eSerializationLevel), 1);
    EXPECT_EQ(back.m_pImpulseFx, &fx);
    EXPECT_EQ(cpntIn.m_uPosition, cpntOut.m_Bytes.size());
}

TEST(CKHkCatapultTest, OnlyTheRiderIsTakenInAndOthersPauseTheEntrance)
{
    SCatapultRig rig;
    kmeca::CTestMeca stranger;
    // Anything else at the entrance: refusal sound, then 0.5 s without testing.
    rig.m_Outlet.m_Entrance = {{&stranger, nullptr, CVector3()}};
    rig.Frames(1);
    EXPECT_EQ(rig.m_Outlet.Count("sound 5"), 1);
    rig.m_Outlet.m_Entrance = {{&rig.m_aHeroes[0], nullptr, CVector3()}};
    // 45 frames with the rider already in contact: the pause begun by the stranger holds back the
    // rider's offer as well.
    rig.Seconds(0.45f);
    EXPECT_EQ(rig.m_Outlet.Count("send 0 2366 2"), 0);
    rig.Seconds(0.1f);
    // At least one and not exactly one, because the contact stays in place for several frames
    // after the pause has run out.
    EXPECT_GE(rig.m_Outlet.Count("send 0 2366 2"), 1);  // 0x93E {catapult, 2}
    // An offer alone changes no state. The ride starts when the rider answers with 0x93F, as done
    // further down.
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);

    // 0x940 from the rider while it is not held gives nothing back and takes nothing.
    EXPECT_EQ(rig.m_Catapult.MessageProc(CKHkCatapult::c_usGiveControl, &rig.m_aHeroes[0]), 0u);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);
    EXPECT_EQ(rig.m_aHeroes[0].ExtGetExternController(), nullptr);
    // The hitter granting control is not the rider: nothing happens.
    EXPECT_EQ(rig.m_Catapult.MessageProc(CKHkCatapult::c_usTakeControl, &rig.m_aHeroes[1]), 0u);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);
    // A pointer that is not one of the heroes is ignored.
    EXPECT_EQ(rig.m_Catapult.MessageProc(CKHkCatapult::c_usTakeControl, &stranger), 0u);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);

    // The same message that was ignored from the hitter and the stranger now starts the ride:
    // control, immortality and animation control pass together, and the in-use byte goes up.
    ASSERT_EQ(rig.m_Catapult.MessageProc(CKHkCatapult::c_usTakeControl, &rig.m_aHeroes[0]), 0u);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eReception);
    EXPECT_EQ(rig.m_Outlet.Count("enter trigger"), 1);
    EXPECT_EQ(rig.m_Catapult.m_bInUse, 1);
    EXPECT_EQ(rig.m_aHeroes[0].ExtGetExternController(), &rig.m_Catapult);
    EXPECT_TRUE(rig.m_aHeroes[0].ExtGetImmortality());
    EXPECT_TRUE(rig.m_aHeroes[0].ExtGetAnimControl());
    EXPECT_EQ(rig.m_Outlet.Count("sound 3"), 1);
    // Switching heroes is blocked during the reception and allowed again once the winding state
    // begins, as checked below.
    EXPECT_TRUE(rig.m_Outlet.m_bSwitchDisabled);

    // 0x940 from a hero other than the held one changes nothing.
    EXPECT_EQ(rig.m_Catapult.MessageProc(CKHkCatapult::c_usGiveControl, &rig.m_aHeroes[1]), 0u);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eReception);
    EXPECT_EQ(rig.m_aHeroes[0].ExtGetExternController(), &rig.m_Catapult);

    // The reception's end: palette pulse to 1.4, then back to 1.0 for the winding.
    rig.Seconds(1.05f);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::ePreparation);
    EXPECT_FALSE(rig.m_Outlet.m_bSwitchDisabled);
    EXPECT_EQ(rig.m_Outlet.Count("send 1 3123 0"), 1);  // 0xC33 to the hitter with the rider's index
    float fLargest = 0.0f;
    // The pulse lasts less than these 50 frames, so its peak has to be sampled frame by frame;
    // looking at the end alone would miss it.
    for (int i = 0; i < 50; ++i)
    {
        rig.Frames(1);
        fLargest = std::max(fLargest, rig.m_Catapult.m_fPaletteScale);
    }
    // Exact float comparison: the scale must stop on its target, neither passing 1.4 nor settling
    // merely close to it.
    EXPECT_EQ(fLargest, CKHkCatapult::c_fPalettePulse);
    EXPECT_EQ(rig.m_Catapult.m_fPaletteScale, CKHkCatapult::c_fPaletteWinding);

    // The held hero giving control back: released, state 0.
    EXPECT_EQ(rig.m_Catapult.MessageProc(CKHkCatapult::c_usGiveControl, &rig.m_aHeroes[0]), 0u);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);
    EXPECT_EQ(rig.m_aHeroes[0].ExtGetExternController(), nullptr);
    EXPECT_EQ(rig.m_Catapult.m_bInUse, 0);
}

TEST(CKHkCatapultTest, OneStrikeWindsTwoTurnsAndTheWinchUnwindsBack)
{
    SCatapultRig rig;
    rig.BoardAndWait();
    // Drops what boarding logged, so that the counts below belong to the strike alone.
    rig.m_Outlet.m_Log.clear();
    // Contact held for 0.4 s: one strike only.
    rig.m_Outlet.m_Palette = {{&rig.m_aHeroes[1], &rig.m_Palette, CVector3(1, 2, 3)}};
    rig.Seconds(0.4f);
    rig.m_Outlet.m_Palette.clear();
    EXPECT_EQ(rig.m_Outlet.Count("send 1 1027"), 1);  // 0x403 to the hitter
    EXPECT_EQ(rig.m_Outlet.Count("vibrate 150 0.2"), 1);
    EXPECT_EQ(rig.m_Catapult.m_fPaletteScale, 1.0f);  // strikes leave the palette alone
    // 10 rad/s falling to 0 at 3/s: about 16.7 rad, two turns and two clicks.
    rig.Seconds(3.0f);
    // The spin lasts 10 / 3 = 3.33 s and 3.4 s have passed. The angle is 10 * 10 / (2 * 3) = 16.67
    // rad; the tolerance covers the sum over 0.01 s steps, where half a step at full speed is
    // already 0.05 rad.
    EXPECT_NEAR(rig.m_Catapult.m_fWinchAngle, 10.0f * 10.0f / 3.0f / 2.0f, 0.1f);
    // 16.67 / 6.28 = 2.65, so two whole turns are counted and each gave one click. The remaining
    // 4.1 rad stay in the angle of the current turn.
    EXPECT_EQ(rig.m_Catapult.m_uiTurns, 2u);
    EXPECT_EQ(rig.m_Outlet.Count("sound 0"), 2);
    EXPECT_NEAR(rig.m_Catapult.m_fWinchTurnAngle, rig.m_Catapult.m_fWinchAngle - 2 * CKHkCatapult::c_fTwoPi, 1e-4f);
    EXPECT_GT(rig.m_Outlet.m_iOffers, 0);  // the hitter stands within 2.0
    // Left alone, the winch unwinds to 0 and the turns fall with it.
    rig.Seconds(10.0f);
    // Exactly 0: unwinding must stop at rest and not run on into negative angles, which would
    // upset the unsigned turn count.
    EXPECT_EQ(rig.m_Catapult.m_fWinchAngle, 0.0f);
    EXPECT_EQ(rig.m_Catapult.m_uiTurns, 0u);
    // A winch wound all the way back does not end the ride; the catapult keeps waiting for another
    // strike.
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::ePreparation);
}

TEST(CKHkCatapultTest, EnoughTurnsFlyTheRiderAlongTheFullPath)
{
    SCatapultRig rig;
    rig.BoardAndWait();
    rig.m_Outlet.m_Log.clear();
    rig.Strike();
    rig.Seconds(1.0f);
    // Strikes while the winch still spins. About 8.5 rad are wound by now, and even a speed merely
    // set back to 10 adds 11.6 in the next 1.5 s: 20.1 rad, past the 18.85 of three turns.
    rig.Strike();
    rig.Seconds(1.5f);
    ASSERT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eDecollage);
    EXPECT_EQ(rig.m_Catapult.m_bShortPath, 0);
    EXPECT_TRUE(rig.m_Outlet.m_bCamera);
    EXPECT_EQ(rig.m_Outlet.Count("send 0 3123 1"), 1);  // back to the rider
    EXPECT_EQ(rig.m_Outlet.Count("vibrate 180 0.3"), 1);
    // Release then throw animations, then the flight: 10 units at most 5/s.
    rig.m_aHeroes[0].m_u32DynamicFlags |= IKHkHero::eDynInAir;
    // Enough for two animations of 1 s and a flight that takes at least 2 s, 10 units at no more
    // than 5/s.
    rig.Seconds(8.0f);
    EXPECT_EQ(rig.m_Outlet.Count("sound 2"), 1);
    EXPECT_EQ(rig.m_Outlet.Count("sound 1 loop"), 1);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);
    EXPECT_EQ(rig.m_Outlet.Count("land trigger"), 1);
    // Pairs with the looped flight sound above: a loop goes on until it is stopped, so landing has
    // to end it.
    EXPECT_EQ(rig.m_Outlet.Count("stop 1"), 1);
    EXPECT_EQ(rig.m_Catapult.m_bInUse, 0);
    EXPECT_EQ(rig.m_Catapult.m_fPaletteScale, CKHkCatapult::c_fPaletteRest);
    EXPECT_FALSE(rig.m_Outlet.m_bCamera);
    EXPECT_EQ(rig.m_aHeroes[0].ExtGetExternController(), nullptr);
    EXPECT_FALSE(rig.m_aHeroes[0].ExtGetImmortality());
    EXPECT_TRUE(rig.m_aHeroes[0].ExtGetDontJumpUntilLand());
}

TEST(CKHkCatapultTest, TheRiderSitsOnTheSeatAndFliesFromUnderTheSceneRoot)
{
    SCatapultRig rig;
    CSGBranch root;
    // Gives the scene a root for nodes that leave the seat. It is a local of this test, so it has
    // to be unset again before the test ends.
    rig.m_World.m_World.m_pPages->SetCommunSectorRootNode(&root);
    CSGHotSpot seat;
    seat.m_pNode = &rig.m_Node;
    rig.m_Catapult.m_pHotSpot = &seat;
    CAnimatedNode riderNode;
    root.AttachChild(&riderNode);
    // Slot 1 holds the hero's node. The other rides leave it as constructed, so attaching and
    // detaching are covered by this test alone.
    rig.m_aHeroes[0].m_apRefs[1] = &riderNode;
    rig.BoardAndWait();
    EXPECT_EQ(riderNode.m_pParent, &rig.m_Node);  // seated
    rig.Strike();
    rig.Seconds(1.0f);
    rig.Strike();
    rig.Seconds(1.5f);
    ASSERT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eDecollage);
    // Seated while the arm swings; taken off the seat by the throw, under the root.
    for (int i = 0; i < 800 && riderNode.m_pParent == &rig.m_Node; ++i)
    {
        // The flight must not advance while the rider is still attached to the arm, or the start
        // of the path would be skipped at the throw.
        EXPECT_EQ(rig.m_Catapult.m_fDistanceOnPath, 0.0f) << "frame " << i;
        rig.Frames(1);
    }
    EXPECT_EQ(riderNode.m_pParent, &root);
    rig.Frames(1);
    EXPECT_GT(rig.m_Catapult.m_fDistanceOnPath, 0.0f);
    // The full path runs along x, so a positive x under the root shows that the node itself
    // follows the flight and not just the stored distance.
    EXPECT_GT(riderNode.LocalMatrix().pos.x, 0.0f);  // flying the path from there

    // Its sector gone, the volumes hang under the root too.
    rig.m_Catapult.SectorNowInvalid();
    EXPECT_EQ(rig.m_Entrance.m_pParent, &root);
    EXPECT_EQ(rig.m_Palette.m_pParent, &root);
    for (CSGLeaf* p : {static_cast<CSGLeaf*>(&riderNode), static_cast<CSGLeaf*>(&rig.m_Entrance),
                       static_cast<CSGLeaf*>(&rig.m_Palette)})
    {
        // The root is destroyed before the rig, whose volumes would otherwise keep a parent that
        // no longer exists. The rider's node is a local too and leaves the root here.
        root.DetachChild(p);
    }
    // The hero outlives the local node, so its reference is cleared first; the scene root is
    // cleared for the same reason.
    rig.m_aHeroes[0].m_apRefs[1] = nullptr;
    rig.m_World.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
}

TEST(CKHkCatapultTest, AnEarlyEndThrowsOnTheShortPathWithoutTheLandTrigger)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bSwitchBack;
        float m_fHitterX;
    };
    // Each case changes one condition. The first keeps the hitter within reach at 1.0, the second
    // moves it to 7.0, beyond the maximum of 6.0.
    for (SCase const& c : {SCase{"player back on the rider", true, 1.0f}, SCase{"hitter too far", false, 7.0f}})
    {
        SCatapultRig rig;
        rig.BoardAndWait();
        rig.Strike();
        if (c.m_bSwitchBack)
        {
            // The ride has handed the lead to the hitter by now; this stands for the player taking
            // the rider back during the winding.
            rig.m_Outlet.m_pPlayer = &rig.m_aHeroes[0];
        }
        rig.m_aHeroes[1].m_vPosition.x = c.m_fHitterX;
        // One frame is enough: both conditions are tested during the winding itself, whatever the
        // number of turns reached.
        rig.Frames(1);
        ASSERT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eDecollage) << c.m_szWhat;
        EXPECT_EQ(rig.m_Catapult.m_bShortPath, 1) << c.m_szWhat;
        EXPECT_FALSE(rig.m_Outlet.m_bCamera) << c.m_szWhat;
        // Two animations of 1 s, then 2 units that take at most 2 s even at the lowest speed of
        // 1/s.
        rig.Seconds(6.0f);
        EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique) << c.m_szWhat;
        // The log was not cleared after boarding, so the one start counted here is that of the
        // boarding itself.
        EXPECT_EQ(rig.m_Outlet.Count("enter trigger"), 1) << c.m_szWhat;
        EXPECT_EQ(rig.m_Outlet.Count("land trigger"), 0) << c.m_szWhat;
        // The full path stays at z = 0, so this value can come from the short one alone. It is
        // exact because the flight stops on the path's last point.
        EXPECT_EQ(rig.m_Catapult.m_vHeroPos.z, 2.0f) << c.m_szWhat;  // the short path's end
    }
}

TEST(CKHkCatapultTest, NoHeroAbleToHitLetsTheRiderGo)
{
    SCatapultRig rig;
    // Makes the outlet answer that no hero can do the hitting; 255 is not an index of the group.
    rig.m_Outlet.m_u8Hitter = 255;
    rig.Board();
    rig.Seconds(1.05f);
    // The release is looked for one frame after the wait that lets the reception end.
    rig.Frames(1);
    EXPECT_EQ(rig.m_Catapult.GetState(), CKHkCatapult::eStatique);
    EXPECT_EQ(rig.m_aHeroes[0].ExtGetExternController(), nullptr);
    EXPECT_EQ(rig.m_Catapult.m_bInUse, 0);
    // The block on switching set while boarding must be lifted on this way out as well, or the
    // player would stay locked to one hero.
    EXPECT_FALSE(rig.m_Outlet.m_bSwitchDisabled);
}

TEST(CKHkCatapultTest, FlightSpeedStaysWithinItsLimitsAndAnEmptyPathEndsAtOnce)
{
    SCatapultRig rig;
    // Up 5 then down 5: slower climbing, faster descending, never out of [1, 5].
    EXPECT_TRUE(kmeca::LoadTestLine(rig.m_Line, {CVector3(0, 0, 0), CVector3(5, 5, 0), CVector3(10, 0, 0)}));
    // Called without boarding, so no hero is held: the flight must compute position and speed
    // without one.
    rig.m_Catapult.SetCurrentHeroForMoveOnPath();
    float fMin = 1e9f;
    float fMax = -1e9f;
    float fPrevious = rig.m_Catapult.m_fSpeed;
    bool bDropped = false;
    bool bGrew = false;
    // The path is 2 * 7.07 = 14.14 units long. At the lowest speed of 1/s a step covers 0.01, so
    // at most about 1415 steps are needed and the limit of 2000 is not what ends the loop.
    for (int i = 0; i < 2000 && !rig.m_Catapult.MoveOnPath(0.01f); ++i)
    {
        float const f = rig.m_Catapult.m_fSpeed;
        fMin = std::min(fMin, f);
        fMax = std::max(fMax, f);
        bDropped = bDropped || f < fPrevious;
        bGrew = bGrew || f > fPrevious;
        fPrevious = f;
    }
    EXPECT_GE(fMin, 1.0f);
    EXPECT_LE(fMax, 5.0f);
    EXPECT_TRUE(bDropped);
    EXPECT_TRUE(bGrew);
    // Also shows that the loop ended by arriving: a flight cut off by the step limit would stop
    // short of x = 10.
    EXPECT_NEAR(rig.m_Catapult.m_vHeroPos.x, 10.0f, 1e-3f);

    CKLine empty;
    // Two equal points make a path of length 0. The first step must report the end instead of
    // dividing by that length or waiting for progress that cannot come.
    EXPECT_TRUE(kmeca::LoadTestLine(empty, {CVector3(1, 1, 1), CVector3(1, 1, 1)}));
    rig.m_Path.m_pPath = &empty;
    rig.m_Catapult.SetCurrentHeroForMoveOnPath();
    EXPECT_TRUE(rig.m_Catapult.MoveOnPath(0.01f));
}

TEST(CKHkCatapultTest, MessagesAccessorAndTurnsWithoutWrap)
{
    SCatapultRig rig;
    CKHkCatapult& c = rig.m_Catapult;
    // The -1 differs from the rig's action 7, so the check below proves that the catapult wrote
    // its answer into the caller's array.
    int32_t ai[2] = {-1, 0};
    EXPECT_EQ(c.MessageProc(CKHkCatapult::c_usContextualAction, ai), 0u);
    EXPECT_EQ(ai[0], 7);

    // Accessor 152 answers the in-use byte; 2 stays the base's.
    SKAccessor const inUse = KAskAccessor(&c, 152);
    ASSERT_TRUE(inUse.IsValid());
    EXPECT_EQ(inUse.m_eKind, eValueBool);
    // Read before and after the byte changes: one accessor must give the current value each time,
    // not a copy from when it was asked for.
    EXPECT_EQ(inUse.Read(0).m_au8[0], 0);
    c.m_bInUse = 1;
    EXPECT_EQ(inUse.Read(0).m_au8[0], 1);
    SKAccessor const active = KAskAccessor(&c, 2);
    ASSERT_TRUE(active.IsValid());
    EXPECT_EQ(active.Read(0).m_au8[0], 1);

    // Deactivated: only the activation message is handled.
    uint8_t u8Off = 0;
    EXPECT_EQ(c.MessageProc(IKHkMeca::c_usActivation, &u8Off), 0u);
    // A result of 1 means the message was not handled. The rider's grant is refused this way and
    // the state stays as it was.
    EXPECT_EQ(c.MessageProc(CKHkCatapult::c_usTakeControl, &rig.m_aHeroes[0]), 1u);
    EXPECT_EQ(c.MessageProc(CKHkCatapult::c_usContextualAction, ai), 1u);
    EXPECT_EQ(c.GetState(), CKHkCatapult::eStatique);

    // A turn count of 0xFFFFFFFF: the time per turn stays a small positive number.
    c.m_uiTurnsToLaunch = 0xFFFFFFFF;
    c.ResetCatapult();
    EXPECT_GT(c.m_fTimePerTurn, 0.0f);
    EXPECT_TRUE(std::isfinite(c.m_fTimePerTurn));
}

// Every field of the level record a value of its own, read back in place:
// two fields read in each other's place fail here.
TEST(CKHkCatapultTest, EveryFieldOfTheRecordLandsInItsOwnPlace)
{
    kgl::CGraphicWorld w;
    CAnimatedNode winch;
    CSGLeaf palette;
    CKBoundingSphere entrance, paletteVolume;
    CAnimationDictionary catapultAnims, heroAnims, winchAnims;
    CKFlaggedPath path, shortPath;
    CSGHotSpot hotSpot;
    CKSoundDictionaryID sounds;
    CKMecaCpnt mecaCpnt;
    CKCameraSector camera;
    CCollisionMesh mesh;
    CKCatapultCpnt cpnt;
    CSGBranch reserved;
    kmeca::SCatapultRecord r;
    // A separate object for each reference and differing numbers for rider and turns, so a swap of
    // two neighbouring fields of the same type cannot go unnoticed.
    r.m_pWinchNode = &winch;
    r.m_pPaletteNode = &palette;
    r.m_pEntranceVolume = &entrance;
    r.m_pPaletteVolume = &paletteVolume;
    r.m_u32Rider = 2;
    r.m_u32Turns = 7;
    r.m_pCatapultAnims = &catapultAnims;
    r.m_pHeroAnims = &heroAnims;
    r.m_pWinchAnims = &winchAnims;
    r.m_pPath = &path;
    r.m_pShortPath = &shortPath;
    r.m_pHotSpot = &hotSpot;
    // A scene branch this time, where the earlier test used a component: the slot accepts either.
    r.m_pReserved = &reserved;
    r.m_pSounds = &sounds;
    r.m_pMecaCpnt = &mecaCpnt;
    r.m_pCameraSector = &camera;
    r.m_pCollisionMesh = &mesh;
    r.m_pCatapultCpnt = &cpnt;
    CKTestMemFile file;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file));
    size_t const uBasics = file.m_Bytes.size();
    size_t uTriggers = 0;
    ASSERT_TRUE(kmeca::WriteCatapultFields(&file, r, &uTriggers));

    CKHkCatapult c;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(c.m_pWinchNode, &winch);
    // The field has a base type, so the expected address is converted to that type before the two
    // are compared.
    EXPECT_EQ(c.m_pPaletteNode, static_cast<CSGMovable*>(&palette));
    EXPECT_EQ(c.m_pEntranceVolume, &entrance);
    EXPECT_EQ(c.m_pPaletteVolume, &paletteVolume);
    EXPECT_EQ(c.m_uiRiderIndex, 2u);
    EXPECT_EQ(c.m_uiTurnsToLaunch, 7u);
    EXPECT_EQ(c.m_pCatapultAnims, &catapultAnims);
    EXPECT_EQ(c.m_pHeroAnims, &heroAnims);
    EXPECT_EQ(c.m_pWinchAnims, &winchAnims);
    EXPECT_EQ(c.m_pPath, &path);
    EXPECT_EQ(c.m_pShortPath, &shortPath);
    // The floats checked from here on come from the record's own starting values. They all differ
    // from one another, which exposes swapped speeds or accelerations.
    EXPECT_EQ(c.m_fHitImpulse, 10.0f);
    EXPECT_EQ(c.m_pHotSpot, &hotSpot);
    EXPECT_EQ(c.m_pReserved, &reserved);
    EXPECT_EQ(c.m_pSounds, &sounds);
    EXPECT_EQ(c.m_pMecaCpnt, &mecaCpnt);
    EXPECT_EQ(c.m_fObstacleHalfSize, 1.5f);
    EXPECT_EQ(c.m_pCameraSector, &camera);
    EXPECT_EQ(c.m_fUnwindSpeed, 2.0f);
    EXPECT_EQ(c.m_pCollisionMesh, static_cast<ICollisionMesh*>(&mesh));
    EXPECT_EQ(c.m_fMaxSpeed, 9.0f);
    EXPECT_EQ(c.m_fMinSpeed, 3.0f);
    EXPECT_EQ(c.m_fAcceleration, 4.0f);
    EXPECT_EQ(c.m_fDeceleration, 5.0f);
    EXPECT_EQ(c.m_pCatapultCpnt, &cpnt);
    EXPECT_EQ(c.m_fLeaderMaxDistance, 6.5f);
    EXPECT_EQ(c.m_iContextualAction, 0x2Au);

    // Saved in the same order: the record itself, less the two trigger counts.
    CKTestMemFile out;
    ASSERT_EQ(c.Save(&out, eSerializationLevel), 1);
    // Loading and saving must agree on one order. Reading two fields in exchanged places and
    // writing them back the same way would pass here, which is why each field is also checked by
    // itself above.
    std::vector<unsigned char> expected(file.m_Bytes.begin() + long(uBasics), file.m_Bytes.begin() + long(uTriggers));
    expected.insert(expected.end(), file.m_Bytes.begin() + long(uTriggers + 8), file.m_Bytes.end());
    EXPECT_EQ(out.m_Bytes, expected);
}
