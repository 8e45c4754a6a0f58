// Trigger domains and the service: update order, actions and their
// arguments, activity by messages, sectors and the game-state save, the
// pools, and level data that must fail its load or never be sent.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "K/KServices/KServiceTrigger/KTestTrigger.h"

using namespace ktrig;

namespace
{
// Exercises trigger domains, triggers, evaluators and the trigger service on small levels built in
// memory. Two records are compared with expectations: s_Log holds the evaluator calls in order,
// and Received() holds the messages that reached targets. Both are shared by the whole program, so
// tests clear them where setup or an earlier step would blur the result. Most tests build objects
// through the world helper, which loads them from bytes, and then call the domain or the service
// as the game would. The last test runs two threads over one event.
std::vector<std::string> s_Log;

// An evaluator that answers what it is told and logs every call.
class CRecordingEvaluator : public TKTestClass<12, 952, IKEvaluator>
{
public:
    // Update calls EvaluateInFrame and TriggerOccuredInFrame; the logs expected below rely on
    // those two ending in the overrides here.
    void TriggerOccured() override { s_Log.push_back(m_sName + ".Occured"); }
    bool Evaluate() override
    {
        s_Log.push_back(m_sName + ".Evaluate");
        return m_bAnswer;
    }
    void Start() override { s_Log.push_back(m_sName + ".Start"); }
    void Stop() override { s_Log.push_back(m_sName + ".Stop"); }
    void Awake() override { s_Log.push_back(m_sName + ".Awake"); }
    void Asleep() override { s_Log.push_back(m_sName + ".Asleep"); }
    std::string m_sName;
    bool m_bAnswer = false;
};

// What the extended marker beacon is to the refusal table: a receiver of
// 0x1000-0x1004 that reads no data.
class CMarkerBeacon : public TKTestClass<12, 244, CTarget>
{
};
// The identifier works out as class id times 64 plus class type: 244 * 64 + 12 = 15628. The
// refusal depends on the receiver's class, so a wrong id here would make the table further down
// test another class.
static_assert(CMarkerBeacon::c_uIdent == 15628, "the extended marker beacon's class");

// Receivers that fill or read a record for their messages, by their classes:
// the game's hero, the level potion group and a spawnable mechanism group.
class CHeroReceiver : public TKTestClass<2, 218, CTarget>
{
};
class CPotionReceiver : public TKTestClass<4, 88, CTarget>
{
};
class CSpawnGroupReceiver : public TKTestClass<4, 101, CTarget>
{
};
static_assert(CPotionReceiver::c_uIdent == 5636 && CSpawnGroupReceiver::c_uIdent == 6468, "their classes");
// Machines that read a hero from the data of 0x93F and 0x940: a catapult.
class CCatapultReceiver : public TKTestClass<2, 253, CTarget>
{
};
static_assert(CCatapultReceiver::c_uIdent == 16194, "the catapult's class");
class CCableCarReceiver : public TKTestClass<2, 158, CTarget>
{
};
static_assert(CCableCarReceiver::c_uIdent == 10114, "the cable car's class");
// Level objects that read an object or a record from the data: the slot
// machine (the landed enemy), the shopping area (the hero), the particles
// sequencer (a placement, a node).
class CSlotMachineReceiver : public TKTestClass<2, 260, CTarget>
{
};
class CShoppingAreaReceiver : public TKTestClass<2, 9, CTarget>
{
};
class CSequencerReceiver : public TKTestClass<2, 251, CTarget>
{
};
// By the same sum: 260 * 64 + 2 = 16642, 9 * 64 + 2 = 578 and 251 * 64 + 2 = 16066.
static_assert(CSlotMachineReceiver::c_uIdent == 16642 && CShoppingAreaReceiver::c_uIdent == 578 &&
                  CSequencerReceiver::c_uIdent == 16066,
              "their classes");

class CDomainTest : public ::testing::Test
{
protected:
    // The classes are registered before a test body can ask Make for one by its identifier. The
    // log outlives the fixture, so it is emptied here for the next test.
    CDomainTest()
    {
        m_W.m_World.Register<CRecordingEvaluator>();
        m_W.m_World.Register<CMarkerBeacon>();
        m_W.m_World.Register<CHeroReceiver>();
        m_W.m_World.Register<CPotionReceiver>();
        m_W.m_World.Register<CSpawnGroupReceiver>();
        m_W.m_World.Register<CCatapultReceiver>();
        m_W.m_World.Register<CCableCarReceiver>();
        m_W.m_World.Register<CSlotMachineReceiver>();
        m_W.m_World.Register<CShoppingAreaReceiver>();
        m_W.m_World.Register<CSequencerReceiver>();
        s_Log.clear();
    }
    CRecordingEvaluator* Eval(char const* a_szName, bool a_bAnswer = false)
    {
        auto* p = m_W.Make<CRecordingEvaluator>(CRecordingEvaluator::c_uIdent);
        p->m_sName = a_szName;
        p->m_bAnswer = a_bAnswer;
        return p;
    }
    // Writes each message received as target name and decimal id, in order of arrival, so message
    // 0x21 to "a" reads "a:33".
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (SReceived const& r : Received())
        {
            out.push_back(r.m_sTarget + ":" + std::to_string(r.m_u16Message));
        }
        return out;
    }

