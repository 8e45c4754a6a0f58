/*
 * Follows the count of shared objects through copying, setting, assigning and destroying handles,
 * and records which objects are reported to their library at 0. The objects are locals that
 * outlive the inner handle scopes, and the recording library deletes nothing, so counts can still
 * be read after the last reference has gone.
 */
#include "Common/Containers/qRefCountPointer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records what its library hears.
class qCRecordingLibrary : public qIRefCountOwner
{
public:
    void ObjectRefCountReachedZero(qCRefCountObject& a_rObject) override { m_vpReachedZero.push_back(&a_rObject); }
    // One entry for each notification, so the size also shows a repeated one.
    std::vector<qCRefCountObject*> m_vpReachedZero;
};

struct qIThing : qCRefCountObject
{
    int m_iLeading = 7;                     // counted part after leading fields in real resources
};

// The handle stores a qIThing pointer and Get() casts it down to this type.
struct qCRefCountTexture : qIThing
{
};

using qCThingPtr = qCTRefCountPointer<qCRefCountTexture, qIThing>;
} // namespace

TEST(qCTRefCountPointer, CountsReferencesAndTellsTheLibraryOnceAtZero)
{
    qCRecordingLibrary oLibrary;
    qCRefCountTexture oTexture;
    oTexture.m_pLibrary = &oLibrary;
    {
        qCThingPtr p1;
        p1._Set(&oTexture);
        EXPECT_EQ(oTexture.m_iRefCount, 1);
        EXPECT_EQ(p1.Get(), &oTexture);
        {
            // The copy raises the count from 1 to 2; its end brings it back to 1, which notifies
            // nobody.
            qCThingPtr p2(p1);
            EXPECT_EQ(oTexture.m_iRefCount, 2);
        }
        EXPECT_EQ(oTexture.m_iRefCount, 1);
        EXPECT_TRUE(oLibrary.m_vpReachedZero.empty());
    }
    EXPECT_EQ(oTexture.m_iRefCount, 0);
    ASSERT_EQ(oLibrary.m_vpReachedZero.size(), 1u);
    // The library is handed the qCRefCountObject part, so the addresses are compared as that type.
    EXPECT_EQ(oLibrary.m_vpReachedZero[0], static_cast<qCRefCountObject*>(&oTexture));
}

TEST(qCTRefCountPointer, SetNullReleasesAndEmptyHandlesDoNothing)
{
    qCRecordingLibrary oLibrary;
    qCRefCountTexture oTexture;
    oTexture.m_pLibrary = &oLibrary;
    qCThingPtr p;
    p._Set(&oTexture);
    // Null takes no new reference; only the old one is released, 1 to 0.
    p._Set(nullptr);
    EXPECT_EQ(p.Get(), nullptr);
    EXPECT_EQ(oTexture.m_iRefCount, 0);
    EXPECT_EQ(oLibrary.m_vpReachedZero.size(), 1u);
    {
        qCThingPtr pEmpty;
        qCThingPtr pCopy(pEmpty);
        pCopy = pEmpty;
    }
    EXPECT_EQ(oLibrary.m_vpReachedZero.size(), 1u);
}

TEST(qCTRefCountPointer, ObjectWithoutLibraryIsNeverNotified)
{
    qCRefCountTexture oTexture;
    {
        qCThingPtr p;
        p._Set(&oTexture);
    }
    // The count still drops to 0; _Release tests m_pLibrary before calling it.
    EXPECT_EQ(oTexture.m_iRefCount, 0);
}

// Setting the object already held, as its only reference, must not pass through 0.
TEST(qCTRefCountPointer, SettingTheHeldObjectKeepsItAlive)
{
    qCRecordingLibrary oLibrary;
    qCRefCountTexture oTexture;
    oTexture.m_pLibrary = &oLibrary;
    qCThingPtr p;
    p._Set(&oTexture);
    // The count goes 1, 2, 1.
    p._Set(&oTexture);
    EXPECT_EQ(oTexture.m_iRefCount, 1);
    p = p;
    EXPECT_EQ(oTexture.m_iRefCount, 1);
    EXPECT_TRUE(oLibrary.m_vpReachedZero.empty());
    EXPECT_EQ(p.Get(), &oTexture);
}

TEST(qCTRefCountPointer, AssignmentMovesTheReference)
{
    qCRecordingLibrary oLibrary;
    qCRefCountTexture a, b;
    a.m_pLibrary = b.m_pLibrary = &oLibrary;
    // Declared last, so destroyed first: b falls from 2 to 0 while it and the library still exist.
    qCThingPtr pA, pB;
    pA._Set(&a);
    pB._Set(&b);
    pA = pB;
    EXPECT_EQ(a.m_iRefCount, 0);
    EXPECT_EQ(b.m_iRefCount, 2);
    ASSERT_EQ(oLibrary.m_vpReachedZero.size(), 1u);
    EXPECT_EQ(oLibrary.m_vpReachedZero[0], static_cast<qCRefCountObject*>(&a));
}
