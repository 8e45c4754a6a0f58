// The 3D graphic object component, its settings and the attachment-point locator.
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"

#include <cstring>

#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntAnimNode.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qSerializer.h"

// Shows a 3D model on an entity, with settings that load its geometry and materials while
// registered. The component keeps a chain of root node, scale node and model: Init builds it
// hidden, Link hangs the root under the node found by the locator and binds the scale, colour and
// visibility values. Activation shows the root and joins the post-update phase only if the model
// is posed or follows a point. Each post-update then moves the root first and runs local pose,
// world pose and model in that order. Unlink and Destroy take this down again in reverse.
qIMPLEMENT_CLASS(qC3dGraphicObjectCpntLocator);
qIMPLEMENT_CLASS(qCEntityCpnt3dGraphicObjectSettings);
qIMPLEMENT_CLASS(qCEntityCpnt3dGraphicObject);

// ----------------------------------------------------------------- locator

void qC3dGraphicObjectCpntLocator::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Graphic Object Locator"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-locator.png"_qs);
}

qC3dGraphicObjectCpntLocator::qC3dGraphicObjectCpntLocator(qC3dGraphicObjectCpntLocator const& a_ro) : qISerializable(a_ro)
{
    *this = a_ro;
}

qC3dGraphicObjectCpntLocator& qC3dGraphicObjectCpntLocator::operator=(qC3dGraphicObjectCpntLocator const& a_ro)
{
    // Only the picker's two names are copied. What SetOwner gave the target stays as it was, so a
    // copy-constructed locator still needs its own SetOwner call.
    m_oGraphicObject.m_oCpntName = a_ro.m_oGraphicObject.m_oCpntName;
    m_oGraphicObject.m_oManualName = a_ro.m_oGraphicObject.m_oManualName;
    m_sLocatorName = a_ro.m_sLocatorName;
    m_m4Offset = a_ro.m_m4Offset;
    return *this;
}

bool qC3dGraphicObjectCpntLocator::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oGraphicObject, "")
           && a_roSerializer.Serialize(m_sLocatorName, "") && m_m4Offset.Serialize(a_roSerializer, "");
}

bool qC3dGraphicObjectCpntLocator::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Data stored under this other class name loads as a locator: the loaded name is replaced by
    // the current one.
    if (a_roInfo.m_rsLoadedName.Equals("qCAnimaticMeshLocator"_qs))
    {
        a_roInfo.m_rsLoadedName = ClassName();
        return true;
    }
    return qISerializable::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qC3dGraphicObjectCpntLocator::SetOwner(qIEntityCpntSettings* a_pOwner)
{
    // The picker is limited to graphic object settings, which matches the component type
    // SetupLocator asks it for.
    m_oGraphicObject.SetOwner(a_pOwner);
    m_oGraphicObject.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, false);
}

void qC3dGraphicObjectCpntLocator::SetupLocator(qCEntity& a_roEntity, qCWorldLocator& a_roOut) const
{
    SetupLocator(a_roEntity, m_oGraphicObject.GetCpntT<qCEntityCpnt3dGraphicObject>(a_roEntity), a_roOut);
}

void qC3dGraphicObjectCpntLocator::SetupLocator(qCEntity& a_roEntity, qCEntityCpnt3dGraphicObject* a_pCpnt,
                                                qCWorldLocator& a_roOut) const
{
    // A component without a model counts as no component: the locator then falls back to the
    // entity's own node. The model exists only between the target's Init and Destroy.
    if (a_pCpnt && a_pCpnt->GetGraphic3dObject())
        a_roOut.Init(*a_pCpnt->GetGraphic3dObject(), m_sLocatorName);
    else
        a_roOut.InitEmpty(a_roEntity.m_oNode);
    // Set after either branch, so the offset also applies to the fallback on the entity's node.
    a_roOut.SetOffset(m_m4Offset);
}

// ---------------------------------------------------------------- settings

void qCEntityCpnt3dGraphicObjectSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor number must stay equal to the one Serialize uses when saving, and goes up with
    // each added field.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("3d Graphic Object"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_geometry.png"_qs);
}

