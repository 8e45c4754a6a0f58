// The positioning-node scene context, the root-id value and the node component.
#include "Common/GameEntity/qEntityCpntGpn.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCGpnSceneContext);
qIMPLEMENT_CLASS(qCGpnIdPicker);
qIMPLEMENT_CLASS(qCEntityCpntGpnSettings);
qIMPLEMENT_CLASS(qCEntityCpntGpn);

// While loading, the minor comes from the class record in the input, so old data is read by its
// own layout. While saving, it is the upper 16 bits of the current version: 0x00010001 gives 1. A
// null meta class gives 0 when saving.
unsigned int qEntityCpntStoredMinor(qISerializer& a_roSerializer, unsigned int a_uClassId, qIMetaClass const* a_pMeta)
{
    if (!a_roSerializer.IsSaving())
        return a_roSerializer.GetLoadedClassInfo(a_uClassId).m_uMinor;
    return a_pMeta ? a_pMeta->GetVersion().m_uValue >> 16 : 0u;
}

namespace qEntityCpntGpnLocal
{
// GetGpnRootElement returns a reference, so the element it hands out for an unknown id has to
// outlive the call.
qCGpnRootCustomElement const s_oEmptyElement;

void RegisterDrawFlag(int a_iId, qCTStr<char> const& a_rsLabel)
{
    qCDebugDrawFlagsMgr* const pManager = *qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer();
    // An id that is already registered keeps its first label and icon, so building a second scene
    // context changes nothing here. Without a manager the flag is silently not registered.
    if (pManager && !pManager->IsFlagRegistered(a_iId))
        pManager->RegisterFlag(a_iId, a_rsLabel, qIcons::EntityCpntGpn);
}
} // namespace qEntityCpntGpnLocal

// ------------------------------------------------------------------ context

void qCGpnSceneContext::StaticConstructor(qCMetaClass&) {}

qCGpnSceneContext::qCGpnSceneContext()
    : m_oRootBounding(qCVec2(-1000.0f, -1000.0f), qCVec2(1000.0f, 1000.0f))
{
    qEntityCpntGpnLocal::RegisterDrawFlag(c_iDrawQuadTreeFlag, "Draw QuadTree"_qs);
    // Id 0 gets a name here but no root yet. GetGpnRoot(0) stays null until a node is added under
    // 0 or that id is passed to AddGpnRootCustomId.
    qCTPair<int, qCGpnRootCustomElement>& ro = m_vCustomIds.Add();
    ro.m_Key = 0;
    ro.m_Value.m_sName = "Default"_qs;
}

// Finds the root for the id or creates it. A new root takes the current m_oRootBounding, so roots
// made after SetGpnRootBounding start with the same box as the older ones.
qCGlobalPositioningNodeRoot& qCGpnSceneContext::_GrabRoot(int a_iId)
{
    if (qCTPair<int, qCGlobalPositioningNodeRoot>* const p = m_oRoots._Find(a_iId))
        return p->m_Value;
    qCGlobalPositioningNodeRoot& ro = m_oRoots._Add(a_iId).m_Value;
    ro.SetRootBounding(m_oRootBounding);
    return ro;
}

// Entries are appended without a check for the id, and _FindElement returns the first match:
// adding id 0 again leaves its name as "Default". The label array is kept by pointer, so it must
// outlive this context and hold at least a_uFlags entries.
void qCGpnSceneContext::AddGpnRootCustomId(int a_iId, qCTStr<char> const& a_rsName, unsigned int a_uFlags,
                                           qCTStr<char>* a_psLabels)
{
    qCTPair<int, qCGpnRootCustomElement>& ro = m_vCustomIds.Add();
    ro.m_Key = a_iId;
    ro.m_Value.m_sName = a_rsName;
    ro.m_Value.m_uFlagsNumber = a_uFlags;
    ro.m_Value.m_psFlagsLabels = a_psLabels;
    qCTString<char> sLabel;
    qStringBlindFormat(sLabel, "GPN - {0}", a_rsName);
    // The root id doubles as the debug draw flag id, so it shares one number range with the other
    // draw flags, such as c_iDrawQuadTreeFlag.
    qEntityCpntGpnLocal::RegisterDrawFlag(a_iId, sLabel);
    _GrabRoot(a_iId);
}

