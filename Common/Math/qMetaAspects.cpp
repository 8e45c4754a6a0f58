// Editor meta aspects, their subject getters and setters, and the pick, move
// and rotate adapters of the position-rotation aspect.
#include "Common/Math/qMetaAspects.h"

#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qShapes.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaAdapter.h"
#include "Common/Reflection/qMetaClass.h"

#include <cmath>

// ---------------------------------------------------------------- getters and setters

template <class T>
T qCTMetaSubjectGetter<T>::GetValue(qCSubject const& a_roSubject) const
{
    // A callback wins over the field and is called even for a subject that holds no object.
    if (m_pfCallback)
        return m_pfCallback(a_roSubject);
    void* const pObject = a_roSubject.m_oValue.GetValuePtr();
    // With neither callback nor field the default is the answer for each subject; constants such
    // as a fixed half size work this way.
    if (!m_pField || !pObject)
        return m_tDefault;
    qCVariant oValue;
    m_pField->_GetValue(pObject, oValue, 0xFFFFFFFF, 0);
    qIMetaType const* const pType = qTGetMetaType<T>();
    // A value of another type cannot be read as a T.
    if (oValue.IsEmpty() || !pType || !oValue.GetType()->IsKindOf(*pType))
        return m_tDefault;
    return oValue.template GetValue<T>();
}

template <class T>
void qCTMetaSubjectSetter<T>::SetValue(qCSubject const& a_roSubject, T const& a_tValue) const
{
    if (m_pfCallback)
    {
        m_pfCallback(a_roSubject, a_tValue);
        return;
    }
    void* const pObject = a_roSubject.m_oValue.GetValuePtr();
    if (!m_pField || !pObject)
        return;
    // a_tValue is const, so the variant is built from a mutable copy. The copy outlives the write,
    // whether the variant refers to it or copies it.
    T tValue = a_tValue;
    qCVariant oValue;
    oValue.Construct(&tValue, *qTGetMetaType<T>(), false);
    m_pField->SetValue(pObject, oValue, 0xFFFFFFFF, 0);
}

// The template bodies stand in this source file, so other files can link only against the types
// listed here.
template class qCTMetaSubjectGetter<float>;
template class qCTMetaSubjectGetter<bool>;
template class qCTMetaSubjectGetter<qCVec3>;
template class qCTMetaSubjectGetter<qCQuaternion>;
template class qCTMetaSubjectSetter<qCVec3>;
template class qCTMetaSubjectSetter<qCQuaternion>;

namespace
{
// Hamilton product with the components in x, y, z, w order. Order matters: (1, 0, 0, 0) times (0,
// 1, 0, 0) gives (0, 0, 1, 0), and the swapped product gives (0, 0, -1, 0).
qCQuaternion _qProduct(qCQuaternion const& a, qCQuaternion const& b)
{
    return {a.m_fW * b.m_fX + a.m_fX * b.m_fW + a.m_fY * b.m_fZ - a.m_fZ * b.m_fY,
            a.m_fW * b.m_fY + a.m_fY * b.m_fW + a.m_fZ * b.m_fX - a.m_fX * b.m_fZ,
            a.m_fW * b.m_fZ + a.m_fZ * b.m_fW + a.m_fX * b.m_fY - a.m_fY * b.m_fX,
            a.m_fW * b.m_fW - a.m_fX * b.m_fX - a.m_fY * b.m_fY - a.m_fZ * b.m_fZ};
}

qCMatrix4 _qFrame(qCQuaternion const& a_q, qCVec3 const& a_vPosition)
{
    qCMatrix4 m;
    m.SetOrientation(a_q);
    m.SetRow(3, a_vPosition);
    return m;
}

// The adapters keep their aspect; the aspect's class owns them.
class qCPosRotPick3d : public qIPick3dAccess
{
public:
    qCPosRotMetaAspect const* m_pPosRot = nullptr;

