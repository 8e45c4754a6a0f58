// The bridge's side of the game engine's host interface: each call goes to
// the qCZ4Bridge static that carries it out (or queues it, off the main
// thread). Installed by the bridge's init function, removed at its term.
#pragma once

#include "K/KCore/IKMirrorEntityHost.h"

class qCZ4MirrorEntityHost : public IKMirrorEntityHost
{
public:
    static qCZ4MirrorEntityHost& Grab();   // the one the init function installs

    // Mirror entities come with the game object and the bridge settings.
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const* a_pSettings,
                                   SKMirrorEntitySpawnData const& a_Data) override;
    void DespawnMirrorEntity(qCSpawnable* a_pEntity, bool a_bFlag) override;
    void OnLocVarValueModified() override;

    void OnBranchAttachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBone) override;
    void OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf) override;
    void OnGraphicNodeDestroy(CSGLeaf& a_roLeaf) override;
    void OnGeometryAddedToNode(CNode& a_roNode, CGeometry& a_roGeometry) override;
    void OnGeometryRemovedFromNode(CNode& a_roNode, CGeometry& a_roGeometry) override;
    bool FindGeomEntryFromName(char const* a_szName, unsigned a_uId, qCResourceRef& a_rOut) override;
    void OnGeometryLoaded(CGeometry& a_roGeometry) override;
    void OnGeometryUnloaded(CGeometry& a_roGeometry) override;
    void OnCloneLoaded(CClone& a_roClone) override;
    void OnCloneUnloaded(CClone& a_roClone) override;
    void OnAnimatedCloneLoaded(CAnimatedClone& a_roClone) override;
    void OnAnimatedCloneUnloaded(CAnimatedClone& a_roClone) override;
    void GetMainRenderWindowSize(uint32_t& a_rWidth, uint32_t& a_rHeight) override;
    void SetFirstPadVibration(unsigned a_uState, float a_fValue) override;

    // Levels and sectors.
    void OnLevelStartLoading(int a_iLevel) override;
    void OnLevelLoaded(unsigned char a_ucLevel) override;
    void OnLevelUnloaded() override;
    void OnSectorChange(unsigned a_uSector) override;
    int GetCurrentSector() override;
};