void qCGpnSceneContext::SetGpnRootBounding(qCBox2 const& a_oBox)
{
    // The box is stored for roots created later, then pushed to the existing ones. Leaving out
    // either half would give roots of one scene different bounds.
    m_oRootBounding = a_oBox;
    for (auto it = m_oRoots.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        it->m_Value.SetRootBounding(a_oBox);
}

void qCGpnSceneContext::AddGpn(unsigned int a_uRootId, qCGlobalPositioningNode& a_roNode)
{
    _GrabRoot(static_cast<int>(a_uRootId)).AddGpn(a_roNode);
}

// Unlike _GrabRoot, this lookup creates nothing and returns null for an unknown id. The cast to
// int matches the one in AddGpn, so both reach the same key.
qCGlobalPositioningNodeRoot* qCGpnSceneContext::GetGpnRoot(unsigned int a_uRootId)
{
    qCTPair<int, qCGlobalPositioningNodeRoot>* const p = m_oRoots._Find(static_cast<int>(a_uRootId));
    return p ? &p->m_Value : nullptr;
}

void qCGpnSceneContext::RemoveGpn(unsigned int a_uRootId, qCGlobalPositioningNode& a_roNode)
{
    if (qCGlobalPositioningNodeRoot* const p = GetGpnRoot(a_uRootId))
        p->RemoveGpn(a_roNode);
}

void qCGpnSceneContext::UpdateAllGpnRoot()
{
    for (auto it = m_oRoots.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
    {
        qCGlobalPositioningNodeRoot& ro = it->m_Value;
        // Both extents must be positive. The default box, 2000 by 2000, passes; a box with X from
        // 5 to 5 is skipped even if Y has an extent.
        qCBox2 const& oBox = ro.m_oRoot.m_oBox;
        // An empty (or NaN) box cannot be split: its agents stay in the root cell.
        if (oBox.m_v2Max.m_fX > oBox.m_v2Min.m_fX && oBox.m_v2Max.m_fY > oBox.m_v2Min.m_fY)
            ro._UpdateTreeForm(ro.m_oRoot, 0);
    }
}

// Linear search in order of insertion. The pointer aims into m_vCustomIds, so it must not be kept
// across an Add, which may move the entries.
qCGpnRootCustomElement const* qCGpnSceneContext::_FindElement(int a_iId) const
{
    for (unsigned int u = 0; u < m_vCustomIds.GetLength(); ++u)
        if (m_vCustomIds[u].m_Key == a_iId)
            return &m_vCustomIds[u].m_Value;
    return nullptr;
}

qCTStr<char> qCGpnSceneContext::GetGpnRootIdName(int a_iId) const
{
    qCGpnRootCustomElement const* const p = _FindElement(a_iId);
    return p ? p->m_sName : qGameEntity::c_sEntityCpntNoneString;
}

qCGpnRootCustomElement const& qCGpnSceneContext::GetGpnRootElement(int a_iId) const
{
    qCGpnRootCustomElement const* const p = _FindElement(a_iId);
    return p ? *p : qEntityCpntGpnLocal::s_oEmptyElement;
}

unsigned int qCGpnSceneContext::GetGpnRootElementFlagsNumber(int a_iId) const
{
    qCGpnRootCustomElement const* const p = _FindElement(a_iId);
    return p ? p->m_uFlagsNumber : 0u;
}

qCTStr<char>* qCGpnSceneContext::GetGpnRootElementFlagsLabel(int a_iId) const
{
    qCGpnRootCustomElement const* const p = _FindElement(a_iId);
    return p ? p->m_psFlagsLabels : nullptr;
}

qCTStr<char> qCGpnSceneContext::GetGpnRootElementOneFlagLabel(int a_iId, unsigned int a_uBit) const
{
    qCGpnRootCustomElement const* const p = _FindElement(a_iId);
    // Valid bits run from 0 to m_uFlagsNumber - 1. With three flags, bits 0 to 2 index the label
    // array and bit 3 gives the "none" string instead of reading past its end.
    if (!p || !p->m_psFlagsLabels || a_uBit >= p->m_uFlagsNumber)
        return qGameEntity::c_sEntityCpntNoneString;
    return p->m_psFlagsLabels[a_uBit];
}

// ------------------------------------------------------------ root-id value

void qCGpnIdPicker::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Gpn Picker"_qs);
    a_roMetaClass.SetIcon(qIcons::EntityCpntGpn);
}

bool qCGpnIdPicker::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iGpnRootId, "");
}

