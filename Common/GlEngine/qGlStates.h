// The GL state cache of one render window: the last value set for each state
// it manages, so that a state already in place costs no GL call. It never
// reads GL: what it records at construction is either a new context's own
// state (scissor off, depth writes on, no culling, no depth test) or a value
// that forces the first change through (blend, additive). Some states are
// recorded and never sent, because the core profile has no such state
// (fixed-function texturing, alpha test, wireframe). g_pCurrentGlStates is
// the current window's cache; every GL state change of the back end goes
// through it. Main thread only.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"

class qCIntRect;
class qCRenderStates;

class qCGlStates
{
public:
    qCGlStates() = default;

    void Init();                            // the window's context is current
    void ResetInternalStates();             // back to the construction values, no GL call

    void EnableBlend(bool a_bOn);
    void BlendModeAlpha();                  // (source alpha, one minus source alpha)
    void BlendModeAdditive();               // (source alpha, one)
    void BlendModeAdditive(bool a_bAdditive);
    void BlendModeOneOne();                 // (one, one)
    void SetBlendEquation(int a_iEquation); // 0 add, 1 subtract, 2 min, 3 max; others ignored
    void SetFaceCulling(int a_iMode);       // 0 none, 1 front faces culled, 2 back faces; others ignored
    void SetZTest(int a_iMode);             // 0 off, 1 less, 2 less or equal, 3 greater, 5 equal, else greater or equal
    void SetDepthWrite(bool a_bOn);

    // Recorded only.
    void SetEnableAlphaTest(bool a_bOn) { m_bAlphaTest = a_bOn; }
    void EnableAlphaTest() { m_bAlphaTest = true; }
    void DisableAlphaTest() { m_bAlphaTest = false; }
    void SetAlphaFunc(int a_iFunction, float a_fReference)   // a GL comparison, kept for the alpha test
    {
        m_iAlphaFunc = a_iFunction;
        m_fAlphaRef = a_fReference;
    }
    void SetWireframeMode(bool a_bOn) { m_bWireframe = a_bOn; }
    void EnableTexture2d(bool a_bOn) { m_bTexture2d = a_bOn; }
    void EnableTexture2d() { m_bTexture2d = true; }
    void DisableTexture2d() { m_bTexture2d = false; }

    void EnableScisors(qCIntRect const& a_roRect);   // an empty rectangle turns the test off
    void EnableScisors(int a_iX, int a_iY, int a_iWidth, int a_iHeight);  // glScissor always
    void DisableScisors();
    void EnablePolygonOffsetFill(float a_fFactor, float a_fUnits);      // glPolygonOffset always
    void DisablePolygonOffsetFill();
    void EnableColorWrite(bool a_bOn, unsigned int a_uCount);          // not cached; at most 4 attachments
    void SetZClearDepth(float a_fDepth);
    void SetClearColor(qCColor const& a_roColor);

    // The module's render states on this cache. a_iBoundTargetColorCount is
    // the colour count of the render target bound, -1 when none is.
    void ApplyRenderStates(qCRenderStates const& a_roStates, int a_iBoundTargetColorCount = -1);

    void SetTitle(qCTStr<char> const& a_rsTitle) { m_sTitle = a_rsTitle; }
    qCTString<char> const& GetTitle() const { return m_sTitle; }

    // Recorded values, as the window and the tests read them.
    bool IsInitialized() const { return m_iInitialized != 0; }
    bool IsBlendEnabled() const { return m_bBlend; }
    bool IsAdditive() const { return m_bAdditive; }
    bool IsOneOne() const { return m_bOneOne; }
    bool IsTexture2dEnabled() const { return m_bTexture2d; }
    bool IsAlphaTestEnabled() const { return m_bAlphaTest; }
    int GetAlphaFunc() const { return m_iAlphaFunc; }
    float GetAlphaRef() const { return m_fAlphaRef; }
    bool IsScissorEnabled() const { return m_bScissor; }
    bool IsDepthWriteEnabled() const { return m_bDepthWrite; }
    bool IsWireframe() const { return m_bWireframe; }
    bool IsPolygonOffsetFillEnabled() const { return m_bPolygonOffsetFill; }
    int GetBlendEquation() const { return m_iBlendEquation; }
    int GetFaceCulling() const { return m_iFaceCulling; }
    int GetZTest() const { return m_iZTest; }
    float GetClearDepth() const { return m_fClearDepth; }
    qCColor const& GetClearColor() const { return m_oClearColor; }

private:
    int m_iInitialized = 0;
    bool m_bPolygonOffsetFill = false;
    bool m_bBlend = true;
    bool m_bAdditive = true;
    bool m_bOneOne = false;
    bool m_bTexture2d = true;
    int m_iBlendEquation = 0;
    int m_iFaceCulling = 0;
    bool m_bAlphaTest = false;
    int m_iAlphaFunc = 0x0207;              // GL_ALWAYS
    float m_fAlphaRef = 0.0f;
    bool m_bScissor = false;                // a new context's: a draw before the first clear is not scissored
    bool m_bDepthWrite = true;              // a new context's: Init turns it off for real
    bool m_bWireframe = true;
    qCTString<char> m_sTitle;
    int m_iZTest = 0;
    float m_fClearDepth = 1.0f;
    qCColor m_oClearColor = qColors::TransparentBlack;
};

extern qCGlStates* g_pCurrentGlStates;      // the current render window's cache; null before any