    CTriggerWorld m_W;
    // Members are built in the order they are declared, so m_W has to stay above this one. The
    // service gives 64 action entries and 64 handle entries, and it has to exist before a trigger
    // with actions is loaded.
    CKSrvTrigger* m_pService = m_W.Service(64, 64);
};

TEST_F(CDomainTest, SubDomainsUpdateBeforeTriggersAndActionsGoInOrderWithThemselvesAsData)
{
    CTarget* pA = m_W.Target("a");
    CTarget* pB = m_W.Target("b");
    CKTrigger* pSubTrigger = m_W.Trigger(Eval("sub", true), {{pA, 0x10}});
    CKTrigger* pTrigger = m_W.Trigger(Eval("root", true), {{pB, 0x20}, {pA, 0x21}}, 0x12345678);
    // Flag 0x2 is the start flag, not the active bit: this domain and the root become active
    // through Start, while the one below with flags 0 stays inactive and its trigger must stay
    // silent.
    CKTriggerDomain* pSub = m_W.Domain(0, 0x2, {}, {pSubTrigger});
    CKTriggerDomain* pInactiveSub = m_W.Domain(0, 0, {}, {m_W.Trigger(Eval("off", true), {{pA, 0x30}})});
    CKTriggerDomain* pRoot = m_W.Domain(0, 0x2, {pSub, pInactiveSub}, {pTrigger});
    m_pService->m_pRootDomain = pRoot;
    m_pService->Start();
    // Start has just logged Awake, Asleep and Start calls; they are dropped so that the log holds
    // the update alone.
    s_Log.clear();
    m_pService->Update(nullptr);
    // The ids 0x10, 0x20 and 0x21 in decimal. The sub-domain's message comes first, then the root
    // trigger's two actions in their loaded order.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"a:16", "b:32", "a:33"}));
    EXPECT_EQ(s_Log, (std::vector<std::string>{"sub.Evaluate", "sub.Occured", "root.Evaluate", "root.Occured"}));
    ASSERT_EQ(Received().size(), 3u);
    EXPECT_EQ(Received()[1].m_pData, &pTrigger->m_pActions[0]) << "the action is the message's data";
    EXPECT_EQ(Received()[2].m_pData, &pTrigger->m_pActions[1]);
    EXPECT_EQ(Received()[1].m_u32Argument, 0x12345678u);
    // An inactive root updates nothing.
    pRoot->MessageProc(CKTriggerDomain::eMessageDeactivate, nullptr);
    // The three messages from the first update would otherwise still be there and hide whether the
    // second one sent anything.
    Received().clear();
    m_pService->Update(nullptr);
    EXPECT_TRUE(Received().empty());
}

TEST_F(CDomainTest, ArgumentsByKind)
{
    CTarget* pTarget = m_W.Target("t");
    struct SRow
    {
        uint32_t m_u32Kind;
        SBytes m_Argument;
        uint64_t m_u64Expected;
    };
    float const f = 2.5f;
    uint32_t u32FloatBits = 0;
    // Copies the bit pattern of 2.5, since the argument of kind 2 is compared as raw bits and not
    // as a number.
    std::memcpy(&u32FloatBits, &f, 4);
    // Kind 0 repeats its byte, so 0xA7 gives 0xA7A7A7A7. Kind 3 turns a handle into an address,
    // which is why the expected value is 64 bits wide. Kinds 4 and 255 take no bytes from the file
    // and must give zero.
    SRow const aRows[] = {
        {0, SBytes().U8(0x01), 0x01010101u},
        {0, SBytes().U8(0xA7), 0xA7A7A7A7u},
        {1, SBytes().U32(0x12345678), 0x12345678u},
        {2, SBytes().F32(f), u32FloatBits},
        {3, SBytes().U32(m_W.Handle(pTarget)), reinterpret_cast<uintptr_t>(pTarget)},
        {4, SBytes(), 0},
        {255, SBytes(), 0},
    };
    for (SRow const& row : aRows)
    {
        // Entries a stream left behind must not show through an argument the file does not give.
        {
            CKTriggerPoolStreamScope scope(7);
            SBytes junk;
            m_W.Load(m_W.Make<CKTrigger>(CKTrigger::c_uIdent),
                     CTriggerWorld::Action(junk.U32(m_W.Handle(Eval("e"))).U32(1), 0, 0x99, 3, SBytes().U32(0)));
        }
        // Hands back what was loaded under stream 7, so that the load below can take the used
        // entry again.
        m_pService->ReturnStreamEntries(7);
        auto* pTrigger = m_W.Make<CKTrigger>(CKTrigger::c_uIdent);
        SBytes data;
        data.U32(m_W.Handle(Eval("e"))).U32(1);
        ASSERT_EQ(m_W.Load(pTrigger, CTriggerWorld::Action(data, m_W.Handle(pTarget), 0x42, row.m_u32Kind, row.m_Argument)), 1)
            << row.m_u32Kind;
        // Compares all eight bytes of the argument, so the upper half must be zero as well for the
        // kinds that fill four bytes.
        EXPECT_EQ(pTrigger->m_pActions[0].m_uArgument.m_u64, row.m_u64Expected) << row.m_u32Kind;
        EXPECT_EQ(pTrigger->m_pActions[0].m_pTarget, pTarget);
        EXPECT_EQ(pTrigger->m_pActions[0].m_u16Message, 0x42);
        pTrigger->SendActions();
        // The record of a received message keeps 32 bits, so the expected value of kind 3, an
        // address, is cut to the same width.
        EXPECT_EQ(Received().back().m_u32Argument, static_cast<uint32_t>(row.m_u64Expected));
    }
}