void qCGpnIdPicker::BuildShortName(qCTString<char>& a_rsOut) const
{
    // The readable name lives in the scene context, so without one the base class supplies the
    // short name.
    if (!m_pGpnSceneContext)
        qISerializable::BuildShortName(a_rsOut);
    else
        a_rsOut = m_pGpnSceneContext->GetGpnRootIdName(m_iGpnRootId);
}

// ----------------------------------------------------------------- settings

void qCEntityCpntGpnSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Global Positioning Node (GPN)"_qs);
    a_roMetaClass.SetIcon(qIcons::EntityCpntGpn);
}

qCEntityCpntGpnSettings::qCEntityCpntGpnSettings()
{
    // The radius is 1 unless the settings say otherwise.
    m_oRadiusPicker.SetOwnerAndDefaultValue(this, 1.0f);
    m_oLocator.SetOwner(this);
}

bool qCEntityCpntGpnSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor =
        qEntityCpntStoredMinor(a_roSerializer, c_uClassId, qCTRegisterClass<qCEntityCpntGpnSettings>::ms_pMetaClass);
    if (!qIEntityCpntSettings::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_oRadiusPicker, "")
        || !a_roSerializer.Serialize(m_iGpnRootId, "") || !a_roSerializer.Serialize(m_oLocator, ""))
        return false;
    // Data of minor 0 ends after the locator. Reading a picker count from it would consume bytes
    // that belong to whatever follows.
    if (uMinor < 1)
        return true;
    char acName[32];
    if (a_roSerializer.IsSaving())
    {
        // The length goes first because the loading branch sizes the vector from it before it
        // reads an element.
        unsigned int uCount = m_vFlagPickers.GetLength();
        if (!a_roSerializer.Serialize(uCount, "Vector.Length"))
            return false;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qVectorElementName(acName, u);
            if (!a_roSerializer.Serialize(m_vFlagPickers[u], acName))
                return false;
        }
        return true;
    }
    // Loading replaces the pickers rather than appending to those already present.
    m_vFlagPickers.Clear();
    unsigned int uCount = 0;
    bool bLegacy = false;
    // The count is bounded by the input left before anything is sized.
    bool bOk = _qLoadVectorCount(a_roSerializer, uCount, bLegacy);
    if (bOk)
    {
        m_vFlagPickers.SetLength(uCount, true);
        for (unsigned int u = 0; bOk && u < uCount; ++u)
        {
            // The owner is set before the element is read, once the vector has its final size.
            m_vFlagPickers[u]._SetOwner(this);
            qVectorElementName(acName, u);
            bOk = a_roSerializer.Serialize(m_vFlagPickers[u], acName);
        }
        // Input in the legacy form carries one more value after the elements. It is read to leave
        // the serializer at the right place, and its value is dropped.
        unsigned int uEnd = 0;
        bOk = bOk && (!bLegacy || a_roSerializer.Serialize(uEnd, "End"));
    }
    // A failure part way through leaves no pickers at all, rather than a mix of loaded and default
    // ones.
    if (!bOk)
        m_vFlagPickers.Clear();
    return bOk;
}

