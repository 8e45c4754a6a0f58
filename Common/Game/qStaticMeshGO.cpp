// The static mesh object, its go state and the lightmap object: stored forms
// by minor, transform and scale mirroring onto the geometry component, the
// animation plays and the script methods.
#include "Common/Game/qStaticMeshGO.h"

#include <cfloat>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qAnimation.h"
#include "Common/Serialization/qSerializer.h"

// Keeps a mesh's position and rotation on the object and copies each change to its geometry
// component, while scale and self-illumination are held by the component alone. Loading fills the
// initial transform, and registration then makes it the current one. A script play passes from
// file name to resource reference to loaded animation, and ends without effect at the first stage
// that fails. Go states carry visibility, self-illumination and, where flagged, the runtime
// transform. The minor given to SetVersion and the one its Serialize uses when saving must change
// together, as loading picks the fields by it.
qIMPLEMENT_CLASS(qCGoStateStaticMesh);
qIMPLEMENT_CLASS(qCStaticMeshGO);
qIMPLEMENT_CLASS(qCLightmapGO);

namespace qStaticMeshLocal
{
// Subtracts the addresses of a live object and its member, because offsetof is only conditionally
// supported for classes that are not standard layout, such as those with virtual functions. The
// member must belong to the very object passed.
template <class C, class M>
unsigned long OffsetOf(C const& a_ro, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember) - reinterpret_cast<char const*>(&a_ro));
}

// A diagnostic the system keeps no log for: formatted, then dropped.
void DropDiagnostic(char const* a_szFormat, qCAnimation const* a_pAnimation)
{
    // A null animation, or a name whose m_sz is null, is formatted as empty text, so callers need
    // not check either.
    qCTString<char> sName;
    if (a_pAnimation)
        a_pAnimation->BuildShortName(sName);
    qCTString<char> sDropped;
    qStringBlindFormat(sDropped, a_szFormat, sName.m_sz ? sName.m_sz : "");
}
}   // namespace qStaticMeshLocal

// ------------------------------------------------------------------ state

void qCGoStateStaticMesh::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qStaticMeshLocal;
    a_roMetaClass.SetLabel("Static Mesh State"_qs);
    // Minor 2 is also what Serialize assumes when saving. Raising one without the other would make
    // a later load expect fields that are not in the data, or miss some that are.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    // Exists only so that OffsetOf has real member addresses to measure; the registered attributes
    // keep the offsets and not the object.
    qCGoStateStaticMesh const o;
    qTRegisterAttribute<qCTriBool>(a_roMetaClass, 112034429, "m_bSelfIllumActivated"_qs, OffsetOf(o, o.m_bSelfIllumActivated));
    qTRegisterAttribute<bool>(a_roMetaClass, 239197295, "m_bVisible"_qs, OffsetOf(o, o.m_bVisible));
    qTRegisterAttribute<bool>(a_roMetaClass, 137238915, "m_bSaveRuntimePosition"_qs, OffsetOf(o, o.m_bSaveRuntimePosition));
    qTRegisterAttribute<bool>(a_roMetaClass, 137238917, "m_bSaveRuntimeOrientation"_qs,
                              OffsetOf(o, o.m_bSaveRuntimeOrientation));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 137238916, "m_v3RuntimePosition"_qs, OffsetOf(o, o.m_v3RuntimePosition));
    qTRegisterAttribute<qCQuaternion>(a_roMetaClass, 137238918, "m_qRuntimeOrientation"_qs,
                                      OffsetOf(o, o.m_qRuntimeOrientation));
}

bool qCGoStateStaticMesh::Serialize(qISerializer& s)
{
    // Saving writes the newest layout; loading follows the minor stored with the data. A minor 0
    // state holds just the visibility after the base part, and the remaining members stay as
    // constructed.
    unsigned int const uMinor = s.IsSaving() ? 2 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIGoState::Serialize(s) || !s.Serialize(m_bVisible, ""))
        return false;
    if (uMinor >= 1 && !m_bSelfIllumActivated.Serialize(s, ""))
        return false;
    // Minor 1 data ends here and succeeds without reading further. From minor 2 both transform
    // values are stored even when their flags are false, so the layout does not depend on the
    // flags.
    return uMinor < 2 || (s.Serialize(m_bSaveRuntimePosition, "") && m_v3RuntimePosition.Serialize(s, "") &&
                          s.Serialize(m_bSaveRuntimeOrientation, "") && m_qRuntimeOrientation.Serialize(s, ""));
}