qCEntityCpnt3dGraphicObjectSettings::qCEntityCpnt3dGraphicObjectSettings()
{
    // White, scale 1 and visible leave the model unchanged. Data too old to hold a colour or
    // visibility value keeps these defaults.
    m_oColorValue.SetOwnerAndDefaultValue(this, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_oScaleValue.SetOwnerAndDefaultValue(this, 1.0f);
    m_oVisibleValue.SetOwnerAndDefaultValue(this, true);
    m_oLocator.SetOwner(this);
    m_oAnimNode.SetOwner(this);
    m_oAnimNode.SetMetaClassFilter(qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass, false);
}

bool qCEntityCpnt3dGraphicObjectSettings::Serialize(qISerializer& a_roSerializer)
{
    // The order of these calls is the stored layout; the first failure ends the load or save.
    if (!qIEntityCpntSettings::Serialize(a_roSerializer) || !m_rrGeometry.Serialize(a_roSerializer, "")
        || !m_rrMaterial.Serialize(a_roSerializer, "") || !m_rrExtraMaterial.Serialize(a_roSerializer, "")
        || !a_roSerializer.Serialize(m_fBaseScale, "") || !a_roSerializer.Serialize(m_bNoLowPerfShadow, "")
        || !a_roSerializer.Serialize(m_oLocator, "") || !a_roSerializer.Serialize(m_oScaleValue, ""))
        return false;
    // Saving writes the full minor 3 layout; loading follows the minor found in the data. The anim
    // node came with minor 1 but is stored last: minor 1 data reads only the anim node here, minor
    // 2 reads colour then anim node, minor 0 reads none of the three.
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 3u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 2 && !a_roSerializer.Serialize(m_oColorValue, ""))
        return false;
    if (uMinor >= 3 && !a_roSerializer.Serialize(m_oVisibleValue, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_oAnimNode, "");
}

qIEntityCpnt* qCEntityCpnt3dGraphicObjectSettings::NewCpnt() const { return new qCEntityCpnt3dGraphicObject(*this); }

void qCEntityCpnt3dGraphicObjectSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    // The base records the entity settings before loading starts; unregistering unloads first and
    // lets the base forget them last.
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    Load();
}

void qCEntityCpnt3dGraphicObjectSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    Unload();
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpnt3dGraphicObjectSettings::Load()
{
    // Empty references are skipped. No result is checked here, as Init copes with a geometry that
    // did not load.
    if (!m_rrGeometry.IsEmpty())
        m_rrGeometry.Load(&qCRscRequest::Default);
    if (!m_rrMaterial.IsEmpty())
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    if (!m_rrExtraMaterial.IsEmpty())
        m_rrExtraMaterial.Load(&qCRscRequest::DefaultMaterial);
}

void qCEntityCpnt3dGraphicObjectSettings::Unload()
{
    m_rrMaterial.Unload();
    m_rrExtraMaterial.Unload();
    m_rrGeometry.Unload();
}

// --------------------------------------------------------------- component

