// The FX component: its setups and settings, the run-time state of each
// setup (attach nodes, resolved locators, running effects) and the
// component's activation and post-update.
#include "Common/GameEntity/qEntityCpntFx.h"

#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include <string>
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCEntityCpntFxSetup);
qIMPLEMENT_CLASS(qCEntityCpntFxSettings);
qIMPLEMENT_CLASS(qCEntityCpntFx);

namespace qEntityCpntFxLocal
{
// StopAllFx looks for this name in an effect to decide whether it can be asked to end or has to be
// stopped.
constexpr qCTStr<char> c_sEndEvent = "end"_qs;

// Climbs the parents to the root of the graph. A null node gives null, and a node without a parent
// gives itself.
qI3dGraphNode* Topmost(qI3dGraphNode* a_pNode)
{
    while (a_pNode && a_pNode->GetParent())
        a_pNode = a_pNode->GetParent();
    return a_pNode;
}

// The kind is a plain stored number, so it is checked before it is used as a table index or to
// place an effect. Count is one past the last kind.
bool IsKnownKind(int a_eAttach) { return a_eAttach >= qSFxAttach::World && a_eAttach < qSFxAttach::Count; }

// Adding and removing both build the call here, so that Remove is given the same object and method
// as Add was. The call holds the state's address, so the state must not move while it is
// connected.
qCTCall1<qCScheduledVfx&> StopCall(qCEntityCpntFxSetupRt* a_pRt)
{
    return qCTCall1<qCScheduledVfx&>(a_pRt, &qCEntityCpntFxSetupRt::_OnVfxStop);
}

qCTCall1<qCWorldAnimPose&> PoseCall(qCEntityCpntFxSetupRt* a_pRt)
{
    return qCTCall1<qCWorldAnimPose&>(a_pRt, &qCEntityCpntFxSetupRt::_UpdateAnimatedLocator);
}
} // namespace qEntityCpntFxLocal

char const* qSFxAttach::GetLabel(int a_iValue)
{
    // The labels stand in the order of the kinds' numbers. A new kind needs its label at the same
    // place, or its slot is null.
    static char const* const s_aszLabels[Count] = {"World", "Mesh", "Locator", "World Node", "World Pos Value"};
    // A number outside the table gives null, which the caller has to expect.
    return qEntityCpntFxLocal::IsKnownKind(a_iValue) ? s_aszLabels[a_iValue] : nullptr;
}

void _qStringEntityCpntFxSetupLocatorLabelCb(unsigned int a_uIndex, qCTString<char>& a_rsOut)
{
    // Labels count from 1 for the reader: index 0 gives "Locator 1".
    a_rsOut = "Locator "_qs;
    a_rsOut._AddStr(qCTStr<char>(std::to_string(a_uIndex + 1).c_str()));
}

// ---------------------------------------------------------------- setup

void qCEntityCpntFxSetup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor here and the one Serialize assumes when saving have to go up together, whenever a
    // field is added.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Fx Type"_qs);
}

qCEntityCpntFxSetup::qCEntityCpntFxSetup()
    : m_oVfxSettings(this, static_cast<qCVFxSettingsGo*>(nullptr), qSGoPtrContext::Default)
{
    // A new setup starts without an owner, but goes through SetOwner all the same to get its class
    // filter and the null defaults of its two values.
    SetOwner(nullptr);
}

// Hands the owner on to every part that needs one. It has to run again after loading, since
// locators read from a file have not been given their owner yet.
void qCEntityCpntFxSetup::SetOwner(qIEntityCpntSettings* a_pOwner)
{
    m_pOwner = a_pOwner;
    m_pActualOwner = a_pOwner;
    m_oGraphicObject.SetOwner(a_pOwner);
    m_oGraphicObject.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, false);
    m_oPositionValue.SetOwnerAndDefaultValue(a_pOwner, qCVec3::Null);
    m_oDirectionValue.SetOwnerAndDefaultValue(a_pOwner, qCVec3::Null);
    for (unsigned int u = 0; u < m_vLocators.GetLength(); ++u)
        m_vLocators[u].SetOwner(a_pOwner);
}

