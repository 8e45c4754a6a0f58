// The trigger service, its domains and triggers, comparators, combiners and
// compared data: registration, the comparison table, events, domains,
// pools and refusal of bad level data.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKLevel.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KServices/KServiceTrigger/KTestTrigger.h"

using namespace ktrig;

namespace
{
// Tests how compared data, comparators and combiners answer, and how events are consumed, by
// building small sets of objects in a test world and calling them directly. Data are made first,
// then the comparators that point to them, then the combiners that hold the comparators. Tables
// list the expected answer for each operator from 0 to 7, while accessor tests change the
// publishing object between comparisons to show that its current value is read. The video class
// here is a stub that lets the world create a video whose accessor can be tried.
class CVideo : public IKVideo
{
public:
    LwRaster* CreateRaster(unsigned, unsigned, unsigned) override { return nullptr; }
};

class CTriggerTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so objects and raised events do not carry
    // over from one test to the next.
    CTriggerWorld m_W;
};

TEST_F(CTriggerTest, ClassesRegisterWithTheirNamesAndKinds)
{
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        std::vector<unsigned> m_Kinds;
    };
    // The evaluator idents are the class id times 64 plus the class type: the combiner's 8908 is
    // 139 * 64 + 12, and its base's 8844 is 138 * 64 + 12. The kinds in each row are the idents
    // the object must answer to, its own first.
    SRow const aRows[] = {
        {1153, "CKSrvTrigger", {1153, 1, 1022, 12}},  {10444, "CKTriggerDomain", {10444, 12}},
        {9100, "CKTrigger", {9100, 12}},              {8908, "CKCombiner", {8908, 8844, 12}},
        {8972, "CKComparator", {8972, 8844, 12}},     {9036, "CKComparedData", {9036, 12}},
    };
    for (SRow const& row : aRows)
    {
        auto* p = m_W.Make<IKSerializable>(row.m_uIdent);
        ASSERT_NE(p, nullptr) << row.m_szName;
        EXPECT_EQ(KMakeIdent(p->GetClassType(), p->GetClassID()), row.m_uIdent);
        for (unsigned uKind : row.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(uKind)) << row.m_szName << " " << uKind;
        }
        // 9804 is the kind of the accessor info checked below, so it must be refused by each class
        // in the table. Without this, an IsKindOfClass that answered true to everything would
        // pass.
        EXPECT_FALSE(p->IsKindOfClass(9804)) << row.m_szName;
    }
    EXPECT_EQ(InternKCreateClassIdent(8844), nullptr) << "the evaluator base is abstract";
    CKAccessorPointerInfoData info(1);
    EXPECT_TRUE(info.IsKindOfClass(9804));
    EXPECT_TRUE(info.IsKindOfClass(9612));
}

