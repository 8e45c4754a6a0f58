// The counter and its digit pool: the record and its refusals, the counted
// value, the digits shown for a value and where, the fade band, the ending
// fade, the state switches a driver makes, the 2D lock display calls, the
// messages, accessors and game state, and the anchor facing the camera.
#include "Commun/K/KMeca/Counter/CKHkCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
using kcounter::CValueSource;
using kcounter::SCounterData;
using kdoor::CScriptDetector;

// Two groups of ten, so each digit has two models: digit 3 is node 3 and node 13. The pool test
// counts on this, since a value with three equal digits then runs one model short.
constexpr int c_iDigitNodes = 20;

// A counter over one value source (accessor 7), its anchor at the origin, a
// pool of 20 digit models (widths 0.1 x (digit + 1)), show distance 10 with
// a fade band of 4, the leader 2 from the anchor, the camera looking along +z.
struct SCounter
{
    // Builds the world and the record's data but loads nothing, so a test can still change m_D,
    // the source or the leader before it calls Load.
    SCounter()
    {
        // At distance 2 the leader is well inside the 6 where the fade band begins, so the alpha
        // stays 255 unless a test moves him.
        m_Leader.m_vPosition = CVector3(0.0f, 0.0f, 2.0f);
        for (int i = 0; i < c_iDigitNodes; ++i)
        {
            // The material is shared, but every model has its own geometry with its own colour,
            // which lets ShownAlpha read the alpha of one model alone.
            m_aGeometries[i].m_pMaterial = &m_Material;
            m_aDigitNodes[i].m_pFirstGeometry = &m_aGeometries[i];
            m_Nodes.push_back(&m_aDigitNodes[i]);
        }
        // The widths differ from digit to digit, so an offset computed from the wrong digit's
        // width gives a wrong position.
        for (int d = 0; d < 10; ++d)
        {
            m_Widths.push_back(0.1f * float(d + 1));
        }
        m_D.m_pLeaf = &m_Node;
        m_D.m_pDetector = &m_Detector;
        m_D.m_pSounds = &m_Sounds;
        m_D.m_pNumber = &m_Number;
        m_D.m_pAnchor = &m_Anchor;
        // The argument is added to the source's value, so with 0 the counter counts m_u32Value as
        // it stands.
        m_D.m_Entries = {{&m_Source, 0, CValueSource::c_u32Value}};
    }
    ~SCounter()
    {
        // The counter goes first, while the pool and the anchor it points to still exist; then the
        // pool, then the links from the anchor to the digit nodes.
        m_Counter.Destroy();
        m_Number.Destroy();
        m_Anchor.DetachAllChilds();
        for (CNode& node : m_aDigitNodes)
        {
            // The geometries are members of this struct, so the nodes let go of them before their
            // own destructors run.
            node.m_pFirstGeometry = nullptr;
        }
    }
    // Writes a pool record to memory and reads it back through the real loader. A count below ten
    // gives a pool that loads but from which FireAt takes nothing.
    int LoadNumber(int a_iNodes = c_iDigitNodes)
    {
        CKTestMemFile out;
        kcounter::WriteNumber(&out, std::vector<IKSerializable*>(m_Nodes.begin(), m_Nodes.begin() + a_iNodes),
                              m_Widths);
        CKTestMemFile in(out.m_Bytes);
        return m_Number.Load(&in, eSerializationLevel);
    }
    // Loads both records and validates the sector; the counter is then in state 0.
    int Load()
    {
        // The pool comes first because the counter's record refers to it. m_D plays no part in
        // this step, so a test that spoils m_D sees the counter's own refusal.
        if (LoadNumber() != 1)
        {
            return 0;
        }
        CKTestMemFile out;
        kcounter::WriteCounter(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Counter.Load(&in, eSerializationLevel);
        // These calls run in the order a level makes them, and only after a successful load.
        // PostLoad must come before the value is read, because until then the entries have no
        // accessor and add nothing. A driven counter does not enter state 0 here: it stays at 255
        // until its driver switches it.
        if (iLoaded == 1)
        {
            m_Counter.PostLoad(eSerializationLevel);
            m_Counter.Start();
            m_Counter.SetDefaultState(false);
            m_Counter.SectorNowValid();
        }
        return iLoaded;
    }
    void Frame(float a_fStep = 0.1f)
    {
        // The clock moves before the update, so the counter sees this frame's step and not the
        // last one.
        m_S.m_Clock.Step(a_fStep);
        m_Counter.Update(&m_S.m_Clock);
    }
    // Brought to state 2 through its detector and updated once there.
    void Show()
    {
        // The detector is heeded from state 1, so the counter is put there first. The first frame
        // only makes the switch from 1 to 2; the second is the first update inside state 2, and a
        // 2D counter makes no display call before it.
        m_Counter.ExtCounterModeStandBy();
        m_Detector.Then({CScriptDetector::eIn});
        Frame();
        Frame();
    }
    // The shown digits, units first: (digit tag, x along the anchor).
    std::vector<std::pair<int, float>> Digits() const
    {
        // Empty slots are skipped, so an index in the result matches the decimal place only if no
        // lower slot is empty. Reading the digits also checks that each shown model hangs under
        // the anchor and is not hidden.
        std::vector<std::pair<int, float>> digits;
        for (uint8_t u8Slot : m_Counter.m_aDigitSlots)
        {
            if (u8Slot != CKHkCounter::c_u8NoSlot)
            {
                CSGLeaf const* pNode = m_Number.GetNode(u8Slot);
                digits.emplace_back(m_Number.m_aNodes[u8Slot].m_u8DigitTag, pNode->LocalMatrix().pos.x);
                EXPECT_EQ(pNode->m_pParent, &m_Anchor);
                EXPECT_EQ(pNode->m_ui32Flags & CSGLeaf::eFlagHidden, 0u);
            }
        }
        return digits;
    }
    // Counts the pool's own marks and not the counter's slots, so a model that no slot holds but
    // that was never given back is still counted.
    int UsedNodes() const
    {
        int iUsed = 0;
        for (int i = 0; i < c_iDigitNodes; ++i)
        {
            iUsed += m_Number.IsUsed(uint8_t(i)) ? 1 : 0;
        }
        return iUsed;
    }
    uint8_t ShownAlpha() const
    {
        // A slot holds a node index, and node i carries geometry i. Slot 0 must hold a model: the
        // empty mark 255 would index past the 20 geometries.
        return m_aGeometries[m_Counter.m_aDigitSlots[0]].m_Color.alpha;
    }

    // Declared first because the references below bind to its members. The counter is declared
    // last, so it is destroyed before the objects it points to.
    kchallenge::SChallengeWorld m_C;
    ksl::CSoundWorld& m_S = m_C.m_S;
    CKSoundDictionaryID& m_Sounds = m_C.m_Sounds;
    khero::CTestHero& m_Leader = m_C.m_Leader;
    kchallenge::CLockManager& m_Manager = m_C.m_Manager;
    kchallenge::CChallengeCamera& m_Camera = m_C.m_Camera;
    CMaterial m_Material;
    CGeometry m_aGeometries[c_iDigitNodes];
    CNode m_aDigitNodes[c_iDigitNodes];
    std::vector<IKSerializable*> m_Nodes;
    std::vector<float> m_Widths;
    CNode m_Anchor;
    CNode m_Node;
    CScriptDetector m_Detector;
    CValueSource m_Source;
    CKNumber m_Number;
    SCounterData m_D;
    CKHkCounter m_Counter;
};

TEST(CKHkCounterTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    {
        SCounter w;
        EXPECT_EQ(w.m_Counter.GetStateCount(), 255) << "made";
        // These values differ from the ones the other tests load, so a field the loader skips does
        // not pass by chance.
        w.m_D.m_bDriven = 1;
        w.m_D.m_fInitDigitSize = 1.5f;
        w.m_D.m_Entries[0].m_u32Argument = 5;
        ASSERT_EQ(w.Load(), 1);
        EXPECT_EQ(w.m_Counter.GetStateCount(), CKHkCounter::eStateCount) << "loaded";
        // Every field its own value, so that two swapped in the loader fail here.
        EXPECT_EQ(w.m_Counter.m_pSounds, &w.m_Sounds);
        EXPECT_EQ(w.m_Counter.m_pNumber, &w.m_Number);
        EXPECT_FLOAT_EQ(w.m_Counter.m_fShowDistance, 10.0f);
        EXPECT_FLOAT_EQ(w.m_Counter.m_fFadeDistance, 4.0f);
        EXPECT_FLOAT_EQ(w.m_Counter.m_fInitDigitSize, 1.5f);
        EXPECT_EQ(w.m_Counter.m_pAnchor, &w.m_Anchor);
        ASSERT_EQ(w.m_Counter.m_uAccessorCount, 1u);
        EXPECT_EQ(w.m_Counter.m_aAccessors[0].m_pObject, &w.m_Source);
        EXPECT_EQ(w.m_Counter.m_aAccessors[0].m_u32Argument, 5u);
        EXPECT_EQ(w.m_Counter.m_aAccessors[0].m_u32AccessorId, CValueSource::c_u32Value);
        EXPECT_EQ(w.m_Counter.m_bDriven, 1);
        EXPECT_EQ(w.m_Counter.m_b3DMode, 1);
        for (int d = 0; d < 10; ++d)
        {
            EXPECT_FLOAT_EQ(w.m_Number.m_afDigitWidths[d], 0.1f * float(d + 1)) << d;
        }
        // Node 13 is digit 3 of the second group: 3 + 10 x 1.
        EXPECT_EQ(w.m_Number.m_aNodes[13].m_u8DigitTag, 3);
        EXPECT_EQ(w.m_Counter.GetState(), 255) << "a driven counter waits for its driver";
        for (CNode const& node : w.m_aDigitNodes)
        {
            EXPECT_NE(node.m_ui32Flags & CSGLeaf::eFlagHidden, 0u) << "every model starts hidden";
        }
    }
    // Cut anywhere, the record fails and leaves no table behind.
    SCounter whole;
    CKTestMemFile out;
    // This world is never loaded; it only supplies objects and data for the record. With a second
    // entry, some cuts fall after a complete first entry, when the table already exists and has to
    // be freed again.
    whole.m_D.m_Entries.push_back({&whole.m_Source, 1, CValueSource::c_u32Flag});
    kcounter::WriteCounter(&out, whole.m_D);
    // The bound leaves out the full length, so every record tried here lacks at least one byte.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        // A new counter for each cut, so nothing left by an earlier attempt can hide a failure.
        CKHkCounter counter;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(counter.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
        EXPECT_EQ(counter.m_aAccessors, nullptr) << "cut at " << uCut;
        EXPECT_EQ(counter.m_uAccessorCount, 0u);
        counter.Destroy();
    }
    struct SCase
    {
        // Changes the data of a fresh world before Load writes the record from it; the lambdas
        // capture nothing and so convert to a plain function pointer.
        char const* m_szName;
        void (*m_pfSpoil)(SCounter&);
    };
    SCase const aCases[] = {
        {"sounds of another kind", [](SCounter& s) { s.m_D.m_pSounds = &s.m_Anchor; }},
        {"pool of another kind", [](SCounter& s) { s.m_D.m_pNumber = &s.m_Sounds; }},
        {"anchor of another kind", [](SCounter& s) { s.m_D.m_pAnchor = &s.m_Number; }},
        {"show distance NaN", [](SCounter& s) { s.m_D.m_fShowDistance = std::numeric_limits<float>::quiet_NaN(); }},
        {"entries past the bytes", [](SCounter& s) { s.m_D.m_i64EntryCount = 0xFFFFFFFF; }},
        {"one entry more than written", [](SCounter& s) { s.m_D.m_i64EntryCount = 2; }},
    };
    // Two cases give a count that does not match the single entry written: 2 runs out of bytes
    // inside the table, and 0xFFFFFFFF must be refused although no such table could be made.
    for (SCase const& c : aCases)
    {
        SCounter s;
        c.m_pfSpoil(s);
        EXPECT_EQ(s.Load(), 0) << c.m_szName;
        EXPECT_EQ(s.m_Counter.m_aAccessors, nullptr) << c.m_szName;
    }
}

TEST(CKHkCounterTest, CountsValidAccessorsInThirtyTwoBitsAndSkipsEmptyOnes)
{
    SCounter w;
    CValueSource big;
    // Added in 32 bits, 0xFFFFFFFF is the same as subtracting 1.
    big.m_u32Value = 0xFFFFFFFF;
    w.m_Source.m_u32Value = 3;
    w.m_Source.m_bFlag = true;
    w.m_D.m_Entries = {
        {&w.m_Source, 2, CValueSource::c_u32Value},  // 5
        {&w.m_Source, 0, CValueSource::c_u32Flag},   // 1
        {nullptr, 0, CValueSource::c_u32Value},      // no object
        {&w.m_Node, 0, CValueSource::c_u32Value},    // answers no such id
        {&big, 0, CValueSource::c_u32Value},         // wraps: - 1
    };
    ASSERT_EQ(w.Load(), 1);
    // 3 + 2 from the first entry, 1 from the flag, nothing from the next two, then 0xFFFFFFFF: 6 +
    // 0xFFFFFFFF wraps to 5.
    EXPECT_EQ(w.m_Counter.GetTotalAccessedValue(), 5u);
    // Entries without an object or without an answer keep their place in the table, so the later
    // ones keep their index; their accessor just stays empty.
    EXPECT_FALSE(w.m_Counter.m_aAccessors[2].m_Accessor.IsValid());
    EXPECT_FALSE(w.m_Counter.m_aAccessors[3].m_Accessor.IsValid());
    w.m_Source.m_bFlag = false;
    EXPECT_EQ(w.m_Counter.GetTotalAccessedValue(), 4u) << "read anew on every call";
}

TEST(CKHkCounterTest, ShowsTheThreeLowestDigitsWithoutLeadingZeros)
{
    struct SCase
    {
        uint32_t m_u32Value;
        // One digit stands at 0. Two stand half the units digit's width to either side: for 40
        // that is 0.5 x w(0) = 0.05. With three, the tens stand at 0, the units at minus their own
        // width and the hundreds at plus theirs: for 105, -w(5) = -0.6 and w(1) = 0.2.
        std::vector<std::pair<int, float>> m_Digits;  // units first
    };
    // w(d) = 0.1 (d + 1) at size 1.
    SCase const aCases[] = {
        {7, {{7, 0.0f}}},
        {40, {{0, -0.05f}, {4, 0.05f}}},
        {105, {{5, -0.6f}, {0, 0.0f}, {1, 0.2f}}},
        {1000, {{0, 0.0f}}},
    };
    for (SCase const& c : aCases)
    {
        SCounter w;
        w.m_Source.m_u32Value = c.m_u32Value;
        ASSERT_EQ(w.Load(), 1);
        w.Show();
        ASSERT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateVisible);
        // The value itself is not cut to three digits: 1000 is kept whole while its three lowest
        // digits, 000, are shown as a single 0.
        EXPECT_EQ(w.m_Counter.m_uValue, c.m_u32Value);
        std::vector<std::pair<int, float>> const digits = w.Digits();
        ASSERT_EQ(digits.size(), c.m_Digits.size()) << c.m_u32Value;
        for (size_t i = 0; i < digits.size(); ++i)
        {
            EXPECT_EQ(digits[i].first, c.m_Digits[i].first) << c.m_u32Value << " digit " << i;
            EXPECT_NEAR(digits[i].second, c.m_Digits[i].second, 1e-6f) << c.m_u32Value << " digit " << i;
        }
        EXPECT_EQ(w.UsedNodes(), int(c.m_Digits.size())) << "leading zeros go back to the pool";
    }
}

