// The class factory: row growth, names, creation by ident, arrays and casts.
#include "K/KCore/CKCoreFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/Kernel/qAssertion.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKHook.h"

namespace
{
// Tags of the destroyed CTestLoop objects, in the order their destructors ran. SetUp empties it,
// so a test sees only its own deletions.
std::vector<int> s_Destroyed;

// Stands in row 12 and records its own destruction. It reports type 12, id 1 whatever pair it is
// registered under, and adds its ident to what its base answers in IsKindOfClass.
class CTestLoop : public IKSerializable
{
public:
    ~CTestLoop() override { s_Destroyed.push_back(m_iTag); }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(12, 1) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    // The increment comes first, so after a reset of the counter to 0 the next three objects get
    // 1, 2 and 3.
    int m_iTag = ++s_iNextTag;
    // Shared by all CTestLoop objects and not reset by SetUp: a test that checks exact tags has to
    // set it to 0 itself.
    static inline int s_iNextTag = 0;
};

// Records nothing when destroyed, so entries in s_Destroyed can come only from CTestLoop objects.
class CTestHook : public IKHook
{
public:
    unsigned GetClassType() const override { return 2; }
    unsigned GetClassID() const override { return 45; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(2, 45) || IKHook::IsKindOfClass(a_uIdent);
    }
};

// A factory of the test's own, in the yellow pages for the test's length.
struct CKCoreFactoryTest : ::testing::Test
{
    // Google Test builds a new fixture for each test, so every test starts with empty rows and no
    // registration carries over.
    CKCoreFactory m_Factory;
    CKCoreFactory* m_pSaved = nullptr;

    // The free functions such as KGetClassName and KDeleteClass go through the factory in the
    // yellow pages. Without the swap they would answer from the process's own factory instead of
    // m_Factory.
    void SetUp() override
    {
        ASSERT_NE(g_pYellowPages, nullptr) << "the registrations made the yellow pages before main";
        m_pSaved = g_pYellowPages->GetCoreFactory();
        g_pYellowPages->SetCoreFactory(&m_Factory);
        s_Destroyed.clear();
    }
    // m_Factory dies with the fixture, so the saved factory has to be back in the yellow pages
    // before that.
    void TearDown() override { g_pYellowPages->SetCoreFactory(m_pSaved); }

