// Nine-slice pictures: the style (texture, symmetric cut, on-screen corner
// size, middle repeats, tint), the description that names a style or carries
// its own, and the window that draws the nine pieces. Stored repeat counts
// are kept as read; drawing bounds them by the pixels they cover.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUIWindow.h"

class qCUISplitPictureStyle : public qI2dElementStyle
{
    qDECLARE_CLASS(qCUISplitPictureStyle, qI2dElementStyle, 191245370)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUISplitPictureStyle();
    unsigned int GetClassId() const override { return c_uClassId; }
    // Texture, corner, corner size; repeats from 1.2, colour from 1.3. The
    // texture is loaded once read.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                        // loads the texture (a refused reference loads none)
    void OnGameUnregister() override;

    qCResourceRef m_rrTexture;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCInt2 m_i2Corner;                                     // texels; the cut is symmetric
    qC2dElemCoord m_oCornerSize;                           // on screen; relative: of the element's own size
    qCUInt2 m_u2Repeat{1, 1};                              // 0: as many as the corners' scale gives
    qCColor m_cColor = qColors::White;
};

// A stored corner held to the texture's W x H texels: a cut outside the
// texture is no cut (a corner of -2^31 would overflow the second cut).
inline qCInt2 qUISplitCorner(qCInt2 const& a_i2Corner, int a_iW, int a_iH)
{
    return qCInt2(a_i2Corner.m_iX < 0 ? 0 : a_i2Corner.m_iX > a_iW ? a_iW : a_i2Corner.m_iX,
                  a_i2Corner.m_iY < 0 ? 0 : a_i2Corner.m_iY > a_iH ? a_iH : a_i2Corner.m_iY);
}

// The middle pieces drawn along one axis (see qUISplitPicture.cpp).
unsigned int qUISplitPictureRepeat(unsigned int a_uStored, int a_iCorner, int a_iSize, int a_iTexelStart,
                                   int a_iTexelEnd);

class qCUISplitPicture : public qCUIWindow
{
    qDECLARE_CLASS(qCUISplitPicture, qCUIWindow, 191244891)

public:
    qCUISplitPicture();                                    // inner margins 0
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;            // nothing without a texture

    qCInt2 m_i2TexelStart;
    qCInt2 m_i2TexelEnd;
    qCInt2 m_i2ScreenCorner;
    qCUInt2 m_u2Repeat;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCColor m_cColor = qColors::White;
};

class qCUISplitPictureDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUISplitPictureDesc, qC2dElementDesc, 191245379)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // From 1.3: the style as a nested object, its name, a float written 0.
    // Older: texture (1.1), corner (1.2), a dropped float, the corner size.
    bool Serialize(qISerializer& a_roSerializer) override;
    float GetDefaultAspectRatio() const override { return 1.0f; }
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void UpdateWindowsRect(qCIntRect const& a_roRoot) override;
    // The editor's preview: the nine pieces as textured quads, without repeats.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    qCUISplitPictureStyle const& GetCurrentSplitPictureStyle() const;   // the registered one named, else its own

    qCUISplitPictureStyle m_oStyle;
    qCTString<char> m_sStyleName;
};