TEST_F(CDomainTest, FirstTriggerOnlyStopsAfterTheFirstThatFires)
{
    CTarget* pTarget = m_W.Target("t");
    CKComparedData* pTrue = m_W.BoolConstant(1);
    CKComparedData* apEvents[3] = {m_W.Event(0), m_W.Event(0), m_W.Event(0)};
    std::vector<CKTrigger*> triggers;
    for (int i = 0; i < 3; ++i)
    {
        // The message id is the trigger's index, so the ids sent tell which trigger fired.
        triggers.push_back(m_W.Trigger(m_W.Comparator(4, apEvents[i], pTrue), {{pTarget, static_cast<uint16_t>(i)}}));
    }
    // The bits are active and first-trigger-only. The domain is updated directly here, without the
    // service.
    CKTriggerDomain* pDomain = m_W.Domain(0, 0x1 | 0x8, {}, triggers);
    apEvents[1]->RaiseEvent();
    apEvents[2]->RaiseEvent();
    // Event 0 was not raised, so trigger 0 does not fire and does not end the pass. Trigger 1
    // fires and ends it before trigger 2 is evaluated.
    pDomain->Update();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"t:1"}));
    EXPECT_TRUE(apEvents[2]->HasOccurred()) << "later triggers were not evaluated";
    // The first pass consumed event 1, so the still raised event 2 now gets its turn.
    pDomain->Update();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"t:1", "t:2"}));
}

TEST_F(CDomainTest, MessagesSwitchTheActiveBitAndWakeOrSleep)
{
    CKTriggerDomain* pSub = m_W.Domain(0, 0, {}, {m_W.Trigger(Eval("s1"), {}), m_W.Trigger(Eval("s2"), {})});
    CKTriggerDomain* pDomain = m_W.Domain(0, 0, {pSub}, {m_W.Trigger(Eval("t1"), {}), m_W.Trigger(Eval("t2"), {})});
    struct SRow
    {
        uint16_t m_u16Message;
        unsigned m_uAnswer;
        bool m_bActive;
        char const* m_szCall;  // sub-domains then triggers, last to first
    };
    // The rows run in sequence on one domain, so each starts from the bit the previous row left:
    // the two toggles switch on and then off. The last two ids are unknown, must answer 1 and may
    // change neither the bit nor the log.
    SRow const aRows[] = {
        {0x2200, 0, true, "Awake"},  {0x2203, 0, true, nullptr},  {0x2201, 0, false, "Asleep"},
        {0x2202, 0, true, "Awake"},  {0x2202, 0, false, "Asleep"}, {0x2204, 1, false, nullptr},
        {0x2100, 1, false, nullptr},
    };
    for (SRow const& row : aRows)
    {
        s_Log.clear();
        EXPECT_EQ(pDomain->MessageProc(row.m_u16Message, nullptr), row.m_uAnswer) << row.m_u16Message;
        EXPECT_EQ(pDomain->IsActive(), row.m_bActive) << row.m_u16Message;
        std::vector<std::string> expected;
        if (row.m_szCall)
        {
            // Sub-domains come before the domain's own triggers and both run from last to first,
            // hence s2, s1, t2, t1.
            for (char const* szName : {"s2", "s1", "t2", "t1"})
            {
                expected.push_back(std::string(szName) + "." + row.m_szCall);
            }
        }
        EXPECT_EQ(s_Log, expected) << row.m_u16Message;
        EXPECT_FALSE(pSub->IsActive()) << "waking changes no sub-domain's bit";
    }
    // The active bit as accessor 1.
    CKComparedData* pActive = m_W.Accessor(eValueBool, pDomain, 1);
    ASSERT_NE(pActive->m_pfAccessor, nullptr);
    EXPECT_FALSE(pActive->Compare(4, *m_W.BoolConstant(1)));
    // The accessor reads the domain at the moment of comparing: the same data object gives the new
    // answer without being loaded again.
    pDomain->MessageProc(0x2200, nullptr);
    EXPECT_TRUE(pActive->Compare(4, *m_W.BoolConstant(1)));
    // A domain publishes accessor 1 alone, so asking for 2 leaves the function null.
    EXPECT_EQ(m_W.Accessor(eValueBool, pDomain, 2)->m_pfAccessor, nullptr);
}

