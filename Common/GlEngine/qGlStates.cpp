// The state cache: each setter compares with the recorded value and sends the
// GL call only on a change, unless the call is documented as always sent.
#include "Common/GlEngine/qGlStates.h"

#include "Common/GlEngine/qGlDispatch.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qRenderStates.h"

qCGlStates* g_pCurrentGlStates = nullptr;

namespace
{
// Indexed by the recorded equation. The range check in SetBlendEquation repeats this table's size,
// so the two change together.
GLenum const c_aeBlendEquations[4] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_MIN, GL_MAX};
constexpr unsigned int c_uMaxColorAttachments = 4;

// Expects a mode other than 0: SetZTest handles 0 as the test switched off and asks for no
// function then.
GLenum _qGlDepthFunc(int a_iMode)
{
    switch (a_iMode)
    {
    case 1: return GL_LESS;
    case 2: return GL_LEQUAL;
    case 3: return GL_GREATER;
    case 5: return GL_EQUAL;
    default: return GL_GEQUAL;
    }
}
} // namespace

void qCGlStates::Init()
{
    // What is sent depends on the record. From the construction values (additive, blend on, depth
    // writes on) the calls are the alpha blend function, blend off and depth mask off;
    // SetFaceCulling(0) finds 0 recorded and sends nothing. The equation is recorded without a
    // call, as add is a new context's own.
    m_iInitialized = 1;
    m_iBlendEquation = 0;
    BlendModeAlpha();
    EnableBlend(false);
    m_bTexture2d = false;
    SetFaceCulling(0);
    m_bAlphaTest = false;
    SetDepthWrite(false);
}

void qCGlStates::ResetInternalStates()
{
    // The title is saved because the assignment replaces every field. GL is not told, so the
    // record then describes a new context and not the one used so far.
    qCTString<char> const sTitle(m_sTitle);
    *this = qCGlStates();
    m_sTitle = sTitle;
}

void qCGlStates::EnableBlend(bool a_bOn)
{
    if (m_bBlend == a_bOn)
        return;
    m_bBlend = a_bOn;
    if (a_bOn)
        g_oGl.Enable(GL_BLEND);
    else
        g_oGl.Disable(GL_BLEND);
}

