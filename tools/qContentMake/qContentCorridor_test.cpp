// The sample corridor formation's models in the generated tree: each loads
// from its cooked data, and each is built the way the formation places it
// (a row within one row spacing and five files wide, an end's wall and its
// spears reaching outward from the node, the figure standing on the roof).
#include <gtest/gtest.h>

#include <cmath>

#include "Common/Math/qBox3.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Resource/qArchiveManager.h"
#include "tools/qContentMake/qContentCorridor.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
namespace qcm = qContentCorridor;

qCContentManifestAdd const s_oCorridorRows({
    {"KModels", qcm::c_szRowModel, &qContentClassOf<qCGeometry>, "level 0's corridor rows"},
    {"KModels", qcm::c_szEndModel, &qContentClassOf<qCGeometry>, "level 0's corridor ends"},
    {"KModels", qcm::c_szTopModel, &qContentClassOf<qCGeometry>, "level 0's corridor roof figure"},
    {"KModels", qcm::c_szSpearModel, &qContentClassOf<qCGeometry>, "level 0's corridor spears"},
    {"KModels", qcm::c_szThrownModel, &qContentClassOf<qCGeometry>, "level 0's thrown soldiers"},
    {"KModels", qcm::c_szHelmetModel, &qContentClassOf<qCGeometry>, "level 0's thrown helmets"},
});

// The model's box in its own frame, or an empty box when it did not load.
qCBox3 _qCorridorModelBox(char const* a_szModel, bool& a_rbLoaded)
{
    qCTResourcePtr<qCGeometry> const p =
        qCGeometry::Request(qCResourceRef("KModels"_qs, qCTStr<char>(a_szModel), nullptr), qCRscRequest(0u));
    a_rbLoaded = p.Get() && p->GetResourceState() == qIResource::Loaded && !p->m_bDefaultLoaded &&
                 p->GetMeshCount() >= 1 && p->m_vpMeshes[0]->m_pMeshBuffer.Get() &&
                 p->m_vpMeshes[0]->m_pMeshBuffer->GrabSingle()->GetNbTriangles() > 0;
    return a_rbLoaded ? p->m_vpMeshes[0]->m_pMeshBuffer->GetBBox() : qCBox3();
}
}  // namespace

class qCContentCorridorTreeTest : public qCContentTreeTest
{
};

TEST_F(qCContentCorridorTreeTest, TheFormationsModelsLoadAndSitWhereTheFormationPlacesThem)
{
    float const fHalfWidth = float(qcm::c_uSoldiers) * qcm::c_fFileSpacing / 2.0f;
    struct SCase
    {
        char const* m_szModel;
        float m_afMin[3];  // the box's corners within 0.05
        float m_afMax[3];
    };
    // Rows stand on the ground within their row spacing (+z their front),
    // under the roof at body height; an end's wall and crest lie outward
    // (-z) of its node; the spears reach from their tips at the node back
    // along +z; the roof figure stands on the roof, its club to +x.
    SCase const aCases[] = {
        {qcm::c_szRowModel, {-fHalfWidth, 0.0f, 0.03f}, {fHalfWidth, qcm::c_fBodyHeight + 0.12f, qcm::c_fRowSpacing - 0.03f}},
        {qcm::c_szEndModel, {-fHalfWidth, 0.0f, -0.14f}, {fHalfWidth, qcm::c_fBodyHeight + 0.3f, -0.02f}},
        {qcm::c_szSpearModel, {-fHalfWidth + 0.28f, -0.07f, 0.0f}, {fHalfWidth - 0.28f, 0.07f, qcm::c_fSpearReach}},
        {qcm::c_szTopModel, {-0.22f, qcm::c_fTopHeight, -0.18f}, {0.64f, qcm::c_fTopHeight + 1.09f, 0.18f}},
    };
    for (SCase const& r : aCases)
    {
        bool bLoaded = false;
        qCBox3 const oBox = _qCorridorModelBox(r.m_szModel, bLoaded);
        ASSERT_TRUE(bLoaded) << r.m_szModel;
        EXPECT_NEAR(oBox.m_v3Min.m_fX, r.m_afMin[0], 0.05f) << r.m_szModel;
        EXPECT_NEAR(oBox.m_v3Min.m_fY, r.m_afMin[1], 0.05f) << r.m_szModel;
        EXPECT_NEAR(oBox.m_v3Min.m_fZ, r.m_afMin[2], 0.05f) << r.m_szModel;
        EXPECT_NEAR(oBox.m_v3Max.m_fX, r.m_afMax[0], 0.05f) << r.m_szModel;
        EXPECT_NEAR(oBox.m_v3Max.m_fY, r.m_afMax[1], 0.05f) << r.m_szModel;
        EXPECT_NEAR(oBox.m_v3Max.m_fZ, r.m_afMax[2], 0.05f) << r.m_szModel;
    }
    for (char const* sz : {qcm::c_szThrownModel, qcm::c_szHelmetModel})
    {
        bool bLoaded = false;
        qCBox3 const oBox = _qCorridorModelBox(sz, bLoaded);
        EXPECT_TRUE(bLoaded) << sz;
        // Centred on the projectile's position, which flies it.
        EXPECT_LT(std::fabs(oBox.GetCenterX()) + std::fabs(oBox.GetCenterZ()), 0.05f) << sz;
    }
}
