// The sample bonuses of the generated tree: the gem the level's bonus pools
// show loads from its cooked data as a model that is seen to turn.
#include <gtest/gtest.h>

#include "Common/Math/qBox3.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Resource/qArchiveManager.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentTree_testutil.h"

class qCContentBonusTreeTest : public qCContentTreeTest
{
};

TEST_F(qCContentBonusTreeTest, TheGemLoadsFromItsCookedDataOffCentreAboutItsTurningAxis)
{
    qCTResourcePtr<qCGeometry> const p = qCGeometry::Request(
        qCResourceRef("KModels"_qs, qCTStr<char>(qContentBonus::c_szGemModel), nullptr), qCRscRequest(0u));
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_EQ(p->GetResourceState(), qIResource::Loaded);
    EXPECT_FALSE(p->m_bDefaultLoaded) << "the default stands in for a missing gem";
    ASSERT_GE(p->GetMeshCount(), 1u);
    qCMeshBuffer* const pBuffer = p->m_vpMeshes[0]->m_pMeshBuffer.Get();
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_GT(pBuffer->GrabSingle()->GetNbTriangles(), 0u);
    // Centred on its node's height (the pool hovers it), and wider on one
    // side of the vertical axis it turns about than on the other.
    qCBox3 const& rBox = pBuffer->GetBBox();
    EXPECT_NEAR(rBox.GetCenterY(), 0.0f, 0.05f);
    EXPECT_GT(rBox.m_v3Max.m_fX, -rBox.m_v3Min.m_fX + 0.05f);
    EXPECT_LT(rBox.m_v3Max.m_fY, 0.5f) << "a gem, not a figure";
}