TEST_F(CDomainTest, GameStateSaveRoundTripsTheActiveBit)
{
    CKTriggerDomain* pDomain = m_W.Domain(0, 0x1 | 0x2 | 0x8, {}, {m_W.Trigger(Eval("t"), {})});
    CKTestMemFile file;
    ASSERT_EQ(pDomain->Save(&file, eSerializationActivePlayer), 1);
    ASSERT_EQ(file.m_Bytes, (std::vector<unsigned char>{1}));
    CKTestMemFile level;
    // A level save succeeds but writes nothing, because the domain's level data is not saved back.
    EXPECT_EQ(pDomain->Save(&level, eSerializationLevel), 1);
    EXPECT_TRUE(level.m_Bytes.empty());
    // Starts from flags 0xB: byte 0 gives 0xA and byte 1 gives 0xB again, so the start and
    // first-trigger-only bits must survive both loads.
    for (uint8_t u8Byte : {0, 1})
    {
        s_Log.clear();
        ASSERT_EQ(m_W.Load(pDomain, SBytes().U8(u8Byte), eSerializationActivePlayer), 1);
        EXPECT_EQ(pDomain->m_u32Flags, 0x2u | 0x8u | u8Byte) << "only the active bit changes";
        EXPECT_EQ(s_Log, (std::vector<std::string>{u8Byte ? "t.Awake" : "t.Asleep"}));
    }
    // An empty file lacks the one byte this type needs, so the load fails.
    EXPECT_EQ(m_W.Load(pDomain, SBytes(), eSerializationActivePlayer), 0);
}

TEST_F(CDomainTest, ASectorBoundDomainFollowsItsSector)
{
    CKTriggerDomain* pUnder = m_W.Domain(0, 0, {}, {});
    CKTriggerDomain* pBound = m_W.Domain(5, 0, {pUnder}, {m_W.Trigger(Eval("b"), {})});
    CKTriggerDomain* pOther = m_W.Domain(6, 0, {}, {});
    // The root has sector 0, so it passes sector events on to the domains bound to 5 and 6.
    CKTriggerDomain* pRoot = m_W.Domain(0, 0x3, {pBound, pOther}, {});
    m_pService->m_pRootDomain = pRoot;
    pBound->MessageProc(0x2201, nullptr);
    m_pService->SectorLoaded(5);
    EXPECT_TRUE(pBound->IsActive());
    EXPECT_FALSE(pOther->IsActive());
    pBound->MessageProc(0x2200, nullptr);
    s_Log.clear();
    m_pService->SectorUnload(5);
    EXPECT_FALSE(pBound->IsActive());
    // The domain under the bound one has no triggers, so a single call is logged although Asleep
    // visits it too.
    EXPECT_EQ(s_Log, (std::vector<std::string>{"b.Asleep"}));
    // A bound domain keeps sector events from its sub-domains.
    pUnder->m_u32Sector = 5;
    m_pService->SectorLoaded(5);
    EXPECT_FALSE(pUnder->IsActive());
}

TEST_F(CDomainTest, EmptyDomainsLoadWithOneEntryArrays)
{
    CKTriggerDomain* pDomain = m_W.Domain(0, 0x3, {}, {});
    EXPECT_EQ(pDomain->m_u32TriggerCapacity, 1u);
    EXPECT_EQ(pDomain->m_u32SubDomainCapacity, 1u);
    EXPECT_EQ(pDomain->m_u32TriggerCount, 0u);
    // Capacity 1 with count 0 means that the first entry can be read and is null.
    EXPECT_EQ(pDomain->m_ppTriggers[0], nullptr);
    pDomain->Start();
    pDomain->Update();
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(pDomain->IsActive());
}

TEST_F(CDomainTest, PoolsTakeEntriesInLoadOrderFromOneBlock)
{
    CTarget* pTarget = m_W.Target("t");
    CKTrigger* pFirst = m_W.Trigger(Eval("a"), {{pTarget, 1}, {pTarget, 2}});
    CKTrigger* pSecond = m_W.Trigger(Eval("b"), {{pTarget, 3}});
    auto* pBlock = static_cast<CTriggerAction*>(m_pService->m_pPoolBlock);
    EXPECT_EQ(pFirst->m_pActions, pBlock);
    // The first trigger took two entries, so the second starts at index 2 and three are in use.
    EXPECT_EQ(pSecond->m_pActions, pBlock + 2);
    EXPECT_EQ(m_pService->GetActionPool().GetUsed(), 3u);
    CTriggerStarter starter;
    CKComparedData* pEvent = m_W.Event(0);
    // Two events, the second of them null: it counts as an entry, and Activate and Reset have to
    // step over it.
    CKTestMemFile file(SBytes().U32(2).U32(m_W.Handle(pEvent)).U32(c_u32Null).m_Bytes, &m_W.m_Loading);
    ASSERT_EQ(starter.Load(&file, eSerializationLevel), 1);
    // The pools hold different types, so the addresses are compared as bytes. The handles begin
    // right after the 64 action entries the fixture asked for.
    EXPECT_EQ(reinterpret_cast<char*>(starter.m_ppEvents),
              reinterpret_cast<char*>(pBlock + 64)) << "the handle pool follows the action pool";
    EXPECT_EQ(starter.m_ui32Count, 2u);
    starter.Activate();
    EXPECT_TRUE(pEvent->HasOccurred());
    starter.Reset();
    EXPECT_FALSE(pEvent->HasOccurred());
}