// ------------------------------------------------------------ static mesh

void qCStaticMeshGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qStaticMeshLocal;
    a_roMetaClass.SetLabel("Static mesh"_qs);
    a_roMetaClass.SetHelp("Graphical object which does not move by himself.\nMay be animated or not."_qs);
    a_roMetaClass.SetIcon(qIcons::Geometry);
    // Must match the 12 that Serialize uses when saving.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 12));
    qCStaticMeshGO const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 44146327, "m_bReceivesDecals"_qs, OffsetOf(o, o.m_bReceivesDecals))
        .SetLabel("Receives decals"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 137238694, "m_bSaveRuntimePosition"_qs, OffsetOf(o, o.m_bSaveRuntimePosition));
    qTRegisterAttribute<bool>(a_roMetaClass, 137238700, "m_bSaveRuntimeOrientation"_qs,
                              OffsetOf(o, o.m_bSaveRuntimeOrientation));
    qTRegisterAttribute<qCTriBool>(a_roMetaClass, 245680563, "m_bIgnoredByMerge"_qs, OffsetOf(o, o.m_bIgnoredByMerge))
        .SetCategory("Cooking"_qs);

    // Shared by the three play methods, whose parameters come in this same order: name, blend
    // time, speed.
    qCTStr<char> const sName = "Anim file name"_qs, sBlend = "Blend time"_qs, sSpeed = "Speed"_qs;
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_PlayAnim, 61484805, "Sc_PlayAnim"_qs, sName, sBlend, sSpeed)
        .SetHelp("-OBSOLETE- Loads and plays the animation"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_PlayAnimLoop, 61484806, "Sc_PlayAnimLoop"_qs, sName, sBlend, sSpeed)
        .SetHelp("Loads and plays the animation in loop"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_PlayAnimOnce, 61484807, "Sc_PlayAnimOnce"_qs, sName, sBlend, sSpeed)
        .SetHelp("Loads and plays the animation once"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_IsMeshVisible, 107621205, "Sc_IsMeshVisible"_qs)
        .SetHelp("Get whether this mesh is currently visible"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_SetMeshVisible, 107621206, "Sc_SetMeshVisible"_qs, "Visible"_qs)
        .SetHelp("Show/hide this mesh"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_ToggleVisibility, 107621209, "Sc_ToggleVisibility"_qs)
        .SetHelp("Invert this mesh visibility"_qs);
    qIMetaMethod& roShow = qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_ShowMesh, 107621208, "Sc_ShowMesh"_qs);
    roShow.SetHelp("Show this mesh"_qs);
    roShow.SetIcon(qIcons::Show);
    qIMetaMethod& roHide = qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_HideMesh, 107621207, "Sc_HideMesh"_qs);
    roHide.SetHelp("Hide this mesh"_qs);
    roHide.SetIcon(qIcons::Hide);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_ActivateSelfIllum, 107621210, "Sc_ActivateSelfIllum"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_DeactivateSelfIllum, 107621211, "Sc_DeactivateSelfIllum"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticMeshGO::Sc_ToggleSelfIllum, 107621212, "Sc_ToggleSelfIllum"_qs);
}

qCStaticMeshGO::qCStaticMeshGO()
{
    AddExistingComponent(m_oGeometry, "Geometry"_qs);
    // Lets the object hear of scale changes made on the component itself, which do not pass
    // through SetScale.
    m_oGeometry.SetScaleChangedCallback(qCTCall1<qCGoCptGeometry&>(this, &qCStaticMeshGO::_GeometryScaleChanged));
}

// The component is a member, so it is destroyed after this body but before the base class. It has
// to leave the component list here, or the base destructor would run with a destroyed component
// still listed.
qCStaticMeshGO::~qCStaticMeshGO() { RemoveComponent(m_oGeometry); }