bool qCEntityCpntFxSetup::Serialize(qISerializer& s)
{
    // When loading, the minor comes from the file; when saving, it is the current one, so all
    // fields are written.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(qISerializable::Serialize(s) && s.Serialize(m_eAttach, "") && s.Serialize(m_bNoFollow, "")
          && s.Serialize(m_oGraphicObject, "") && s.Serialize(m_bUseScale, "") && m_oVfxSettings.Serialize(s, "")
          && qSTSerialize<qCTVector<qC3dGraphicObjectCpntLocator>>::Serialize(s, m_vLocators, "")))
        return false;
    // Files of minor 0 end before the two values. They then keep what the constructor gave them,
    // and the load still succeeds.
    return uMinor < 1 || (s.Serialize(m_oPositionValue, "") && s.Serialize(m_oDirectionValue, ""));
}

void qCEntityCpntFxSetup::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                    qCEntitySettings const& a_roSettings) const
{
    m_oGraphicObject.GameCheck(a_eType, a_roReport, a_roSettings);
    if (a_eType == 0)
        qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_oVfxSettings, "Vfx settings"_qs, 0,
                                    m_pOwner ? m_pOwner->GetGoOwner() : nullptr);
}

unsigned int qCEntityCpntFxSetup::GetAttachCount() const
{
    // The World Pos Value kind takes its place from a value, so it has one slot even with no
    // locators. The other kinds have one slot per locator, and with none they show nothing.
    return m_eAttach == qSFxAttach::WorldPosValue ? 1u : m_vLocators.GetLength();
}

// ---------------------------------------------------------------- settings

void qCEntityCpntFxSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Fx"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_vfx.png"_qs);
}

// The settings own their setups through plain pointers, so each is destroyed here before the list
// is emptied.
qCEntityCpntFxSettings::~qCEntityCpntFxSettings()
{
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vSetups[u]);
    m_vSetups.Clear();
}

// Saving writes the list as it is. Loading replaces it: the setups already held are destroyed
// first, since the pointers to them are about to be lost.
bool qCEntityCpntFxSettings::Serialize(qISerializer& s)
{
    if (!(qIEntityCpntSettings::Serialize(s) && s.Serialize(m_bOneShot, "")))
        return false;
    if (s.IsSaving())
        return qSTSerialize<qCTVector<qCEntityCpntFxSetup*>>::Serialize(s, m_vSetups, "");
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vSetups[u]);
    m_vSetups.Clear();
    // The result is kept and not returned at once, so that setups read before a failure still get
    // their owner.
    bool const bOk = qTLoadOwnedVector(s, m_vSetups);
    // What was read, even of a refused list, is owned by these settings.
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        m_vSetups[u]->SetOwner(this);
    return bOk;
}

qIEntityCpnt* qCEntityCpntFxSettings::NewCpnt() const { return new qCEntityCpntFx(*this); }

// The base registers first and the setups after it; unregistering below goes the other way round.
void qCEntityCpntFxSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        m_vSetups[u]->OnGameRegister();
}

void qCEntityCpntFxSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        m_vSetups[u]->OnGameUnregister();
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpntFxSettings::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                       qCEntitySettings const& a_roSettings) const
{
    qIEntityCpntSettings::GameCheck(a_eType, a_roReport, a_roSettings);
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        m_vSetups[u]->GameCheck(a_eType, a_roReport, a_roSettings);
}

// The setups' owner is still this object, but it now belongs to another game object, so the owner
// is passed down once more after the base has taken the change.
void qCEntityCpntFxSettings::SetGoOwner(qCGameObject* a_pOwner)
{
    qIEntityCpntSettings::SetGoOwner(a_pOwner);
    for (unsigned int u = 0; u < m_vSetups.GetLength(); ++u)
        m_vSetups[u]->SetOwner(this);
}

// ---------------------------------------------------------------- run-time state