qIEntityCpnt* qCEntityCpntGpnSettings::NewCpnt() const { return new qCEntityCpntGpn(*this); }

void qCEntityCpntGpnSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    // The constructor can't cover these pickers because the vector is still empty then. Setting
    // the owner here covers them however the vector was filled.
    for (qCEntityCpntValuePicker& r : m_vFlagPickers)
        r._SetOwner(this);
}

// ---------------------------------------------------------------- component

void qCEntityCpntGpn::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntGpn::qCEntityCpntGpn(qCEntityCpntGpnSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roGpnSettings(a_roSettings)
{
}

qCEntityCpntGpn::~qCEntityCpntGpn()
{
    // The tree refers to m_oGpn, which is a member of this object, so the node has to leave before
    // its memory goes.
    m_oGpn.RemoveFromGpnRoot();
    m_vFlagListeners.Clear();
}

// Maps a node found in a tree back to its component. It relies on the owner that Init stores and
// returns null for a node with no owner or one of another kind.
qCEntityCpntGpn* qCEntityCpntGpn::FromGpn(qCGlobalPositioningNode const& a_roNode)
{
    qIMetaClass const* const pOwner = a_roNode.m_oOwner.m_pMetaClass;
    // The static_cast below checks nothing itself, so the kind test has to come first.
    if (!a_roNode.m_oOwner.m_pObject || !pOwner || !pOwner->IsKindOf(*qCTRegisterClass<qCEntityCpntGpn>::ms_pMetaClass))
        return nullptr;
    return static_cast<qCEntityCpntGpn*>(a_roNode.m_oOwner.m_pObject);
}

void qCEntityCpntGpn::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    m_oGpn.m_oOwner = qCTypedPtr(this, qCTRegisterClass<qCEntityCpntGpn>::ms_pMetaClass);
}

void qCEntityCpntGpn::Destroy() { qIEntityCpnt::Destroy(); }

void qCEntityCpntGpn::Link()
{
    qIEntityCpnt::Link();
    m_roGpnSettings.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
    // Records whether the locator amounts to the entity's own node and nothing else.
    // _ComputeEntityNodeRows reads this on every step instead of repeating the four tests. The
    // offset must equal identity exactly; a tiny offset takes the full update.
    m_bEntityNodeLocator = m_oWorldLocator.m_pNode == &m_pEntity->m_oNode && !m_oWorldLocator.m_pLocator
                           && !m_oWorldLocator.m_pAnimObject && m_oWorldLocator.m_mOffset == qCMatrix4::Identity;
    m_oRadiusListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntGpn::_OnRadiusChange);
    m_oRadiusListener.Init(*m_pEntity, m_roGpnSettings.m_oRadiusPicker);
    // The starting value is copied by hand, so the node has its radius without waiting for a first
    // change.
    m_oGpn.m_fRadius = m_oRadiusListener.m_oValue.m_fValue;
    m_oGpn.m_bRadiusValid = true;
    // Sized once before any listener starts: the signals hold the listeners'
    // addresses, which a later growth of the vector would move.
    unsigned int const uCount = m_roGpnSettings.m_vFlagPickers.GetLength();
    m_vFlagListeners.Clear();
    m_vFlagListeners.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCEntityCpntValueListener& r = m_vFlagListeners[u];
        r.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntGpn::_OnFlagChange);
        r.Init(*m_pEntity, m_roGpnSettings.m_vFlagPickers[u]);
    }
    // Runs after the loop so that the mask is built from listeners that all hold their initial
    // value.
    _UpdateFlags();
}