TEST_F(CDomainTest, LevelsAskingMoreThanThePoolsFailTheirLoad)
{
    CKSrvTrigger* pSmall = m_W.Service(2, 1);  // now the current service
    CTarget* pTarget = m_W.Target("t");
    // Takes both action entries of the small service, so the next trigger with an action finds
    // none.
    EXPECT_NE(m_W.Trigger(Eval("a"), {{pTarget, 1}, {pTarget, 2}})->m_pActions, nullptr);
    auto* pOver = m_W.Make<CKTrigger>(CKTrigger::c_uIdent);
    SBytes data;
    data.U32(m_W.Handle(Eval("b"))).U32(1);
    // Argument kind 4 reads nothing, so this record is complete and the full pool is what makes
    // the load fail.
    EXPECT_EQ(m_W.Load(pOver, CTriggerWorld::Action(data, m_W.Handle(pTarget), 1, 4)), 0);
    CTriggerStarter starter;
    CKComparedData* pEvent = m_W.Event(0);
    auto load = [&](uint32_t a_u32Count) {
        SBytes bytes;
        bytes.U32(a_u32Count);
        for (uint32_t i = 0; i < a_u32Count; ++i)
        {
            bytes.U32(m_W.Handle(pEvent));
        }
        CKTestMemFile file(bytes.m_Bytes, &m_W.m_Loading);
        return starter.Load(&file, eSerializationLevel);
    };
    // The request for two handles fails against a pool of one and must take nothing, or the load
    // of one that follows would fail too. After that load the pool is full and the same request
    // fails.
    EXPECT_EQ(load(2), 0);
    EXPECT_EQ(load(1), 1);
    EXPECT_EQ(load(1), 0);
    EXPECT_EQ(pSmall->GetHandlePool().GetUsed(), 1u);
    // Capacities above what the rest of the file can hold.
    auto* pHuge = m_W.Make<CKSrvTrigger>(CKSrvTrigger::c_uIdent);
    // The huge value is tried for each pool in turn with the other at 0, so one check cannot cover
    // for the other.
    EXPECT_EQ(m_W.Load(pHuge, SBytes().U32(c_u32Null).U32(0xFFFFFFFF).U32(0)), 0);
    EXPECT_EQ(m_W.Load(pHuge, SBytes().U32(c_u32Null).U32(0).U32(0xFFFFFFFF)), 0);
    EXPECT_EQ(m_W.Load(pHuge, SBytes().U32(c_u32Null).U32(0).U32(0)), 1);
    // With both capacities 0 the load succeeds and no block is allocated.
    EXPECT_EQ(pHuge->m_pPoolBlock, nullptr);
}

TEST_F(CDomainTest, ADestroyedServiceReachesNoDomainOfTheLevelThatWent)
{
    // The loader destroys the service with the level's objects (a failed
    // import among them) and frees the domains; the game may still start.
    CKTriggerDomain* pRoot = m_W.Domain(0, CKTriggerDomain::eFlagActive, {}, {m_W.Trigger(Eval("a", true), {})});
    CKSrvTrigger* pService = m_W.Service(2, 1, pRoot);
    ASSERT_EQ(pService->m_pRootDomain, pRoot);
    // From here on the service must have let go of the root. The log is cleared next, so a call
    // that still reached the domain would show up.
    pService->Destroy();
    s_Log.clear();
    pService->Start();
    pService->Update(nullptr);
    pService->SectorLoaded(1);
    pService->SectorUnload(1);
    pService->Stop();
    EXPECT_EQ(pService->m_pRootDomain, nullptr);
    // The front of an empty log does not exist, but the streamed text is evaluated only when the
    // expectation fails, and then the log has an entry.
    EXPECT_TRUE(s_Log.empty()) << s_Log.front();
}

TEST_F(CDomainTest, AStreamLoadedAndUnloadedAHundredTimesNeverExhaustsThePools)
{
    // Sized so that one round fills it: one action of the level plus two of the stream make 3, and
    // the starter takes both handles. If the return missed a single entry, the second round would
    // fail.
    CKSrvTrigger* pService = m_W.Service(3, 2);
    CTarget* pTarget = m_W.Target("t");
    CKComparedData* pEvent = m_W.Event(0);
    CKTrigger* pLevelTrigger = m_W.Trigger(Eval("level"), {{pTarget, 1}});
    for (int i = 0; i < 100; ++i)
    {
        CKTrigger* pTrigger = nullptr;
        CTriggerStarter starter;
        {
            // Loads inside this scope are charged to stream 4. The level trigger was loaded
            // outside it, so returning the stream's entries leaves one action in use.
            CKTriggerPoolStreamScope scope(4);
            pTrigger = m_W.Trigger(Eval("s"), {{pTarget, 2}, {pTarget, 3}});
            CKTestMemFile file(SBytes().U32(2).U32(m_W.Handle(pEvent)).U32(m_W.Handle(pEvent)).m_Bytes, &m_W.m_Loading);
            ASSERT_EQ(starter.Load(&file, eSerializationLevel), 1) << i;
        }
        ASSERT_NE(pTrigger->m_pActions, nullptr) << i;
        EXPECT_EQ(pService->GetActionPool().GetUsed(), 3u);
        pService->ReturnStreamEntries(4);
        EXPECT_EQ(pService->GetActionPool().GetUsed(), 1u);
        EXPECT_EQ(pService->GetHandlePool().GetUsed(), 0u);
    }
    EXPECT_EQ(pLevelTrigger->m_pActions[0].m_u16Message, 1) << "the level's entries stay";
}