TEST(CKHkCounterTest, FollowsItsValueAndDigitsFadeInTheBandAndGoBeyondIt)
{
    SCounter w;
    w.m_Source.m_u32Value = 12;
    ASSERT_EQ(w.Load(), 1);
    w.Show();
    ASSERT_EQ(w.Digits().size(), 2u);
    // From 12 to 3 the tens digit disappears and the units digit changes, so the models of both
    // old digits must go back for the count of used nodes to drop to 1.
    w.m_Source.m_u32Value = 3;
    w.Frame();
    EXPECT_EQ(w.m_Counter.m_uValue, 3u);
    ASSERT_EQ(w.Digits().size(), 1u);
    EXPECT_EQ(w.UsedNodes(), 1);

    struct SCase
    {
        float m_fDistance;
        // The result is cut, not rounded: at 7, 3 x 63.75 = 191.25 gives 191; at 9.5, 31.875 gives
        // 31; at 8, 127.5 gives 127. The case at 8 comes after the one at 10.5, so it also shows
        // that the digits come back once the leader returns, and it leaves the alpha of 127 that
        // the lock check below relies on.
        int m_iAlpha;  // -1: beyond the show distance
    };
    // Show distance 10, fade band 4: full alpha up to 6, then (10 - d) x 255 / 4.
    SCase const aCases[] = {{2.0f, 255}, {6.0f, 255}, {7.0f, 191}, {9.5f, 31}, {10.5f, -1}, {8.0f, 127}};
    for (SCase const& c : aCases)
    {
        w.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, c.m_fDistance);
        w.Frame();
        // Beyond the show distance the anchor itself is hidden, in addition to the digits being
        // given back.
        bool const bHidden = (w.m_Anchor.m_ui32Flags & CSGLeaf::eFlagHidden) != 0;
        EXPECT_EQ(bHidden, c.m_iAlpha < 0) << c.m_fDistance;
        if (c.m_iAlpha < 0)
        {
            EXPECT_EQ(w.UsedNodes(), 0) << "given back beyond the show distance";
            EXPECT_EQ(w.m_Counter.m_uAlpha, 0);
            // No slot holds a model here, so ShownAlpha has nothing to read.
            continue;
        }
        ASSERT_EQ(w.Digits().size(), 1u) << c.m_fDistance;
        // The counter's alpha and the colour of the model are checked apart, since the first could
        // be right without ever reaching the geometry.
        EXPECT_EQ(w.m_Counter.m_uAlpha, c.m_iAlpha) << c.m_fDistance;
        EXPECT_EQ(w.ShownAlpha(), c.m_iAlpha) << c.m_fDistance;
    }
    // 0x997 locks the fade: the alpha no longer follows the distance.
    ASSERT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usLockFade, nullptr), 0u);
    // At distance 2 an unlocked fade would bring the alpha back to 255; it keeps the 127 of the
    // last case.
    w.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, 2.0f);
    w.Frame();
    EXPECT_EQ(w.m_Counter.m_uAlpha, 127);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateVisible) << "only a 2D counter completes on 0x997";
}

