/*
 * Builds a render context from a known camera and checks what the constructor derives from it: the
 * eye position, the combined matrix, the frustum planes and the inverses. A copy of that context
 * then goes through the shadow layer's call, and default-made contexts and render states are
 * checked for their starting values.
 */
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderStates.h"

#include <gtest/gtest.h>

TEST(qCRenderContext, BuiltFromAViewAndAProjection)
{
    // A camera turned about Y and placed at (3, 4, 5); the view is its inverse.
    qCMatrix4 oCamera;
    // The translation sits in row 3. Inverting the camera gives the view, and the context inverts
    // that again, so the eye must come back as (3, 4, 5) within rounding.
    oCamera.SetRotation(qCVec3(0.0f, 0.5f, 0.0f));
    oCamera.SetRow(3, qCVec3(3.0f, 4.0f, 5.0f));
    qCMatrix4 oView;
    oView.Invert(oCamera);
    qCMatrix4 oProjection;
    // A perspective matrix: w takes the view-space z, and z becomes z - 0.5 before the divide.
    oProjection.m_af[0][0] = 2.0f;
    oProjection.m_af[2][3] = 1.0f;
    oProjection.m_af[3][3] = 0.0f;
    oProjection.m_af[3][2] = -0.5f;

    qCRenderContext const oContext(oView, oProjection);
    qCVec3 const vEye = oContext.GetEyePosition();
    EXPECT_NEAR(vEye.m_fX, 3.0f, 1e-5f);
    EXPECT_NEAR(vEye.m_fY, 4.0f, 1e-5f);
    EXPECT_NEAR(vEye.m_fZ, 5.0f, 1e-5f);
    // The view is applied first.
    qCVec3 const vPoint(1.0f, -2.0f, 7.0f);
    qCVec3 const vBoth = oContext.m_oViewProj.TransformPointH(vPoint);
    // The same point taken through both matrices one at a time. With a turned and moved camera, a
    // product in the wrong order would give another result.
    qCVec3 const vSteps = oProjection.TransformPointH(oView.TransformPoint(vPoint));
    EXPECT_NEAR(vBoth.m_fX, vSteps.m_fX, 1e-4f);
    EXPECT_NEAR(vBoth.m_fY, vSteps.m_fY, 1e-4f);
    EXPECT_NEAR(vBoth.m_fZ, vSteps.m_fZ, 1e-4f);
    qCFrustum oPlanes;
    oPlanes.ComputePlanesFromMatrix(oContext.m_oViewProj);
    for (unsigned int u = 0; u < 6; ++u)
        EXPECT_EQ(oContext.m_oFrustum.m_aPlanes[u].m_fDistance, oPlanes.m_aPlanes[u].m_fDistance) << u;
    EXPECT_EQ(oContext.m_oRefEyeView, oView);
    EXPECT_EQ(oContext.m_oInvRefEyeView, oContext.m_oInvView);
    EXPECT_EQ(oContext.m_uPlaneCount, 6u);
    EXPECT_EQ(oContext.m_pFogSettings, nullptr);
    EXPECT_EQ(oContext.m_uUserFlags, 0u);
    EXPECT_TRUE(oContext.m_bLighting && oContext.m_bApplyPrimitiveParams && oContext.m_bColorPass);

    // The shadow layer's call keeps the reference eye view and refreshes its inverse.
    qCRenderContext oShadow = oContext;
    // The inverse is spoiled first, so that the call has something to restore. The identity passed
    // next must not show up in either matrix.
    oShadow.m_oInvRefEyeView = qCMatrix4();
    oShadow.SetOriginalEyeView(qCMatrix4());
    EXPECT_EQ(oShadow.m_oRefEyeView, oView);
    EXPECT_EQ(oShadow.m_oInvRefEyeView, oContext.m_oInvView);

    qCRenderContext const oDefault;
    EXPECT_EQ(oDefault.m_oViewProj, qCMatrix4::Identity);
    EXPECT_EQ(oDefault.m_oFrustum.m_aPlanes[5].m_fDistance, 0.0f);
}

TEST(qCRenderStates, DefaultsWriteColourOnly)
{
    qCRenderStates const oStates;
    EXPECT_EQ(oStates.m_uDepthTest, 0u);
    EXPECT_FALSE(oStates.m_bDepthWrite);
    EXPECT_TRUE(oStates.m_bColorWrite);
    EXPECT_EQ(oStates.m_uBlendMode, 0u);
    EXPECT_EQ(oStates.m_uBlendEquation, 0u);
    EXPECT_TRUE(oStates.m_oScissor.IsEmpty());
    EXPECT_EQ(oStates.m_fPolygonOffsetFactor, 0.0f);
    EXPECT_EQ(oStates.m_fPolygonOffsetUnits, 0.0f);
}