TEST_F(CDomainTest, LoopsFailTheLoad)
{
    // Domains: a domain among its own sub-domains, directly or further down.
    CKTriggerDomain* pA = m_W.Domain(0, 0, {}, {});
    CKTriggerDomain* pB = m_W.Domain(0, 0, {pA}, {});
    CKTriggerDomain* pShared = m_W.Domain(0, 0, {}, {});
    // The shared sub-domain is finished when the second entry reaches it, so the search skips it
    // instead of taking it for a loop.
    CKTriggerDomain* pDag = m_W.Domain(0, 0, {pShared, pShared}, {});
    EXPECT_EQ(pDag->PostLoad(eSerializationLevel), 1) << "a shared sub-domain is no loop";
    SBytes data;
    // In order: the unused reference, sector, flags, one sub-domain, no triggers, and then B as
    // that sub-domain.
    data.U32(c_u32Null).U32(0).U32(0).U32(1).U32(0).U32(m_W.Handle(pB));
    // B already holds A, and reloading A with B inside closes the loop. The load itself passes
    // because it checks kinds; finding loops is left to PostLoad.
    ASSERT_EQ(m_W.Load(pA, data), 1);
    EXPECT_EQ(pB->PostLoad(eSerializationLevel), 0);
    // The failed search from B leaves both domains marked as on the path, so starting from A meets
    // B in that state and fails as well.
    EXPECT_EQ(pA->PostLoad(eSerializationLevel), 0);
    // Evaluators: a combiner inside itself, and a list that loops.
    CKComparedData* pTrue = m_W.BoolConstant(1);
    CKComparator* pLeaf = m_W.Comparator(4, pTrue, pTrue);
    CKCombiner* pInner = m_W.Combiner(0, pLeaf);
    CKCombiner* pOuter = m_W.Combiner(0, pInner);
    EXPECT_EQ(pOuter->PostLoad(eSerializationLevel), 1);
    CKCombiner* pSelf = m_W.Combiner(0, nullptr);
    // The combiner's own handle goes in as the evaluator it combines, which is the shortest loop
    // there can be.
    ASSERT_EQ(m_W.Load(pSelf, SBytes().U32(c_u32Null).U32(0).U32(m_W.Handle(pSelf))), 1);
    EXPECT_EQ(pSelf->PostLoad(eSerializationLevel), 0);
    CKComparator* pFirst = m_W.Comparator(4, pTrue, pTrue);
    CKComparator* pSecond = m_W.Comparator(4, pTrue, pTrue, pFirst);
    // The second comparator was made with the first as its next in the list; this load makes the
    // second the next of the first, so the list has no end.
    ASSERT_EQ(m_W.Load(pFirst, SBytes().U32(m_W.Handle(pSecond)).U32(8).U32(m_W.Handle(pTrue)).U32(m_W.Handle(pTrue))),
              1);
    CKCombiner* pOverList = m_W.Combiner(0, pFirst);
    EXPECT_EQ(pOverList->PostLoad(eSerializationLevel), 0);
}