TEST(CKHkCounterTest, EndingWaitsAFifthOfASecondThenFadesInNineFramesAtThirtyPerSecond)
{
    SCounter w;
    w.m_Source.m_u32Value = 7;
    ASSERT_EQ(w.Load(), 1);
    w.Show();
    w.m_Counter.ExtCounterFinish();
    ASSERT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateEnding);
    ASSERT_EQ(w.Digits().size(), 1u) << "the digits are placed on entering";
    EXPECT_EQ(w.m_Counter.m_uAlpha, 255);
    // At this step the alpha falls by 900 / 30 = 30 a frame. 255 / 30 = 8.5, so eight steps lead
    // down to 15 and the ninth stops at 0 instead of going below it.
    float const fStep = 1.0f / 30.0f;
    int iWaiting = 0;
    float fGrown = 0.0f;
    std::vector<int> alphas;
    // The limit of 40 only ends the loop if the counter never completes; a normal ending takes
    // about 17 frames: 6 or 7 waiting, 9 fading and one to switch.
    for (int i = 0; i < 40 && w.m_Counter.GetState() == CKHkCounter::eStateEnding; ++i)
    {
        w.Frame(fStep);
        // The frame that reaches state 4 is left out, or its alpha would be added to the list as a
        // tenth value.
        if (w.m_Counter.GetState() != CKHkCounter::eStateEnding)
        {
            break;
        }
        // A frame counts as waiting only until the first fading alpha has been recorded.
        if (alphas.empty() && w.m_Counter.m_uAlpha == 255)
        {
            ++iWaiting;
            continue;
        }
        alphas.push_back(w.m_Counter.m_uAlpha);
        fGrown = w.m_Counter.m_fDigitSize;
        if (w.m_Counter.m_uAlpha)
        {
            EXPECT_EQ(w.ShownAlpha(), w.m_Counter.m_uAlpha);
            // The model itself takes the size as it grows.
            CSGLeaf const* pNode = w.m_Number.GetNode(w.m_Counter.m_aDigitSlots[0]);
            ASSERT_NE(pNode, nullptr);
            // The digit is not turned relative to the anchor, so right.x of its local matrix is
            // its scale.
            EXPECT_NEAR(pNode->LocalMatrix().right.x, w.m_Counter.m_fDigitSize, 1e-5f);
        }
    }
    // 0.2 s is six steps of 1/30 s, but the rounded sum of the steps can fall just short of the
    // delay, so a seventh frame is accepted.
    EXPECT_GE(iWaiting, 6) << "nothing fades in the first 0.2 s";
    EXPECT_LE(iWaiting, 7);
    EXPECT_EQ(alphas, (std::vector<int>{225, 195, 165, 135, 105, 75, 45, 15, 0}));
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateCompleted) << "the frame after alpha 0";
    EXPECT_EQ(w.UsedNodes(), 0);
    // Size 1 plus nine steps of 0.7 / 30, about 1.21.
    EXPECT_NEAR(fGrown, 1.0f + 9.0f * 0.7f * fStep, 1e-5f) << "the digits grew while fading";
    // Entering state 4 leaves the counter activated; the next update there clears the flag. In
    // between, ExtCounterModeOFF can still bring it back to state 0.
    EXPECT_TRUE(w.m_Counter.IsActivated());
    w.Frame(fStep);
    EXPECT_FALSE(w.m_Counter.IsActivated()) << "cleared by an update in state 4";
}

