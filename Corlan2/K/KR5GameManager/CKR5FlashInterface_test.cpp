// The Flash interface base: its record (lists filled from their last place,
// counts bounded by the bytes left), the name lookup, the player's control,
// the particle triggers, the decorations and the pie gauge.
#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// A reference with this handle loads as a null pointer.
constexpr uint32_t c_uFuiNull = 0xFFFFFFFF;

// Record bytes; references are places in the fixture's table.
struct SFuiBytes
{
    std::vector<unsigned char> m_Bytes;
    // Appends the four bytes in the machine's own order and returns the object, so that a record
    // can be written as one chain of calls.
    SFuiBytes& U32(uint32_t a_u)
    {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_u);
        m_Bytes.insert(m_Bytes.end(), p, p + 4);
        return *this;
    }
    SFuiBytes& F32(float a_f)
    {
        uint32_t u;
        // The float's bits are copied rather than read through a cast pointer, which the aliasing
        // rules of C++ forbid.
        std::memcpy(&u, &a_f, 4);
        return U32(u);
    }
    // Written exactly like a number; the separate name marks the fields that the loader turns into
    // pointers.
    SFuiBytes& Ref(uint32_t a_uHandle) { return U32(a_uHandle); }
};

// The objects records name: 0 the player, 1-3 texts, 4-5 incoming messages,
// 6 an outgoing one, 7 a hot spot, 8-9 movable nodes, 10-11 particle nodes,
// 12 a plain node, 13 an animation.
struct SFuiWorld
{
    SFuiWorld()
    {
        // Both particle nodes take this same name as their model name below, so the two strings
        // must change together.
        m_Host.m_Settings["Fx"] = true;
        for (CParticlesNodeFx* p : {&m_aParticles[0], &m_aParticles[1]})
        {
            std::strcpy(p->m_szModelName, "Fx");
        }
        // The position in this list is the handle a record uses, so 8 gives m_aNodes[0] and 13 the
        // animation. Inserting an object anywhere but at the end shifts the handles written in the
        // tests.
        m_Objects = {&m_UI,         &m_aTexts[0],     &m_aTexts[1], &m_aTexts[2], &m_aIn[0],
                     &m_aIn[1],     &m_Out,           &m_HotSpot,   &m_aNodes[0], &m_aNodes[1],
                     &m_aParticles[0], &m_aParticles[1], &m_Plain,  &m_Animation};
        m_Loading.m_pObjects = &m_Objects;
        m_G.m_World.m_pPages->SetGameLoop(&m_Loop);
        m_Time.m_pTime = &m_Clock;
    }
    ~SFuiWorld()
    {
        m_Time.m_pTime = nullptr;
        // The loop is declared after the graphic world and dies first, so the pages would
        // otherwise keep the address of a dead object.
        m_G.m_World.m_pPages->SetGameLoop(nullptr);
        // Done in the destructor's body, while the host, the clock and the graphic world are all
        // still alive.
        for (CParticlesNodeFx& r : m_aParticles)
        {
            r.Destroy();
        }
    }
    // Runs the bytes through Load as a level record and, if asked, reports how far the file was
    // read, which lets a test prove that no byte was left over.
    int Load(CKR5FlashInterface& a_rUI, SFuiBytes const& a_Bytes, size_t* a_pConsumed = nullptr)
    {
        CKTestMemFile file(a_Bytes.m_Bytes, &m_Loading);
        int const iResult = a_rUI.Load(&file, eSerializationLevel);
        if (a_pConsumed)
        {
            *a_pConsumed = file.m_uPosition;
        }
        return iResult;
    }
    // Only sets the clock; the caller must still call Update. The delta stays until the next Step,
    // so several updates in a row each advance by the same amount.
    void Step(float a_fDt, int32_t a_i32State = IKTime::eRunning)
    {
        m_Clock.m_i32State = a_i32State;
        m_Clock.m_afDeltas[IKTime::eGame] = a_fDt;
    }
    // Taking the calls empties the host's log, so a bare call with its result ignored drops what
    // the set-up produced.
    std::vector<std::string> Calls() { return m_Host.TakeCalls(); }

    // Members are destroyed in reverse order, so the graphic world and the host, declared first,
    // outlive the nodes and the player that follow.
    kgl::CGraphicWorld m_G;
    kgl::CFxHost m_Host;
    CKGameLoop m_Loop;
    kgl::CFxClock m_Clock{IKTime::eRunning, 0.0f, 0.0f, 0.0f};
    CTimeManager m_Time;
    CKFlashUI m_UI;
    CKFlashText m_aTexts[3];
    CKFlashMessageIn m_aIn[2];
    CKFlashMessageOut m_Out;
    CFlashHotSpot m_HotSpot;  // no place: always hidden
    CSGMovable m_aNodes[2];
    CParticlesNodeFx m_aParticles[2];
    CNode m_Plain;
    CKFlashAnimation m_Animation;
    std::vector<IKSerializable*> m_Objects;
    CKTestLoadingInterface m_Loading;
};