TEST_F(CDomainTest, MessagesWhoseReceiversReadARecordAreNeverSent)
{
    CTarget* pTarget = m_W.Target("t");
    auto* pBeacon = m_W.Make<CMarkerBeacon>(CMarkerBeacon::c_uIdent);
    pBeacon->m_sName = "beacon";
    auto* pHero = m_W.Make<CHeroReceiver>(CHeroReceiver::c_uIdent);
    pHero->m_sName = "hero";
    auto* pPotion = m_W.Make<CPotionReceiver>(CPotionReceiver::c_uIdent);
    pPotion->m_sName = "potion";
    auto* pSpawn = m_W.Make<CSpawnGroupReceiver>(CSpawnGroupReceiver::c_uIdent);
    pSpawn->m_sName = "spawn group";
    auto* pCatapult = m_W.Make<CCatapultReceiver>(CCatapultReceiver::c_uIdent);
    pCatapult->m_sName = "catapult";
    auto* pCableCar = m_W.Make<CCableCarReceiver>(CCableCarReceiver::c_uIdent);
    pCableCar->m_sName = "cable car";
    auto* pSlot = m_W.Make<CSlotMachineReceiver>(CSlotMachineReceiver::c_uIdent);
    auto* pShop = m_W.Make<CShoppingAreaReceiver>(CShoppingAreaReceiver::c_uIdent);
    auto* pSequencer = m_W.Make<CSequencerReceiver>(CSequencerReceiver::c_uIdent);
    struct SRow
    {
        IKSerializable* m_pTarget;
        uint16_t m_u16Message;
        bool m_bSent;
    };
    // The refusal depends on the pair of class and message, not on the message alone: 0x1000 is
    // refused for the plain target and sent to the beacon, while 0x0300 is refused for both.
    SRow const aRows[] = {
        {pTarget, 0x0C32, false}, {pTarget, 0x0C43, false}, {pTarget, 0x0400, false}, {pTarget, 0x0403, false},
        {pTarget, 0x093E, false}, {pTarget, 0x0300, false}, {pBeacon, 0x0300, false}, {pTarget, 0x1000, false},
        {pTarget, 0x1004, false}, {pBeacon, 0x1000, true},  {pBeacon, 0x1001, true},  {pBeacon, 0x1004, true},
        {pTarget, 0x2200, true},  {pTarget, 0x1005, true},  {pTarget, 0x0500, true},
        // Hit descriptions are records the receiver fills; beacon-set contexts are larger than an argument.
        {pPotion, 0x1304, false}, {pHero, 0x0403, false},   {pHero, 0x1303, false},   {pHero, 0x1304, false},
        {pSpawn, 0x1000, false},  {pSpawn, 0x1001, false},  {pHero, 0x0900, true},    {pPotion, 0x0900, true},
        // A hero named in the data: refused for the machines that read one, sent to anything else.
        {pCatapult, 0x093F, false}, {pCatapult, 0x0940, false}, {pPotion, 0x0940, true}, {pTarget, 0x093F, true},
        {pCableCar, 0x093F, false}, {pCableCar, 0x0940, false},
        // A monolith's impact position: read by a hero only.
        {pHero, 0x2801, false}, {pHero, 0x2802, false}, {pTarget, 0x2801, true}, {pPotion, 0x2802, true},
        // An enemy, a hero, a placement record or a node named in the data; their other messages are sent.
        {pSlot, 0x1300, false}, {pSlot, 0x0400, false}, {pShop, 0x093F, false}, {pSequencer, 0x0901, false},
        {pSequencer, 0x0903, false}, {pSequencer, 0x0900, true}, {pSequencer, 0x0902, true}, {pTarget, 0x1300, true},
        {pTarget, 0x0901, true},
    };
    for (SRow const& row : aRows)
    {
        Received().clear();
        // Builds a fresh trigger for each row and sends directly, so neither a domain nor the
        // evaluator's answer affects the result.
        m_W.Trigger(Eval("e"), {{row.m_pTarget, row.m_u16Message}})->SendActions();
        EXPECT_EQ(Received().size(), row.m_bSent ? 1u : 0u) << std::hex << row.m_u16Message;
    }
}

TEST_F(CDomainTest, ReferencesOfAnotherKindFailTheLoad)
{
    CTarget* pTarget = m_W.Target("t");
    CKComparedData* pData = m_W.BoolConstant(1);
    CKTrigger* pTrigger = m_W.Trigger(Eval("e"), {});
    struct SRow
    {
        IKSerializable* m_pObject;
        SBytes m_Data;
    };
    // Each record has its full length, so the wrong reference is what fails it. The second row is
    // the exception in kind: its evaluator is null, which a trigger does not accept.
    SRow const aRows[] = {
        {m_W.Make<CKTrigger>(CKTrigger::c_uIdent), SBytes().U32(m_W.Handle(pData)).U32(0)},
        {m_W.Make<CKTrigger>(CKTrigger::c_uIdent), SBytes().U32(c_u32Null).U32(0)},
        {m_W.Make<CKTriggerDomain>(CKTriggerDomain::c_uIdent),
         SBytes().U32(c_u32Null).U32(0).U32(0).U32(1).U32(0).U32(m_W.Handle(pTrigger))},
        {m_W.Make<CKTriggerDomain>(CKTriggerDomain::c_uIdent),
         SBytes().U32(c_u32Null).U32(0).U32(0).U32(0).U32(1).U32(m_W.Handle(pTarget))},
        {m_W.Make<CKComparator>(CKComparator::c_uIdent),
         SBytes().U32(c_u32Null).U32(8).U32(m_W.Handle(pData)).U32(m_W.Handle(pTarget))},
        {m_W.Make<CKCombiner>(CKCombiner::c_uIdent), SBytes().U32(c_u32Null).U32(0).U32(m_W.Handle(pData))},
        {m_W.Make<CKCombiner>(CKCombiner::c_uIdent), SBytes().U32(m_W.Handle(pTarget)).U32(0).U32(c_u32Null)},
        {m_W.Make<CKSrvTrigger>(CKSrvTrigger::c_uIdent), SBytes().U32(m_W.Handle(pTrigger)).U32(0).U32(0)},
    };
    for (size_t i = 0; i < std::size(aRows); ++i)
    {
        EXPECT_EQ(m_W.Load(aRows[i].m_pObject, aRows[i].m_Data), 0) << i;
    }
    CTriggerStarter starter;
    // The starter accepts event data alone, so a plain target in its list fails the load too.
    CKTestMemFile file(SBytes().U32(1).U32(m_W.Handle(pTarget)).m_Bytes, &m_W.m_Loading);
    EXPECT_EQ(starter.Load(&file, eSerializationLevel), 0);
}