TEST(CKHkCounterTest, DriverSwitchesFromEveryState)
{
    using F = void (CKHkCounter::*)();
    struct SOp
    {
        char const* m_szName;
        F m_pf;
    };
    SOp const aOps[] = {{"stand by", &CKHkCounter::ExtCounterModeStandBy},
                        {"hide", &CKHkCounter::ExtCounterHide},
                        {"show", &CKHkCounter::ExtCounterShow},
                        {"finish", &CKHkCounter::ExtCounterFinish},
                        {"off", &CKHkCounter::ExtCounterModeOFF}};
    struct SFrom
    {
        char const* m_szName;
        std::vector<F> m_Path;
        bool m_bDeactivated;
        // Read across a row for one starting state: from 0, for instance, stand by and hide give
        // 1, show changes nothing, finish gives 3 and off stays at 0.
        int m_aiExpected[5];  // per op above
    };
    SFrom const aFrom[] = {
        {"0", {&CKHkCounter::ModuleInit_StateON}, false, {1, 1, 0, 3, 0}},
        {"1", {&CKHkCounter::ModuleInit_StateON, &CKHkCounter::ExtCounterModeStandBy}, false, {1, 1, 2, 3, 0}},
        {"2",
         {&CKHkCounter::ModuleInit_StateON, &CKHkCounter::ExtCounterModeStandBy, &CKHkCounter::ExtCounterShow},
         false,
         {1, 1, 2, 3, 0}},
        {"3", {&CKHkCounter::ModuleInit_StateON, &CKHkCounter::ExtCounterFinish}, false, {1, 1, 3, 3, 0}},
        {"4 activated", {&CKHkCounter::ModuleInit_StateOFF}, false, {4, 4, 4, 4, 0}},
        {"4 deactivated", {&CKHkCounter::ModuleInit_StateOFF}, true, {4, 4, 4, 4, 4}},
    };
    // A new world for each of the 30 pairs, because an operation changes the state the next one
    // would start from.
    for (SFrom const& from : aFrom)
    {
        for (int iOp = 0; iOp < 5; ++iOp)
        {
            SCounter w;
            // A driven counter makes no switch of its own while loading, and no frame is run here,
            // so the result comes from the path and the one operation alone.
            w.m_D.m_bDriven = 1;
            ASSERT_EQ(w.Load(), 1);
            for (F pf : from.m_Path)
            {
                (w.m_Counter.*pf)();
            }
            // ModuleInit_StateOFF deactivates the counter. Setting the flag again gives the
            // activated form of state 4, the one that ExtCounterModeOFF is allowed to leave.
            if (!from.m_bDeactivated)
            {
                w.m_Counter.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
            }
            (w.m_Counter.*aOps[iOp].m_pf)();
            EXPECT_EQ(w.m_Counter.GetState(), from.m_aiExpected[iOp]) << "from " << from.m_szName << ", "
                                                                       << aOps[iOp].m_szName;
        }
    }
}