// Operators 0-7 over each left type: constants on both sides.
TEST_F(CTriggerTest, CompareTableOverLeftTypes)
{
    CKComparedData* pInt2 = m_W.IntConstant(2);
    CKComparedData* pInt3 = m_W.IntConstant(3);
    // Read as unsigned, -5 would be 4294967291 and compare greater than 2, so this value tells the
    // two readings apart.
    CKComparedData* pIntMinus = m_W.IntConstant(-5);
    CKComparedData* pF1 = m_W.FloatConstant(1.5f);
    CKComparedData* pF2 = m_W.FloatConstant(2.5f);
    CKComparedData* pTrue = m_W.BoolConstant(1);
    // 7 and 1 differ as numbers but are both true, so they must compare equal.
    CKComparedData* pTrue2 = m_W.BoolConstant(7);
    CKComparedData* pFalse = m_W.BoolConstant(0);
    CKComparedData* pObjA = m_W.Constant(eValueObject, 3, SBytes().U32(m_W.Handle(pInt2)));
    // A second piece of data with the same handle: equality must follow the object referred to,
    // not the compared data that holds it.
    CKComparedData* pObjA2 = m_W.Constant(eValueObject, 3, SBytes().U32(m_W.Handle(pInt2)));
    CKComparedData* pObjB = m_W.Constant(eValueObject, 3, SBytes().U32(m_W.Handle(pInt3)));
    struct SRow
    {
        CKComparedData* m_pLeft;
        CKComparedData* m_pRight;
        bool m_abExpected[8];
    };
    SRow const aRows[] = {
        // <=, <, >=, >, ==, !=, 6, 7
        {pInt2, pInt3, {true, true, false, false, false, true, false, false}},
        {pInt3, pInt3, {true, false, true, false, true, false, false, false}},
        {pIntMinus, pInt2, {true, true, false, false, false, true, false, false}},  // signed
        {pF2, pF1, {false, false, true, true, false, true, false, false}},
        {pF1, pF1, {true, false, true, false, true, false, false, false}},
        {pTrue, pTrue2, {false, false, false, false, true, false, false, false}},  // truth values
        {pTrue, pFalse, {false, false, false, false, false, true, false, false}},
        {pObjA, pObjA2, {false, false, false, false, true, false, false, false}},
        {pObjA, pObjB, {false, false, false, false, false, true, false, false}},
    };
    for (size_t r = 0; r < std::size(aRows); ++r)
    {
        // Eight operators, because GetOperator keeps three bits of the flag word. 6 and 7 name no
        // comparison and must answer false here.
        for (unsigned uOp = 0; uOp < 8; ++uOp)
        {
            EXPECT_EQ(aRows[r].m_pLeft->Compare(uOp, *aRows[r].m_pRight), aRows[r].m_abExpected[uOp])
                << "row " << r << " operator " << uOp;
        }
    }
    // The left type decides: a left int reads a right float constant's bytes as an int.
    float const f = 1.0f;
    int32_t iBits = 0;
    // Copies the bit pattern without converting the value. As an IEEE float, 1.0f has the bits
    // 0x3F800000, or 1065353216 as an int, which is why the int 1 does not match it below.
    std::memcpy(&iBits, &f, 4);
    EXPECT_TRUE(m_W.IntConstant(iBits)->Compare(4, *m_W.FloatConstant(1.0f)));
    EXPECT_FALSE(m_W.IntConstant(1)->Compare(4, *m_W.FloatConstant(1.0f)));
    // A constant's tag only sizes it: a tag above 3 has no value bytes.
    CKComparedData* pNoValue = m_W.Constant(eValueInt, 9, SBytes());
    // With no bytes to read, the value must count as 0, so it equals the constant 0.
    EXPECT_TRUE(pNoValue->Compare(4, *m_W.IntConstant(0)));
}

TEST_F(CTriggerTest, AccessorsAreCalledOnlyWhenTheCaseNeedsThem)
{
    auto* pPub = m_W.Make<CPublisher>(CPublisher::c_uIdent);
    CKComparedData* pNaN = m_W.Accessor(eValueFloat, pPub, 7, 42);
    CKComparedData* pConst = m_W.FloatConstant(1.0f);
    // Set after the accessor data was made, so the comparisons see it only if they call the
    // accessor each time.
    pPub->m_fValue = std::numeric_limits<float>::quiet_NaN();
    // By IEEE rules NaN is neither less than, greater than nor equal to anything, so operators 0
    // to 4 fail with it on either side and only != holds.
    for (unsigned uOp = 0; uOp < 5; ++uOp)
    {
        EXPECT_FALSE(pConst->Compare(uOp, *pNaN)) << uOp;
        EXPECT_FALSE(pNaN->Compare(uOp, *pConst)) << uOp;
    }
    EXPECT_TRUE(pConst->Compare(5, *pNaN));
    EXPECT_EQ(pPub->m_uLastArgument, 42u) << "the accessor gets the data's argument";
    // Counting restarts here, so the zero checks below cover only the cases that must not call the
    // accessor.
    pPub->m_iCalls = 0;
    // Cases that answer false by themselves call nothing.
    CKComparedData* pObject = m_W.Accessor(eValueObject, pPub, 10);
    CKComparedData* pBoolLeft = m_W.BoolConstant(1);
    for (unsigned uOp : {0u, 1u, 2u, 3u})
    {
        // The same data stands on both sides, yet <= and >= still answer false: objects have no
        // order, not even with themselves.
        EXPECT_FALSE(pObject->Compare(uOp, *pObject));
        EXPECT_FALSE(pBoolLeft->Compare(uOp, *pNaN));
    }
    EXPECT_FALSE(pConst->Compare(6, *pNaN));
    EXPECT_FALSE(pConst->Compare(7, *pNaN));
    EXPECT_EQ(pPub->m_iCalls, 0);
    // An unknown id leaves no accessor: false, whatever the operator, no call.
    CKComparedData* pUnknown = m_W.Accessor(eValueInt, pPub, 999);
    EXPECT_EQ(pUnknown->m_pfAccessor, nullptr);
    for (unsigned uOp = 0; uOp < 8; ++uOp)
    {
        // Operator 5 is the telling case: a value that cannot be read must not pass as different
        // from 0.
        EXPECT_FALSE(pUnknown->Compare(uOp, *m_W.IntConstant(0))) << uOp;
        EXPECT_FALSE(m_W.IntConstant(0)->Compare(uOp, *pUnknown)) << uOp;
    }
    // Event data of a non-bool type: false.
    CKComparedData* pIntEvent = m_W.Event(0, eValueInt);
    pIntEvent->RaiseEvent();
    // Not-equal against 7 would hold for nearly any int, so a false here comes from the refused
    // event type and not from the value.
    EXPECT_FALSE(pIntEvent->Compare(5, *m_W.IntConstant(7)));
    EXPECT_FALSE(m_W.IntConstant(7)->Compare(5, *pIntEvent));
    EXPECT_EQ(pPub->m_iCalls, 0);
    // A bool accessor read by an int left side: its truth as 0 or 1.
    pPub->m_bValue = true;
    EXPECT_TRUE(m_W.IntConstant(1)->Compare(4, *m_W.Accessor(eValueBool, pPub, 9)));
}