bool qCStaticMeshGO::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // When loading, each test against uMinor below asks whether the data has that field. The order
    // of the reads is the stored format, so a new field needs a new minor and its own test.
    unsigned int const uMinor = bSaving ? 12 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // Written empty: the component carries the geometry since minor 9.
    qCTResourceRef<qCGeometry> rrOldGeometry;
    if (!qCGameObject::Serialize(s) || !rrOldGeometry.Serialize(s, "") || !m_v3InitialPos.Serialize(s, "") ||
        !m_qInitialRot.Serialize(s, ""))
        return false;

    // Fields of minors 0 to 10, never written; only those older than minor 9 are used.
    qCVec3 vOldScale(1.0f, 1.0f, 1.0f);
    qCVec2 vOldSpeed;
    qCTString<char> sOldPass;
    // Data older than minor 7 has no such flag and counts as lit, which leaves the component's
    // illumination and shadow settings alone.
    bool bOldLit = true;
    // Minors 9 and 10 still contain these fields although the component has replaced them. They
    // must be read past, or the fields that follow would be taken from the wrong place.
    if (!bSaving && uMinor <= 10)
    {
        bool bDropped = false;
        qCTResourceRef<qCAnimation> rrDropped;
        // Each minor added a field, so the reads stop at the data's own age: minor 3 reads the
        // scale, the bool and one animation reference. The dropped values share a variable, since
        // only their place in the data matters.
        if ((uMinor >= 1 && !vOldScale.Serialize(s, "")) || (uMinor >= 2 && !s.Serialize(bDropped, "")) ||
            (uMinor >= 3 && !rrDropped.Serialize(s, "")) || (uMinor >= 4 && !rrDropped.Serialize(s, "")) ||
            (uMinor >= 5 && !vOldSpeed.Serialize(s, "")) || (uMinor >= 6 && !s.Serialize(sOldPass, "")) ||
            (uMinor >= 7 && !s.Serialize(bOldLit, "")))
            return false;
    }
    if (uMinor >= 8 && !s.Serialize(m_bReceivesDecals, ""))
        return false;
    if (uMinor >= 9 && !s.Serialize(static_cast<qISerializable&>(m_oGeometry), nullptr))
        return false;
    // Older data has no stored component, so its settings are moved over from the separate fields
    // read above.
    if (uMinor < 9)
    {
        m_oGeometry.m_sRenderPassName = sOldPass;
        // Minor 0 has no scale field, so the component keeps the scale it was constructed with.
        if (uMinor >= 1)
            m_oGeometry.SetScale(vOldScale);
        m_oGeometry.m_rrGeometry = rrOldGeometry;
        m_oGeometry.m_vSlidingUvSpeed = vOldSpeed;
        // Only minors 7 and 8 can get here with a false flag. An unlit mesh becomes a
        // self-illuminated one that neither casts nor receives shadows.
        if (!bOldLit)
        {
            m_oGeometry.SetSelfIllum(true);
            m_oGeometry.SetCastsShadow(false);
            m_oGeometry.SetReceivesShadow(false);
        }
    }
    if (uMinor >= 10 && (!s.Serialize(m_bSaveRuntimePosition, "") || !s.Serialize(m_bSaveRuntimeOrientation, "")))
        return false;
    // Data below minor 12 is complete at this point and m_bIgnoredByMerge keeps its value. Minor
    // 11 added no field; it is the first without the old ones.
    return uMinor < 12 || m_bIgnoredByMerge.Serialize(s, "");
}

void qCStaticMeshGO::BuildShortName(qCTString<char>& a_rsOut) const { m_oGeometry.BuildShortName(a_rsOut); }

void qCStaticMeshGO::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Loading sets only the initial transform, so the current one and the component's are filled
    // here. Registering again puts the mesh back at its initial place, whatever SetPos and SetRot
    // did in between.
    SetRot(m_qInitialRot);
    SetPos(m_v3InitialPos);
}

void qCStaticMeshGO::SetVisible(bool a_bVisible)
{
    qCGameObject::SetVisible(a_bVisible);
    m_oGeometry.SetVisible(a_bVisible);
}

void qCStaticMeshGO::GetWorldOBox(qCOBox3& a_roBox) const
{
    if (!m_oGeometry.IsEmpty())
    {
        m_oGeometry.GetWorldOBox(a_roBox);
        return;
    }
    // Without geometry the result is a box of zero size at the initial position, which goes in row
    // 3 of the matrix, the translation row.
    a_roBox.m_b3Box = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    a_roBox.m_m4Transform = qCMatrix4::Identity;
    a_roBox.m_m4Transform.SetRow(3, m_v3InitialPos);
}

