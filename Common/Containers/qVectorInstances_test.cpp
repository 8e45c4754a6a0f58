// The vector as the engine's element types use it: new elements per type,
// construction from other arguments, the types' own equality in searches,
// the alignment override reaching every allocator call, and elements that
// own memory (polymorphic records, strings, counted pointers) surviving
// every way of growing and shrinking.
#include "Common/Containers/qRefCountPointer.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

// Types that point into themselves can never be elements; the engine's own can.
static_assert(!qSTIsBytewiseRelocatable<std::string>::c_bValue);
// The partial specialisation for basic_string covers every character type, so std::wstring is
// refused too. A type without a specialisation counts as relocatable by default, which is how the
// last two pass.
static_assert(!qSTIsBytewiseRelocatable<std::wstring>::c_bValue);
static_assert(!qSTIsBytewiseRelocatable<std::list<int> >::c_bValue);
static_assert(!qSTIsBytewiseRelocatable<std::map<int, int> >::c_bValue);
static_assert(!qSTIsBytewiseRelocatable<std::function<void()> >::c_bValue);
static_assert(qSTIsBytewiseRelocatable<qCTString<char> >::c_bValue);
static_assert(qSTIsBytewiseRelocatable<qCTVector<int> >::c_bValue);

namespace
{
struct qCInstancesListener
{
    unsigned int m_uSum = 0;
    void OnValue(unsigned int a_u) { m_uSum += a_u; }
    // Lets two call records share an object and differ in the member function alone.
    void OnOther(unsigned int) {}
};

typedef qCTCall1<unsigned int, void> tCall;

// Built from a non-const reference only.
struct qCBound
{
    // Binds only if AddParam and InsertParamN pass the listener on as a non-const lvalue. With no
    // default constructor, a vector of this type cannot use Add or SetLength, whose new elements
    // are value-initialised.
    explicit qCBound(qCInstancesListener& a_rListener) : m_pListener(&a_rListener) {}
    qCInstancesListener* m_pListener;
};
} // namespace

TEST(qCTVectorInstances, NewElementsOfTheEnginesTypes)
{
    qCTVector<qCColor> aColors;
    aColors.InsertN(0, 3);
    for (qCColor const& o : aColors)
        EXPECT_EQ(o, qCColor(1, 1, 1, 1));

    // The colour makes the whole pair non-plain, so the zero key must come from the pair's own
    // construction and not from the zero fill.
    qCTVector<qSTIndexVectorPair<float, qCColor> > aKeys;
    aKeys.Add();
    EXPECT_EQ(aKeys[0].m_Key, 0.0f);
    EXPECT_EQ(aKeys[0].m_Value, qCColor(1, 1, 1, 1));

    qCTVector<tCall> aCalls;
    aCalls.SetLength(2, true);
    EXPECT_FALSE(aCalls[1].IsSet());
    aCalls[1].Call(5);                      // empty: does nothing

    qCTVector<qCTStr<char> > aViews;
    aViews.Add();
    EXPECT_EQ(aViews[0].GetLength(), 0u);
    ASSERT_NE(aViews[0].m_sz, nullptr);     // the empty text, never null
    EXPECT_EQ(aViews[0].m_sz[0], '\0');

    qCTVector<void (*)()> apf;
    apf.Add();
    EXPECT_EQ(apf[0], nullptr);

    qCTVector<qCTVector<double> > aaNested;
    aaNested.SetLength(2, false);
    aaNested[0].Add() = 2.5;
    // The copy starts at length 0, so its inner vectors are copy-constructed, each through
    // CopyFrom into a block of its own. Writing 0 to the original afterwards must not reach the
    // 2.5.
    qCTVector<qCTVector<double> > aaCopy(aaNested);
    aaNested[0][0] = 0;
    EXPECT_EQ(aaCopy[0][0], 2.5);           // assigned by its own CopyFrom: deep
    // Copying an empty vector takes neither the grow nor the shrink branch of CopyFrom, so no
    // block is allocated.
    EXPECT_EQ(aaCopy[1].GetCapacity(), 0u);
}