    int IntersectsRay(qCSubject const& a_roSubject, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float& a_rfT) const override
    {
        // ComputeWorldBox fills transform and box when it returns true, and && keeps the segment
        // test off an unfilled box. Without a box a_rfT keeps its old value.
        qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
        return GetBoundingBox(a_roSubject, oBox) && oBox.IntersectsSegment(a_vFrom, a_vTo, &a_rfT) ? c_iHit : c_iMissed;
    }
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override
    {
        return m_pPosRot->ComputeWorldBox(a_roSubject, a_roBox);
    }
};

class qCPosRotMove3d : public qIMove3dAccess
{
public:
    qCPosRotMetaAspect const* m_pPosRot = nullptr;

    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override
    {
        // The offset comes in world space while the position is stored relative to the frame, so
        // it is turned back by the frame's rotation. The frame's position does not matter to an
        // offset.
        qCVec3 const vLocal = m_pPosRot->m_oFrameRotationGetter.GetValue(a_roSubject).InvTransformVector(a_vOffset);
        m_pPosRot->m_oPositionSetter.SetValue(a_roSubject, m_pPosRot->m_oPositionGetter.GetValue(a_roSubject) + vLocal);
    }
    qCAxisFreedom GetFreedom(qCSubject const&) const override { return qCAxisFreedom{{1, 1, 1}}; }
};

class qCPosRotRotate3d : public qIRotate3dAccess
{
public:
    qCPosRotMetaAspect const* m_pPosRot = nullptr;

    // The pivot plays no part: the rotation turns about the object's own position.
    void Rotate(qCSubject const& a_roSubject, qCVec3 const&, qCVec3 const& a_vAxis, float a_fAngle) const override
    {
        // A quaternion carries half the angle, in radians. The axis (0, 0, 1) and 1.5707964 give
        // about (0, 0, 0.7071, 0.7071). The axis has to have unit length, or qTurn does not.
        float const fSin = std::sin(a_fAngle * 0.5f);
        qCQuaternion const qTurn(a_vAxis.m_fX * fSin, a_vAxis.m_fY * fSin, a_vAxis.m_fZ * fSin, std::cos(a_fAngle * 0.5f));
        m_pPosRot->m_oRotationSetter.SetValue(a_roSubject, _qProduct(qTurn, m_pPosRot->m_oRotationGetter.GetValue(a_roSubject)));
    }
    void GetOrientation(qCSubject const& a_roSubject, qCQuaternion& a_rq) const override
    {
        a_rq = _qProduct(m_pPosRot->m_oRotationGetter.GetValue(a_roSubject),
                         m_pPosRot->m_oFrameRotationGetter.GetValue(a_roSubject));
    }
    qCAxisFreedom GetFreedom(qCSubject const&) const override { return qCAxisFreedom{{1, 1, 1}}; }
};

template <class Api, class Impl>
void _qAddPosRotAdapter(qCMetaClass& a_roClass, qCPosRotMetaAspect& a_roAspect, char const* a_szName)
{
    auto* const pAdapter = new qCTMetaAdapterImpl<Api, Impl>();
    // Set before the class gets the adapter, as its methods use the aspect unchecked. The pointer
    // is plain, so the aspect has to outlive their use.
    pAdapter->m_pPosRot = &a_roAspect;
    a_roClass.AddMetaAdapter(*pAdapter, &a_roAspect, qIMetaItem::GetNewDynamicId(), qCTStr<char>(a_szName));
}

// Fields are compared by address, not by name or id. An unset source is null and so matches
// nothing.
bool _qIsField(qIMetaField const* a_pField, qIMetaField const& a_roField) { return a_pField == &a_roField; }
} // namespace

// ---------------------------------------------------------------- base aspect

bool qIAdditionnalMetaAspect::IsExpressionOfField(qIMetaField const& a_roField) const
{
    for (qSExtraField const& r : m_vExtraFields)
        if (r.m_pField == &a_roField)
            return true;
    return false;
}

qCColor qIAdditionnalMetaAspect::GetDrawColor(qCSubject const& a_roSubject, qCDebugDrawInfo const& a_roInfo) const
{
    // Emphasis is tested first, so a disabled subject that is emphasised still gets the emphasis
    // colour. An unused colour gives the info's colour at once, without trying the later tests.
    if (a_roInfo.m_bEmphasis)
        return m_bUseFirstStateColor ? m_cFirstStateColor : a_roInfo.m_cColor;
    if (a_roInfo.m_bSecondaryEmphasis)
        return m_bUseSecondStateColor ? m_cSecondStateColor : a_roInfo.m_cColor;
    if (!m_oEnabled.GetValue(a_roSubject))
        return qColors::Disable;
    return m_bUseNormalColor ? m_cNormalColor : a_roInfo.m_cColor;
}