TEST_F(CTriggerTest, LandedObjectsPublishTheirAccessors)
{
    CKSector* pSector = m_W.Make<CKSector>(CKSector::c_uIdent);
    CKGameModule* pModule = m_W.Make<CKGameModule>(CKGameModule::c_uIdent);
    CKComparedData* pLoaded = m_W.Accessor(eValueBool, pSector, 5);
    CKComparedData* pDone = m_W.Accessor(eValueBool, pModule, 2);
    CKComparedData* pTrue = m_W.BoolConstant(1);
    ASSERT_NE(pLoaded->m_pfAccessor, nullptr);
    ASSERT_NE(pDone->m_pfAccessor, nullptr);
    EXPECT_EQ(pLoaded->m_u32AccessorType, eValueBool);
    // The same data is compared before and after the sector's state changes, which shows that the
    // answer is read anew and not kept from when the data was made.
    EXPECT_FALSE(pLoaded->Compare(4, *pTrue));
    pSector->SetLoaded(true);
    EXPECT_TRUE(pLoaded->Compare(4, *pTrue));
    EXPECT_FALSE(pDone->Compare(4, *pTrue));
    pModule->SetStateBit(true);
    EXPECT_TRUE(pDone->Compare(4, *pTrue));
    // A video's frame, an int: 0 on this platform.
    m_W.m_World.Register<CVideo>();
    auto* pVideo = m_W.Make<CVideo>(IKVideo::c_uIdent);
    CKComparedData* pFrame = m_W.Accessor(eValueInt, pVideo, 5);
    ASSERT_NE(pFrame->m_pfAccessor, nullptr);
    EXPECT_EQ(pFrame->m_u32AccessorType, eValueInt);
    EXPECT_TRUE(pFrame->Compare(4, *m_W.IntConstant(0)));
    EXPECT_FALSE(pFrame->Compare(4, *m_W.IntConstant(1)));
    EXPECT_EQ(m_W.Accessor(eValueInt, pVideo, 999)->m_pfAccessor, nullptr);
    // The casts give both pointers one type, without which the braced list could not be deduced
    // for the loop.
    for (IKSerializable* pObject : {static_cast<IKSerializable*>(pSector), static_cast<IKSerializable*>(pModule)})
    {
        CKComparedData* pNone = m_W.Accessor(eValueBool, pObject, 999);
        EXPECT_EQ(pNone->m_pfAccessor, nullptr);
        EXPECT_FALSE(pNone->Compare(4, *pTrue));
        // Both == and != must fail, which separates a missing accessor from one that returns
        // false.
        EXPECT_FALSE(pNone->Compare(5, *pTrue));
    }
}

