// What one render pass knows about its point of view: the frustum, the eye
// and projection matrices with their products and inverses, the fog and the
// pass switches. A value: passes copy it and adjust it.
#pragma once

#include <cstdint>

#include "Common/Math/qMatrix4.h"
#include "Common/Math/qPlane.h"

class qCColor;
class qCFogSettings;

class qCRenderContext
{
public:
    qCRenderContext() = default;             // zero planes, identity matrices, switches unset
    // Planes from projection x view (the view applied first), both inverses
    // from the view; fog none, flags 0, every switch on.
    qCRenderContext(qCMatrix4 const& a_roView, qCMatrix4 const& a_roProjection);

    // Recomputes the inverse reference eye view from the stored reference eye
    // view; the matrix given is not used.
    void SetOriginalEyeView(qCMatrix4 const& a_roEyeView);
    // The eye position: the translation of the inverse view.
    qCVec3 GetEyePosition() const { return m_oInvView.GetTranslation(); }

    qCFrustum m_oFrustum;
    unsigned int m_uPlaneCount = 6;
    qCMatrix4 m_oRefEyeView;
    qCMatrix4 m_oInvRefEyeView;
    qCMatrix4 m_oView;
    qCMatrix4 m_oProjection;
    qCMatrix4 m_oViewProj;
    qCMatrix4 m_oInvView;
    qCFogSettings const* m_pFogSettings = nullptr;   // null: no fog in this pass
    unsigned int m_uUserFlags = 0;          // read by the variant choice
    bool m_bLighting = false;
    bool m_bApplyPrimitiveParams = false;   // the override's parameters per primitive
    bool m_bColorPass = false;              // lights, eye, fog and pixel overrides only then
    uint64_t m_au64Reserved[3] = {0, 0, 0};
    // Instanced drawing: that many world matrices and colours (borrowed)
    // place copies of each mesh drawn; 0 draws each mesh once.
    unsigned int m_uInstanceCount = 0;
    qCMatrix4 const* m_pInstanceWorldMatrices = nullptr;
    qCColor const* m_pInstanceColors = nullptr;
};
