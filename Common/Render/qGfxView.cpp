// Graphics views and their library.
#include "Common/Render/qGfxView.h"

#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderPipeline.h"

qIMPLEMENT_CLASS(qCGfxView);

qCTLibrary<qCGfxView> g_oGfxViewLibrary;

void qCGfxView::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Views hold a hardware handle: dropped when the context is lost, made again when restored.
    g_oGfxViewLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCResourceRef qCGfxView::DynamicRef()
{
    return qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), nullptr);
}

qCTResourcePtr<qCGfxView> qCGfxView::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCGfxView> pView;
    g_oGfxViewLibrary.RequestResource(a_roRef, a_roRequest, pView, nullptr);
    return pView;
}

// The view's own install comes first. If it fails, the base class step is skipped and the failure
// is returned.
bool qCGfxView::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

bool qCGfxView::Install()
{
    // Without a render module there is nothing to install into, and that counts as success;
    // Uninstall follows the same rule.
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->InstallGfxView(*this);
}

bool qCGfxView::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallGfxView(*this);
}

qCGfxView::~qCGfxView()
{
    // The view owns its pipeline and deletes it here.
    delete m_pPipeline;
    m_pPipeline = nullptr;
    m_pOffScreenRt._Set(nullptr);
}

void qCGfxView::SetPipeline(qCRenderPipeline* a_pPipeline)
{
    // Setting the same pipeline again must do nothing: the delete below would otherwise free the
    // very object that is then kept.
    if (a_pPipeline == m_pPipeline)
        return;
    delete m_pPipeline;
    m_pPipeline = a_pPipeline;
}

void qCGfxView::SetSize(qCUInt2 const& a_roSize)
{
    if (a_roSize == m_u2Size)
        return;
    // Stored before the target is updated, because the target is handed this view to take its size
    // from.
    m_u2Size = a_roSize;
    if (m_pOffScreenRt.Get())
        m_pOffScreenRt->UpdateSizeIfNeeded(*this, 1.0f, false);
}

float qCGfxView::GetRatio() const
{
    if (m_u2Size.m_uX == 0)
        return 1.0f;                        // no width yet: no ratio to divide by
    // Height over width, so 1920 by 1080 gives 0.5625.
    return static_cast<float>(m_u2Size.m_uY) / static_cast<float>(m_u2Size.m_uX);
}

// Takes the view's present size, so set that first. A target the view already had is replaced.
void qCGfxView::CreateOffScreenRt(bool a_bDepth)
{
    m_pOffScreenRt = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), g_oRenderTargetLibrary.GetDefaultRscRequest());
    qCRenderTarget* const pTarget = m_pOffScreenRt.Get();
    if (!pTarget)
        return;
    // Size, colour and the optional depth are set up between Lock and Unlock, so an early return
    // added in between would leave the target locked.
    pTarget->Lock();
    pTarget->Create(m_u2Size);
    pTarget->CreateColor(qSTexturePixelFormat::RGBA8, 0);
    if (a_bDepth)
        pTarget->CreateDepth(qSTexturePixelFormat::Depth, false);
    pTarget->Unlock();
}