void qCEntityCpntGpn::Unlink()
{
    // The signals hold the listeners' addresses, so the listeners are disconnected before Clear
    // releases their storage.
    for (qCEntityCpntValueListener& r : m_vFlagListeners)
        r.Destroy();
    m_vFlagListeners.Clear();
    m_oRadiusListener.Destroy();
    m_oRadiusListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    m_oWorldLocator.Destroy();
    m_bEntityNodeLocator = false;
    qIEntityCpnt::Unlink();
}

// Rebuilds the whole mask from the listeners' current values. The picker's index is its bit: with
// pickers 0 and 2 true, the result is 1 | 4 = 5. Reordering the pickers in the settings therefore
// changes what the bits mean to code that reads them.
void qCEntityCpntGpn::_UpdateFlags()
{
    // The node has 32 bits: pickers past them set nothing (a shift by 32 or
    // more is undefined and would land on a low bit).
    uint32_t uFlags = 0;
    unsigned int const uCount = m_vFlagListeners.GetLength();
    for (unsigned int u = 0; u < uCount && u < 32; ++u)
        if (m_vFlagListeners[u].m_oValue.m_bValue)
            uFlags |= 1u << u;
    m_oGpn.m_uFlags = uFlags;
}

void qCEntityCpntGpn::_OnRadiusChange(qCEntityValueUnion const& a_ro)
{
    m_oGpn.m_fRadius = a_ro.m_fValue;
    m_oGpn.m_bRadiusValid = true;
}

// Every step reads two rows of a moving entity's world matrix: for the
// entity's own node under a clean root, with no offset, locator or bone, only
// those rows are computed, with the products the full update makes (the
// identity offset leaves them as they are). The node stays marked for its
// own update. Anything else takes the full update.
[[gnu::always_inline]] inline bool qCEntityCpntGpn::_ComputeEntityNodeRows(qCVec3& a_rPosition, qCVec3& a_rFacing) const
{
    qCBasic3dGraphNode const& roNode = m_pEntity->m_oNode;
    qI3dGraphNode const* const pRoot = roNode.GetParent();
    // The locator matters only while linked. Before that, the entity's own node is used whatever
    // the flag says.
    if (m_bLinked && !m_bEntityNodeLocator)
        return false;
    // The parent must itself be a root and be up to date, because its world transform is read
    // below as it stands. A deeper hierarchy or a dirty parent goes to the full update.
    if (pRoot && (pRoot->GetParent() || pRoot->IsWorldDirty()))
        return false;
    // This is the third row of the node's matrix, so it carries the Z scale: with a scale of 2 the
    // facing is twice as long. It is not normalized, which matches GetRow(2) in _PlaceGpn.
    qCVec3 const vAt = roNode.m_qRotation.ComputeAt() * roNode.m_vScale.m_fZ;
    qCVec3 const& t = roNode.GetTranslation();
    if (!pRoot)
    {
        a_rPosition = t;
        a_rFacing = vAt;
        return true;
    }
    qCMatrix4 const& p = pRoot->GetWorldTransform();
    float af[2][3];
    for (unsigned int j = 0; j < 3; ++j)
    {
        // Row vectors times the parent matrix. The facing is a direction with w = 0, so the
        // parent's translation drops out; the position has w = 1 and picks it up. With an
        // unrotated, unscaled parent at (10, 0, 0), a node at (1, 2, 3) lands at (11, 2, 3) and
        // its facing is unchanged.
        af[0][j] = vAt.m_fX * p.m_af[0][j] + vAt.m_fY * p.m_af[1][j] + vAt.m_fZ * p.m_af[2][j] + 0.0f * p.m_af[3][j];
        af[1][j] = t.m_fX * p.m_af[0][j] + t.m_fY * p.m_af[1][j] + t.m_fZ * p.m_af[2][j] + 1.0f * p.m_af[3][j];
    }
    a_rFacing = qCVec3(af[0][0], af[0][1], af[0][2]);
    a_rPosition = qCVec3(af[1][0], af[1][1], af[1][2]);
    return true;
}