void qCEntityCpntFxSetupRt::Init(qCEntityCpntFxSetup const& a_roSetup, qCEntityCpntFx& a_roFx)
{
    // Init connects signals and listeners that keep this object's address. It may run only once
    // the component's list has its final length, and Destroy has to undo it.
    m_pFx = &a_roFx;
    m_pSetup = &a_roSetup;
    qCEntity& roEntity = *a_roFx.GetEntity();
    // The entity may have no such component, in which case the pointer is null and no pose signal
    // is connected.
    m_pGraphicObject = a_roSetup.m_oGraphicObject.GetCpntT<qCEntityCpnt3dGraphicObject>(roEntity);
    if (m_pGraphicObject)
        m_pGraphicObject->m_oWorldPoseSignal.Add(qEntityCpntFxLocal::PoseCall(this));
    unsigned int const uLocators = a_roSetup.m_vLocators.GetLength();
    m_vWorldLocators.SetLength(uLocators, true);
    for (unsigned int u = 0; u < uLocators; ++u)
        a_roSetup.m_vLocators[u].SetupLocator(roEntity, m_vWorldLocators[u]);
    m_eAttach = a_roSetup.m_eAttach;
    unsigned int const uCount = a_roSetup.GetAttachCount();
    // Nodes and running lists have the same length and share their index: slot u belongs to
    // locator u, or to the single position of the World Pos Value kind.
    m_vAttachNodes.SetLength(uCount, true);
    m_vRunningFx.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // The bound matters for the World Pos Value kind, which has one slot although there may be
        // no locator at all.
        qI3dGraphNode* const pLocatorNode = u < uLocators ? m_vWorldLocators[u].m_pNode : nullptr;
        if (m_eAttach == qSFxAttach::WorldNode)
        {
            // This node hangs under the graph's root, so ComputeWorldNode can write world
            // transforms into it. Without a locator node it stays unattached, but is still owned
            // and deleted by Destroy.
            m_vAttachNodes[u] = new qCBasic3dGraphNode();
            if (qI3dGraphNode* const pRoot = qEntityCpntFxLocal::Topmost(pLocatorNode))
                pRoot->AttachChild(*m_vAttachNodes[u]);
        }
        else if (m_eAttach == qSFxAttach::Locator)
        {
            m_vAttachNodes[u] = new qCBasic3dGraphNode();
            if (pLocatorNode)
                pLocatorNode->AttachChild(*m_vAttachNodes[u]);
            // The offset from the locator's node is set right away. World Node slots get their
            // first transform in StartNewFx instead.
            ComputeLocatorNode(u);
        }
    }
    m_oPositionListener.Init(roEntity, a_roSetup.m_oPositionValue);
    m_oDirectionListener.Init(roEntity, a_roSetup.m_oDirectionValue);
}

void qCEntityCpntFxSetupRt::Destroy()
{
    // The finished signals are disconnected before anything is stopped, so the stopping below
    // cannot call back into lists that are being taken apart. Effects that run on in the world no
    // longer know this object either.
    for (unsigned int i = m_vRunningFx.GetLength(); i-- > 0;)
    {
        tRunning& rv = m_vRunningFx[i];
        for (unsigned int j = rv.GetLength(); j-- > 0;)
            rv[j]->m_oFinishedSignal.Remove(qEntityCpntFxLocal::StopCall(this));
        rv.Clear();
    }
    m_vRunningFx.Clear();
    // Effects in the world run on; those on the entity's nodes go with them.
    if (m_eAttach != qSFxAttach::World && m_eAttach != qSFxAttach::WorldPosValue && m_pSetup)
        if (qCVFxSettingsGo* const pGo = m_pSetup->m_oVfxSettings.Get())
            pGo->m_oPool.StopAndDetachByTag(GetTag(), true);
    // The nodes go only after the effects attached to them were stopped and detached, and each
    // leaves its parent before it is deleted, so the graph keeps no pointer to it.
    for (unsigned int u = 0; u < m_vAttachNodes.GetLength(); ++u)
        if (qCBasic3dGraphNode* const pNode = m_vAttachNodes[u])
        {
            pNode->DetachFromParent();
            delete pNode;
        }
    m_vAttachNodes.Clear();
    for (unsigned int u = 0; u < m_vWorldLocators.GetLength(); ++u)
        m_vWorldLocators[u].Destroy();
    m_vWorldLocators.Clear();
    if (m_pGraphicObject)
        m_pGraphicObject->m_oWorldPoseSignal.Remove(qEntityCpntFxLocal::PoseCall(this));
    m_pGraphicObject = nullptr;
    // A null setup marks this state as taken down. The component's destructor tests it so as not
    // to destroy a state twice.
    m_pSetup = nullptr;
    m_pFx = nullptr;
    m_oPositionListener.Destroy();
    m_oDirectionListener.Destroy();
}

