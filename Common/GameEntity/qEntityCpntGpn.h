// Positioning nodes of entities: the scene context that owns one quadtree
// root per root id and reshapes them once a frame, the component that keeps
// an entity's node in its root while active, and the editor's root-id value.
// Nodes live inside their components; adding, moving and removing them
// allocates nothing. Main thread only.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qGlobalPositioningNodeRoot.h"
#include "Common/Render/qWorldLocator.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"

class qCEntity;

// The minor a settings class reads or writes: the loaded one, or when saving
// the one its meta-class declares (a tool may lower it to write older data).
unsigned int qEntityCpntStoredMinor(qISerializer& a_roSerializer, unsigned int a_uClassId, qIMetaClass const* a_pMeta);

// A named root id: texts not owned (the caller's constants).
struct qCGpnRootCustomElement
{
    qCTStr<char> m_sName;
    unsigned int m_uFlagsNumber = 0;
    qCTStr<char>* m_psFlagsLabels = nullptr;
};

class qCGpnSceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qCGpnSceneContext, qIGameSceneContext, 263640329)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iDrawQuadTreeFlag = 267455053;

    qCGpnSceneContext();                                 // "Default" named, the flag registered
    static qCGpnSceneContext* FindInScene(qIGameScene const* a_pScene);   // null without a scene or context
    ~qCGpnSceneContext() override = default;

    void AddToScene(qIGameScene& a_roScene) override { qIGameSceneContext::AddToScene(a_roScene); }
    void RemoveFromScene(qIGameScene& a_roScene) override { qIGameSceneContext::RemoveFromScene(a_roScene); }
    void PreGameUpdate(qSTime const&) override { UpdateAllGpnRoot(); }
    void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const override {}

    // Listed again when added twice; the flag "GPN - name" unless registered; the root made when missing.
    void AddGpnRootCustomId(int a_iId, qCTStr<char> const& a_rsName, unsigned int a_uFlags, qCTStr<char>* a_psLabels);
    void SetGpnRootBounding(qCBox2 const& a_oBox);       // stored and given to every root
    void AddGpn(unsigned int a_uRootId, qCGlobalPositioningNode& a_roNode);     // the root made when missing
    qCGlobalPositioningNodeRoot* GetGpnRoot(unsigned int a_uRootId);            // never makes one
    void RemoveGpn(unsigned int a_uRootId, qCGlobalPositioningNode& a_roNode);  // nothing without a root
    void UpdateAllGpnRoot();                             // roots with an empty box are left as they are

    // The first named element of the id answers; "(None)", 0, null or an empty element otherwise.
    qCTStr<char> GetGpnRootIdName(int a_iId) const;
    qCGpnRootCustomElement const& GetGpnRootElement(int a_iId) const;
    unsigned int GetGpnRootElementFlagsNumber(int a_iId) const;
    qCTStr<char>* GetGpnRootElementFlagsLabel(int a_iId) const;
    // "(None)" also for a bit past the id's labels: they are not read beyond their count.
    qCTStr<char> GetGpnRootElementOneFlagLabel(int a_iId, unsigned int a_uBit) const;

    qCTMap<int, qCGlobalPositioningNodeRoot> m_oRoots;
    qCBox2 m_oRootBounding;
    qCTVector<qCTPair<int, qCGpnRootCustomElement>> m_vCustomIds;

private:
    qCGlobalPositioningNodeRoot& _GrabRoot(int a_iId);
    qCGpnRootCustomElement const* _FindElement(int a_iId) const;
};

// The editor's root-id value; nothing in the game sets its context.
class qCGpnIdPicker : public qISerializable
{
    qDECLARE_CLASS(qCGpnIdPicker, qISerializable, 266401134)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;          // the base, then the id
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the id's name with a context

    qCGpnSceneContext* m_pGpnSceneContext = nullptr;
    int m_iGpnRootId = 0;
};

class qCEntityCpntGpnSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntGpnSettings, qIEntityCpntSettings, 261823389)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntGpnSettings();

    // Radius picker, root id, locator, flag pickers (>= 1). A failed load keeps no flag picker.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 500; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;   // the flag pickers owned

    int m_iGpnRootId = 0;
    qCTVector<qCEntityCpntValuePicker> m_vFlagPickers;              // bit i from picker i
    qCEntityCpntValuePicker m_oRadiusPicker;
    qC3dGraphicObjectCpntLocator m_oLocator;
};

class qCEntityCpntGpn : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGpn, qIEntityCpnt, 261823385)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = 100;

    explicit qCEntityCpntGpn(qCEntityCpntGpnSettings const& a_roSettings);
    ~qCEntityCpntGpn() override;

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void AttachGpn();                                   // active and in no root: into the context's root
    void DetachGpn();
    qCGlobalPositioningNode& GrabGpn() { return m_oGpn; }
    qCGlobalPositioningNode const& GetGpn() const { return m_oGpn; }
    qCEntityCpntGpnSettings const& GetGpnSettings() const { return m_roGpnSettings; }
    // The node's owner as a positioning-node component (or a derived one), else null.
    static qCEntityCpntGpn* FromGpn(qCGlobalPositioningNode const& a_roNode);

    qCWorldLocator m_oWorldLocator;
    bool m_bEntityNodeLocator = false;                      // set at Link: the entity's node, no offset, locator or bone
    qCEntityCpntValueListener m_oRadiusListener;
    qCGlobalPositioningNode m_oGpn;
    qCTVector<qCEntityCpntValueListener> m_vFlagListeners;

private:
    void _PlaceGpn();
    // The position and facing rows of the locator's world matrix without the
    // full update, for the usual locator; false when the full update is needed.
    bool _ComputeEntityNodeRows(qCVec3& a_rPosition, qCVec3& a_rFacing) const;
    void _OnRadiusChange(qCEntityValueUnion const& a_ro);
    void _OnFlagChange(qCEntityValueUnion const&) { _UpdateFlags(); }
    void _UpdateFlags();

    qCEntityCpntGpnSettings const& m_roGpnSettings;
    bool m_bStepJoined = false;
};