// A base record with the given named objects, a_uPairs fixed pairs
// (hot spot 7 or none, node a_auPairNodes[i] or none), decorations and
// triggers as given.
struct SFuiRecord
{
    std::vector<std::pair<uint32_t, uint32_t>> m_Names;  // {id, handle}, file order
    std::vector<uint32_t> m_PairNodes;                   // file order: last pair first
    struct SDecoration
    {
        // Without a hot spot nothing can hide the decoration, so it updates whenever the player
        // runs.
        uint32_t m_uHotSpot = c_uFuiNull;
        uint32_t m_uNode = 8;
        // By index: 0-2 amplitude, 3-5 frequency, 6-8 phase, 9 peak speed, 10 speed rate, 11 peak
        // scale, 12 scale rate, 13 base scale. With the two references before them a decoration
        // takes 2 · 4 + 14 · 4 = 64 bytes.
        float m_afValues[14] = {};
    };
    std::vector<SDecoration> m_Decorations;
    struct STrigger
    {
        // Handles 10, 4 and 5 are the first particle node and the two incoming messages. A trigger
        // has five fields of four bytes, 20 in all.
        uint32_t m_uParticles = 10;
        uint32_t m_uStart = 4;
        uint32_t m_uStop = 5;
        float m_fDuration = 1.0f;
        uint32_t m_uHotSpot = c_uFuiNull;
    };
    std::vector<STrigger> m_Triggers;

    // Writes the player, the counted names, the pairs, the counted decorations and the counted
    // triggers, in that order. The pairs carry no count: the loading class knows its own number,
    // so m_PairNodes must have exactly that many entries or everything behind them is read from
    // the wrong place.
    SFuiBytes Bytes() const
    {
        SFuiBytes b;
        b.Ref(0).U32(uint32_t(m_Names.size()));
        for (auto const& [uId, uHandle] : m_Names)
        {
            b.U32(uId).Ref(uHandle);
        }
        for (uint32_t uNode : m_PairNodes)
        {
            // A pair without a node gets no hot spot either, so both of its pointers load as null.
            b.Ref(uNode == c_uFuiNull ? c_uFuiNull : 7).Ref(uNode);
        }
        b.U32(uint32_t(m_Decorations.size()));
        for (SDecoration const& d : m_Decorations)
        {
            b.Ref(d.m_uHotSpot).Ref(d.m_uNode);
            for (float f : d.m_afValues)
            {
                b.F32(f);
            }
        }
        b.U32(uint32_t(m_Triggers.size()));
        for (STrigger const& t : m_Triggers)
        {
            // The hot spot comes last in a trigger, while a decoration starts with it.
            b.Ref(t.m_uParticles).Ref(t.m_uStart).Ref(t.m_uStop).F32(t.m_fDuration).Ref(t.m_uHotSpot);
        }
        return b;
    }
};

TEST(CKR5FlashInterface, AnswersItsIdentAndReadsNothingButTheLevelRecord)
{
    CKR5FlashInterface ui;
    // The literal pins the number itself, which equals 219 · 64 + 12, so a change of class type,
    // class id or of the way idents are built shows up here.
    EXPECT_EQ(CKR5FlashInterface::c_uIdent, 14028u);
    EXPECT_TRUE(ui.IsKindOfClass(14028));
    EXPECT_TRUE(ui.IsKindOfClass(12));
    // Another class id under the same class type 12: sharing the type alone must not match.
    EXPECT_FALSE(ui.IsKindOfClass(KMakeIdent(12, 224)));
    EXPECT_EQ(ui.GetCompAttObjNb(), 0u);
    EXPECT_EQ(ui.GetCompAttObjArray(), nullptr);
    EXPECT_EQ(ui.MessageProc(0x2301, nullptr), 1u);
    // The message is answered with 0 even when there is no data and no trigger to compare it with.
    EXPECT_EQ(ui.MessageProc(0x2300, nullptr), 0u);
    for (ESerializationType eType : {eSerializationGame, eSerializationGlobalTexts})
    {
        // The file is empty, so an attempted read would come up short; a result of 1 at position 0
        // shows that none was made.
        CKTestMemFile file;
        EXPECT_EQ(ui.Load(&file, eType), 1) << eType;
        EXPECT_EQ(file.m_uPosition, 0u) << eType;
    }
}

