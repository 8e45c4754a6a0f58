// Graphics views and their library.
#include "Common/Render/qGfxView.h"

#include "Common/Render/qRenderModule.h"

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

bool qCGfxView::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

bool qCGfxView::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->InstallGfxView(*this);
}

bool qCGfxView::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallGfxView(*this);
}

void qCGfxView::SetSize(qCUInt2 const& a_roSize)
{
    m_u2Size = a_roSize;
}

float qCGfxView::GetRatio() const
{
    return static_cast<float>(m_u2Size.m_uY) / static_cast<float>(m_u2Size.m_uX);
}