TEST(qCTVectorInstances, ElementsBuiltFromOtherArguments)
{
    qCTVector<qCTString<char> > as;
    // Both strings are built from the same temporary, which is passed as an lvalue so that the
    // first cannot move from it. The count needs its u suffix: a plain 2 is an int and fails
    // qTArgumentsThenCount.
    as.InsertParamN(0, qCTStr<char>("ab"), 2u);
    as.AddParam("c");
    ASSERT_EQ(as.GetLength(), 3u);
    EXPECT_TRUE(as[1].Equals("ab"));
    EXPECT_NE(as[0].m_sz, as[1].m_sz);
    EXPECT_TRUE(as[2].Equals("c"));

    // An object and one of its member functions make a call record.
    qCInstancesListener oListener;
    qCTVector<tCall> aCalls;
    aCalls.InsertParamN(0, &oListener, &qCInstancesListener::OnValue, 2u);
    EXPECT_EQ(aCalls[0], aCalls[1]);
    for (tCall const& o : aCalls)
        o.Call(20);
    EXPECT_EQ(oListener.m_uSum, 40u);

    qCTVector<qCBound> aBound;
    aBound.InsertParamN(0, oListener, 1u);
    aBound.AddParam(oListener);
    EXPECT_EQ(aBound[1].m_pListener, &oListener);
}

TEST(qCTVectorInstances, SearchesUseTheElementTypesEquality)
{
    // Floats: a NaN never equals, +0 equals -0.
    qCTVector<float> af;
    af.Add() = 0.0f;
    // Comparing addresses shows that the stored element itself is returned and nothing was
    // appended.
    EXPECT_EQ(&af.AddCopyIfNotFound(-0.0f), &af[0]);
    float const fNaN = std::nanf("");
    af.AddCopyIfNotFound(fNaN);
    af.AddCopyIfNotFound(fNaN);
    // One zero and two NaNs: the second NaN does not equal the first, so both calls append.
    EXPECT_EQ(af.GetLength(), 3u);
    EXPECT_FALSE(af.FindAndRemove(fNaN));

    // Call records: the object and the member function, found through the view.
    qCInstancesListener oA, oB;
    qCTVector<tCall> aCalls;
    aCalls.AddParam(&oA, &qCInstancesListener::OnValue);
    aCalls.AddParam(&oB, &qCInstancesListener::OnValue);
    // Shares its object with element 1 but has no function set, so a search that compared objects
    // alone would answer index 1 for it instead of 2.
    tCall oObjectOnly;
    oObjectOnly.m_pObject = &oB;
    aCalls.AddParam(oObjectOnly);
    // Slices the vector down to its qCTBuffer base, without the capacity. aCalls does not change
    // after this, so the view stays current.
    qCTBuffer<tCall> const atCalls = aCalls;
    struct
    {
        tCall m_oCall;
        bool m_bFound;
        unsigned int m_uIndex;
    } const aCases[] = {
        {tCall(&oB, &qCInstancesListener::OnValue), true, 1},
        {tCall(&oB, &qCInstancesListener::OnOther), false, 0},
        {oObjectOnly, true, 2},
        {tCall(), false, 0},
    };
    for (auto const& c : aCases)
    {
        // The rows that are not found expect 0, the starting value, so a miss must not leave
        // another index here.
        unsigned int uIndex = 0;
        EXPECT_EQ(atCalls.Find(c.m_oCall, &uIndex), c.m_bFound);
        EXPECT_EQ(uIndex, c.m_uIndex);
    }
}

namespace
{
// A 4x4 matrix's shape: 64 bytes at the alignment of a float.
struct qSMatrixLike
{
    float m_af[16];
};
// If the type were already aligned to 16, the override below would prove nothing.
static_assert(alignof(qSMatrixLike) == 4);

// Passes every call on to the engine's allocator and records it.
struct qCRecordingAllocator
{
    // One entry per call, in order: a letter, the size in bytes (old then new for R) and the
    // alignment.
    static inline std::vector<std::string> s_asCalls;
    // Stays false once any block has come back misaligned.
    static inline bool s_bAligned = true;

    static void* _Check(void* a_p, size_t a_sAlign)
    {
        s_bAligned = s_bAligned && reinterpret_cast<uintptr_t>(a_p) % a_sAlign == 0;
        return a_p;
    }
    static void* Allocate(size_t a_sSize, size_t a_sAlign)
    {
        s_asCalls.push_back("A " + std::to_string(a_sSize) + " " + std::to_string(a_sAlign));
        return _Check(qCBasicAllocator::Allocate(a_sSize, a_sAlign), a_sAlign);
    }
    static void* Reallocate(void* a_p, size_t a_sOld, size_t a_sNew, size_t a_sAlign)
    {
        s_asCalls.push_back("R " + std::to_string(a_sOld) + " " + std::to_string(a_sNew) + " " +
                            std::to_string(a_sAlign));
        return _Check(qCBasicAllocator::Reallocate(a_p, a_sOld, a_sNew, a_sAlign), a_sAlign);
    }
    static void Deallocate(void* a_p, size_t a_sSize, size_t a_sAlign)
    {
        s_asCalls.push_back("D " + std::to_string(a_sSize) + " " + std::to_string(a_sAlign));
        qCBasicAllocator::Deallocate(a_p, a_sSize, a_sAlign);
    }
};
} // namespace

