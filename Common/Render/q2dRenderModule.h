// The 2D render module: every 2D drawing of the engine (rectangles, lines,
// nine-part bitmaps, text) passes through it on its way to a back end. So far
// it declares what the user interface calls; quad batching and the text
// layout arrive with the fonts, the back end draws.
#pragma once

#include "Common/Basis/qEngineModule.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qStr.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Reflection/qRegisterClass.h"

class qCTexture;
class qCFont;
class qCGfxView;

class qI2dRenderModule : public qIEngineModule, public qCTSingleton<qI2dRenderModule>
{
    qDECLARE_VIRTUAL_CLASS(qI2dRenderModule, qCNullClass, 27251343)

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    qI2dRenderModule();                      // becomes the 2D singleton
    ~qI2dRenderModule() override;            // leaves it, when it still is

    virtual void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor);
    virtual void Enable2dClipping(qCGfxView const* a_pView, qCInt2 const& a_roPos, qCInt2 const& a_roSize);
    virtual void Disable2dClipping();
    virtual void SetMatrix(qCMatrix2 const& a_roMatrix);
    virtual void Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor);
    // Four lines: top, right, bottom, left, each drawn from its first corner clockwise.
    virtual void Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth, qCColor const& a_roColor);
    // A line from each point to the next; fewer than two points draw nothing.
    virtual void Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                 qCColor const& a_roColor);
    // The line, then two head strokes back from its end, each 2 x head size long.
    virtual void Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                             qCColor const& a_roColor);
    // Texture corners a..d in texture pixels (outer top-left, inner top-left,
    // inner bottom-right, outer bottom-right); e and f the outer screen corners.
    virtual void Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                          qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e,
                                          qCInt2 const& a_f, qCColor const& a_roColor);
    // An empty text draws nothing; a null font is the default font.
    virtual void Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                            qCFont const* a_pFont, float a_fScale, void const* a_pModifier);

    qCMatrix2 const& GetMatrix() const { return m_m2Current; }

    static qI2dRenderModule* Get() { return *_GrabPointer(); }   // null while there is no module

    qCFont const* m_pDefaultFont = nullptr;  // the font drawers measure with when given none
    qCMatrix2 m_m2Current;                   // the transform of the following draws
};