TEST(CKR5FlashInterface, ListsFillFromTheirLastPlaceAndLookupsFindTheOneReadFirst)
{
    SFuiWorld w;
    uint32_t const uA = GetIdFromString("A"), uB = GetIdFromString("B"), uC = GetIdFromString("C");
    SFuiRecord r;
    // B appears twice, first as a text and last as an animation, to settle which of two equal ids
    // a lookup returns.
    r.m_Names = {{uA, 1}, {uB, 2}, {uC, 3}, {uB, 13}};
    // The in-game menu's nine pairs, last first: pair 8 names node 8, pair 0 node 9.
    r.m_PairNodes = {8, c_uFuiNull, c_uFuiNull, c_uFuiNull, c_uFuiNull, c_uFuiNull, c_uFuiNull, c_uFuiNull, 9};
    SFuiRecord::SDecoration d1, d2;
    // The base scale serves as a label telling the two decorations apart after loading, as the
    // duration does for the triggers.
    d1.m_afValues[13] = 2.0f;
    d2.m_afValues[13] = 3.0f;
    r.m_Decorations = {d1, d2};
    SFuiRecord::STrigger t1, t2;
    t1.m_fDuration = 4.0f;
    t2.m_fDuration = 5.0f;
    t2.m_uParticles = 11;
    r.m_Triggers = {t1, t2};
    CKR5FlashMenuInGame menu;
    SFuiBytes const b = r.Bytes();
    size_t uConsumed = 0;
    ASSERT_EQ(w.Load(menu, b, &uConsumed), 1);
    // Reading exactly to the end confirms that the menu took nine pairs, since the record does not
    // state their number.
    EXPECT_EQ(uConsumed, b.m_Bytes.size());
    EXPECT_EQ(menu.m_pFlashUI, &w.m_UI);
    ASSERT_EQ(menu.m_uFlashObjectCount, 4u);
    // Four names fill places 3, 2, 1, 0 in file order: A (handle 1) lands in 3, the first B (2) in
    // 2, C (3) in 1 and the second B (13) in 0.
    IKFlashObject* const apExpected[] = {&w.m_Animation, &w.m_aTexts[2], &w.m_aTexts[1], &w.m_aTexts[0]};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(menu.m_aFlashObjects[i].m_pObject, apExpected[i]) << i;
    }
    EXPECT_EQ(menu.GetFlashObject("A"), &w.m_aTexts[0]);
    EXPECT_EQ(menu.GetFlashObject("C"), &w.m_aTexts[2]);
    EXPECT_EQ(menu.GetFlashObject("B"), &w.m_aTexts[1]) << "equal ids: the one read first";
    EXPECT_EQ(menu.GetFlashText("B"), &w.m_aTexts[1]);
    // The lookup settles on the text in place 2 and then checks its type; it does not go on to the
    // animation in place 0, although that carries the same id.
    EXPECT_EQ(menu.GetFlashAnimation("B"), nullptr) << "a text is no animation";
    EXPECT_EQ(menu.GetFlashObject("D"), nullptr);
    EXPECT_EQ(menu.GetFlashObject(nullptr), nullptr);
    EXPECT_EQ(menu.m_aPairs[8].m_pNode, &w.m_aNodes[0]);
    EXPECT_EQ(menu.m_aPairs[8].m_pHotSpot, &w.m_HotSpot);
    EXPECT_EQ(menu.m_aPairs[0].m_pNode, &w.m_aNodes[1]);
    EXPECT_EQ(menu.m_aPairs[4].m_pNode, nullptr);
    ASSERT_EQ(menu.m_uHotSpotDecorationCount, 2u);
    // The second decoration of the file sits in place 0, as its base scale of 3 shows.
    EXPECT_EQ(menu.m_aHotSpotDecorations[0].m_fBaseScale, 3.0f);
    EXPECT_EQ(menu.m_aHotSpotDecorations[1].m_fBaseScale, 2.0f);
    ASSERT_EQ(menu.m_uParticleTriggerCount, 2u);
    EXPECT_EQ(menu.m_aParticleTriggers[0].m_fDuration, 5.0f);
    EXPECT_EQ(menu.m_aParticleTriggers[0].m_pParticles, &w.m_aParticles[1]);
    EXPECT_EQ(menu.m_aParticleTriggers[1].m_fDuration, 4.0f);
    EXPECT_EQ(menu.m_aParticleTriggers[1].m_pStartMessage, &w.m_aIn[0]);
    EXPECT_EQ(menu.m_aParticleTriggers[1].m_pStopMessage, &w.m_aIn[1]);
    menu.Destroy();
    EXPECT_EQ(menu.m_uFlashObjectCount, 0u);
    EXPECT_EQ(menu.m_aFlashObjects, nullptr);
    // With the count at 0 the search has no entry to visit, so a lookup after Destroy answers null
    // instead of reading freed memory.
    EXPECT_EQ(menu.GetFlashObject("A"), nullptr);
}

TEST(CKR5FlashInterface, NameIdsXorEachCharacterIntoItsByteAndTheEmptyNameIsZero)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_uId;
    };
    // Characters go to bytes 0 to 3 in turn and the fifth returns to byte 0. For ABCDE that byte
    // is 0x41 ^ 0x45 = 0x04, which makes the id 0x44434204.
    SCase const aCases[] = {
        {"", 0},
        {"A", 0x41},
        {"AB", 0x41 | 0x42u << 8},
        {"ABCD", 0x41 | 0x42u << 8 | 0x43u << 16 | 0x44u << 24},
        {"ABCDE", (0x41 ^ 0x45) | 0x42u << 8 | 0x43u << 16 | 0x44u << 24},
        {"\xFF", 0xFF},  // an unsigned character: no sign spreads into the upper bytes
    };
    for (SCase const& c : aCases)
    {
        SFuiWorld w;
        SFuiRecord r;
        // The id is written by hand into the record, so finding the text by its name proves that
        // the lookup computes the same number on its own.
        r.m_Names = {{c.m_uId, 2}};
        CKR5FlashInterface ui;
        ASSERT_EQ(w.Load(ui, r.Bytes()), 1) << c.m_szName;
        EXPECT_EQ(ui.GetFlashObject(c.m_szName), &w.m_aTexts[1]) << c.m_szName;
    }
}