TEST(CKHkCounterTest, TwoDimensionalCounterDrivesTheLockDisplayInOrder)
{
    SCounter w;
    w.m_D.m_b3DMode = 0;
    w.m_Source.m_u32Value = 3;
    ASSERT_EQ(w.Load(), 1);
    // The number after hide is the argument of the call: 0 for an ordinary hide, 1 when the
    // counter has completed.
    EXPECT_EQ(w.m_Manager.m_Log, (std::vector<std::string>{"hide 0"})) << "state 0 entered";
    w.m_Manager.m_Log.clear();
    w.m_Counter.ExtCounterModeStandBy();
    // One event is used per frame: Enter makes the switch to state 2, the two In frames refresh
    // the display, and Out sends the counter back to state 1.
    w.m_Detector.Then({CScriptDetector::eEnter, CScriptDetector::eIn, CScriptDetector::eIn, CScriptDetector::eOut});
    w.Frame();  // 1 -> 2
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateVisible);
    EXPECT_TRUE(w.m_Manager.m_Log.empty());
    w.Frame();
    w.m_Source.m_u32Value = 2;
    w.Frame();
    w.Frame();  // refreshed, then out of the zone: back to 1
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateStandBy);
    // The first update in state 2 logs both show 3 and refresh 3. The frame that leaves the zone
    // still refreshes the value before it hides the display.
    EXPECT_EQ(w.m_Manager.m_Log, (std::vector<std::string>{"show 3", "refresh 3", "refresh 2", "refresh 2", "hide 0"}));
    EXPECT_FALSE(w.m_Counter.m_bVisible);

    // Finished: after the delay, state 4 refreshes the value and hides the display for good.
    w.m_Manager.m_Log.clear();
    w.m_Source.m_u32Value = 0;
    w.m_Counter.ExtCounterFinish();
    // The loop stops as soon as state 4 is reached, before an update there can deactivate the
    // counter; the ExtCounterModeOFF below needs it still activated.
    for (int i = 0; i < 10 && w.m_Counter.GetState() != CKHkCounter::eStateCompleted; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateCompleted);
    // Nothing is logged while state 3 waits; both calls come with state 4, the value first so that
    // the display gets the final 0.
    EXPECT_EQ(w.m_Manager.m_Log, (std::vector<std::string>{"refresh 0", "hide 1"}));
    // From state 4 the display is not hidden again.
    w.m_Manager.m_Log.clear();
    w.m_Counter.ExtCounterModeOFF();
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateModeOFF);
    // Entering state 0 after loading logged a hide; entering it from state 4 logs none.
    EXPECT_TRUE(w.m_Manager.m_Log.empty());

    // 0x997 in 2D completes at once.
    w.m_Counter.ExtCounterModeStandBy();
    ASSERT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usLockFade, nullptr), 0u);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateCompleted);
}