void qCEntityCpnt3dGraphicObject::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// The settings are held by reference and read again after Init, for instance by MultiplyBaseScale,
// so they must outlive the component.
qCEntityCpnt3dGraphicObject::qCEntityCpnt3dGraphicObject(qCEntityCpnt3dGraphicObjectSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roGraphicSettings(a_roSettings)
{
}

qCEntityCpnt3dGraphicObject::~qCEntityCpnt3dGraphicObject()
{
    // Covers a component deleted without Destroy. After Destroy the pointer is null, so the model
    // is not freed twice.
    if (m_pGraphic3dObject)
    {
        m_oScaleNode.DetachObject(*m_pGraphic3dObject);
        delete m_pGraphic3dObject;
    }
    // Both nodes are members and die with the component, so they must leave their parents first.
    m_oScaleNode.DetachFromParent();
    m_oRootNode.DetachFromParent();
}

void qCEntityCpnt3dGraphicObject::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    qCEntityCpnt3dGraphicObjectSettings const& ro = m_roGraphicSettings;
    // Placement goes on the root and scale on the node below it, so _PlaceRoot and
    // MultiplyBaseScale never overwrite each other.
    m_oRootNode.AttachChild(m_oScaleNode);
    m_oScaleNode.SetScale(qCVec3(ro.m_fBaseScale, ro.m_fBaseScale, ro.m_fBaseScale));
    // A geometry not loaded counts as an empty reference: no model, the rest still works.
    qCGeometry* const pGeometry = !ro.m_rrGeometry.IsEmpty() ? ro.m_rrGeometry.GetResource() : nullptr;
    if (pGeometry)
    {
        qCSkeleton const* const pSkeleton = pGeometry->m_pSkeleton.Get();
        // This flag must agree with the class created on the next line: UpdateWorldAnimPose and
        // GetSkeleton cast the model on the strength of it alone. A skeleton with no bones gives a
        // plain model.
        m_bSkinned = pSkeleton && pSkeleton->GetBoneCount() > 0;
        m_pGraphic3dObject = m_bSkinned ? new qCAnimGraphic3dObject() : new qCGraphic3dObject();
        m_pGraphic3dObject->SetGeometry(ro.m_rrGeometry.m_ptrResource);
        if (m_bSkinned)
        {
            // The bind pose until an anim node poses the model.
            unsigned int const uBones = pSkeleton->GetBoneCount();
            m_oLocalPose.m_vKeys.SetLength(uBones, false);
            for (unsigned int u = 0; u < uBones; ++u)
            {
                qCMatrix4 const& m = pSkeleton->m_vBones[u].m_oLocalBindPose;
                m_oLocalPose.m_vKeys[u].m_qRotation.SetFromMatrix(m);
                m_oLocalPose.m_vKeys[u].m_v3Translation = m.GetTranslation();
            }
            // Fills the world pose as well, so it is usable before the first update.
            m_oLocalPose.ComputeWorldPose(m_oWorldPose, *pSkeleton);
        }
        m_oScaleNode.AttachObject(*m_pGraphic3dObject);
    }
    // The override is installed even when its material is null, because it also carries the
    // u_color parameter. The model points at this member, so the model must not outlive the
    // component.
    m_oMaterialOverride.m_pMaterial = ro.m_rrMaterial.m_ptrResource;
    if (m_pGraphic3dObject)
        for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
            m_pGraphic3dObject->GrabOverrides().m_apOverrides[u] = &m_oMaterialOverride;
    m_oExtraMaterialOverride.m_pMaterial = ro.m_rrExtraMaterial.m_ptrResource;
    // The extra override set is added only when there is a material for it. Its parameters are
    // separate, so SetColor does not write to them.
    if (m_oExtraMaterialOverride.m_pMaterial.Get() && m_pGraphic3dObject)
    {
        qCMaterialOverrideSet& roExtra = m_pGraphic3dObject->m_vExtraOverrides.Add();
        for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
            roExtra.m_apOverrides[u] = &m_oExtraMaterialOverride;
    }
    m_pColorParam = m_oMaterialOverride.m_oPxParams.AddParamVec4(qCGfxId("u_color"));
    m_pColorParam->SetValueColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Stays hidden until InternActivate, whatever the visibility value says.
    m_oRootNode.SetVisible(false);
}

void qCEntityCpnt3dGraphicObject::Destroy()
{
    // The colour parameter came from this list, so its pointer is dropped along with the contents;
    // SetColor does nothing from then on.
    m_oMaterialOverride.m_oPxParams.Clear();
    m_pColorParam = nullptr;
    if (m_pGraphic3dObject)
    {
        m_oScaleNode.DetachObject(*m_pGraphic3dObject);
        delete m_pGraphic3dObject;
        m_pGraphic3dObject = nullptr;
    }
    m_oScaleNode.DetachFromParent();
    qIEntityCpnt::Destroy();
}

void qCEntityCpnt3dGraphicObject::Link()
{
    qIEntityCpnt::Link();
    qCEntityCpnt3dGraphicObjectSettings const& ro = m_roGraphicSettings;
    // The locator must be resolved before the root is attached and placed, since both steps read
    // its result.
    ro.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
    if (m_oWorldLocator.m_pNode)
        AttachTo(*m_oWorldLocator.m_pNode);
    _PlaceRoot();
    // Each listener gets its callback, then is bound to the entity's value. The scale and colour
    // it holds after that are applied by hand, so the model starts right without waiting for a
    // change.
    m_oScaleListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpnt3dGraphicObject::_OnScaleValueChange);
    m_oScaleListener.Init(*m_pEntity, ro.m_oScaleValue);
    MultiplyBaseScale(m_oScaleListener.m_oValue.m_fValue);
    m_oColorListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpnt3dGraphicObject::_OnColorValueChange);
    m_oColorListener.Init(*m_pEntity, ro.m_oColorValue);
    SetColor(m_oColorListener.m_oValue.m_cValue);
    m_oVisibleListener.m_oOnChange =
        qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpnt3dGraphicObject::_OnVisibilityValueChange);
    // The visibility value is not applied here; InternActivate reads it from the listener when the
    // component is shown.
    m_oVisibleListener.Init(*m_pEntity, ro.m_oVisibleValue);
    m_pAnimNode = ro.m_oAnimNode.GetCpntT<qIEntityCpntAnimNode>(*m_pEntity);
}

