// Render targets on GL: one framebuffer per sized target, made once and kept
// across reinstalls, its attachments remembered so that binding re-attaches
// only what changed. Main thread, current context.
#include "Common/GlEngine/qGlRenderModule.h"

#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/Render/qRenderTarget.h"

namespace
{
// Level 0 of the texture on the attachment point; texture 0 for none.
void _qGlAttachRenderTargetTexture(GLenum a_eAttachment, qCTexture const* a_pTexture)
{
    qCGlTexture const* const pRecord = a_pTexture ? static_cast<qCGlTexture const*>(a_pTexture->m_pApi) : nullptr;
    GLuint const uName = pRecord && pRecord->m_uName != 0xFFFFFFFFu ? pRecord->m_uName : 0;
    g_oGl.FramebufferTexture2D(GL_FRAMEBUFFER, a_eAttachment, pRecord ? pRecord->GetBindMode() : GL_TEXTURE_2D, uName, 0);
}
} // namespace

bool qIGlRenderModule::InstallRenderTarget(qCRenderTarget& a_roTarget)
{
    if (!a_roTarget.HasSize())
        return true;                        // no framebuffer before a size is given
    // A reinstall (every resize unlocks the target) keeps its framebuffer:
    // making another would lose the first.
    if (a_roTarget.m_uFramebuffer == 0)
        g_oGl.GenFramebuffers(1, &a_roTarget.m_uFramebuffer);
    g_oGl.BindFramebuffer(GL_FRAMEBUFFER, a_roTarget.m_uFramebuffer);
    for (unsigned int u = 0; u < qCRenderTarget::c_uMaxColors; ++u)
        if (qCTexture const* const p = a_roTarget.m_apColors[u].Get())
            _qGlAttachRenderTargetTexture(GL_COLOR_ATTACHMENT0 + u, p);
    if (qCTexture const* const p = a_roTarget.m_pDepth.Get())
        _qGlAttachRenderTargetTexture(GL_DEPTH_ATTACHMENT, p);
    g_oGl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    return true;
}

bool qIGlRenderModule::UninstallRenderTarget(qCRenderTarget& a_roTarget)
{
    if (a_roTarget.m_uFramebuffer != 0)
    {
        if (!a_roTarget.m_bContextLost)
            g_oGl.DeleteFramebuffers(1, &a_roTarget.m_uFramebuffer);
        a_roTarget.m_uFramebuffer = 0;
    }
    // A new framebuffer starts with nothing attached.
    for (qCTResourcePtr<qCTexture>& rp : a_roTarget.m_apAttachedColors)
        rp = qCTResourcePtr<qCTexture>();
    a_roTarget.m_pAttachedDepth = qCTResourcePtr<qCTexture>();
    // The binding must not outlive the target: the render states read its colour count.
    if (g_pGlCurRt == &a_roTarget)
        g_pGlCurRt = nullptr;
    return true;
}

void qIGlRenderModule::_BindRenderTarget(qCRenderTarget& a_roTarget)
{
    g_oGl.BindFramebuffer(GL_FRAMEBUFFER, a_roTarget.m_uFramebuffer);
    int iHighestColor = -1;
    for (unsigned int u = 0; u < qCRenderTarget::c_uMaxColors; ++u)
    {
        qCTResourcePtr<qCTexture> const& rpWanted = a_roTarget.m_apColors[u];
        if (rpWanted.Get() == a_roTarget.m_apAttachedColors[u].Get())
            continue;
        _qGlAttachRenderTargetTexture(GL_COLOR_ATTACHMENT0 + u, rpWanted.Get());
        a_roTarget.m_apAttachedColors[u] = rpWanted;
        if (rpWanted.Get())
            iHighestColor = int(u);
    }
    if (a_roTarget.m_pDepth.Get() != a_roTarget.m_pAttachedDepth.Get())
    {
        _qGlAttachRenderTargetTexture(GL_DEPTH_ATTACHMENT, a_roTarget.m_pDepth.Get());
        a_roTarget.m_pAttachedDepth = a_roTarget.m_pDepth;
    }
    // The render states applied next set the mask again from the colour count.
    if (qCGlStates* const pStates = g_pCurrentGlStates)
    {
        if (iHighestColor >= 0)
            pStates->EnableColorWrite(true, unsigned(iHighestColor + 1));
        else
        {
            pStates->EnableColorWrite(false, 0);
            g_oGl.ReadBuffer(GL_NONE);
        }
    }
    g_oGl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    g_oGl.Viewport(0, 0, GLsizei(a_roTarget.GetSize().m_uX), GLsizei(a_roTarget.GetSize().m_uY));
}
