// A node hung under the common sector root keeps where it stands in the
// world, whether it hung on a branch or on nothing.
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"

#include <gtest/gtest.h>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"

namespace
{
void ExpectSameRows(LwMatrix const& a_A, LwMatrix const& a_B, char const* a_szWhat)
{
    LwV3d const* aA[4] = {&a_A.right, &a_A.up, &a_A.at, &a_A.pos};
    LwV3d const* aB[4] = {&a_B.right, &a_B.up, &a_B.at, &a_B.pos};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(aA[i]->x, aB[i]->x) << a_szWhat << " row " << i;
        EXPECT_EQ(aA[i]->y, aB[i]->y) << a_szWhat << " row " << i;
        EXPECT_EQ(aA[i]->z, aB[i]->z) << a_szWhat << " row " << i;
    }
}

// A quarter turn about y, then moved: where a seat put its rider this frame.
CMatrix34 StandsAt(float a_fX)
{
    CMatrix34 m;
    m.right = {0.0f, 0.0f, -1.0f};
    m.up = {0.0f, 1.0f, 0.0f};
    m.at = {1.0f, 0.0f, 0.0f};
    m.pos = {a_fX, 1.0f, 2.0f};
    return m;
}
}  // namespace

TEST(KSceneRootTest, ANodeMovesUnderTheRootWhereItStandsInTheWorld)
{
    kgl::CGraphicWorld w;
    CSGBranch root;
    CSGBranch seat;
    CSGBranch rider;
    seat.AttachChild(&rider);
    rider.WorldMatrix() = StandsAt(7.0f);
    w.m_World.m_pPages->SetCommunSectorRootNode(&root);
    EXPECT_TRUE(KAttachToRootNode(&rider));
    EXPECT_EQ(rider.m_pParent, &root);
    EXPECT_EQ(root.m_pFirstChild, &rider);
    EXPECT_EQ(seat.m_pFirstChild, nullptr);
    ExpectSameRows(rider.LocalMatrix(), StandsAt(7.0f), "local");
    ExpectSameRows(rider.WorldMatrix(), StandsAt(7.0f), "world");
    root.DetachChild(&rider);

    // Without a root the node is only taken off its parent, where it stood.
    w.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
    seat.AttachChild(&rider);
    rider.WorldMatrix() = StandsAt(-3.0f);
    EXPECT_FALSE(KAttachToRootNode(&rider));
    EXPECT_EQ(rider.m_pParent, nullptr);
    EXPECT_EQ(seat.m_pFirstChild, nullptr);
    ExpectSameRows(rider.LocalMatrix(), StandsAt(-3.0f), "local without a root");
    EXPECT_FALSE(KAttachToRootNode(nullptr));
}