// Writes the entity's current placement into the node but does not touch the tree. The caller must
// follow up: InternActivate attaches the node, StepUpdate calls UpdatePosition.
[[gnu::always_inline]] inline void qCEntityCpntGpn::_PlaceGpn()
{
    qCVec3 vPosition, vFacing;
    if (!_ComputeEntityNodeRows(vPosition, vFacing))
    {
        qCMatrix4 m;
        qComputeCpntWorldMatrix(m_oWorldLocator, m_bLinked, m_pEntity, m);
        vPosition = m.GetTranslation();
        vFacing = m.GetRow(2);
    }
    m_oGpn.m_v3Position = vPosition;
    m_oGpn.m_bPositionValid = true;
    m_oGpn.m_v3Velocity = m_pEntity->GetVelocity();
    m_oGpn.m_bVelocityValid = true;
    m_oGpn.m_v3Facing = vFacing;
    m_oGpn.m_bFacingValid = true;
}

void qCEntityCpntGpn::InternActivate()
{
    // The node is placed before it is attached, so it enters the tree at its current position and
    // not at a stale one.
    _PlaceGpn();
    AttachGpn();
    ConnectToStepUpdate(c_iStepPriority);
    m_bStepJoined = true;
}

qCGpnSceneContext* qCGpnSceneContext::FindInScene(qIGameScene const* a_pScene)
{
    if (!a_pScene)
        return nullptr;
    // The comparison is for the exact class, so a context of a derived class is not found. This
    // match is also what makes the static_cast valid.
    qIMetaClass const* const pKind = qCTRegisterClass<qCGpnSceneContext>::ms_pMetaClass;
    return static_cast<qCGpnSceneContext*>(
        a_pScene->FindSceneContext([pKind](qIGameSceneContext const& a_ro) { return a_ro.GetMetaClass() == pKind; }));
}

void qCEntityCpntGpn::AttachGpn()
{
    // A node that already has a tree is left alone, so repeated calls do not insert it twice. A
    // missing entity or scene means there is nowhere to attach.
    if (!IsActivated() || m_oGpn.m_pTree || !m_pEntity || !m_pEntity->m_pScene)
        return;
    // A scene without a positioning context is accepted; the node just stays outside any tree.
    if (qCGpnSceneContext* const p = qCGpnSceneContext::FindInScene(m_pEntity->m_pScene))
        p->AddGpn(static_cast<unsigned int>(m_roGpnSettings.m_iGpnRootId), m_oGpn);
}

void qCEntityCpntGpn::StepUpdate(qSTime const&)
{
    // The new position must be in the node before UpdatePosition runs, or the tree would be
    // brought in line with the previous step's place.
    _PlaceGpn();
    m_oGpn.UpdatePosition();
}

void qCEntityCpntGpn::InternDeactivate()
{
    // The flag pairs the disconnect with the connect in InternActivate, so a deactivation without
    // a matching activation disconnects nothing. Both calls must use the same priority.
    if (m_bStepJoined)
    {
        DisconnectToStepUpdate(c_iStepPriority);
        m_bStepJoined = false;
    }
    DetachGpn();
}

void qCEntityCpntGpn::DetachGpn()
{
    if (m_oGpn.m_pTree)
        m_oGpn.RemoveFromGpnRoot();
}

void qCEntityCpntGpn::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (!m_roGpnSettings.m_bDebugDraw)
        return;
    qCMatrix4 m;
    // The matrix is computed afresh instead of taken from m_oGpn, whose position is refreshed only
    // on activation and step updates. The circle thus also follows an inactive component, drawn in
    // dark gray.
    m_oWorldLocator.ComputeWorldMatrix(m);
    a_roRenderer.DrawCircle(m.GetTranslation(), m_oRadiusListener.m_oValue.m_fValue, qCVec3::UnitY,
                            qCImDrawOpt(IsActivated() ? qColors::White : qColors::DarkGray));
}
