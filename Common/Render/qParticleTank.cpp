// The tanks' registration and their device install through the render module.
#include "Common/Render/qParticleTank.h"

#include "Common/Render/qRenderModule.h"

qIMPLEMENT_CLASS(qCParticleTank);
qIMPLEMENT_CLASS(qCTrailTank);

void qCParticleTank::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCParticleTank::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallParticleTank(*this);
}

bool qCParticleTank::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallParticleTank(*this);
}

void qCTrailTank::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RenderTarget"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCTrailTank::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallTrailTank(*this);
}

bool qCTrailTank::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallTrailTank(*this);
}