TEST(CKHkCounterTest, MessagesAccessorsAndGameState)
{
    SCounter w;
    // No frame is run in this test. An update in the visible state reads the sources again and
    // would replace the 42 set by message, which the accessor check further down still expects.
    ASSERT_EQ(w.Load(), 1);
    uint8_t u8Value = 42;
    w.m_Counter.m_u32Flags &= ~IKHkMeca::c_u32FlagActivated;
    // MessageProc answers 0 for a message it handled and 1 for one it did not.
    EXPECT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usSetValue, &u8Value), 1u) << "deactivated: ignored";
    EXPECT_EQ(w.m_Counter.m_uValue, 0u);
    EXPECT_TRUE(w.m_S.m_Host.Only("play ").empty());
    EXPECT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usActivateModeOff, nullptr), 1u) << "deactivated: ignored";

    uint8_t u8On = 1;
    // Activation still gets through to a deactivated counter, otherwise it could not be turned on
    // again.
    ASSERT_EQ(w.m_Counter.MessageProc(IKHkMeca::c_usActivation, &u8On), 0u);
    EXPECT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usSetValue, &u8Value), 0u);
    EXPECT_EQ(w.m_Counter.m_uValue, 42u);
    // The digits are stored units first, so 42 gives 2, then 4.
    EXPECT_EQ(w.m_Counter.m_aDigits[0], 2);
    EXPECT_EQ(w.m_Counter.m_aDigits[1], 4);
    EXPECT_EQ(w.m_S.m_Host.Only("play ").size(), 1u);
    EXPECT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usSetValue, nullptr), 1u) << "no data";
    EXPECT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usStandBy, nullptr), 0u);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateStandBy);
    EXPECT_EQ(w.m_Counter.MessageProc(CKHkCounter::c_usModeOff, nullptr), 0u);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateModeOFF);
    EXPECT_EQ(w.m_Counter.MessageProc(0x998, nullptr), 1u);

    struct SAccessor
    {
        uint32_t m_u32Id;
        int32_t m_i32Expected;
    };
    // Set by hand, as the counter is in state 0 and has not been shown, so that accessor 155 has a
    // true value to return.
    w.m_Counter.m_bVisible = 1;
    for (SAccessor const& a : {SAccessor{153, 42}, SAccessor{154, 1}, SAccessor{155, 1}})
    {
        SKAccessor const accessor = KAskAccessor(&w.m_Counter, a.m_u32Id);
        ASSERT_TRUE(accessor.IsValid()) << a.m_u32Id;
        UKValue const value = accessor.Read(0);
        // The value accessor answers with a 32-bit integer, the two flags with one byte, so each
        // is read through its own member of the union.
        EXPECT_EQ(a.m_u32Id == 153 ? value.m_i32 : value.m_au8[0], a.m_i32Expected) << a.m_u32Id;
    }
    EXPECT_TRUE(KAskAccessor(&w.m_Counter, IKHkMeca::c_u32AccessorIsActivate).IsValid()) << "the base's";

    SApplyGameState state;
    state.m_u32Kind = CKHkCounter::c_u32GameStateOn;
    state.m_u32Value = 1;
    EXPECT_EQ(w.m_Counter.SetGameState(&state), 1);
    // The sense is reversed: a state value of 1 clears m_bStateOn, and 0 sets it.
    EXPECT_EQ(w.m_Counter.m_bStateOn, 0);
    state.m_u32Value = 0;
    EXPECT_EQ(w.m_Counter.SetGameState(&state), 1);
    EXPECT_EQ(w.m_Counter.m_bStateOn, 1);
    state.m_u32Kind = 2;
    EXPECT_EQ(w.m_Counter.SetGameState(&state), 0);
    // A completed counter restarts completed and deactivated.
    state.m_u32Kind = CKHkCounter::c_u32GameStateOn;
    state.m_u32Value = 1;
    w.m_Counter.SetGameState(&state);
    // Restart is what turns the cleared m_bStateOn into state 4 and a deactivated counter.
    w.m_Counter.Restart();
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateCompleted);
    EXPECT_FALSE(w.m_Counter.IsActivated());
}