TEST(qCTVectorInstances, TheAlignmentOverrideReachesEveryAllocatorCall)
{
    {
        // The inner scope ends before the log is compared, so the destructor's deallocation is in
        // it.
        qCTVector<qSMatrixLike, qCRecordingAllocator, 16> a;
        a.Add().m_af[0] = 1.0f;
        for (int i = 1; i < 9; ++i)
            a.Add().m_af[0] = float(i + 1);
        // The exact form ignores the minimum of 8 slots: 3 * 64 = 192 bytes.
        a.SetLength(3, true);
        EXPECT_EQ(a[2].m_af[0], 3.0f);
        // The first two removals make no allocator call, because the smallest shrink target, 8
        // slots, is more than half of the 3 held. The third reaches length 0 and frees the block.
        a.Remove(1);
        a.Remove(1);
        a.Remove(0);
        a.Add();
    }
    EXPECT_EQ(qCRecordingAllocator::s_asCalls, (std::vector<std::string>{
                                                   "A 512 16",       // 8 slots
                                                   "R 512 1024 16",  // the 9th element
                                                   "R 1024 192 16",  // exactly 3
                                                   "D 192 16",       // the last removal
                                                   "A 512 16",       // a fresh block
                                                   "D 512 16",       // the destructor
                                               }));
    EXPECT_TRUE(qCRecordingAllocator::s_bAligned);
}

namespace
{
// A record with a virtual table that owns a string.
class qCShape
{
public:
    // Relocation as bytes runs no constructor or destructor, so this count stays right only if
    // each element is constructed and destroyed exactly once.
    static inline int s_iLive = 0;

    qCShape() : m_i(-1) { ++s_iLive; }
    explicit qCShape(int a_i) : m_i(a_i)
    {
        m_sName.Print("shape %d, named at length past the inline size", a_i);
        ++s_iLive;
    }
    qCShape(qCShape const& a_ro) : m_i(a_ro.m_i), m_sName(a_ro.m_sName) { ++s_iLive; }
    // Assignment creates no object, so unlike the copy constructor it leaves the count alone.
    qCShape& operator=(qCShape const&) = default;
    virtual ~qCShape() { --s_iLive; }
    virtual int Value() const { return m_i; }

    int m_i;
    qCTString<char> m_sName;
};

struct qCCountedThing : qCRefCountObject
{
};

// Per element kind: the element made for a number, the number read back (-1
// for a new element), and how many elements hold something (-1: untracked).
struct qSShapes
{
    typedef qCShape T;
    static constexpr bool c_bNewOnesHold = true;
    static T Make(int a_i) { return T(a_i); }
    static int Read(T const& a_ro)
    {
        if (a_ro.m_i >= 0)
        {
            // Skips the six characters of "shape " to read the number back from the text, which
            // shows that the name still belongs to its element. New elements have no name and are
            // left out.
            EXPECT_EQ(std::atoi(a_ro.m_sName.m_sz + 6), a_ro.m_i);
        }
        return a_ro.Value();                // the virtual table survived the moves
    }
    static int Held() { return qCShape::s_iLive; }
};

struct qSStrings
{
    typedef qCTString<char> T;
    static constexpr bool c_bNewOnesHold = false;
    static T Make(int a_i)
    {
        T s;
        s.Print("%d, a text past the inline size", a_i);
        return s;
    }
    static int Read(T const& a_rs) { return a_rs.GetLength() ? std::atoi(a_rs.m_sz) : -1; }
    static int Held() { return -1; }
};

struct qSCountedPointers
{
    typedef qCTRefCountPointer<qCCountedThing> T;
    static constexpr bool c_bNewOnesHold = false;
    // The number given to Make is an index here and must stay below 200; the pointer difference in
    // Read turns it back.
    static inline qCCountedThing s_ao[200];
    static T Make(int a_i)
    {
        T p;
        p._Set(&s_ao[a_i]);
        return p;
    }
    static int Read(T const& a_rp) { return a_rp.Get() ? int(a_rp.Get() - s_ao) : -1; }
    static int Held()
    {
        // Each pointer that holds an object adds one to that object's count, so the sum is the
        // number of holding elements. A missed release would leave it too high.
        int iCount = 0;
        for (qCCountedThing const& o : s_ao)
            iCount += o.m_iRefCount;
        return iCount;
    }
};

template <class K>
class qCTVectorOwningElements : public ::testing::Test
{
protected:
    typedef typename K::T T;