void qCGlStates::BlendModeAlpha()
{
    // Neither flag set means the alpha function is in place. The constructor sets m_bAdditive,
    // which makes the first call through here send.
    if (m_bAdditive || m_bOneOne)
    {
        g_oGl.BlendFunci(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_bAdditive = false;
        m_bOneOne = false;
    }
    m_bAlphaTest = false;
}

void qCGlStates::BlendModeAdditive()
{
    if (!m_bAdditive)
    {
        g_oGl.BlendFunci(0, GL_SRC_ALPHA, GL_ONE);
        m_bAdditive = true;
        m_bOneOne = false;
    }
    m_bAlphaTest = false;
}

void qCGlStates::BlendModeAdditive(bool a_bAdditive)
{
    if (m_bAdditive != a_bAdditive)
    {
        g_oGl.BlendFunci(0, GL_SRC_ALPHA, a_bAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        m_bAdditive = a_bAdditive;
    }
    m_bOneOne = false;
}

void qCGlStates::BlendModeOneOne()
{
    if (!m_bOneOne)
    {
        g_oGl.BlendFunci(0, GL_ONE, GL_ONE);
        m_bOneOne = true;
        m_bAdditive = false;
    }
    m_bAlphaTest = false;
}

void qCGlStates::SetBlendEquation(int a_iEquation)
{
    // A state record is data: an equation past the table changes nothing.
    if (a_iEquation < 0 || a_iEquation >= 4 || a_iEquation == m_iBlendEquation)
        return;
    m_iBlendEquation = a_iEquation;
    g_oGl.BlendEquationi(0, c_aeBlendEquations[a_iEquation]);
}

void qCGlStates::SetFaceCulling(int a_iMode)
{
    if (a_iMode == m_iFaceCulling || a_iMode < 0 || a_iMode > 2)
        return;
    if (a_iMode == 0)
        g_oGl.Disable(GL_CULL_FACE);
    else
    {
        // Culling is enabled when leaving mode 0; going from 1 to 2 sends just glCullFace. This
        // test reads the old mode, so the record is written last.
        if (m_iFaceCulling == 0)
            g_oGl.Enable(GL_CULL_FACE);
        g_oGl.CullFace(a_iMode == 1 ? GL_FRONT : GL_BACK);
    }
    m_iFaceCulling = a_iMode;
}

void qCGlStates::SetZTest(int a_iMode)
{
    if (a_iMode == m_iZTest)
        return;
    if (a_iMode == 0)
        g_oGl.Disable(GL_DEPTH_TEST);
    else
    {
        if (m_iZTest == 0)
            g_oGl.Enable(GL_DEPTH_TEST);
        // Modes sharing a function (4 and the unknown ones) send nothing more.
        if (m_iZTest == 0 || _qGlDepthFunc(m_iZTest) != _qGlDepthFunc(a_iMode))
            g_oGl.DepthFunc(_qGlDepthFunc(a_iMode));
    }
    // Written last, as the tests above need the old mode: 2 to 4 sends glDepthFunc alone, 0 to 4
    // sends glEnable before it.
    m_iZTest = a_iMode;
}

void qCGlStates::SetDepthWrite(bool a_bOn)
{
    if (m_bDepthWrite == a_bOn)
        return;
    m_bDepthWrite = a_bOn;
    g_oGl.DepthMask(a_bOn ? GL_TRUE : GL_FALSE);
}

void qCGlStates::EnableScisors(qCIntRect const& a_roRect)
{
    // Both sizes must be 0 to turn the test off. A 3 by 0 rectangle keeps it on, and then no pixel
    // passes.
    if (a_roRect.m_i2Size.m_iX != 0 || a_roRect.m_i2Size.m_iY != 0)
        EnableScisors(a_roRect.m_i2TopLeft.m_iX, a_roRect.m_i2TopLeft.m_iY, a_roRect.m_i2Size.m_iX,
                      a_roRect.m_i2Size.m_iY);
    else
        DisableScisors();
}

void qCGlStates::EnableScisors(int a_iX, int a_iY, int a_iWidth, int a_iHeight)
{
    if (!m_bScissor)
    {
        m_bScissor = true;
        g_oGl.Enable(GL_SCISSOR_TEST);
    }
    g_oGl.Scissor(a_iX, a_iY, a_iWidth, a_iHeight);
}

void qCGlStates::DisableScisors()
{
    if (!m_bScissor)
        return;
    m_bScissor = false;
    g_oGl.Disable(GL_SCISSOR_TEST);
}

void qCGlStates::EnablePolygonOffsetFill(float a_fFactor, float a_fUnits)
{
    if (!m_bPolygonOffsetFill)
    {
        m_bPolygonOffsetFill = true;
        g_oGl.Enable(GL_POLYGON_OFFSET_FILL);
        g_oGl.Enable(GL_POLYGON_OFFSET_LINE);
    }
    g_oGl.PolygonOffset(a_fFactor, a_fUnits);
}

void qCGlStates::DisablePolygonOffsetFill()
{
    if (!m_bPolygonOffsetFill)
        return;
    m_bPolygonOffsetFill = false;
    g_oGl.Disable(GL_POLYGON_OFFSET_FILL);
    g_oGl.Disable(GL_POLYGON_OFFSET_LINE);
}

void qCGlStates::EnableColorWrite(bool a_bOn, unsigned int a_uCount)
{
    static GLenum const c_aeAttachments[c_uMaxColorAttachments] = {
        GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    // The clamp keeps the driver from reading past the table: a count of 9 becomes 4. Colour
    // writes off become a list of length 0, so no attachment receives colour.
    if (a_uCount > c_uMaxColorAttachments)
        a_uCount = c_uMaxColorAttachments;
    g_oGl.DrawBuffers(a_bOn ? GLsizei(a_uCount) : 0, c_aeAttachments);
}

void qCGlStates::SetZClearDepth(float a_fDepth)
{
    // The recorded 1 is also GL's initial clear depth, so a first call with 1 can be dropped.
    if (m_fClearDepth == a_fDepth)
        return;
    m_fClearDepth = a_fDepth;
    g_oGl.ClearDepth(a_fDepth);
}

void qCGlStates::SetClearColor(qCColor const& a_roColor)
{
    if (m_oClearColor == a_roColor)
        return;
    m_oClearColor = a_roColor;
    g_oGl.ClearColor(a_roColor.m_fR, a_roColor.m_fG, a_roColor.m_fB, a_roColor.m_fA);
}

void qCGlStates::ApplyRenderStates(qCRenderStates const& a_roStates, int a_iBoundTargetColorCount)
{
    // The record's unsigned modes past the signed range are unknown modes too.
    int const iZTest = a_roStates.m_uDepthTest > 5 ? 4 : int(a_roStates.m_uDepthTest);
    SetZTest(iZTest);
    SetDepthWrite(a_roStates.m_bDepthWrite);
    EnableScisors(a_roStates.m_oScissor);
    // SetBlendEquation ignores -1, so an unknown equation leaves the last one in place.
    SetBlendEquation(a_roStates.m_uBlendEquation < 4 ? int(a_roStates.m_uBlendEquation) : -1);
    // Colour attachment names belong to a framebuffer object and are an error on the window's own
    // framebuffer, so a negative count leaves the draw buffers alone.
    if (a_iBoundTargetColorCount >= 0)
        EnableColorWrite(a_roStates.m_bColorWrite, unsigned(a_iBoundTargetColorCount));
    if (a_roStates.m_fPolygonOffsetFactor != 0.0f || a_roStates.m_fPolygonOffsetUnits != 0.0f)
        EnablePolygonOffsetFill(a_roStates.m_fPolygonOffsetFactor, a_roStates.m_fPolygonOffsetUnits);
    else
        DisablePolygonOffsetFill();
    // Cleared here for the default case below, which calls no blend setter that would do it.
    m_bAlphaTest = false;
    switch (a_roStates.m_uBlendMode)
    {
    case 1:
        EnableBlend(true);
        BlendModeAlpha();
        break;
    case 2:
        EnableBlend(true);
        BlendModeAdditive();
        break;
    case 3:
        EnableBlend(true);
        BlendModeOneOne();
        break;
    // The blend function stays as it was, so a return to the same mode later sends glEnable alone.
    default:
        EnableBlend(false);
        break;
    }
}