TEST(CKR5FlashInterface, CountsAndCutsAreRefusedWithoutSizingAnythingFromThem)
{
    struct SCase
    {
        char const* m_szCase;
        int m_iList;  // 0 names, 1 decorations, 2 triggers
        uint32_t m_uCount;
        size_t m_uCut;  // bytes taken off the end of the record
    };
    // The uncut record with one entry per list has 108 bytes. Two decorations need 128 with 88
    // left, and two triggers need 40 with 20 left. A name count of 2 swallows the decoration count
    // and the hot spot, so the node handle 8 is taken as the decoration count and asks for 512
    // bytes with 80 left.
    SCase const aCases[] = {
        {"names past the bytes", 0, 0xFFFFFFFF, 0},  {"names one too many", 0, 2, 0},
        {"decorations past the bytes", 1, 0xFFFFFFFF, 0}, {"decorations one too many", 1, 2, 0},
        {"triggers past the bytes", 2, 0xFFFFFFFF, 0},    {"triggers one too many", 2, 2, 0},
        {"cut in the last trigger", 2, 1, 2},             {"cut in the pairs", -1, 0, 44},
    };
    for (SCase const& c : aCases)
    {
        SFuiWorld w;
        SFuiRecord r;
        r.m_Names = {{1, 1}};
        if (c.m_iList >= 0)
        {
            r.m_Decorations = {SFuiRecord::SDecoration()};
            r.m_Triggers = {SFuiRecord::STrigger()};
        }
        else
        {
            // With nine pairs the record has 16 + 72 + 8 = 96 bytes. Cutting 44 leaves 36 bytes of
            // pairs, so the fifth pair still has its hot spot but lacks its node.
            r.m_PairNodes.assign(9, 8);
        }
        SFuiBytes b = r.Bytes();
        // The player, N and one name; M and one decoration; K.
        size_t const auCountAt[] = {4, 4 + 4 + 8, 4 + 4 + 8 + 4 + 64};
        if (c.m_iList >= 0)
        {
            // Only the count is overwritten, after the record has been built, so that the lists
            // behind it keep their true length.
            std::memcpy(&b.m_Bytes[auCountAt[c.m_iList]], &c.m_uCount, 4);
        }
        b.m_Bytes.resize(b.m_Bytes.size() - c.m_uCut);
        CKR5FlashInterface ui;
        CKR5FlashMenuInGame menu;  // nine pairs the record does not hold
        CKR5FlashInterface& rUI = c.m_iList >= 0 ? ui : menu;
        EXPECT_EQ(w.Load(rUI, b), 0) << c.m_szCase;
        // A failed load must leave nothing behind, including lists that were already complete:
        // when the trigger count is refused, the names and the decoration had been read before it.
        EXPECT_EQ(rUI.m_uFlashObjectCount + rUI.m_uHotSpotDecorationCount + rUI.m_uParticleTriggerCount, 0u)
            << c.m_szCase;
        EXPECT_EQ(rUI.m_aFlashObjects, nullptr) << c.m_szCase;
    }
}

TEST(CKR5FlashInterface, StartResetsTheRuntimeAndHidesTheParticleNodesOfTheFixedPairs)
{
    SFuiWorld w;
    SFuiRecord r;
    // Pairs, file order from pair 8 down: a particle node at 6, a plain node at 3.
    r.m_PairNodes = {c_uFuiNull, c_uFuiNull, 11, c_uFuiNull, c_uFuiNull, 12, c_uFuiNull, c_uFuiNull, c_uFuiNull};
    r.m_Decorations = {SFuiRecord::SDecoration()};
    r.m_Triggers = {SFuiRecord::STrigger()};
    CKR5FlashMenuInGame menu;
    ASSERT_EQ(w.Load(menu, r.Bytes()), 1);
    ASSERT_EQ(menu.m_aPairs[6].m_pNode, &w.m_aParticles[1]);
    // Entity numbers follow the order of activation. The pair's node is activated first on
    // purpose, so that the expected order of the calls, 2 before 1, shows that Start handles the
    // triggers before the pairs.
    w.m_aParticles[1].ActivateEmitter(true);  // entity 1
    w.m_aParticles[0].ActivateEmitter(true);  // entity 2
    w.Calls();
    // The bit is cleared by hand so that finding it set afterwards can only come from Start.
    w.m_aParticles[1].m_ui32Flags &= ~CKR5FlashInterface::c_u32NodeHidden;
    menu.m_fTime = 7.0f;
    menu.m_aHotSpotDecorations[0].m_fTime = 3.0f;
    // None of the runtime values matches its reset value, so each reset is visible; m_fSpeed is
    // the one part of the smoothed value that Start leaves as it is set here.
    menu.m_aHotSpotDecorations[0].m_oSpeed = {4.0f, 1.0f, 2.0f};
    menu.m_aHotSpotDecorations[0].m_oScale = {5.0f, 1.0f, 3.0f};
    menu.m_aParticleTriggers[0].m_fEndTime = 9.0f;
    menu.Start();
    EXPECT_EQ(menu.m_fTime, 0.0f);
    CKR5FlashInterface::SHotSpotDecoration const& d = menu.m_aHotSpotDecorations[0];
    EXPECT_EQ(d.m_fTime, 0.0f);
    EXPECT_EQ(d.m_oSpeed.m_fTarget, 1.0f);
    EXPECT_EQ(d.m_oSpeed.m_fCurrent, 1.0f);
    EXPECT_EQ(d.m_oScale.m_fTarget, 1.0f);
    EXPECT_EQ(d.m_oScale.m_fCurrent, 1.0f);
    EXPECT_EQ(d.m_oSpeed.m_fSpeed, 1.0f) << "the rate stays the record's";
    // The largest float marks a trigger that is not running, since the interface clock does not
    // reach it.
    EXPECT_EQ(menu.m_aParticleTriggers[0].m_fEndTime, CKR5FlashInterface::c_fNeverTime);
    EXPECT_TRUE(w.m_aParticles[1].m_ui32Flags & CKR5FlashInterface::c_u32NodeHidden);
    EXPECT_FALSE(w.m_Plain.m_ui32Flags & CKR5FlashInterface::c_u32NodeHidden) << "a plain node is left shown";
    // The trigger's emitter (entity 2), then the pair's (entity 1).
    EXPECT_EQ(w.Calls(), (std::vector<std::string>{"deactivate 2", "deactivate 1"}));
}