// Effects that were asked to end but have not finished yet are still listed, and so are counted.
unsigned int qCEntityCpntFxSetupRt::GetRunningCount() const
{
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < m_vRunningFx.GetLength(); ++u)
        uCount += m_vRunningFx[u].GetLength();
    return uCount;
}

// For the world kinds the parent is the root above the entity, so their matrices are world
// matrices. Mesh effects hang directly on the locator's node and use a local matrix; the other
// kinds hang on the nodes made by Init.
qI3dGraphNode* qCEntityCpntFxSetupRt::GetAttachNode(unsigned int a_uIndex) const
{
    switch (m_eAttach)
    {
    case qSFxAttach::World:
    case qSFxAttach::WorldPosValue: return qEntityCpntFxLocal::Topmost(&m_pFx->GetEntity()->m_oNode);
    case qSFxAttach::Mesh: return m_vWorldLocators[a_uIndex].m_pNode;
    default: return m_vAttachNodes[a_uIndex];
    }
}

void qCEntityCpntFxSetupRt::ComputeFxMatrix(unsigned int a_uIndex, qCMatrix4& a_rm) const
{
    switch (m_eAttach)
    {
    case qSFxAttach::WorldPosValue:
    {
        qCVec3 const vDirection = m_oDirectionListener.m_oValue.m_v3Value;
        // A null direction has no rotation to give, so only the translation row is written and the
        // other rows stay as the caller passed them.
        if (!(vDirection == qCVec3::Null))
            a_rm.SetRotationFromAtBestUp(vDirection, qCVec3::UnitY);
        a_rm.SetRow(3, m_oPositionListener.m_oValue.m_v3Value);
        break;
    }
    case qSFxAttach::Mesh: m_vWorldLocators[a_uIndex].ComputeLocalMatrix(a_rm); break;
    case qSFxAttach::World:
        m_vWorldLocators[a_uIndex].ComputeWorldMatrix(a_rm);
        // Without the scale option the three axis rows are brought to length 1 and the translation
        // is left alone: a row (0, 2, 0) becomes (0, 1, 0). A row that cannot be normalized falls
        // back to itself.
        if (!m_pSetup->m_bUseScale)
            for (unsigned int uRow = 0; uRow < 3; ++uRow)
            {
                qCVec3 v = a_rm.GetRow(uRow);
                v.SelfNormalizeOr(v);
                a_rm.SetRow(uRow, v);
            }
        break;
    default: break;   // the effect sits at its node
    }
}

// Copies the locator's world transform into its node under the root. The translation is written
// each time, rotation and scale only when they differ from what the node holds.
void qCEntityCpntFxSetupRt::ComputeWorldNode(unsigned int a_uIndex)
{
    qCBasic3dGraphNode* const pNode = m_vAttachNodes[a_uIndex];
    if (!pNode)
        return;
    qCMatrix4 m;
    m_vWorldLocators[a_uIndex].ComputeWorldMatrix(m);
    pNode->SetTranslation(m.GetTranslation());
    qCQuaternion q;
    q.SetFromMatrix(m);
    if (!(q == pNode->m_qRotation))
        pNode->SetRotation(q);
    if (m_pSetup->m_bUseScale)
    {
        // The scale is read back from the lengths of the axis rows: rows (2, 0, 0), (0, 3, 0) and
        // (0, 0, 1) give (2, 3, 1).
        qCVec3 const vScale(m.GetRow(0).GetNorm(), m.GetRow(1).GetNorm(), m.GetRow(2).GetNorm());
        if (!(vScale == pNode->m_vScale))
            pNode->SetScale(vScale);
    }
}

// The locator counterpart of ComputeWorldNode: its node is a child of the locator's node, so it
// takes the local matrix. Scale is not written here.
void qCEntityCpntFxSetupRt::ComputeLocatorNode(unsigned int a_uIndex)
{
    qCBasic3dGraphNode* const pNode = m_vAttachNodes[a_uIndex];
    if (!pNode)
        return;
    qCMatrix4 m;
    m_vWorldLocators[a_uIndex].ComputeLocalMatrix(m);
    pNode->SetTranslation(m.GetTranslation());
    qCQuaternion q;
    q.SetFromMatrix(m);
    if (!(q == pNode->m_qRotation))
        pNode->SetRotation(q);
}

