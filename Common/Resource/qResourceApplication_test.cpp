#include "Common/Resource/qResourceApplication.h"

#include <gtest/gtest.h>

TEST(qCResourceApplication, KindAndResourceFolder)
{
    qCResourceApplication oApplication("Tool"_qs, "ToolResources/"_qs);
    EXPECT_TRUE(oApplication.GetResourceFolder().Equals("ToolResources/"));
    EXPECT_TRUE(oApplication.GetName().Equals("Tool"));
    struct Case
    {
        unsigned int m_uKind;
        bool m_bIs;
    } const aCases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (Case const& c : aCases)
        EXPECT_EQ(oApplication.IsKind(c.m_uKind), c.m_bIs) << c.m_uKind;
    EXPECT_EQ(*qCTSingleton<qIApplication>::_GrabPointer(), &oApplication);
}
