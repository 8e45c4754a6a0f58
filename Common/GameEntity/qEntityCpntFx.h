// The FX component: plays scheduled visual effects of a settings game object
// at attachment points of its entity (world points, mesh locators, nodes
// following locators, world nodes copying them, or a position value), keeps
// them following while they run and ends them on deactivation. Each setup's
// run-time state is the tag and listener of the effects it started, so the
// states never move once linked. Main thread only.
#pragma once

#include "Common/Game/qVfxGo.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Render/qWorldLocator.h"

class qCEntityCpntFx;

// Where a setup's effects go; stored as an int.
struct qSFxAttach
{
    enum EType
    {
        World = 0,              // under the scene root, at each locator's world matrix
        Mesh = 1,               // under each locator's node, at its local matrix
        Locator = 2,            // under a node made under each locator's node
        WorldNode = 3,          // under a node made under the scene root, copying each locator
        WorldPosValue = 4,      // one effect under the scene root, at a position value
        Count
    };
    static char const* GetLabel(int a_iValue);   // null outside the kinds
};

class qCEntityCpntFxSetup : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCEntityCpntFxSetup, qISerializable, 214760588)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntFxSetup();
    qCEntityCpntFxSetup(qCEntityCpntFxSetup const&) = delete;
    qCEntityCpntFxSetup& operator=(qCEntityCpntFxSetup const&) = delete;

    // Kind, no-follow, picker, scale, effect, locators, then the two values (minor >= 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    // The settings resolve the effect through their game object.
    void SetOwner(qIEntityCpntSettings* a_pOwner);
    void OnGameRegister() { m_oVfxSettings._TryToResolve(qSGoPtrResolvingChangeReason::Registration); }
    void OnGameUnregister() { m_oVfxSettings.Unresolve(); }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qCEntitySettings const& a_roSettings) const;
    unsigned int GetAttachCount() const;           // one for kind 4, else one per locator

    qIEntityCpntSettings* m_pOwner = nullptr;
    int m_eAttach = qSFxAttach::World;
    bool m_bNoFollow = false;
    qCEntityCpntPicker m_oGraphicObject;
    bool m_bUseScale = true;
    qCTGoPtr<qCVFxSettingsGo> m_oVfxSettings;
    qCTVector<qC3dGraphicObjectCpntLocator> m_vLocators;
    qCEntityCpntValuePicker m_oPositionValue;      // Vec3, (0, 0, 0)
    qCEntityCpntValuePicker m_oDirectionValue;     // Vec3, (0, 0, 0): no rotation
};

// "Locator {0}" with the entry's index plus one.
void _qStringEntityCpntFxSetupLocatorLabelCb(unsigned int a_uIndex, qCTString<char>& a_rsOut);

class qCEntityCpntFxSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntFxSettings, qIEntityCpntSettings, 214760590)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntFxSettings() = default;
    ~qCEntityCpntFxSettings() override;                 // the setups go with them

    bool Serialize(qISerializer& a_roSerializer) override;     // base, one-shot, setups
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return -100; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qCEntitySettings const& a_roSettings) const override;
    // The game object, then every setup made owned by these settings.
    void SetGoOwner(qCGameObject* a_pOwner);

    bool m_bOneShot = false;                           // deactivates once started, effects left running
    qCTVector<qCEntityCpntFxSetup*> m_vSetups;          // owned
};

// The run-time state of one setup, from Link to Unlink. Its address is the
// tag of its effects and the target of their stop signals.
class qCEntityCpntFxSetupRt
{
public:
    typedef qCTVector<qCScheduledVfx*> tRunning;

    qCEntityCpntFxSetupRt() = default;
    qCEntityCpntFxSetupRt(qCEntityCpntFxSetupRt const&) = delete;
    qCEntityCpntFxSetupRt& operator=(qCEntityCpntFxSetupRt const&) = delete;
    virtual ~qCEntityCpntFxSetupRt() = default;

    void Init(qCEntityCpntFxSetup const& a_roSetup, qCEntityCpntFx& a_roFx);
    void Destroy();
    void StartNewFx();
    void StopAllFx();
    bool Update();                                      // true when an effect was moved
    unsigned long long GetTag() const { return reinterpret_cast<unsigned long long>(this); }
    unsigned int GetRunningCount() const;

    void ComputeFxMatrix(unsigned int a_uIndex, qCMatrix4& a_rm) const;
    qI3dGraphNode* GetAttachNode(unsigned int a_uIndex) const;
    void ComputeWorldNode(unsigned int a_uIndex);
    void ComputeLocatorNode(unsigned int a_uIndex);
    void _StartNewFx(qCVFxSettingsGo& a_roSettings, qCMatrix4 const& a_m, qSTime const& a_roTime, unsigned int a_uIndex);
    void _OnVfxStop(qCScheduledVfx& a_roVfx);
    void _UpdateAnimatedLocator(qCWorldAnimPose& a_roPose);

    qCEntityCpntFx* m_pFx = nullptr;
    qCEntityCpntFxSetup const* m_pSetup = nullptr;
    int m_eAttach = qSFxAttach::World;
    qCEntityCpnt3dGraphicObject* m_pGraphicObject = nullptr;
    qCTVector<qCBasic3dGraphNode*> m_vAttachNodes;      // owned, kinds 2 and 3
    qCTVector<qCWorldLocator> m_vWorldLocators;
    qCTVector<tRunning> m_vRunningFx;
    qCEntityCpntValueListener m_oPositionListener;
    qCEntityCpntValueListener m_oDirectionListener;
};

class qCEntityCpntFx : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntFx, qIEntityCpnt, 214760978)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostPriority = 90;

    explicit qCEntityCpntFx(qCEntityCpntFxSettings const& a_roSettings);
    ~qCEntityCpntFx() override;

    void Destroy() override;
    void Link() override;                               // one run-time state per setup, in place
    void Unlink() override;
    void PostUpdate(qSTime const& a_roTime) override;   // deactivates once nothing moved
    void InternActivate() override;
    void InternDeactivate() override;

    qCEntityCpntFxSettings const& GetFxSettings() const { return m_roFxSettings; }

    qCTVector<qCEntityCpntFxSetupRt> m_vSetupRts;

private:
    qCEntityCpntFxSettings const& m_roFxSettings;
};
