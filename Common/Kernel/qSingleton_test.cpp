/*
 * Follows the global pointer of two types through construction and destruction: it must be null
 * before the first instance, move to each newer one, ignore the death of an older one and end up
 * null again.
 */
#include "Common/Kernel/qSingleton.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct qCManager : qCTSingleton<qCManager>
{
    int m_iId;
    explicit qCManager(int a_iId) : qCTSingleton<qCManager>(this), m_iId(a_iId) {}
};

// The virtual destructor adds a vtable pointer, so the singleton base may sit at another address
// than the object; clearing the pointer must still work.
struct qCPolymorphic : qCTSingleton<qCPolymorphic>
{
    qCPolymorphic() : qCTSingleton<qCPolymorphic>(this) {}
    virtual ~qCPolymorphic() = default;
};
} // namespace

TEST(qCTSingleton, TheLatestInstanceHoldsThePointer)
{
    EXPECT_EQ(*qCTSingleton<qCManager>::_GrabPointer(), nullptr);
    std::optional<qCManager> oFirst(std::in_place, 1);
    EXPECT_EQ(*qCTSingleton<qCManager>::_GrabPointer(), &*oFirst);
    {
        qCManager oSecond(2);
        EXPECT_EQ((*qCTSingleton<qCManager>::_GrabPointer())->m_iId, 2);
        oFirst.reset();  // the older one leaves the pointer on the newer
        EXPECT_EQ(*qCTSingleton<qCManager>::_GrabPointer(), &oSecond);
    }
    EXPECT_EQ(*qCTSingleton<qCManager>::_GrabPointer(), nullptr);

    {
        qCPolymorphic oObject;
        EXPECT_EQ(*qCTSingleton<qCPolymorphic>::_GrabPointer(), &oObject);
    }
    EXPECT_EQ(*qCTSingleton<qCPolymorphic>::_GrabPointer(), nullptr);
}
