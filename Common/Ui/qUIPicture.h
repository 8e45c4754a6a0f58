// qCUIPicture: a texture stretched over the client area, tinted and faded with
// the window's alpha, with adjustable texture coordinates. With a material the
// quad takes the 3D path in desktop device coordinates. It draws no skin and
// draws nothing until its texture is loaded and installed.
#pragma once

#include "Common/Render/q2dQuadUv.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qCUIPicture : public qCUIWindow
{
    qDECLARE_CLASS(qCUIPicture, qCUIWindow, 5737)

public:
    qCUIPicture();                                         // inner margins 0
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;            // the client area, blended

    void SetTexture(qCTexture* a_pTexture) { m_rTexture._Set(a_pTexture); }
    void SetPixelUVs(qCIntRect const& a_roRect, qCTexture& a_roTexture) { m_Uvs.SetAsPixelRect(a_roRect, a_roTexture); }
    void SetPixelUVs(qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c, qCInt2 const& a_d,
                     qCTexture& a_roTexture)
    {
        m_Uvs.SetAsPixelUvs(a_a, a_b, a_c, a_d, a_roTexture);
    }
    void DrawInRect(qCUiDrawer& a_roDrawer, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                    bool a_bBlend) const;

    qCColor m_cTint = qColors::White;                      // its alpha multiplies the window's
    qCTResourcePtr<qCTexture> m_rTexture;
    qC2dQuadUv m_Uvs;
    qCTResourcePtr<qCMaterial> m_rMaterial;
};
