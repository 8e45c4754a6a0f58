// The bridge's host: a thin forwarder, so that the game engine reaches the
// bridge only through its own interface.
#include "bridge/qCZ4MirrorEntityHost.h"

#include "Common/Engine/qEngine.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qStr.h"
#include "Common/Render/qRenderWindow.h"
#include "bridge/qCZ4Bridge.h"

#include <cstring>

qCZ4MirrorEntityHost& qCZ4MirrorEntityHost::Grab()
{
    static qCZ4MirrorEntityHost s_oHost;
    return s_oHost;
}

qCSpawnable* qCZ4MirrorEntityHost::SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&)
{
    return nullptr;
}

void qCZ4MirrorEntityHost::DespawnMirrorEntity(qCSpawnable*, bool) {}
void qCZ4MirrorEntityHost::OnLocVarValueModified() {}

void qCZ4MirrorEntityHost::OnBranchAttachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBone)
{
    qCZ4Bridge::OnBranchAttachChild(a_roBranch, a_roLeaf, a_iBone);
}

void qCZ4MirrorEntityHost::OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf)
{
    qCZ4Bridge::OnBranchDetachChild(a_roBranch, a_roLeaf);
}

void qCZ4MirrorEntityHost::OnGraphicNodeDestroy(CSGLeaf& a_roLeaf) { qCZ4Bridge::OnGraphicNodeDestroy(a_roLeaf); }

void qCZ4MirrorEntityHost::OnGeometryAddedToNode(CNode& a_roNode, CGeometry& a_roGeometry)
{
    qCZ4Bridge::OnGeometryAddedToNode(a_roNode, a_roGeometry);
}

void qCZ4MirrorEntityHost::OnGeometryRemovedFromNode(CNode& a_roNode, CGeometry& a_roGeometry)
{
    qCZ4Bridge::OnGeometryRemovedFromNode(a_roNode, a_roGeometry);
}

bool qCZ4MirrorEntityHost::FindGeomEntryFromName(char const* a_szName, unsigned a_uId, qCResourceRef& a_rOut)
{
    qCTStr<char> const sName(a_szName ? a_szName : "", a_szName ? static_cast<unsigned int>(std::strlen(a_szName)) : 0u);
    return qCZ4Bridge::FindGeomEntryFromName(sName, a_uId, a_rOut);
}

void qCZ4MirrorEntityHost::OnGeometryLoaded(CGeometry& a_roGeometry) { qCZ4Bridge::OnGeometryLoaded(a_roGeometry); }
void qCZ4MirrorEntityHost::OnGeometryUnloaded(CGeometry& a_roGeometry) { qCZ4Bridge::OnGeometryUnloaded(a_roGeometry); }
void qCZ4MirrorEntityHost::OnCloneLoaded(CClone& a_roClone) { qCZ4Bridge::OnCloneLoaded(a_roClone); }
void qCZ4MirrorEntityHost::OnCloneUnloaded(CClone& a_roClone) { qCZ4Bridge::OnCloneUnloaded(a_roClone); }

void qCZ4MirrorEntityHost::OnAnimatedCloneLoaded(CAnimatedClone& a_roClone)
{
    qCZ4Bridge::OnAnimatedCloneLoaded(a_roClone);
}

void qCZ4MirrorEntityHost::OnAnimatedCloneUnloaded(CAnimatedClone& a_roClone)
{
    qCZ4Bridge::OnAnimatedCloneUnloaded(a_roClone);
}

void qCZ4MirrorEntityHost::GetMainRenderWindowSize(uint32_t& a_rWidth, uint32_t& a_rHeight)
{
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow const* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    a_rWidth = pWindow ? pWindow->GetPixelSize().m_uX : 0;
    a_rHeight = pWindow ? pWindow->GetPixelSize().m_uY : 0;
}

void qCZ4MirrorEntityHost::SetFirstPadVibration(unsigned a_uState, float a_fValue)
{
    qCInputPadState& roPad = qCInputModule::GrabFirstPadState();
    if (a_uState == 0)
        roPad.m_oLeftMotor.SetValue(a_fValue);
    else if (a_uState == 1)
        roPad.m_oRightMotor.SetValue(a_fValue);
}

// ---- Levels and sectors ----

void qCZ4MirrorEntityHost::OnLevelStartLoading(int a_iLevel)
{
    qCZ4Bridge::OnLevelStartLoading(static_cast<unsigned int>(a_iLevel));
}

void qCZ4MirrorEntityHost::OnLevelLoaded(unsigned char a_ucLevel) { qCZ4Bridge::OnLevelLoaded(a_ucLevel); }
void qCZ4MirrorEntityHost::OnLevelUnloaded() { qCZ4Bridge::OnLevelUnloaded(); }

void qCZ4MirrorEntityHost::OnSectorChange(unsigned a_uSector)
{
    qCZ4Bridge::OnSectorChange(static_cast<int>(a_uSector));
}

int qCZ4MirrorEntityHost::GetCurrentSector() { return static_cast<int>(qCZ4Bridge::GetCurrentSector()); }

namespace
{
void _qZ4InstallMirrorEntityHost(bool a_bInit)
{
    IKMirrorEntityHost::Install(a_bInit ? &qCZ4MirrorEntityHost::Grab() : nullptr);
}
qCGlobalFunction _qZ4InstallMirrorEntityHost_GlobFunc(&_qZ4InstallMirrorEntityHost, qSGlobalFunctionPriority::Game);
} // namespace