TEST(CKHkCounterTest, AnchorFacesTheCamera)
{
    struct SCase
    {
        CVector3 m_v;
        // (1, 7, -1): the height is dropped and (1, -1) normalised gives x = 0.707, acos is pi/4,
        // and as z is negative the result is 2pi - pi/4 = 1.75pi. A vertical vector is not the
        // null vector: its horizontal x is 0, which gives pi/2.
        float m_fYaw;
    };
    float const fPi = 3.1415927f;
    SCase const aCases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f},          {{1.0f, 0.0f, 0.0f}, 0.0f},
        {{-2.0f, 0.0f, 0.0f}, fPi},          {{0.0f, 0.0f, 1.0f}, 0.5f * fPi},
        {{0.0f, 0.0f, -3.0f}, 1.5f * fPi},   {{0.0f, 5.0f, 0.0f}, 0.5f * fPi},
        {{1.0f, 7.0f, -1.0f}, 1.75f * fPi},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_NEAR(CKHkCounter::GetYAngleFromVector(c.m_v), c.m_fYaw, 1e-5f)
            << c.m_v.x << " " << c.m_v.y << " " << c.m_v.z;
    }
    SCounter w;
    w.m_Source.m_u32Value = 5;
    ASSERT_EQ(w.Load(), 1);
    w.m_Camera.m_vCurrentAt = CVector3(1.0f, 0.0f, 0.0f);  // yaw 0: turned by 90 degrees
    w.Show();
    // A reference to the anchor's own matrix, so the checks after the next frame read the new
    // orientation through it.
    LwMatrix const& m = w.m_Anchor.LocalMatrix();
    EXPECT_NEAR(m.at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.at.z, 0.0f, 1e-5f);
    w.m_Camera.m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);  // yaw 90 degrees: not turned
    w.Frame();
    EXPECT_NEAR(m.at.z, 1.0f, 1e-5f);
    EXPECT_NEAR(m.right.x, 1.0f, 1e-5f);
    w.m_Counter.ExtCounterSetPosition(CVector3(1.0f, 2.0f, 3.0f));
    // The position is in the matrix straight after the call, without an update.
    EXPECT_EQ(CVector3(w.m_Anchor.LocalMatrix().pos), CVector3(1.0f, 2.0f, 3.0f));
}

