// Reading one stored depth back from a render target, for the lens flares'
// depth-read occlusion test: slow (it waits for the GPU), so it stays off by default.
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlRenderModule.h"
#include "Common/Render/qRenderTarget.h"

bool qIGlRenderModule::ReadRenderTargetDepth(qCRenderTarget* a_pTarget, qCUInt2 const& a_roPixel, float& a_rfDepth)
{
    GLuint uFramebuffer = 0;
    bool bColor = false;
    if (a_pTarget != nullptr)
    {
        qCUInt2 const& u2Size = a_pTarget->GetSize();
        if (a_pTarget->m_uFramebuffer == 0 || a_roPixel.m_uX >= u2Size.m_uX || a_roPixel.m_uY >= u2Size.m_uY)
            return false;
        uFramebuffer = a_pTarget->m_uFramebuffer;
        bColor = a_pTarget->GetColor(0).Get() != nullptr;
        if (!bColor && a_pTarget->GetDepth().Get() == nullptr)
            return false;
    }
    GLint iPrevious = 0, iPreviousBuffer = 0;
    g_oGl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &iPrevious);
    g_oGl.GetIntegerv(GL_READ_BUFFER, &iPreviousBuffer);
    g_oGl.BindFramebuffer(GL_READ_FRAMEBUFFER, uFramebuffer);
    if (bColor)
        g_oGl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    float fValue = 1.0f;
    g_oGl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g_oGl.ReadPixels(GLint(a_roPixel.m_uX), GLint(a_roPixel.m_uY), 1, 1, bColor ? GL_RED : GL_DEPTH_COMPONENT, GL_FLOAT,
                     &fValue);
    g_oGl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(iPrevious));
    g_oGl.ReadBuffer(GLenum(iPreviousBuffer));
    a_rfDepth = fValue;
    return true;
}