// ---------------------------------------------------------------- position and rotation

qCPosRotMetaAspect::qCPosRotMetaAspect()
{
    SetName("PosRot"_qs);
}

void qCPosRotMetaAspect::SetFromFields(qIMetaField const* a_pPosition, qIMetaField const* a_pRotation,
                                       qCVec3 const& a_vHalfSize)
{
    // Fresh getters and setters drop old callbacks and defaults too. The frame sources are not
    // touched, so they may be set before or after this call.
    m_oPositionGetter = qCTMetaSubjectGetter<qCVec3>();
    m_oPositionGetter.m_pField = a_pPosition;
    m_oPositionSetter = qCTMetaSubjectSetter<qCVec3>();
    m_oPositionSetter.m_pField = a_pPosition;
    // Without a rotation field the object counts as unrotated. The identity has to be given here,
    // as a getter's own default is the all-zero quaternion, which is no rotation.
    m_oRotationGetter = qCTMetaSubjectGetter<qCQuaternion>(qCQuaternion::Identity);
    m_oRotationGetter.m_pField = a_pRotation;
    m_oRotationSetter = qCTMetaSubjectSetter<qCQuaternion>();
    m_oRotationSetter.m_pField = a_pRotation;
    m_oHalfSizeGetter = qCTMetaSubjectGetter<qCVec3>(a_vHalfSize);
}

void qCPosRotMetaAspect::SetFromFields(qIMetaField const* a_pPosition, qIMetaField const* a_pRotation,
                                       qIMetaField const* a_pHalfSize)
{
    // The field is attached after the call because the call replaces m_oHalfSizeGetter. The zero
    // default means that a half size that cannot be read gives no pick box.
    SetFromFields(a_pPosition, a_pRotation, qCVec3());
    m_oHalfSizeGetter.m_pField = a_pHalfSize;
}

void qCPosRotMetaAspect::SetClass(qCMetaClass* a_pClass)
{
    // A null class goes to the base but adds no adapters. Each call with a class adds a new set of
    // three, so call it once per class.
    qIMetaMember::SetClass(a_pClass);
    if (!a_pClass)
        return;
    _qAddPosRotAdapter<qIPick3dAccess, qCPosRotPick3d>(*a_pClass, *this, "PosRotPick3d");
    _qAddPosRotAdapter<qIMove3dAccess, qCPosRotMove3d>(*a_pClass, *this, "PosRotMove3d");
    _qAddPosRotAdapter<qIRotate3dAccess, qCPosRotRotate3d>(*a_pClass, *this, "PosRotRotate3d");
}

bool qCPosRotMetaAspect::IsExpressionOfField(qIMetaField const& a_roField) const
{
    return _qIsField(m_oPositionSetter.m_pField, a_roField) || _qIsField(m_oRotationSetter.m_pField, a_roField)
        || _qIsField(m_oPositionGetter.m_pField, a_roField) || _qIsField(m_oRotationGetter.m_pField, a_roField)
        || _qIsField(m_oHalfSizeGetter.m_pField, a_roField) || qIAdditionnalMetaAspect::IsExpressionOfField(a_roField);
}

bool qCPosRotMetaAspect::ComputeWorldBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const
{
    qCVec3 const vHalf = m_oHalfSizeGetter.GetValue(a_roSubject);
    // Written as a negated test so that a NaN half extent is refused as well. With (1, 0, 1) the
    // result is false and a_roBox stays as it was.
    if (!(vHalf.m_fX > 0.0f && vHalf.m_fY > 0.0f && vHalf.m_fZ > 0.0f))
        return false;
    qCMatrix4 const mFrame = _qFrame(m_oFrameRotationGetter.GetValue(a_roSubject), m_oFramePositionGetter.GetValue(a_roSubject));
    qCMatrix4 const mLocal = _qFrame(m_oRotationGetter.GetValue(a_roSubject), m_oPositionGetter.GetValue(a_roSubject));
    a_roBox.m_m4Transform.Mul(mFrame, mLocal);
    // The box stays in the object's own axes: a half size of (3, 0.5, 0.5) gives corners (-3,
    // -0.5, -0.5) and (3, 0.5, 0.5) however the object is turned.
    a_roBox.m_b3Box = qCBox3(-vHalf, vHalf);
    return true;
}

