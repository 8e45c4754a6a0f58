// The control part's priority order, lookups and removal.
#include "Common/Game/qControlPart.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/Serialization/qSerializable.h"

namespace
{
// Drives one control part with five plain controllers and checks how its entry list is ordered,
// searched and emptied. The test reads the list through Order(), which turns each entry into one
// number, so a single vector comparison covers both priority and identity.
struct ControlPartFixture : ::testing::Test
{
    // Each entry becomes its priority times ten plus the controller's index: controller 2 at
    // priority 9 reads 92. The index comes from pointer subtraction, so registered controllers
    // must be elements of m_aControllers.
    std::vector<unsigned int> Order() const
    {
        std::vector<unsigned int> v;
        for (unsigned int u = 0; u < m_oPart.GetEntries().GetLength(); ++u)
            v.push_back(m_oPart.GetEntries()[u].m_uPriority * 10
                        + static_cast<unsigned int>(m_oPart.GetEntries()[u].m_pController - m_aControllers));
        return v;
    }
    qISerializable m_aControllers[5];
    qCControlPart m_oPart;
};
} // namespace

TEST_F(ControlPartFixture, PriorityOrderKeepsRegistrationOrderAmongEquals)
{
    qISerializable& a = m_aControllers[0];
    qISerializable& b = m_aControllers[1];
    qISerializable& c = m_aControllers[2];
    EXPECT_FALSE(m_oPart.IsTopController(a)) << "empty";
    EXPECT_EQ(m_oPart.RegisterController(a, 5)->m_pController, &a);
    m_oPart.RegisterController(b, 5);
    qCControlPart::qSEntry* const pC = m_oPart.RegisterController(c, 9);
    EXPECT_EQ(pC->m_uPriority, 9u);
    EXPECT_EQ(Order(), (std::vector<unsigned int>{92, 50, 51}));
    EXPECT_TRUE(m_oPart.IsTopController(c));
    EXPECT_FALSE(m_oPart.IsTopController(a));
    m_oPart.RegisterController(m_aControllers[3], 0);
    // Registered after controller 3 yet placed before it, since 5 outranks 0; among the fives it
    // comes last, after 50 and 51.
    m_oPart.RegisterController(m_aControllers[4], 5);
    EXPECT_EQ(Order(), (std::vector<unsigned int>{92, 50, 51, 54, 3}));
    ASSERT_NE(m_oPart.FindController(b), nullptr);
    EXPECT_EQ(m_oPart.FindController(b)->m_uPriority, 5u);

    m_oPart.UnregisterController(c);
    EXPECT_EQ(m_oPart.FindController(c), nullptr);
    // With c gone the top falls to a, the earliest registered at priority 5.
    EXPECT_TRUE(m_oPart.IsTopController(a));
    m_oPart.UnregisterController(c);                    // not registered: nothing
    EXPECT_EQ(Order(), (std::vector<unsigned int>{50, 51, 54, 3}));
    m_oPart.UnregisterController(b);
    m_oPart.UnregisterController(a);
    m_oPart.UnregisterController(m_aControllers[4]);
    m_oPart.UnregisterController(m_aControllers[3]);
    EXPECT_FALSE(m_oPart.IsTopController(m_aControllers[3]));
    EXPECT_TRUE(m_oPart.GetEntries().GetLength() == 0);
}
