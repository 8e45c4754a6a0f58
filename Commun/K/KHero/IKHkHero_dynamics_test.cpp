// The hero's dynamics on real collision meshes: locomotion, ground contact,
// jumps and landing, moving ground, edges, the camera and the node's matrix.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"

using namespace khero;

namespace
{
TEST(IKHkHeroDynamicsTest, TheFixtureStandsHeroesOnTheFlat)
{
    CHeroGroundWorld w;
    ASSERT_NO_FATAL_FAILURE(w.Import());
    EXPECT_EQ(w.m_Leader.m_GroundContact.m_pMesh, w.m_apGrounds[eGroundFlat]);
    w.m_Leader.m_fWantedSpeed = 4.0f;
    for (int i = 0; i < 20; ++i)
    {
        w.Frame(w.m_Leader, 0.05f);
    }
    EXPECT_GT(w.m_Leader.m_vPosition.z, -9.0f);
    EXPECT_NEAR(w.m_Leader.m_vPosition.y, 0.001f, 1e-4f);
}
}  // namespace