// SaveGoState and LoadGoState cast to this type without a check, so they must be given a state
// created from this class.
qIMetaClass const* qCStaticMeshGO::GetGoStateType() const { return qCTRegisterClass<qCGoStateStaticMesh>::ms_pMetaClass; }

void qCStaticMeshGO::SaveGoState(qIGoState& a_roState) const
{
    qCGoStateStaticMesh& ro = static_cast<qCGoStateStaticMesh&>(a_roState);
    ro.m_bVisible = IsVisible();
    ro.m_bSelfIllumActivated = qCTriBool(m_oGeometry.m_bSelfIllum);
    ro.m_bSaveRuntimePosition = m_bSaveRuntimePosition;
    // The position is copied only when flagged. The flag is stored beside it, so a loader knows
    // whether the value means anything.
    if (m_bSaveRuntimePosition)
        ro.m_v3RuntimePosition = m_v3Pos;
    ro.m_bSaveRuntimeOrientation = m_bSaveRuntimeOrientation;
    if (m_bSaveRuntimeOrientation)
        ro.m_qRuntimeOrientation = m_qRot;
}

void qCStaticMeshGO::LoadGoState(qIGoState const& a_roState)
{
    qCGoStateStaticMesh const& ro = static_cast<qCGoStateStaticMesh const&>(a_roState);
    SetVisible(ro.m_bVisible);
    // Default stands for no choice, so the mesh keeps its present self-illumination; True and
    // False both override it.
    if (ro.m_bSelfIllumActivated.m_eState != qCTriBool::Default)
        m_oGeometry.SetSelfIllum(ro.m_bSelfIllumActivated.m_eState == qCTriBool::True);
    // The flag is the state's and not the object's, so what was chosen at the time of saving
    // decides whether the position is restored.
    if (ro.m_bSaveRuntimePosition)
        SetPos(ro.m_v3RuntimePosition);
    if (ro.m_bSaveRuntimeOrientation)
        SetRot(ro.m_qRuntimeOrientation);
}

void qCStaticMeshGO::SetInitialPos(qCVec3 const& a_v)
{
    // Changes the starting place as well as the current one, while SetPos alone changes only the
    // current one and is undone by the next registration.
    m_v3InitialPos = a_v;
    SetPos(a_v);
}

void qCStaticMeshGO::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    SetRot(a_q);
}

void qCStaticMeshGO::SetPos(qCVec3 const& a_v)
{
    m_v3Pos = a_v;
    // The component holds its own translation, so writing m_v3Pos without this call would leave
    // the geometry at the old place.
    m_oGeometry.SetTranslation(a_v);
}

void qCStaticMeshGO::SetRot(qCQuaternion const& a_q)
{
    m_qRot = a_q;
    m_oGeometry.SetRotation(a_q);
}

// The lowest finite float on each axis means no lower limit in practice: zero and negative scales
// pass the clamp in _ScaleChanged unchanged.
qCVec3 qCStaticMeshGO::GetScaleMin() const { return qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX); }

void qCStaticMeshGO::_SetScale(qCVec3 const& a_v) { m_oGeometry.SetScale(a_v); }

void qCStaticMeshGO::SetScale(qCVec3 const& a_v)
{
    // The request is compared before clamping and the uniform rule. With a uniform component at
    // (2, 2, 2), asking for (2, 5, 7) counts as a change, runs through _ScaleChanged and ends at
    // (2, 2, 2) again.
    if (!(a_v == m_oGeometry.m_vScale))
        _ScaleChanged(a_v);
}

void qCStaticMeshGO::_ScaleChanged(qCVec3 const& a_v)
{
    qCVec3 const vMin = GetScaleMin();
    qCVec3 v(a_v.m_fX < vMin.m_fX ? vMin.m_fX : a_v.m_fX, a_v.m_fY < vMin.m_fY ? vMin.m_fY : a_v.m_fY,
             a_v.m_fZ < vMin.m_fZ ? vMin.m_fZ : a_v.m_fZ);
    // A uniform component follows X alone, after the clamp: a request for (2, 3, 4) becomes (2, 2,
    // 2).
    if (m_oGeometry.m_bConstrainedUniformScale)
        v.m_fY = v.m_fZ = v.m_fX;
    _SetScale(v);
}

qCTVector<qCMesh*> qCStaticMeshGO::UiGetMeshes() const { return m_oGeometry.GetMeshes(); }