// Runs when the graphic object signals a new world pose and moves the nodes; the effects hanging
// on them follow through the graph. Kinds that have no nodes of their own are left to Update.
void qCEntityCpntFxSetupRt::_UpdateAnimatedLocator(qCWorldAnimPose&)
{
    for (unsigned int u = 0; u < m_vAttachNodes.GetLength(); ++u)
    {
        if (!m_vAttachNodes[u])
            continue;
        if (m_eAttach == qSFxAttach::WorldNode)
            ComputeWorldNode(u);
        else if (m_eAttach == qSFxAttach::Locator)
            ComputeLocatorNode(u);
    }
}

// Starts one effect per slot and leaves those already running alone, so a second activation adds
// to the lists.
void qCEntityCpntFxSetupRt::StartNewFx()
{
    // A kind outside the table has no place to put an effect.
    if (!qEntityCpntFxLocal::IsKnownKind(m_eAttach))
        return;
    qCVFxSettingsGo* const pGo = m_pSetup->m_oVfxSettings.Get();
    // Nothing is started from settings that are unresolved or not registered with the game.
    if (!pGo || !pGo->IsGameRegistered())
        return;
    // Without a scene the effect starts at the default time.
    qSTime const oTime = pGo->GetScene() ? pGo->GetScene()->GetTime() : qSTime();
    if (m_eAttach == qSFxAttach::WorldPosValue)
    {
        // This kind needs no locator, so it is handled before the loop, which would do nothing if
        // the list were empty.
        qCMatrix4 m;
        ComputeFxMatrix(0, m);
        _StartNewFx(*pGo, m, oTime, 0);
        return;
    }
    for (unsigned int u = 0; u < m_vWorldLocators.GetLength(); ++u)
    {
        qCMatrix4 m;
        ComputeFxMatrix(u, m);
        // The node is refreshed before the effect is attached to it. Otherwise the effect would
        // begin at the place of the last pose signal, or unplaced if there has been none.
        if (m_eAttach == qSFxAttach::WorldNode)
            ComputeWorldNode(u);
        _StartNewFx(*pGo, m, oTime, u);
    }
}

void qCEntityCpntFxSetupRt::_StartNewFx(qCVFxSettingsGo& a_roSettings, qCMatrix4 const& a_m, qSTime const& a_roTime,
                                        unsigned int a_uIndex)
{
    qCScheduledVfx* const pVfx = a_roSettings.StartNewFromPool(a_m, a_roTime, nullptr, GetAttachNode(a_uIndex));
    // Starting can yield no effect; then nothing is listed and the slot stays as it was.
    if (!pVfx)
        return;
    // The tag lets Destroy stop all effects of this state with one call to the pool, and the
    // signal takes an effect off the list when it finishes by itself.
    pVfx->m_uTag = GetTag();
    pVfx->m_oFinishedSignal.Add(qEntityCpntFxLocal::StopCall(this));
    m_vRunningFx[a_uIndex].AddParam(pVfx);
}

void qCEntityCpntFxSetupRt::StopAllFx()
{
    qCGameNamedEvent const oEnd(qEntityCpntFxLocal::c_sEndEvent);
    // Both loops run from the end, because entries may vanish on the way: taking out index 2 of
    // three leaves 0 and 1 where the loop expects them.
    for (unsigned int i = m_vRunningFx.GetLength(); i-- > 0;)
    {
        tRunning& rv = m_vRunningFx[i];
        for (unsigned int j = rv.GetLength(); j-- > 0;)
        {
            qCScheduledVfx* const pVfx = rv[j];
            // An effect that can end itself gently stays listed until it says so.
            if (pVfx->ContainsStickTimeBlocEvent(qEntityCpntFxLocal::c_sEndEvent))
            {
                pVfx->SendNamedEvent(oEnd);
                continue;
            }
            // Disconnected before stopping, so that _OnVfxStop cannot take the entry out first and
            // leave Remove(j) below to hit another effect or none.
            pVfx->m_oFinishedSignal.Remove(qEntityCpntFxLocal::StopCall(this));
            pVfx->Stop(false);
            rv.Remove(j);
        }
    }
}