TEST(CKR5FlashInterface, StartMessagesAreRefusedInsideAModalLoopWhileStopMessagesStillStop)
{
    struct SCase
    {
        char const* m_szCase;
        bool m_bModal;
        bool m_bHiddenHotSpot;
        int m_iMessage;  // 0 start, 1 stop, 2 another
        bool m_bStarted;
        std::vector<std::string> m_Calls;
    };
    SCase const aCases[] = {
        {"start", false, false, 0, true, {"activate 1"}},
        {"start in a modal loop", true, false, 0, false, {}},
        {"start on a hidden hot spot", false, true, 0, false, {}},
        {"stop", false, false, 1, false, {"deactivate 1"}},
        {"stop in a modal loop", true, false, 1, false, {"deactivate 1"}},
        {"stop on a hidden hot spot", false, true, 1, false, {"deactivate 1"}},
        {"another message", false, false, 2, false, {}},
    };
    for (SCase const& c : aCases)
    {
        // Each case gets a new world, so the emitter is entity 1 every time and no call or flag
        // carries over.
        SFuiWorld w;
        SFuiRecord r;
        SFuiRecord::STrigger t;
        t.m_fDuration = 2.5f;
        // Handle 7 is the hot spot that is always hidden; without it the trigger has no hot spot
        // to hold a start back.
        t.m_uHotSpot = c.m_bHiddenHotSpot ? 7 : c_uFuiNull;
        r.m_Triggers = {t};
        CKR5FlashInterface ui;
        ASSERT_EQ(w.Load(ui, r.Bytes()), 1) << c.m_szCase;
        ui.Start();
        w.m_aParticles[0].ActivateEmitter(true);  // entity 1, on
        // The node is hidden before the message so that a start has to show it; the refused starts
        // and the stops must leave the bit set.
        w.m_aParticles[0].m_ui32Flags |= CKR5FlashInterface::c_u32NodeHidden;
        w.Calls();
        // A start at clock 4 with a duration of 2.5 gives the end time 6.5 expected below, so the
        // end is a point on the interface's own clock and not a countdown.
        ui.m_fTime = 4.0f;
        w.m_Loop.m_bModal = c.m_bModal;
        CKFlashMessageIn* const apMessages[] = {&w.m_aIn[0], &w.m_aIn[1], nullptr};
        CKFlashMessageIn other;
        // The third case passes a message that no trigger names; the null in the array only fills
        // its place. The answer is 0 whether or not a trigger matched.
        EXPECT_EQ(ui.MessageProc(0x2300, c.m_iMessage == 2 ? &other : apMessages[c.m_iMessage]), 0u) << c.m_szCase;
        EXPECT_EQ(w.Calls(), c.m_Calls) << c.m_szCase;
        EXPECT_EQ(ui.m_aParticleTriggers[0].m_fEndTime, c.m_bStarted ? 6.5f : CKR5FlashInterface::c_fNeverTime)
            << c.m_szCase;
        EXPECT_EQ((w.m_aParticles[0].m_ui32Flags & CKR5FlashInterface::c_u32NodeHidden) == 0, c.m_bStarted)
            << c.m_szCase;
    }
}

TEST(CKR5FlashInterface, UpdateAdvancesTheClockAlwaysAndEndsEffectsOnlyWhileThePlayerRuns)
{
    SFuiWorld w;
    SFuiRecord r;
    SFuiRecord::STrigger t;
    t.m_fDuration = 1.0f;
    r.m_Triggers = {t};
    CKR5FlashInterface ui;
    ASSERT_EQ(w.Load(ui, r.Bytes()), 1);
    ui.Start();
    // The clock stands at 0 after Start and the duration is 1, so the end time is 1.
    ASSERT_EQ(ui.MessageProc(0x2300, &w.m_aIn[0]), 0u);  // runs until 1.0
    w.Calls();
    w.Step(0.75f);
    ui.Update();  // the player is stopped: nothing ends
    // The delta is still 0.75 here; the paused state alone keeps the clock from moving.
    w.Step(0.75f, IKTime::ePaused);
    ui.Update();  // a clock not running gives no step
    EXPECT_EQ(ui.m_fTime, 0.75f);
    w.Step(0.5f);
    // The clock passes the end time of 1 while the player is stopped, so from here on only the
    // player's state holds the effect back.
    ui.Update();
    EXPECT_EQ(ui.m_fTime, 1.25f);
    EXPECT_EQ(ui.m_aParticleTriggers[0].m_fEndTime, 1.0f) << "stopped player: the effect runs on";
    EXPECT_TRUE(w.Calls().empty());
    w.m_UI.StartInterface(true);
    w.m_UI.PauseInterface();
    // The delta of 0.5 still stands, so the clock moves on to 1.75 under the paused player.
    ui.Update();
    EXPECT_EQ(ui.m_aParticleTriggers[0].m_fEndTime, 1.0f) << "paused player: the effect runs on";
    w.m_UI.ResumeInterface();
    // The first update with a running player finds the end long past and ends the effect at once.
    // The end time goes back to never, so the emitter is switched off a single time.
    ui.Update();
    EXPECT_EQ(ui.m_fTime, 2.25f);
    EXPECT_EQ(ui.m_aParticleTriggers[0].m_fEndTime, CKR5FlashInterface::c_fNeverTime);
    EXPECT_EQ(w.Calls(), (std::vector<std::string>{"deactivate 1"}));
    w.m_UI.StopInterface(true);
}