void qCEntityCpnt3dGraphicObject::Unlink()
{
    m_pAnimNode = nullptr;
    // Callbacks are cleared before the listeners are destroyed, so no value change can reach the
    // component during teardown.
    for (qCEntityCpntValueListener* p : {&m_oScaleListener, &m_oColorListener, &m_oVisibleListener})
    {
        p->m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
        p->Destroy();
    }
    m_oRootNode.DetachFromParent();
    m_oWorldLocator.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpnt3dGraphicObject::InternActivate()
{
    // Changes made while inactive were ignored by _OnVisibilityValueChange, so the listener's
    // current value is read here.
    m_oRootNode.SetVisible(m_oVisibleListener.m_oValue.m_bValue);
    // A multiplier set during an earlier activation does not carry over.
    m_fAnimSpeedMultiplier = 1.0f;
    // Poses the model at once, so it does not show the bind pose or a stale one until the first
    // post-update.
    if (_IsPosed())
    {
        qIAnimNode& roNode = m_pAnimNode->GrabAnimNode();
        roNode.Update(qSTime());
        roNode.Compute(m_oLocalPose);
        UpdateWorldAnimPose();
    }
    if (_IsPosed() || _FollowsPoint())
    {
        ConnectToPostUpdate(c_iPostUpdatePriority);
        // Records the join, so InternDeactivate leaves the phase exactly when it was joined
        // instead of testing conditions that may have changed since.
        m_bPostUpdateJoined = true;
    }
}

void qCEntityCpnt3dGraphicObject::InternDeactivate()
{
    if (m_bPostUpdateJoined)
    {
        DisconnectToPostUpdate(c_iPostUpdatePriority);
        m_bPostUpdateJoined = false;
    }
    m_oRootNode.SetVisible(false);
}

void qCEntityCpnt3dGraphicObject::PostUpdate(qSTime const& a_roTime)
{
    if (_FollowsPoint())
        _PlaceRoot();
    if (!_IsPosed())
        return;
    // The local pose is signalled before the world pose is derived from it, so anything written to
    // m_oLocalPose during that call still reaches the model. World pose listeners run once the
    // model is up to date.
    UpdateLocalAnimPose(a_roTime);
    m_oLocalPoseSignal.Call(m_oLocalPose);
    UpdateWorldAnimPose();
    m_oWorldPoseSignal.Call(m_oWorldPose);
}

void qCEntityCpnt3dGraphicObject::UpdateLocalAnimPose(qSTime const& a_roTime)
{
    if (!m_pAnimNode)
        return;
    // Works on a copy in which only the delta is scaled: a delta of 0.02 with a multiplier of 0.5
    // advances the node by 0.01.
    qSTime oTime = a_roTime;
    oTime.m_fDelta = a_roTime.m_fDelta * m_fAnimSpeedMultiplier;
    qIAnimNode& roNode = m_pAnimNode->GrabAnimNode();
    roNode.Update(oTime);
    roNode.Compute(m_oLocalPose);
}

void qCEntityCpnt3dGraphicObject::UpdateWorldAnimPose()
{
    qCAnimGraphic3dObject* const pAnimated = m_bSkinned ? static_cast<qCAnimGraphic3dObject*>(m_pGraphic3dObject) : nullptr;
    // No keys means no pose: a skinned model drops its manual pose, the stored world pose is left
    // alone and no root motion is signalled.
    if (m_oLocalPose.m_vKeys.GetLength() == 0)
    {
        if (pAnimated)
            pAnimated->ClearManualPose();
        return;
    }
    m_oLocalPose.ComputeWorldPose(m_oWorldPose, GetSkeleton());
    if (pAnimated)
        pAnimated->UpdateManualWorldPose(m_oWorldPose);
    // Bit for bit: a -0 in the matrix is a motion the caller asked for.
    if (std::memcmp(m_oWorldPose.m_oRootMotion.m_af, qCMatrix4::Identity.m_af, sizeof(qCMatrix4::Identity.m_af)) != 0)
        m_oRootMotionSignal.Call(m_oWorldPose.m_oRootMotion);
}

qCTResourcePtr<qCSkeleton> qCEntityCpnt3dGraphicObject::GetSkeleton() const
{
    // A model without bones gives a null pointer.
    return m_bSkinned ? static_cast<qCAnimGraphic3dObject const*>(m_pGraphic3dObject)->m_pSkeleton : qCTResourcePtr<qCSkeleton>();
}

void qCEntityCpnt3dGraphicObject::AttachTo(qI3dGraphNode& a_roNode)
{
    // Already under that node: nothing is detached or refreshed, so repeated calls cost little.
    if (m_oRootNode.GetParent() == &a_roNode)
        return;
    m_oRootNode.DetachFromParent();
    a_roNode.AttachChild(m_oRootNode);
    // World transforms are refreshed at once, but only if the new parent put the root in a scene
    // graph.
    if (m_oRootNode.m_pSceneGraph)
        m_oRootNode.ForceUpdateWorldTransformRec();
}

void qCEntityCpnt3dGraphicObject::AttachToWorld()
{
    // Does nothing without an entity or a scene. The root's local placement is not recomputed
    // here.
    if (m_pEntity && m_pEntity->m_pScene)
        AttachTo(m_pEntity->m_pScene->GrabSceneGraph().GrabRootNode());
}

void qCEntityCpnt3dGraphicObject::SetColor(qCColor const& a_c)
{
    // The parameter exists only from Init to Destroy; a colour set outside that span is dropped.
    if (m_pColorParam)
        m_pColorParam->SetValueColor(a_c);
}

void qCEntityCpnt3dGraphicObject::MultiplyBaseScale(float a_f)
{
    // Starts from the base scale each time, so calls do not add up: base 2 with 1.5 gives 3, and a
    // later 1 gives 2. The negated test also catches NaN, which becomes 0.001 just as zero and
    // negative results do.
    float f = a_f * m_roGraphicSettings.m_fBaseScale;
    if (!(f > 0.001f))
        f = 0.001f;
    m_oScaleNode.SetScale(qCVec3(f, f, f));
}

void qCEntityCpnt3dGraphicObject::SetDefaultMaterialOverride()
{
    // Init fills every slot, but only slot 0 is put back here; the others keep what they hold.
    if (m_pGraphic3dObject)
        m_pGraphic3dObject->GrabOverrides().m_apOverrides[0] = &m_oMaterialOverride;
}

void qCEntityCpnt3dGraphicObject::UpdateShadowSettings()
{
    // With low-performance shadows off the model always casts; with them on it casts unless its
    // settings opt out.
    bool const bCasts = m_bLowPerfShadowEnable ? !m_roGraphicSettings.m_bNoLowPerfShadow : true;
    if (m_oScaleNode.HasFlag(qI3dGraphNode::FlagCastsShadow) != bCasts)
        m_oScaleNode.SetFlag(qI3dGraphNode::FlagCastsShadow, bCasts);
}

void qCEntityCpnt3dGraphicObject::GetLocalGraphicObjectOBox(qCBox3& a_roBox) const
{
    qCTResourceRef<qCGeometry> const& rr = m_roGraphicSettings.m_rrGeometry;
    // Without a loaded geometry the caller's box is kept and only shifted below, so it must be
    // filled in beforehand. With base scale 2 and the root at x = 5, a geometry from -1 to 1 gives
    // 3 to 7. The scale value and the root's rotation are not included.
    if (qCGeometry const* const p = !rr.IsEmpty() ? rr.GetResource() : nullptr)
    {
        float const f = m_roGraphicSettings.m_fBaseScale;
        a_roBox.m_v3Min = p->m_oBox.m_v3Min * f;
        a_roBox.m_v3Max = p->m_oBox.m_v3Max * f;
    }
    a_roBox.m_v3Min = a_roBox.m_v3Min + m_oRootNode.GetTranslation();
    a_roBox.m_v3Max = a_roBox.m_v3Max + m_oRootNode.GetTranslation();
}

void qCEntityCpnt3dGraphicObject::_OnVisibilityValueChange(qCEntityValueUnion const& a_ro)
{
    if (IsActivated())
        m_oRootNode.SetVisible(a_ro.m_bValue);
}

void qCEntityCpnt3dGraphicObject::_PlaceRoot()
{
    qCMatrix4 m;
    m_oWorldLocator.ComputeLocalMatrix(m);
    // Only translation and rotation are taken from the matrix; any scale in it is not passed on to
    // the root.
    m_oRootNode.SetTranslation(m.GetTranslation());
    qCQuaternion q;
    q.SetFromMatrix(m);
    qCQuaternion const& r = m_oRootNode.m_qRotation;
    // The comparison is exact and by component, so an unchanged rotation is not set again. A
    // quaternion and its negative are the same rotation but count as different here, which only
    // costs one more write.
    if (q.m_fX != r.m_fX || q.m_fY != r.m_fY || q.m_fZ != r.m_fZ || q.m_fW != r.m_fW)
        m_oRootNode.SetRotation(q);
}