// ---------------------------------------------------------------- angle

qCAngleMetaAspect::qCAngleMetaAspect()
{
    SetName("Angle"_qs);
}

bool qCAngleMetaAspect::IsExpressionOfField(qIMetaField const& a_roField) const
{
    return _qIsField(m_oAngle.m_pField, a_roField) || qIAdditionnalMetaAspect::IsExpressionOfField(a_roField);
}

void qCAngleMetaAspect::SetAngle(qCTMetaSubjectGetter<float> const& a_roGetter)
{
    m_oAngle = a_roGetter;
    if (a_roGetter.m_pField)
        SetName(a_roGetter.m_pField->GetName());
}

void qCAngleMetaAspect::_ComputeArc(qCSubject const& a_roSubject, qCOArc3& a_roArc) const
{
    qCVec3 vDirection = m_oDirection.GetValue(a_roSubject);
    qCVec3 vSine(1.0f, 0.0f, 0.0f);
    // A direction shorter than about 0.0017 (the limit is on the square) is not normalised; the
    // arc then faces +Z, for which the sine axis +X set above is the right one.
    if (vDirection.GetSquareNorm() > 3e-6f)
    {
        vDirection = vDirection / vDirection.GetNorm();
        // The sine axis is perpendicular to both Y and the direction: (2, 0, 0) becomes D = (1, 0,
        // 0) and gives (0, 0, -1). The squared norm is x*x + z*z, which vanishes as D nears the Y
        // axis.
        qCVec3 const vCross(vDirection.m_fZ, 0.0f, -vDirection.m_fX);   // (0, 1, 0) x D
        if (vCross.GetSquareNorm() > 3e-6f)
            vSine = vCross / vCross.GetNorm();
    }
    else
        vDirection = qCVec3(0.0f, 0.0f, 1.0f);
    float const fHalf = m_oAngle.GetValue(a_roSubject) * 0.5f;
    a_roArc = qCOArc3(m_oCenter.GetValue(a_roSubject), vDirection, vSine, m_oRadius.GetValue(a_roSubject), -fHalf, fHalf);
}

void qCAngleMetaAspect::_SetAngle(void* a_pObject, float a_fValue) const
{
    if (!m_oAngle.m_pField || !a_pObject)
        return;
    qCVariant oValue;
    oValue.Construct(&a_fValue, *qTGetMetaType<float>(), false);
    m_oAngle.m_pField->SetValue(a_pObject, oValue, 0xFFFFFFFF, 0);
}

// ---------------------------------------------------------------- radius

bool qCRadiusMetaAspect::IsExpressionOfField(qIMetaField const& a_roField) const
{
    return _qIsField(m_pRadiusField, a_roField) || qIAdditionnalMetaAspect::IsExpressionOfField(a_roField);
}

float qCRadiusMetaAspect::_GetRadius(void* a_pObject) const
{
    qCTMetaSubjectGetter<float> oGetter;
    oGetter.m_pField = m_pRadiusField;
    qCVariant oObject;
    // The raw pointer carries no type, so the variant takes it from the aspect's class; SetClass
    // therefore has to come before a read.
    if (a_pObject && GetClass())
        oObject.Construct(a_pObject, *GetClass(), false);
    return oGetter.GetValue(qCSubject(oObject, this, 0));
}

void qCRadiusMetaAspect::_SetRadius(void* a_pObject, float a_fValue) const
{
    if (!m_pRadiusField || !a_pObject)
        return;
    qCVariant oValue;
    oValue.Construct(&a_fValue, *qTGetMetaType<float>(), false);
    m_pRadiusField->SetValue(a_pObject, oValue, 0xFFFFFFFF, 0);
}

qCVec3 qCRadiusMetaAspect::_GetPickPosition(qCSubject const& a_roSubject) const
{
    qCVec3 const vCenter = m_oCenter.GetValue(a_roSubject);
    // Centre (1, 2, 3) and radius 2 put the handle at (1, 2, 5). A radius that cannot be read is
    // 0, which puts the handle on the centre.
    return qCVec3(vCenter.m_fX, vCenter.m_fY, vCenter.m_fZ + _GetRadius(a_roSubject.m_oValue.GetValuePtr()));
}