TEST(CKR5FlashInterface, DecorationsTurnBySinesScaleByTheirPulseAndKeepTheirPosition)
{
    // Decoration values: amplitude, frequency, phase (per axis), peak speed,
    // speed rate, peak scale, scale rate, base scale. One axis at a time, so
    // that the expected frame is that axis's turn by a·sin(f·t − p), made by
    // the scene node's own orientation call, then scaled by (s, s, −s).
    struct SCase
    {
        char const* m_szCase;
        int m_iAxis;        // the wobbling axis
        float m_fAmplitude;
        float m_fFrequency;
        bool m_bHidden;
        bool m_bTurns;
    };
    SCase const aCases[] = {
        {"turns about x", 0, 0.8f, 2.0f, false, true},    {"turns about y", 1, 0.8f, 2.0f, false, true},
        {"turns about z", 2, -0.6f, 3.0f, false, true},   {"null amplitude", 0, 0.0f, 2.0f, false, false},
        {"null frequency", 1, 0.8f, 0.0f, false, false},  {"hidden hot spot", 0, 0.8f, 2.0f, true, false},
    };
    constexpr float c_fPhase = 0.25f, c_fTime = 0.5f, c_fScale = 1.5f;
    for (SCase const& c : aCases)
    {
        SFuiWorld w;
        SFuiRecord r;
        SFuiRecord::SDecoration d;
        // The axis number picks the same component in each group of three: for y these are values
        // 1, 4 and 7.
        d.m_afValues[c.m_iAxis] = c.m_fAmplitude;
        d.m_afValues[3 + c.m_iAxis] = c.m_fFrequency;
        d.m_afValues[6 + c.m_iAxis] = c_fPhase;
        d.m_afValues[13] = c_fScale;
        d.m_uHotSpot = c.m_bHidden ? 7 : c_uFuiNull;
        r.m_Decorations = {d};
        CKR5FlashInterface ui;
        ASSERT_EQ(w.Load(ui, r.Bytes()), 1) << c.m_szCase;
        // A quarter turn about y with a position of its own, so that a node left alone, one reset
        // to identity and one that lost its position can all be told apart.
        CMatrix34 m;
        m.right = {0.0f, 0.0f, 1.0f};  // something else than identity
        m.up = {0.0f, 1.0f, 0.0f};
        m.at = {-1.0f, 0.0f, 0.0f};
        m.pos = {3.0f, 4.0f, 5.0f};
        w.m_aNodes[0].SetLocalMatrix(&m);
        // The second node starts from the same matrix, so for the hidden case, where nothing is
        // applied to it, it already is the expected result.
        w.m_aNodes[1].SetLocalMatrix(&m);
        w.m_UI.StartInterface(true);
        ui.Start();
        w.Step(c_fTime);
        ui.Update();
        // The speed is 1 after Start, so the decoration's time equals the step of 0.5; under a
        // hidden hot spot this time stands still as well.
        EXPECT_EQ(ui.m_aHotSpotDecorations[0].m_fTime, c.m_bHidden ? 0.0f : c_fTime) << c.m_szCase;
        // The expected frame on the second node.
        CSGMovable& ref = w.m_aNodes[1];
        if (!c.m_bHidden)
        {
            // The first case gives 0.8 · sin(2 · 0.5 − 0.25) = 0.8 · sin(0.75), about 0.545
            // radians or 31.2 degrees. A null frequency switches the axis off altogether: the
            // expected angle is 0 and not 0.8 · sin(−0.25), about −0.198.
            float const fRadians = c.m_bTurns ? c.m_fAmplitude * std::sin(c.m_fFrequency * c_fTime - c_fPhase) : 0.0f;
            CVector3 vAxis(0.0f, 0.0f, 0.0f);
            (c.m_iAxis == 0 ? vAxis.x : c.m_iAxis == 1 ? vAxis.y : vAxis.z) = 1.0f;
            // The factor is 180 / π, because the orientation call takes degrees while the
            // decoration's amplitude is in radians.
            ref.SetLocalOrientation(vAxis, fRadians * 57.29578f);
            ref.LocalScale(c_fScale, c_fScale, -c_fScale);
        }
        LwMatrix const& l = w.m_aNodes[0].LocalMatrix();
        LwMatrix const& e = ref.LocalMatrix();
        LwV3d const* const apGot[] = {&l.right, &l.up, &l.at, &l.pos};
        LwV3d const* const apExpected[] = {&e.right, &e.up, &e.at, &e.pos};
        for (int iRow = 0; iRow < 4; ++iRow)
        {
            EXPECT_NEAR(apGot[iRow]->x, apExpected[iRow]->x, 1e-5f) << c.m_szCase << " row " << iRow;
            EXPECT_NEAR(apGot[iRow]->y, apExpected[iRow]->y, 1e-5f) << c.m_szCase << " row " << iRow;
            EXPECT_NEAR(apGot[iRow]->z, apExpected[iRow]->z, 1e-5f) << c.m_szCase << " row " << iRow;
        }
        EXPECT_EQ(l.pos.x, 3.0f) << c.m_szCase << ": the position kept";
        if (c.m_bTurns)
        {
            // A turn about x shows in up.z, one about y in at.x and one about z in right.y, so one
            // sum covers all three axes.
            EXPECT_GT(std::fabs(l.up.z) + std::fabs(l.right.y) + std::fabs(l.at.x), 0.1f) << c.m_szCase << ": turned";
        }
        w.m_UI.StopInterface(true);
    }
}