TEST_F(CDomainTest, ShortRecordsFailTheirLoad)
{
    CTarget* pTarget = m_W.Target("t");
    CKComparedData* pData = m_W.BoolConstant(1);
    uint32_t const uData = m_W.Handle(pData);
    uint32_t const uEval = m_W.Handle(Eval("e"));
    SBytes action;
    struct SRow
    {
        unsigned m_uIdent;
        SBytes m_Data;
    };
    // Each row is a complete record of its class, and several end in their variable part, such as
    // an action's argument or a domain's one trigger reference, so that cuts fall inside it as
    // well.
    std::vector<SRow> const rows = {
        {CKTrigger::c_uIdent, CTriggerWorld::Action(SBytes().U32(uEval).U32(1), m_W.Handle(pTarget), 5, 0, SBytes().U8(1))},
        {CKTrigger::c_uIdent, CTriggerWorld::Action(SBytes().U32(uEval).U32(1), m_W.Handle(pTarget), 5, 3, SBytes().U32(uData))},
        {CKTriggerDomain::c_uIdent, SBytes().U32(c_u32Null).U32(0).U32(0).U32(0).U32(1).U32(c_u32Null)},
        {CKComparator::c_uIdent, SBytes().U32(c_u32Null).U32(8).U32(uData).U32(uData)},
        {CKCombiner::c_uIdent, SBytes().U32(c_u32Null).U32(8).U32(c_u32Null)},
        {CKComparedData::c_uIdent, SBytes().U32(eValueInt | 1 << 2).U32(1).U32(7)},
        {CKComparedData::c_uIdent, SBytes().U32(eValueBool | 1 << 2).U32(0).U8(1)},
        {CKComparedData::c_uIdent, SBytes().U32(eValueObject | 3 << 2).U32(3).U32(uData)},
        {CKComparedData::c_uIdent, SBytes().U32(eValueBool | 2 << 2).U8(2)},
        {CKComparedData::c_uIdent, SBytes().U32(eValueInt).U32(uData).U32(0).U32(1).U32(0)},
        {CKSrvTrigger::c_uIdent, SBytes().U32(c_u32Null).U32(0).U32(0)},
    };
    for (SRow const& row : rows)
    {
        auto* pObject = m_W.Make<IKSerializable>(row.m_uIdent);
        // The whole record has to load first; this shows that the failures below come from the
        // missing bytes and not from bad content.
        ASSERT_EQ(m_W.Load(pObject, row.m_Data), 1) << row.m_uIdent;
        KForEachStrictPrefix(row.m_Data.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
            CKTestMemFile file(a_Prefix, &m_W.m_Loading);
            // The same object is loaded again for each length, so a load also has to cope with
            // what the previous one left in it.
            EXPECT_EQ(pObject->Load(&file, eSerializationLevel), 0) << row.m_uIdent << " at " << a_uLength;
        });
    }
}

// The loading thread raises an event while the main thread evaluates the
// comparator that consumes it: every raise is seen exactly once.
TEST(TriggerEventThreadTest, NoEventIsLostBetweenTheLoadingThreadAndTheFrame)
{
    CTriggerWorld world;
    // No actions are needed here, and the one handle entry is for the starter's single event.
    world.Service(0, 1);
    CKComparedData* pEvent = world.Event(0);
    CKComparator* pComparator = world.Comparator(4, pEvent, world.BoolConstant(1));
    CTriggerStarter starter;
    CKTestMemFile file(SBytes().U32(1).U32(world.Handle(pEvent)).m_Bytes, &world.m_Loading);
    ASSERT_EQ(starter.Load(&file, eSerializationLevel), 1);
    constexpr int c_iRaises = 10000;
    std::atomic<int> raised{0};
    std::thread loading([&] {
        for (int i = 0; i < c_iRaises; ++i)
        {
            // An event is one flag, not a counter, so a second raise before the first is consumed
            // would merge with it and the totals could not match.
            while (pEvent->HasOccurred())
            {
                std::this_thread::yield();
            }
            starter.Activate();
            // Counted after the raise, so once the count reaches its end the last event has
            // already been set.
            raised.fetch_add(1);
        }
    });
    int iSeen = 0;
    // The second condition ends the loop when all raises are made and none is pending. If an event
    // were lost, the test would then fail on the count below instead of running forever.
    while (iSeen < c_iRaises && !(raised.load() == c_iRaises && !pEvent->HasOccurred()))
    {
        iSeen += pComparator->Evaluate() ? 1 : 0;
    }
    // The thread uses locals of this test by reference, and destroying a thread that was not
    // joined ends the program, so the join comes before the check.
    loading.join();
    EXPECT_EQ(iSeen, c_iRaises);
}
}  // namespace
