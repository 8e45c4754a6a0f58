// Scheduled visual effects in levels: the settings object holds one effect
// description and a pool that other code starts instances from; the instance
// object plays one instance of a settings object at its own place, from
// scripts or at game start. Neither reports errors: an unresolved settings
// object leaves the instance without effects. Main thread only.
#pragma once

#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Render/q3dGraphNode.h"

class qCVFxSettingsGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCVFxSettingsGo, qIImmaterialGo, 5413161)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCVFxSettingsGo() = default;
    qCVFxSettingsGo(qCVFxSettingsGo const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // game-object part, then the description
    // The pool hangs its instances under the scene's root node by default.
    void OnGameRegister() override;
    void OnGameUnregister() override;                          // every pooled instance freed
    void GameStart() override { qIImmaterialGo::GameStart(); }
    void GameStop() override { qIImmaterialGo::GameStop(); }
    void UiDefaultObjectSetup() { m_oVfxSettings.CreateDefaultParticleSetup(); }

    // A started instance of the pool; a null node hangs it under the scene's
    // root. Null only while the object is not registered in a scene.
    qCScheduledVfx* StartNewFromPool(qCMatrix4 const& a_m, qSTime const& a_roTime, qIRsRuntimeTraverser* a_pTraverser,
                                     qI3dGraphNode* a_pNode)
    {
        return m_oPool.StartNew(a_m, a_roTime, a_pTraverser, a_pNode);
    }
    void StopAllInPool(bool a_bImmediate) { m_oPool.StopAll(a_bImmediate); }
    void SynchroniseVfx(qCScheduledVfx& a_roInstance) const { m_oVfxSettings.SynchronizeRuntime(a_roInstance); }
    // Context, synchronisation, then under the scene's root node (outside a scene: not attached).
    void SetupAttachSynchroniseVfx(qCScheduledVfx& a_roInstance, qCGameLevel* a_pLevel) const;

    qCScheduledVfxSettings m_oVfxSettings;
    qCScheduledVfxPool m_oPool;
};

class qCVFxGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCVFxGo, qCPosRotGo, 5413162)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCVFxGo();
    qCVFxGo(qCVFxGo const&) = delete;
    ~qCVFxGo() override;                                        // the instance and the node leave the graph

    // Position-rotation part, settings pointer, play on start (minor 1), follow node (minor 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // "VFXi-" + the target's name
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;                                  // synchronised at every start
    void GameStop() override;                                   // stopped at once
    void SetVisible(bool a_bVisible) override;                  // the node too when the effect follows it
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;         // untouched without settings
    void OnGameNamedEvent(qCGameNamedEvent const& a_roEvent) override { m_oVfx.SendNamedEvent(a_roEvent); }
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_oNode.GetTranslation(); }
    void SetPos(qCVec3 const& a_v) override;
    qCQuaternion GetRot() const override { return m_oNode.m_qRotation; }
    void SetRot(qCQuaternion const& a_q) override;

    void StartFx();
    void StopFx(bool a_bImmediate) { m_oVfx.Stop(a_bImmediate); }
    void Sc_Start() { StartFx(); }
    void Sc_Stop() { StopFx(false); }                           // the particles die out
    void Sc_StopImmediate() { StopFx(true); }

    qCBasic3dGraphNode m_oNode;
    qCScheduledVfx m_oVfx;
    qCTGoPtr<qCVFxSettingsGo> m_pSettings;
    bool m_bPlayOnStart = false;
    // True: the instance hangs on the object's node. False: on the scene's
    // root, moved by the transform the object pushes into it.
    bool m_bFollowNode = true;

private:
    qCMatrix4 _NodeMatrix() const;                              // the node's local rotation and position
    qCMatrix4 _InitialMatrix() const;
    void _SetNodePos(qCVec3 const& a_v) { m_oNode.SetTranslation(a_v); }
    void _SetNodeRot(qCQuaternion const& a_q);                  // dirty only on change
};