TEST(CKR5FlashInterface, APulseRisesToItsPeakThenFallsBackToOne)
{
    SFuiWorld w;
    SFuiRecord r;
    SFuiRecord::SDecoration d;
    // No wobble; speed peak 2 at rate 4, scale peak 3 at rate 8, base scale 2.
    float const afValues[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2.0f, 4.0f, 3.0f, 8.0f, 2.0f};
    std::memcpy(d.m_afValues, afValues, sizeof afValues);
    r.m_Decorations = {d};
    CKR5FlashInterface ui;
    ASSERT_EQ(w.Load(ui, r.Bytes()), 1);
    w.m_UI.StartInterface(true);
    ui.Start();
    CKR5FlashInterface::SHotSpotDecoration& rD = ui.m_aHotSpotDecorations[0];
    // Start has put both targets to 1, so a pulse is begun by hand by raising each target to its
    // peak.
    rD.m_oSpeed.m_fTarget = 2.0f;
    rD.m_oScale.m_fTarget = 3.0f;
    struct SStep
    {
        float m_fSpeed, m_fSpeedTarget, m_fScale, m_fScaleTarget, m_fTime;
    };
    // dt 0.125: the speed moves by 0.5 a step, the scale by 1.
    SStep const aSteps[] = {
        {1.5f, 2.0f, 2.0f, 3.0f, 0.1875f},  {2.0f, 1.0f, 3.0f, 1.0f, 0.4375f},
        {1.5f, 1.0f, 2.0f, 1.0f, 0.625f},   {1.0f, 1.0f, 1.0f, 1.0f, 0.75f},
    };
    w.Step(0.125f);
    for (SStep const& s : aSteps)
    {
        ui.Update();
        // Every value in the table is a sum of powers of two, so the floats are exact and can be
        // compared for equality.
        EXPECT_EQ(rD.m_oSpeed.m_fCurrent, s.m_fSpeed);
        EXPECT_EQ(rD.m_oSpeed.m_fTarget, s.m_fSpeedTarget);
        EXPECT_EQ(rD.m_oScale.m_fCurrent, s.m_fScale);
        EXPECT_EQ(rD.m_oScale.m_fTarget, s.m_fScaleTarget);
        EXPECT_EQ(rD.m_fTime, s.m_fTime);
        LwMatrix const& l = w.m_aNodes[0].LocalMatrix();
        // The base scale of 2 multiplies the pulse, so the second step gives 2 · 3 = 6 on x and −6
        // on z.
        EXPECT_EQ(l.right.x, 2.0f * s.m_fScale) << "identity turn, scaled";
        EXPECT_EQ(l.at.z, -2.0f * s.m_fScale);
        EXPECT_EQ(l.right.y, 0.0f);
    }
    w.m_UI.StopInterface(true);
}

// A geometry of a centre and a_iRim rim vertices (the centre at (1, 2, 3)),
// texture coordinates all (0.1, 0.2).
struct SFuiDisc
{
    explicit SFuiDisc(int a_iVertices)
    {
        m_Geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(a_iVertices, 1, GeometryPositions | GeometryTextured);
        for (int i = 0; i < a_iVertices; ++i)
        {
            pMesh->morphTargets[0].vertexPositions[i] = {1.0f, 2.0f, 3.0f};
            pMesh->texCoords[0][i] = {0.1f, 0.2f};
        }
        // The only triangle uses vertex 0 three times, which stays in range even for a geometry of
        // a single vertex.
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
        LpAtomicSetGeometry(m_Geometry.m_pAtomic, pMesh, 0);
        // This gives up the creator's hold only; the atomic keeps the mesh, and Lp still finds it
        // through the geometry afterwards.
        LpGeometryDestroy(pMesh);
        m_Node.AttachGeometry(&m_Geometry);
    }
    ~SFuiDisc()
    {
        // The node lets go of the geometry first, so that it does not keep a pointer to one
        // already destroyed.
        m_Node.DetachAllGeometries();
        m_Geometry.Destroy();
    }
    LpGeometry* Lp() { return m_Geometry.FindLpGeometry(); }
    LwV3d Vertex(int i) { return Lp()->morphTargets[0].vertexPositions[i]; }
    LwTexCoords UV(int i) { return Lp()->texCoords[0][i]; }

    kgl::CGraphicWorld m_G;
    CGeometry m_Geometry;
    CNode m_Node;
};