    // The vector against a model of the numbers it must hold.
    static void _Check(qCTVector<T> const& a_rv, std::vector<int> const& a_vModel)
    {
        // A failed ASSERT leaves only this function, so the test itself goes on to its next step.
        ASSERT_EQ(a_rv.GetLength(), a_vModel.size());
        int iHolding = 0;
        for (unsigned int u = 0; u < a_rv.GetLength(); ++u)
        {
            ASSERT_EQ(K::Read(a_rv[u]), a_vModel[u]) << u;
            // A new element, -1 in the model, counts as holding only for kinds whose
            // default-constructed elements are tracked, as the shapes are.
            iHolding += a_vModel[u] >= 0 || K::c_bNewOnesHold;
        }
        if (K::Held() >= 0)
        {
            EXPECT_EQ(K::Held(), iHolding);
        }
    }
};

typedef ::testing::Types<qSShapes, qSStrings, qSCountedPointers> tOwningKinds;
TYPED_TEST_SUITE(qCTVectorOwningElements, tOwningKinds);
} // namespace

TYPED_TEST(qCTVectorOwningElements, GrowAndShrinkEveryWay)
{
    typedef typename TypeParam::T T;
    // Taken before any container exists and compared after all are gone, so a block that is never
    // freed shows up as a difference.
    uint64_t const sLive = g_sTotalAlloc.load() - g_sTotalDealloc.load();
    {
        qCTVector<T> v;
        std::vector<int> vModel;
        for (int i = 0; i < 100; ++i)
        {
            // A hundred appends take the block through 8, 16, 32, 64 and 128 slots. At each full
            // block AddParam builds the element aside and copies its bytes in after growing.
            v.AddParam(TypeParam::Make(i));
            vModel.push_back(i);
        }
        this->_Check(v, vModel);

        {
            // The scope destroys the source value before _Check, whose count would otherwise
            // include it.
            T const oValue = TypeParam::Make(150);
            v.InsertCopyN(5, oValue, 10);
        }
        // std::vector takes the count before the value, the reverse of InsertCopyN.
        vModel.insert(vModel.begin() + 5, 10, 150);
        v.InsertN(3, 2);
        vModel.insert(vModel.begin() + 3, 2, -1);
        {
            T const aoSource[3] = {TypeParam::Make(160), TypeParam::Make(161), TypeParam::Make(162)};
            v.InsertCopyRange(50, aoSource, 3);
        }
        vModel.insert(vModel.begin() + 50, {160, 161, 162});
        this->_Check(v, vModel);

        for (int i = 0; i < 90; ++i)        // down through the shrink steps
        {
            // Going from 115 elements to 25, the block shrinks to 64 slots at length 64 and to 32
            // at length 32. Removing at index 0, 1 or 2 moves nearly the whole tail each time.
            v.Remove(i % 3);
            vModel.erase(vModel.begin() + i % 3);
        }
        v.RemoveInstance(v[7]);
        vModel.erase(vModel.begin() + 7);
        this->_Check(v, vModel);

        // From 24 elements in 32 slots: 12 is at most half of 32, so the block is cut to 12 slots.
        // The exact call after it reallocates to 30 and constructs 18 new elements.
        v.SetLength(12, false);
        vModel.resize(12);
        v.SetLength(30, true);
        vModel.resize(30, -1);
        this->_Check(v, vModel);

        qCTVector<T> vOther;
        for (int i = 170; i < 175; ++i)
            vOther.AddParam(TypeParam::Make(i));
        qCTVector<T> vCopy(v);
        v.CopyFrom(vOther.GetData(), 5);    // assigns 5, destroys 25
        vCopy = vOther;
        // A count of 0 reads nothing from the source; it destroys the five elements and frees the
        // block.
        vCopy.CopyFrom(v.GetData(), 0);
        EXPECT_EQ(vCopy.GetData(), nullptr);
        // Held counts live elements wherever they are, so these five must go before v is checked
        // alone.
        vOther.Clear();
        this->_Check(v, {170, 171, 172, 173, 174});
        // The exact form reaches the same end by reallocating to 0 slots, which frees the block
        // and leaves a null pointer.
        v.SetLength(0, true);
        EXPECT_EQ(v.GetData(), nullptr);
    }
    if (TypeParam::Held() >= 0)
    {
        EXPECT_EQ(TypeParam::Held(), 0);
    }
    EXPECT_EQ(g_sTotalAlloc.load() - g_sTotalDealloc.load(), sLive);
}