TEST_F(CTriggerTest, CombinersEvaluateEveryChild)
{
    // With no children.
    bool const abEmpty[8] = {true, false, false, true, false, true, true, true};
    for (unsigned uOp = 0; uOp < 8; ++uOp)
    {
        EXPECT_EQ(m_W.Combiner(uOp, nullptr)->Evaluate(), abEmpty[uOp]) << uOp;
    }
    // Three children answering true, false, true, each on its own event.
    CKComparedData* apEvents[3] = {m_W.Event(0), m_W.Event(0), m_W.Event(0)};
    CKComparedData* pTrue = m_W.BoolConstant(1);
    // Built from last to first, because each comparator takes the next one in the list when it is
    // made.
    CKComparator* pThird = m_W.Comparator(4, apEvents[2], pTrue);
    CKComparator* pSecond = m_W.Comparator(4, apEvents[1], pTrue, pThird);
    CKComparator* pFirst = m_W.Comparator(4, apEvents[0], pTrue, pSecond);
    // Two of three children are true: operator 1 holds as 2 is not 3, 2 holds as 2 is not 0, and 5
    // holds as 2 is not 1. Operators 0, 6 and 7 need all three.
    bool const abExpected[8] = {false, true, true, false, false, true, false, false};
    for (unsigned uOp = 0; uOp < 8; ++uOp)
    {
        CKCombiner* pCombiner = m_W.Combiner(uOp, pFirst);
        // Raised again in each round because the previous evaluation consumed them. The middle
        // event is never raised, which makes the second child false.
        apEvents[0]->RaiseEvent();
        apEvents[2]->RaiseEvent();
        EXPECT_EQ(pCombiner->Evaluate(), abExpected[uOp]) << uOp;
        for (CKComparedData* pEvent : apEvents)
        {
            EXPECT_FALSE(pEvent->HasOccurred()) << "no short-circuit: every child consumed its event";
        }
    }
}

TEST_F(CTriggerTest, EventsAreConsumedClearedAndWokenAsTheirKindSays)
{
    CKComparedData* pTrue = m_W.BoolConstant(1);
    CKComparedData* pPlain = m_W.Event(0);
    CKComparedData* pPersistent = m_W.Event(CKComparedData::eEventPersistent);
    // Two comparators share one plain event, so the order in which they are evaluated decides
    // which of them sees it.
    CKComparator* pA = m_W.Comparator(4, pPlain, pTrue);
    CKComparator* pB = m_W.Comparator(4, pPlain, pTrue);
    CKComparator* pP = m_W.Comparator(4, pPersistent, pTrue);
    pPlain->RaiseEvent();
    EXPECT_TRUE(pA->Evaluate());
    EXPECT_FALSE(pB->Evaluate()) << "the first comparator consumed it";
    pPersistent->RaiseEvent();
    EXPECT_TRUE(pP->Evaluate());
    EXPECT_TRUE(pP->Evaluate()) << "persistent: stays across evaluations";
    pP->Awake();
    EXPECT_TRUE(pPersistent->HasOccurred()) << "waking keeps persistent events";
    pPlain->RaiseEvent();
    // The event is raised but not evaluated before waking, so only Awake can have cleared it.
    pA->Awake();
    EXPECT_FALSE(pPlain->HasOccurred());
    // Calls through these member pointers are still virtual, so they reach the comparator's own
    // versions. Both must clear even a persistent event, which evaluating and waking leave alone.
    for (void (IKEvaluator::*pfClear)() : {&IKEvaluator::TriggerOccured, &IKEvaluator::Start})
    {
        // Raised in each round, since the call before it cleared the event and the second check
        // would otherwise pass without testing anything.
        pPersistent->RaiseEvent();
        (pP->*pfClear)();
        EXPECT_FALSE(pPersistent->HasOccurred());
    }
    // Loading leaves an event clear whatever the file says.
    EXPECT_FALSE(m_W.Event(CKComparedData::eEventOccurred)->HasOccurred());
}
}  // namespace
