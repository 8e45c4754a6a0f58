// The positioned game-object kinds: registrations, stored forms, transform
// setters, the dynamic kinds' resets and the extent object's world-space
// point operations.
#include "Common/Game/qPositionedGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Implements the game-object kinds that store a transform. Static kinds keep an initial transform,
// dynamic kinds add a current one that _ResetCurrent copies from it, and the extent object uses
// its initial matrix to take points into its local volume and back. Each Serialize runs its base's
// part first and then its own fields, so the order of the calls is the stored format. Loading
// fills the initial fields directly, without the setters.
qIMPLEMENT_CLASS(qCPosRotGo);
qIMPLEMENT_CLASS(qCDynPosRotGo);
qIMPLEMENT_CLASS(qCMatrixGo);
qIMPLEMENT_CLASS(qCDynMatrixGo);
qIMPLEMENT_CLASS(qCExtentGo);
qIMPLEMENT_CLASS(qCDummyGo);

namespace
{
// Bases of other kinds: the editor refuses them and no loader builds one.
void PositionedGoSetAbstract(qCMetaClass& a_roMetaClass, qCTStr<char> const& a_rsLabel)
{
    a_roMetaClass.SetLabel(a_rsLabel);
    // With this flag qIGameObject::CanMetaClassBeCreated refuses the class and gives "Abstract" as
    // the reason.
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
    // With both pointers null the meta-class holds no function that could build or copy an
    // instance. Classes derived from it have a meta-class of their own.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}
} // namespace

// ------------------------------------------------------------ position-rotation

void qCPosRotGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    PositionedGoSetAbstract(a_roMetaClass, "Static position-rotation"_qs);
}

bool qCPosRotGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer) && m_v3InitialPos.Serialize(a_roSerializer, "")
           && m_qInitialRot.Serialize(a_roSerializer, "");
}

bool qCPosRotGo::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // The base rule goes first, and when it settles the change the old name is not looked at.
    if (qCGameObject::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    if (!a_roInfo.m_rsLoadedName.Equals("qCPosRotGO"_qs))
        return false;
    // The current name takes the place of the stored one, and true lets the load go on. Another
    // name, such as "qCPosRotGX", has already been answered with false.
    a_roInfo.m_rsLoadedName = ClassName();
    return true;
}

void qCDynPosRotGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    PositionedGoSetAbstract(a_roMetaClass, "Dynamic position-rotation"_qs);
}

void qCDynPosRotGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Loading writes only the initial fields, so this copy brings loaded values into the current
    // transform. It runs after the base call, during which GetPos still answers the older
    // position.
    _ResetCurrent();
}

void qCDynPosRotGo::OnGameUnregister()
{
    // Reset first, so the base's unregistration already sees the initial transform.
    _ResetCurrent();
    qCGameObject::OnGameUnregister();
}

void qCDynPosRotGo::GameStart()
{
    qCPosRotGo::GameStart();
    _ResetCurrent();
}

void qCDynPosRotGo::GameStop()
{
    _ResetCurrent();
    qCPosRotGo::GameStop();
}

void qCDynPosRotGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    m_v3CurPos = a_v;
}

void qCDynPosRotGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    m_qCurRot = a_q;
}

void qCDynPosRotGo::SetCurRotAsEuler(qCVec3 const& a_vAngles)
{
    qCQuaternion q;
    q.SetFromEuler(a_vAngles);
    // SetRot is virtual, so a derived kind that overrides it also gets the changes made by Euler
    // angles.
    SetRot(q);
}

// ------------------------------------------------------------------- matrix

void qCMatrixGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    PositionedGoSetAbstract(a_roMetaClass, "Matrix"_qs);
}

bool qCMatrixGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer) && m_m4Initial.Serialize(a_roSerializer, "")
           && m_qInitialRot.Serialize(a_roSerializer, "");
}

// Row 3 holds the translation, so rows 0 to 2 keep their rotation and scale.
void qCMatrixGo::SetInitialPos(qCVec3 const& a_v) { m_m4Initial.SetRow(3, a_v); }

void qCMatrixGo::SetInitialRot(qCQuaternion const& a_q)
{
    // GetInitialRot answers this quaternion while the point operations use the matrix, so a new
    // rotation has to go into both.
    m_qInitialRot = a_q;
    m_m4Initial.SetOrientation(a_q);
}

void qCDynMatrixGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    PositionedGoSetAbstract(a_roMetaClass, "Dynamic matrix"_qs);
}

void qCDynMatrixGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    _ResetCurrent();
}

void qCDynMatrixGo::GameStart()
{
    qCGameObject::GameStart();
    _ResetCurrent();
}

void qCDynMatrixGo::GameStop()
{
    _ResetCurrent();
    qCGameObject::GameStop();
}

void qCDynMatrixGo::SetInitialPos(qCVec3 const& a_v)
{
    qCMatrixGo::SetInitialPos(a_v);
    // Only the translation row changes here; a current rotation that differs from the initial one
    // stays.
    m_m4Current.SetRow(3, a_v);
}

void qCDynMatrixGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCMatrixGo::SetInitialRot(a_q);
    // Must follow the base call, whose result it copies. A current position of (-1, -1, -1) is
    // lost: with an initial translation of (7, 8, 9), GetPos answers (7, 8, 9) afterwards.
    m_m4Current = m_m4Initial;
    m_qCurRot = a_q;
}

void qCDynMatrixGo::SetPos(qCVec3 const& a_v) { m_m4Current.SetRow(3, a_v); }

void qCDynMatrixGo::SetRot(qCQuaternion const& a_q)
{
    m_qCurRot = a_q;
    m_m4Current.SetOrientation(a_q);
}

// ------------------------------------------------------------------- extent

void qCExtentGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    PositionedGoSetAbstract(a_roMetaClass, "Extent"_qs);
    // The sample serves to measure where m_oExtent lies from the start of a qCExtentGo. The
    // attribute reads the field at that offset, so it needs a pointer to the qCExtentGo part of an
    // object.
    qCExtentGo const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_oExtent)
                                                             - reinterpret_cast<char const*>(&oSample));
    qTRegisterAttribute<qCExtentUnion>(a_roMetaClass, 5488658, "m_oExtent"_qs, uOffset).SetUnit(qCUnit::M);
}

bool qCExtentGo::Serialize(qISerializer& a_roSerializer)
{
    return qCMatrixGo::Serialize(a_roSerializer) && m_oExtent.Serialize(a_roSerializer, "");
}

void qCExtentGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    DrawExtent(a_roRenderer, a_roInfo.m_cColor,
               a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis || a_roInfo.m_bAlternateMode);
}

void qCExtentGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    a_roBox.m_m4Transform = m_m4Initial;
    // The bounds stay in local space and the matrix alone places them: half sizes (2, 1, 1) give a
    // box from (-2, -1, -1) to (2, 1, 1) wherever the object stands.
    m_oExtent.ComputeBounding(a_roBox.m_b3Box);
}

bool qCExtentGo::ContainsPoint(qCVec3 const& a_p) const
{
    // With a matrix scaled by 2, a world x of 1.9 becomes 1.9 * 2 / 4 = 0.95 and lies inside a
    // half size of 1, while 2.1 becomes 1.05 and lies outside.
    return m_oExtent.ContainsPoint(m_m4Initial.OrthoInvTransformPoint(a_p));
}

bool qCExtentGo::ContainsPoint(qCVec3 const& a_p, float a_fMargin) const
{
    // The margin is applied after the change to local space, so it counts in local units and grows
    // with the scale of the matrix.
    return m_oExtent.ContainsPoint(m_m4Initial.OrthoInvTransformPoint(a_p), a_fMargin);
}

void qCExtentGo::ClampPoint(qCVec3& a_rOut, qCVec3 const& a_p, float a_fMargin) const
{
    // Pre-set: a kind that gives no point leaves the local input as it is.
    qCVec3 vLocal = m_m4Initial.OrthoInvTransformPoint(a_p);
    // The input is passed as a copy because vLocal is also the output, which could otherwise
    // change while it is still being read.
    m_oExtent.ClampPoint(vLocal, qCVec3(vLocal), a_fMargin);
    a_rOut = m_m4Initial.TransformPoint(vLocal);
}

void qCExtentGo::ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom) const
{
    // The local origin is the answer when the extent draws no point; the matrix takes it to its
    // translation, so a cone at (5, 6, 7) answers (5, 6, 7).
    qCVec3 vLocal = qCVec3::Null;
    m_oExtent.ComputeRandomPoint(vLocal, a_roRandom);
    a_rOut = m_m4Initial.TransformPoint(vLocal);
}

void qCExtentGo::ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom, float a_fMargin) const
{
    qCVec3 vLocal = qCVec3::Null;
    m_oExtent.ComputeRandomPoint(vLocal, a_roRandom, a_fMargin);
    a_rOut = m_m4Initial.TransformPoint(vLocal);
}

void qCExtentGo::DrawExtent(qCImRenderer const& a_roRenderer, qCColor const& a_rcColor, bool a_b3d) const
{
    m_oExtent.DebugDraw(a_roRenderer, m_m4Initial, qCImDrawOpt(a_rcColor), a_b3d);
}

// -------------------------------------------------------------------- dummy

void qCDummyGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Dummy"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_dummy.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Build());
}

bool qCDummyGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCPosRotGo::Serialize(a_roSerializer))
        return false;
    // Saving skips the version check and writes the current form. When loading a minor below 1 the
    // two fields are not in the data, and reading them would consume whatever comes next.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
    {
        m_cColor = qColors::LightBlue;
        return true;
    }
    return m_oTexture.Serialize(a_roSerializer, "") && qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cColor, "");
}

void qCDummyGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    a_roBox.m_m4Transform.SetOrientation(m_qInitialRot);
    a_roBox.m_m4Transform.SetRow(3, m_v3InitialPos);
    qCVec3 const vHalf(0.2f, 0.2f, 0.2f);
    a_roBox.m_b3Box = qCBox3(-vHalf, vHalf);
}
