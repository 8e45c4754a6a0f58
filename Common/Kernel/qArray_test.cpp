/*
 * Checks that a fixed-size array stores its elements inline and that CopyFrom assigns them one by
 * one. Ints and nested arrays show this through their values. Counted pointers show it through
 * reference counts, with a stub owner tallying the objects whose count falls to zero.
 */
#include "Common/Kernel/qArray.h"

#include "Common/Containers/qRefCountPointer.h"

#include <gtest/gtest.h>

namespace
{
struct qCTexture : qCRefCountObject
{
};

class qCLibrary : public qIRefCountOwner
{
public:
    // Leaves the object alone and just counts, because the textures are locals of the test.
    void ObjectRefCountReachedZero(qCRefCountObject&) override { ++m_uReachedZero; }
    unsigned int m_uReachedZero = 0;
};

using qCTexturePtr = qCTRefCountPointer<qCTexture>;
} // namespace

TEST(qCTArrayBase, HoldsExactlyItsElementsInline)
{
    static_assert(sizeof(qCTArrayBase<float, 5>) == 5 * sizeof(float));
    static_assert(qCTArrayBase<int, 143>::GetLength() == 143);
    qCTArrayBase<int, 3> a{};
    a[2] = 9;
    EXPECT_EQ(a.m_at[2], 9);
}

TEST(qCTArrayBase, CopyFromAssignsEveryElement)
{
    qCTArrayBase<int, 4> a{{1, 2, 3, 4}}, b{};
    b.CopyFrom(a);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(b[u], a[u]);

    // Nested arrays: each inner array is assigned element by element.
    qCTArrayBase<qCTArrayBase<int, 2>, 2> n1{{{{1, 2}}, {{3, 4}}}}, n2{};
    n2.CopyFrom(n1);
    EXPECT_EQ(n2[1][0], 3);
}

// Copying counted pointers adds one reference to each source object and
// releases each previously held one.
TEST(qCTArrayBase, CopyFromOfCountedPointersMovesReferences)
{
    qCLibrary oLibrary;
    qCTexture aOld[2], aNew[2];
    for (qCTexture* p : {&aOld[0], &aOld[1], &aNew[0], &aNew[1]})
        p->m_pLibrary = &oLibrary;
    {
        qCTArrayBase<qCTexturePtr, 2> oTarget, oSource;
        for (unsigned int u = 0; u < 2; ++u)
        {
            oTarget[u]._Set(&aOld[u]);
            oSource[u]._Set(&aNew[u]);
        }
        oTarget.CopyFrom(oSource);
        for (unsigned int u = 0; u < 2; ++u)
        {
            EXPECT_EQ(aOld[u].m_iRefCount, 0);
            EXPECT_EQ(aNew[u].m_iRefCount, 2);
            EXPECT_EQ(oTarget[u].Get(), &aNew[u]);
        }
        EXPECT_EQ(oLibrary.m_uReachedZero, 2u);
    }
    // The array scope has ended, so each new texture went from 2 references to 0. That adds two
    // calls to the two made when the copy released the old textures.
    EXPECT_EQ(oLibrary.m_uReachedZero, 4u);
}