TEST(CKR5FlashInterface, ThePieGaugeTurnsItsRimToTheFractionEndingOnPlusY)
{
    constexpr double c_dTwoPi = 6.283185307179586;
    struct SCase
    {
        float m_fFraction;
        float m_fFirstG, m_fFirstF;  // the first rim vertex
        float m_fMidG, m_fMidF;      // rim vertex 9, halfway
    };
    SCase const aCases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f},     // collapsed on +Y
        {0.5f, 0.0f, -1.0f, -1.0f, 0.0f},   // from -Y round through -X to +Y
        {1.0f, 0.0f, 1.0f, 0.0f, -1.0f},    // the whole circle
        {0.25f, -1.0f, 0.0f, -0.70710678f, 0.70710678f},
    };
    for (SCase const& c : aCases)
    {
        // Vertex 0 is the centre and 1 to 17 are the rim: 17 vertices bound 16 equal steps, which
        // makes vertex 9 the middle.
        SFuiDisc disc(18);
        CKR5FlashInterface::UpdateDisc(&disc.m_Node, c.m_fFraction);
        EXPECT_EQ(disc.Lp()->lockFlags & 0x12, 0x12) << "positions and coordinates locked";
        LwV3d const vCentre = disc.Vertex(0);
        EXPECT_EQ(vCentre.x, 1.0f);
        EXPECT_EQ(vCentre.y, 2.0f);
        EXPECT_EQ(disc.UV(0).u, 0.5f);
        EXPECT_EQ(disc.UV(0).v, 0.5f);
        for (int i = 1; i < 18; ++i)
        {
            // The rim runs from 2π · (1 − fraction) up to 2π. For 0.25 it starts at 270 degrees,
            // goes on by 5.625 degrees a vertex and passes 315 degrees at vertex 9. With the sine
            // on x and the cosine on y, the end at 2π lies on +Y.
            double const dAngle = c_dTwoPi * (1.0 - c.m_fFraction) + (i - 1) * c.m_fFraction * c_dTwoPi / 16.0;
            float const g = float(std::sin(dAngle)), f = float(std::cos(dAngle));
            LwV3d const v = disc.Vertex(i);
            EXPECT_NEAR(v.x, 1.0f + g, 1e-6f) << c.m_fFraction << " vertex " << i;
            EXPECT_NEAR(v.y, 2.0f + f, 1e-6f) << c.m_fFraction << " vertex " << i;
            EXPECT_EQ(v.z, 3.0f);
            EXPECT_NEAR(disc.UV(i).u, 0.5f + 0.5f * g, 1e-6f) << c.m_fFraction << " vertex " << i;
            // The v coordinate runs against y: the rim point on +Y has f = 1 and gets v = 0, the
            // one on −Y gets v = 1.
            EXPECT_NEAR(disc.UV(i).v, 0.5f - 0.5f * f, 1e-6f) << c.m_fFraction << " vertex " << i;
        }
        // These values come from the table and not from the formula in the loop, so they check the
        // formula's start and direction independently.
        EXPECT_NEAR(disc.Vertex(1).x, 1.0f + c.m_fFirstG, 1e-6f) << c.m_fFraction;
        EXPECT_NEAR(disc.Vertex(1).y, 2.0f + c.m_fFirstF, 1e-6f) << c.m_fFraction;
        EXPECT_NEAR(disc.Vertex(9).x, 1.0f + c.m_fMidG, 1e-6f) << c.m_fFraction;
        EXPECT_NEAR(disc.Vertex(9).y, 2.0f + c.m_fMidF, 1e-6f) << c.m_fFraction;
        EXPECT_NEAR(disc.Vertex(17).x, 1.0f, 1e-6f) << c.m_fFraction << ": ends on +Y";
        EXPECT_NEAR(disc.Vertex(17).y, 3.0f, 1e-6f) << c.m_fFraction << ": ends on +Y";
    }
}

TEST(CKR5FlashInterface, ThePieGaugeLeavesANodeWithoutGeometryOrRimAlone)
{
    // No graphic world exists yet, so the null node has to be turned away before anything is
    // looked up.
    CKR5FlashInterface::UpdateDisc(nullptr, 0.5f);
    {
        kgl::CGraphicWorld g;
        CNode bare;
        CKR5FlashInterface::UpdateDisc(&bare, 0.5f);
        EXPECT_EQ(bare.m_pFirstGeometry, nullptr);
    }
    // A single vertex is a centre without a rim, the largest geometry that must still be refused.
    for (int iVertices : {1})
    {
        SFuiDisc disc(iVertices);
        CKR5FlashInterface::UpdateDisc(&disc.m_Node, 0.5f);
        // The coordinates from the constructor are kept, whereas an update would have set the
        // centre to 0.5, 0.5.
        EXPECT_EQ(disc.UV(0).u, 0.1f) << iVertices;
        EXPECT_EQ(disc.UV(0).v, 0.2f) << iVertices;
        EXPECT_EQ(disc.Lp()->lockFlags & 0x12, 0) << "not even locked";
    }
}

TEST(CKR5FlashInterface, ShowUIChangesTheHiddenFlagOfARunningPlayerOnly)
{
    SFuiWorld w;
    CKR5FlashInterface ui;
    EXPECT_FALSE(ui.ShowUI(false)) << "no player";
    EXPECT_FALSE(ui.IsFlashUIValid());
    ui.m_pFlashUI = &w.m_UI;
    EXPECT_TRUE(ui.IsFlashUIValid());
    EXPECT_FALSE(ui.ShowUI(false)) << "not running";
    EXPECT_FALSE(w.m_UI.m_u32Flags & CKFlashUI::eFlagNotDrawn);
    ui.StartInterface();
    ASSERT_TRUE(w.m_UI.IsRunning());
    struct SStep
    {
        bool m_bShow;
        bool m_bChanged;
        bool m_bHidden;
    };
    // Showing a shown player and hiding a hidden one both answer false; only the two real changes
    // answer true.
    SStep const aSteps[] = {{true, false, false}, {false, true, true}, {false, false, true}, {true, true, false}};
    for (SStep const& s : aSteps)
    {
        // Cleared before every step, so that the flag tells what this one call did. The third step
        // hides a player already hidden and must not set it again.
        w.m_UI.m_u32Flags &= ~uint32_t(CKFlashUI::eFlagHotSpotsHidden);
        EXPECT_EQ(ui.ShowUI(s.m_bShow), s.m_bChanged) << s.m_bShow;
        EXPECT_EQ((w.m_UI.m_u32Flags & CKFlashUI::eFlagNotDrawn) != 0, s.m_bHidden) << s.m_bShow;
        EXPECT_EQ((w.m_UI.m_u32Flags & CKFlashUI::eFlagHotSpotsHidden) != 0, s.m_bChanged && s.m_bHidden)
            << "hiding hides the hot spots";
    }
    ui.PauseInterface();
    EXPECT_EQ(w.m_UI.GetState(), uint32_t(CKFlashUI::eStatePaused));
    // The player is shown at this point, so hiding would be a real change; only the paused state
    // refuses it.
    EXPECT_FALSE(ui.ShowUI(false)) << "paused";
    ui.ResumeInterface();
    EXPECT_TRUE(w.m_UI.IsRunning());
    ui.Stop();
    EXPECT_EQ(w.m_UI.GetState(), uint32_t(CKFlashUI::eStateStopped));
}
}  // namespace