qCAnimGraphic3dObject* qCStaticMeshGO::_GetAnimGraphic() const
{
    // The downcast is valid only for an animated geometry, so that is tested first. The result is
    // null for a geometry that is not animated, and also for an animated one that has no graphic
    // object yet.
    return m_oGeometry.IsAnimated() ? static_cast<qCAnimGraphic3dObject*>(m_oGeometry.GetGraphic3dObject()) : nullptr;
}

void qCStaticMeshGO::_PlayAnim(qCTStr<char> const& a_rsName, qCAnimPlayParam const& a_roParam, float a_fBlendTime)
{
    qCResourceRef oRef(qCTRegisterClass<qCAnimation>::MetaClass());
    // A name that gives no reference ends the play here; the caller is not told, as the method
    // returns nothing.
    if (!oRef.SetFromFilePath(a_rsName))
    {
        qCTString<char> sDropped;
        qStringBlindFormat(sDropped, "Anim '{0}' could not be loaded", a_rsName.m_sz ? a_rsName.m_sz : "");
        return;
    }
    _PlayAnim(oRef, a_roParam, a_fBlendTime);
}

void qCStaticMeshGO::_PlayAnim(qCResourceRef const& a_rRef, qCAnimPlayParam const& a_roParam, float a_fBlendTime)
{
    // The outcome of the request is not checked here, because the next overload handles both a
    // null animation and one that failed to load.
    qCTResourcePtr<qCAnimation> const pAnimation = qCAnimation::Request(a_rRef, qCRscRequest::Default);
    _PlayAnim(qCAnimationPlay(pAnimation, a_roParam), a_fBlendTime);
}

void qCStaticMeshGO::_PlayAnim(qCAnimationPlay const& a_roPlay, float a_fBlendTime)
{
    using namespace qStaticMeshLocal;
    qCAnimation const* const pAnimation = a_roPlay.GetAnimation().Get();
    if (!pAnimation)
        return;
    if (pAnimation->m_bDefaultLoaded)
        return DropDiagnostic("Anim '{0}' had error while loading", pAnimation);
    // _GetAnimGraphic returns null both for a missing graphic object and for one that is not
    // animated. Testing for the missing one first keeps the two messages apart.
    if (!m_oGeometry.GetGraphic3dObject())
        return DropDiagnostic("Can't play anim '{0}', no graphic object", pAnimation);
    qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic();
    if (!pGraphic)
        return DropDiagnostic("Can't play anim '{0}', graphic object is not animated", pAnimation);
    pGraphic->m_oBlendNode.BlendAnimation(a_roPlay, a_fBlendTime);
}

void qCStaticMeshGO::_ClearAnim()
{
    // With no animated graphic object there is no blend node, so clearing does nothing.
    if (qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic())
        pGraphic->m_oBlendNode.Clear();
}

void qCStaticMeshGO::Sc_PlayAnimLoop(qCTString<char> a_sName, float a_fBlendTime, float a_fSpeed)
{
    // The leading true makes the play loop and is the only difference from Sc_PlayAnimOnce. The
    // speed travels inside the play parameters, while the blend time goes separately to the blend
    // node.
    _PlayAnim(a_sName, qCAnimPlayParam(true, qSRootMotion::None, 0.0f, a_fSpeed, qCAnimPlayParam::c_fNoEvent), a_fBlendTime);
}

void qCStaticMeshGO::Sc_PlayAnimOnce(qCTString<char> a_sName, float a_fBlendTime, float a_fSpeed)
{
    _PlayAnim(a_sName, qCAnimPlayParam(false, qSRootMotion::None, 0.0f, a_fSpeed, qCAnimPlayParam::c_fNoEvent), a_fBlendTime);
}

// --------------------------------------------------------------- lightmaps

void qCLightmapGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Lightmaps"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 9));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    qCLightmapGO const o;
    // The settings are registered as one attribute of their own class type, so reflection reaches
    // the whole group through a single offset.
    qTRegisterAttribute<qCLmSettings>(a_roMetaClass, 2322, "m_oLightmapSettings"_qs,
                                      qStaticMeshLocal::OffsetOf(o, o.m_oLightmapSettings))
        .SetLabel("Lightmap Settings"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLightmapGO::ComputeLightmap, 51100771, "ComputeLightmap"_qs);
}
