// Editor meta aspects: reflection objects attached to a class that give its
// objects 3D handles in the editor. A position-rotation aspect registers pick,
// move and rotate adapters on its class; the angle and radius aspects give
// what the editor draws and drags. Getters and setters read and write one
// value of the edited object (the subject) through a field or a callback.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qEditorAccess3d.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qSubject.h"

class qCDebugDrawInfo;
class qCOArc3;

// What a getter gives before it is told otherwise: zero (all four quaternion
// components too; false for bool).
template <class T> constexpr T qTMetaSubjectZero()
{
    if constexpr (std::is_same_v<T, qCQuaternion>)
        return qCQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    else
        return T();
}

// The callback's result, else the field's value (read whole), else the default.
template <class T>
class qCTMetaSubjectGetter
{
public:
    typedef T (*tCallback)(qCSubject const& a_roSubject);

    tCallback m_pfCallback = nullptr;
    qIMetaField const* m_pField = nullptr;
    T m_tDefault = qTMetaSubjectZero<T>();

    qCTMetaSubjectGetter() = default;
    explicit qCTMetaSubjectGetter(T const& a_tDefault) : m_tDefault(a_tDefault) {}

    T GetValue(qCSubject const& a_roSubject) const;
};

// The callback, else a write through the field (whole value); else nothing.
template <class T>
class qCTMetaSubjectSetter
{
public:
    typedef void (*tCallback)(qCSubject const& a_roSubject, T const& a_tValue);

    tCallback m_pfCallback = nullptr;
    qIMetaField const* m_pField = nullptr;

    void SetValue(qCSubject const& a_roSubject, T const& a_tValue) const;
};

// The common base: an enabled source, extra fields the aspect expresses, and
// colours for the two emphasis states of a draw.
class qIAdditionnalMetaAspect : public qIMetaAspect
{
public:
    struct qSExtraField
    {
        qIMetaField const* m_pField = nullptr;
    };

    qCTMetaSubjectGetter<bool> m_oEnabled{true};
    qCTVector<qSExtraField> m_vExtraFields;
    qCColor m_cNormalColor;
    qCColor m_cSecondStateColor;
    qCColor m_cFirstStateColor;
    bool m_bUseNormalColor = false;
    bool m_bUseSecondStateColor = false;
    bool m_bUseFirstStateColor = false;

    bool IsExpressionOfField(qIMetaField const& a_roField) const override;   // one of the extra fields
    bool IsVisible(qCSubject const&) const { return true; }
    // The first state's colour, else the second's, else the disabled colour
    // for a disabled subject, else the normal colour; each only when used,
    // the info's colour otherwise.
    qCColor GetDrawColor(qCSubject const& a_roSubject, qCDebugDrawInfo const& a_roInfo) const;
};

// A position and rotation taken from the object, in a frame (identity unless
// set), with a pick box of half extents.
class qCPosRotMetaAspect : public qIAdditionnalMetaAspect
{
public:
    qCTMetaSubjectSetter<qCVec3> m_oPositionSetter;
    qCTMetaSubjectSetter<qCQuaternion> m_oRotationSetter;
    qCTMetaSubjectGetter<qCVec3> m_oPositionGetter;
    qCTMetaSubjectGetter<qCQuaternion> m_oRotationGetter{qCQuaternion::Identity};
    qCTMetaSubjectGetter<qCVec3> m_oFramePositionGetter;
    qCTMetaSubjectGetter<qCQuaternion> m_oFrameRotationGetter{qCQuaternion::Identity};
    qCTMetaSubjectGetter<qCVec3> m_oHalfSizeGetter;

    qCPosRotMetaAspect();

    // Position and rotation from fields (either may be null), callbacks cleared.
    void SetFromFields(qIMetaField const* a_pPosition, qIMetaField const* a_pRotation, qCVec3 const& a_vHalfSize);
    void SetFromFields(qIMetaField const* a_pPosition, qIMetaField const* a_pRotation, qIMetaField const* a_pHalfSize);
    // Remembers the class and adds the pick, move and rotate adapters to it.
    void SetClass(qCMetaClass* a_pClass) override;
    bool IsExpressionOfField(qIMetaField const& a_roField) const override;

    // The pick box in world space; false without one (a half extent of 0 or less).
    bool ComputeWorldBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const;
};

// An angle shown as an arc about a direction, dragged in the editor.
class qCAngleMetaAspect : public qIAdditionnalMetaAspect
{
public:
    qCTMetaSubjectGetter<float> m_oAngle;               // the full opening, radians
    qCTMetaSubjectGetter<float> m_oRadius;
    qCTMetaSubjectGetter<qCVec3> m_oDirection;
    qCTMetaSubjectGetter<qCVec3> m_oCenter;

    qCAngleMetaAspect();

    void SetClass(qCMetaClass* a_pClass) override { qIMetaMember::SetClass(a_pClass); }   // no adapter
    unsigned int GetAdaptersCount(qCVariant const&) const override { return 2; }
    bool IsExpressionOfField(qIMetaField const& a_roField) const override;
    void SetAngle(qCTMetaSubjectGetter<float> const& a_roGetter);   // takes the field's name when it has one
    // Symmetric about the direction; a direction along Y has no sine axis of
    // its own and takes +X.
    void _ComputeArc(qCSubject const& a_roSubject, qCOArc3& a_roArc) const;
    void _SetAngle(void* a_pObject, float a_fValue) const;
};

// A radius shown as a handle at centre + radius along +Z.
class qCRadiusMetaAspect : public qIAdditionnalMetaAspect
{
public:
    qIMetaField const* m_pRadiusField = nullptr;        // a float member
    qCTMetaSubjectGetter<qCVec3> m_oCenter;

    void SetClass(qCMetaClass* a_pClass) override { qIMetaMember::SetClass(a_pClass); }
    bool IsExpressionOfField(qIMetaField const& a_roField) const override;
    float _GetRadius(void* a_pObject) const;            // 0 without a field
    void _SetRadius(void* a_pObject, float a_fValue) const;
    qCVec3 _GetPickPosition(qCSubject const& a_roSubject) const;
};