// Hung in a level, under a node of its own: the place a driver gives it and
// the digits' places along it reach the world (drawn there, measured against
// the leader there) with the scene graph's next update, which recomputes
// only what was marked moved.
TEST(CKHkCounterTest, AnchorHungInTheLevelTakesItsPlaceInTheWorld)
{
    SCounter w;
    CNode root;
    w.m_Source.m_u32Value = 12;
    root.AttachChild(&w.m_Anchor);
    ASSERT_EQ(w.Load(), 1);
    // One full update places everything in the world first; the later ones pass false and so reach
    // only nodes marked as moved.
    root.UpdateSceneGraph(true);
    // The leader 2 before the place the anchor is given, 30 from where it was loaded.
    CVector3 const vPlace(30.0f, 1.5f, 0.0f);
    // If the distance were still taken from the old place it would be about 30, beyond the show
    // distance of 10, and no digit would appear.
    w.m_Leader.m_vPosition = CVector3(30.0f, 1.5f, 2.0f);
    w.m_Counter.ExtCounterSetPosition(vPlace);
    root.UpdateSceneGraph(false);
    EXPECT_EQ(CVector3(w.m_Anchor.WorldMatrix().pos), vPlace);
    w.Show();
    root.UpdateSceneGraph(false);
    ASSERT_EQ(w.Digits().size(), 2u) << "the leader measured against the anchor's old place";
    EXPECT_EQ(w.m_Counter.m_uAlpha, 255);
    // The digits side by side about it: the units at -0.5 w(2), the tens at +0.5 w(2), w(2) = 0.3.
    CSGLeaf const* const pUnits = w.m_Number.GetNode(w.m_Counter.m_aDigitSlots[0]);
    CSGLeaf const* const pTens = w.m_Number.GetNode(w.m_Counter.m_aDigitSlots[1]);
    EXPECT_NEAR(std::fabs(pUnits->WorldMatrix().pos.x - vPlace.x), 0.15f, 1e-5f);
    EXPECT_NEAR(std::fabs(pTens->WorldMatrix().pos.x - vPlace.x), 0.15f, 1e-5f);
    // The camera looks along +z, so the anchor is not turned and its x axis is that of the world;
    // the signed difference also fixes which side the tens are on.
    EXPECT_NEAR(pTens->WorldMatrix().pos.x - pUnits->WorldMatrix().pos.x, 0.3f, 1e-5f);
    // root is declared after w and so is destroyed first; the anchor belongs to w and is taken off
    // before that.
    root.DetachChild(&w.m_Anchor);
}

TEST(CKHkCounterTest, PoolTakesFreeModelsOnlyAndACounterShortOfModelsLeavesTheSlotEmpty)
{
    SCounter w;
    ASSERT_EQ(w.LoadNumber(9), 1);
    // The digit wanted is not an argument of FireAt: the caller sets it here first and reads the
    // chosen node from m_uLastIndex afterwards.
    w.m_Number.m_uRequestedDigit = 3;
    // An index outside the pool, so any write by FireAt would show.
    w.m_Number.m_uLastIndex = 77;
    w.m_Number.FireAt(CVector3(1.0f, 0.0f, 0.0f), CVector3(), 0.0f, nullptr, nullptr, 1.0f);
    EXPECT_EQ(w.m_Number.m_uLastIndex, 77) << "fewer than ten nodes: nothing";
    EXPECT_FALSE(w.m_Number.IsUsed(3));

    // 111 needs three models of 1; the pool of 20 has two.
    SCounter s;
    s.m_Source.m_u32Value = 111;
    ASSERT_EQ(s.Load(), 1);
    s.Show();
    // The slots are filled units first from the lowest free group: node 1, then 1 + 10 = 11. The
    // hundreds would need node 21, which a pool of 20 does not have.
    EXPECT_EQ(s.m_Counter.m_aDigitSlots[0], 1);
    EXPECT_EQ(s.m_Counter.m_aDigitSlots[1], 11);
    EXPECT_EQ(s.m_Counter.m_aDigitSlots[2], CKHkCounter::c_u8NoSlot) << "no model: no node";
    EXPECT_EQ(s.Digits().size(), 2u);
    EXPECT_EQ(s.m_Anchor.m_pFirstChild != nullptr, true);
    int iChildren = 0;
    // Counting the anchor's children shows that the empty slot attached nothing in place of the
    // missing model.
    for (CSGLeaf* p = s.m_Anchor.m_pFirstChild; p; p = p->m_pNext)
    {
        ++iChildren;
    }
    EXPECT_EQ(iChildren, 2);

    // Killing a model hides it and takes it off its branch.
    s.m_Number.m_ui8ActiveCount = 1;
    s.m_Number.KillProjectile(1);
    EXPECT_EQ(s.m_aDigitNodes[1].m_pParent, nullptr);
    EXPECT_NE(s.m_aDigitNodes[1].m_ui32Flags & CSGLeaf::eFlagHidden, 0u);
    EXPECT_EQ(s.m_Number.m_ui8ActiveCount, 0);
}
}  // namespace