// Moves the running effects to where their place is now. The answer is true if at least one was
// given a transform, which PostUpdate uses to decide whether to go on.
bool qCEntityCpntFxSetupRt::Update()
{
    if (m_pSetup->m_bNoFollow)
        return false;
    bool bMoved = false;
    for (unsigned int i = m_vRunningFx.GetLength(); i-- > 0;)
    {
        tRunning const& rv = m_vRunningFx[i];
        for (unsigned int j = rv.GetLength(); j-- > 0;)
        {
            qCMatrix4 m;
            ComputeFxMatrix(i, m);
            rv[j]->SetTransform(m);
            bMoved = true;
        }
    }
    return bMoved;
}

// Called by an effect that has finished, to take it off its list. An effect is listed once, when
// it starts, so the search ends at the first hit; an unknown one changes nothing.
void qCEntityCpntFxSetupRt::_OnVfxStop(qCScheduledVfx& a_roVfx)
{
    for (unsigned int i = m_vRunningFx.GetLength(); i-- > 0;)
    {
        tRunning& rv = m_vRunningFx[i];
        for (unsigned int j = rv.GetLength(); j-- > 0;)
            if (rv[j] == &a_roVfx)
            {
                rv.Remove(j);
                return;
            }
    }
}

// ---------------------------------------------------------------- component

void qCEntityCpntFx::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // A component exists only together with its settings, which it holds by reference, so it is
    // created by their NewCpnt.
    qRefuseReflectedConstruction(a_roMetaClass);
}

qCEntityCpntFx::qCEntityCpntFx(qCEntityCpntFxSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roFxSettings(a_roSettings)
{
}

qCEntityCpntFx::~qCEntityCpntFx()
{
    // Unlink normally has emptied the list already. Any state still initialised is taken down
    // here, so no signal keeps the address of freed memory.
    for (unsigned int u = 0; u < m_vSetupRts.GetLength(); ++u)
        if (m_vSetupRts[u].m_pSetup)
            m_vSetupRts[u].Destroy();
    m_vSetupRts.Clear();
}

void qCEntityCpntFx::Destroy()
{
    // The post-update may still be connected, as deactivation doesn't disconnect it, so it is let
    // go before the base is destroyed.
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostPriority);
    qIEntityCpnt::Destroy();
}

void qCEntityCpntFx::Link()
{
    qIEntityCpnt::Link();
    // Sized once before any state connects: a state's address is what its
    // listeners, its graphic object's signal and its effects call back.
    unsigned int const uCount = m_roFxSettings.m_vSetups.GetLength();
    m_vSetupRts.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
        m_vSetupRts[u].Init(*m_roFxSettings.m_vSetups[u], *this);
}

void qCEntityCpntFx::Unlink()
{
    // The states go before the base unlinks, since taking them down still works with the nodes and
    // signals of the entity's parts.
    for (unsigned int u = 0; u < m_vSetupRts.GetLength(); ++u)
        m_vSetupRts[u].Destroy();
    m_vSetupRts.Clear();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntFx::InternActivate()
{
    for (unsigned int u = 0; u < m_vSetupRts.GetLength(); ++u)
        m_vSetupRts[u].StartNewFx();
    // The connection can remain from an earlier activation whose effects are still being followed,
    // so it is made only if there is none.
    if (!m_bPostUpdateConnected)
        ConnectToPostUpdate(c_iPostPriority);
    // Comes last, when the effects have been started and the post-update is connected: both go on
    // after the component has switched itself off.
    if (m_roFxSettings.m_bOneShot)
        AutoDeactivate();
}

void qCEntityCpntFx::InternDeactivate()
{
    // A one-shot deactivates within its own activation; stopping here would end its effects the
    // moment they start.
    if (m_roFxSettings.m_bOneShot)
        return;
    for (unsigned int u = 0; u < m_vSetupRts.GetLength(); ++u)
        m_vSetupRts[u].StopAllFx();
}

void qCEntityCpntFx::PostUpdate(qSTime const&)
{
    bool bMoved = false;
    // Update stands on the left of the ||, so every setup is updated. The other way round, the
    // first one that moved would keep the later ones from being called.
    for (unsigned int u = 0; u < m_vSetupRts.GetLength(); ++u)
        bMoved = m_vSetupRts[u].Update() || bMoved;
    if (bMoved)
        return;
    // No setup moved an effect, so the component ends. For a one-shot that is already off, what
    // remains is leaving the post-update.
    SafeDeactivate(this);
    // The flag is tested again after the deactivation, so the disconnecting is done only if the
    // connection still stands.
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostPriority);
}