    template <class T>
    bool Register(unsigned a_uType, unsigned a_uId)
    {
        // The casts keep 15 and 2048 intact, as both fit 16 bits, so the out-of-range values reach
        // the factory and it is the factory that refuses them.
        return m_Factory.AddPluginInfo(static_cast<uint16_t>(a_uType), static_cast<uint16_t>(a_uId), KTCreateClass<T>,
                                       KTDeleteClass<T>, KTCreateArrayClass<T>, KTDeleteArrayClass<T>);
    }
};

TEST_F(CKCoreFactoryTest, RowsGrowByTwentiesAndKeepGapsUnregistered)
{
    // The pointer is to the row itself, not to its entries, so it shows the new count and capacity
    // after the row has grown.
    SKClassVector const* pRow = m_Factory.GetClassVector(2);
    EXPECT_EQ(pRow->m_u32Capacity, 20u);
    EXPECT_EQ(pRow->m_u32Count, 0u);
    EXPECT_EQ(m_Factory.KGetTypeMaxID(2), 0u);

    ASSERT_TRUE(Register<CTestHook>(2, 45));
    EXPECT_EQ(pRow->m_u32Count, 46u);
    // Id 45 gives (45 + 1) / 20 * 20 + 20 = 60.
    EXPECT_EQ(pRow->m_u32Capacity, 60u);
    EXPECT_EQ(m_Factory.KGetTypeMaxID(2), 45u);
    for (unsigned uId = 0; uId < 45; ++uId)
    {
        EXPECT_EQ(m_Factory.KGetClassName(2, uId), nullptr) << uId;
        EXPECT_EQ(m_Factory.CreateClass(2, uId), nullptr) << uId;
    }
    // Id 20 is the first that does not fit the starting capacity: 21 / 20 * 20 + 20 = 40.
    ASSERT_TRUE(Register<CTestLoop>(12, 20));
    EXPECT_EQ(m_Factory.KGetTypeMaxID(12), 20u);
    EXPECT_EQ(m_Factory.GetClassVector(12)->m_u32Capacity, 40u);
    EXPECT_EQ(m_Factory.GetClassVector(15), nullptr);
}

TEST_F(CKCoreFactoryTest, NamesCreationAndCasts)
{
    ASSERT_TRUE(Register<CTestLoop>(12, 1));
    ASSERT_TRUE(Register<CTestHook>(2, 45));
    ASSERT_NE(KGetClassName(12, 1), nullptr);
    EXPECT_STREQ(KGetClassName(12, 1), "Type '12', Id '1'");
    // 76 is the ident of type 12, id 1, the same value KMakeIdent(12, 1) gives.
    EXPECT_STREQ(KGetClassName(76u), "Type '12', Id '1'");
    EXPECT_EQ(KGetClassName(12, 2), nullptr);

    IKBaseClass* pLoop = InternKCreateClassIdent(76);
    ASSERT_NE(pLoop, nullptr);
    EXPECT_EQ(pLoop->GetClassType(), 12u);
    EXPECT_EQ(pLoop->GetClassID(), 1u);
    EXPECT_STREQ(KGetClassName(pLoop), "Type '12', Id '1'");
    KDeleteClass(pLoop);
    EXPECT_EQ(s_Destroyed.size(), 1u);

    IKBaseClass* pHook = InternKCreateClassTI(2, 45);
    ASSERT_NE(pHook, nullptr);
    EXPECT_EQ(KCheckCastEx(eIdentIKLife, pHook), pHook);
    EXPECT_EQ(KCheckCastEx(eIdentIKBaseGroup, pHook), nullptr);
    EXPECT_EQ(KCheckCastEx(eIdentIKLife, nullptr), nullptr);
    KDeleteClass(pHook);
}

TEST_F(CKCoreFactoryTest, ArraysAreOneBlockDestroyedFromTheLast)
{
    ASSERT_TRUE(Register<CTestLoop>(12, 1));
    unsigned short u16Size = 0;
    // Makes the three elements take the tags 1 to 3, which the checks below rely on.
    CTestLoop::s_iNextTag = 0;
    IKBaseClass* pFirst = m_Factory.CreateArrayClass(12, 1, 3, &u16Size);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(u16Size, sizeof(CTestLoop));
    // Indexing needs the real type: through an IKBaseClass pointer the step would be the size of
    // the base, not of the element.
    auto* pLoops = static_cast<CTestLoop*>(pFirst);
    EXPECT_EQ(pLoops[0].m_iTag, 1);
    EXPECT_EQ(pLoops[2].m_iTag, 3);
    m_Factory.DeleteArrayClass(pFirst);
    // delete[] destroys elements in the reverse of their construction order, hence 3, 2, 1.
    EXPECT_EQ(s_Destroyed, (std::vector<int>{3, 2, 1}));
}

TEST_F(CKCoreFactoryTest, RefusesWhatCannotBeCreatedOrPacked)
{
    EXPECT_FALSE(Register<CTestLoop>(15, 1)) << "past the 15 rows";
    EXPECT_FALSE(Register<CTestLoop>(12, 2048)) << "does not fit an ident";
    // 2047 is the highest id allowed, and registering it also makes the ids below it gaps inside
    // the row.
    EXPECT_TRUE(Register<CTestLoop>(12, 2047));
    EXPECT_EQ(m_Factory.CreateClass(15, 1), nullptr);
    EXPECT_EQ(m_Factory.CreateClass(40, 0), nullptr);
    // Id 3 lies below the row's count of 2048 here, so this null comes from an unregistered gap
    // and not from the range check.
    EXPECT_EQ(m_Factory.CreateArrayClass(12, 3, 2, nullptr), nullptr);
    EXPECT_EQ(m_Factory.KGetTypeMaxID(99), 0u);

}

// Filled by RecordWarning, which the test installs as the failure function. The suffix is added
// only for the warning type, so comparing the text checks the severity as well.
std::vector<std::string> s_Warnings;
bool RecordWarning(qCAssertParam const& a_Param)
{
    s_Warnings.push_back(std::string(a_Param.m_szText2) + (a_Param.m_eType == qAssertion::eWarning ? " (warning)" : ""));
    return true;
}

// Arrays made before a second registration of their pair are still deleted
// through their own class: the second registration is refused and reported.
TEST_F(CKCoreFactoryTest, ASecondRegistrationOfAPairIsRefusedAndReported)
{
    qAssertion::tFailurePf pfSaved = qAssertion::GetFailureFunction();
    qAssertion::SetFailureFunction(&RecordWarning);
    s_Warnings.clear();
    ASSERT_TRUE(Register<CTestLoop>(12, 1));
    IKBaseClass* pFirst = m_Factory.CreateArrayClass(12, 1, 2, nullptr);
    ASSERT_NE(pFirst, nullptr);
    // One attempt with another class and one with the same class: both are refused, which is why
    // the same warning is expected twice.
    EXPECT_FALSE(Register<CTestHook>(12, 1));
    EXPECT_FALSE(Register<CTestLoop>(12, 1));
    qAssertion::SetFailureFunction(pfSaved);
    EXPECT_EQ(s_Warnings, (std::vector<std::string>(2, "Type '12', Id '1' registered twice: the first class stays (warning)")));

    IKBaseClass* pObject = m_Factory.CreateClass(12, 1);
    EXPECT_NE(dynamic_cast<CTestLoop*>(pObject), nullptr);
    m_Factory.DeleteClass(pObject);
    m_Factory.DeleteArrayClass(pFirst);
    // Two array elements and one single object. Had the hook class taken over the pair, these
    // deletions would have recorded nothing.
    EXPECT_EQ(s_Destroyed.size(), 3u);
    // A gap below the count is not a registration: filling it is.
    EXPECT_TRUE(Register<CTestHook>(12, 3));
}

// A count read from a file goes to the factory unchecked: past the bound it
// is refused like an unknown class, with nothing made and no size written. An
// empty array has no first element to delete it by, so 0 makes nothing too.
TEST_F(CKCoreFactoryTest, ArrayCountsPastTheBoundAreRefused)
{
    ASSERT_TRUE(Register<CTestHook>(2, 45));
    struct Case
    {
        unsigned m_uCount;
        bool m_bMade;
    };
    const Case cases[] = {
        {0, false}, {1, true}, {CKCoreFactory::c_uMaxArrayCount, true},
        {CKCoreFactory::c_uMaxArrayCount + 1, false}, {0x80000000u, false}, {0xFFFFFFFFu, false},
    };
    for (Case const& c : cases)
    {
        // Set to 0 for each case, so a size written on a refused count would show.
        unsigned short u16Size = 0;
        IKBaseClass* pFirst = m_Factory.CreateArrayClass(2, 45, c.m_uCount, &u16Size);
        EXPECT_EQ(pFirst != nullptr, c.m_bMade) << c.m_uCount;
        EXPECT_EQ(u16Size, c.m_bMade ? sizeof(CTestHook) : 0u) << c.m_uCount;
        if (pFirst)
        {
            auto* pHooks = static_cast<CTestHook*>(pFirst);
            // The last element is the one to look at: a priority set there shows that construction
            // ran to the end of the array.
            EXPECT_EQ(pHooks[c.m_uCount - 1].m_i32Priority, INT32_MAX) << c.m_uCount;  // constructed
        }
        // Runs for the refused counts too, so DeleteArrayClass has to accept null.
        m_Factory.DeleteArrayClass(pFirst);
    }
}

TEST_F(CKCoreFactoryTest, ClassNamesAreFormattedPerThread)
{
    ASSERT_TRUE(Register<CTestLoop>(12, 1));
    ASSERT_TRUE(Register<CTestHook>(2, 45));
    char const* pMain = m_Factory.KGetClassName(12, 1);
    char const* pOther = nullptr;
    std::string sOther;
    std::thread thread([&] {
        pOther = m_Factory.KGetClassName(2, 45);
        // Copied inside the thread, because the buffer belongs to that thread and cannot be read
        // once it has ended.
        sOther = pOther;
    });
    thread.join();
    EXPECT_NE(pMain, pOther);
    EXPECT_STREQ(pMain, "Type '12', Id '1'");
    EXPECT_EQ(sOther, "Type '2', Id '45'");
}
}  // namespace
