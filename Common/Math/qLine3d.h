// qCLine3d: the editable 3D polyline (points joined in order). This file holds
// its data, registration and editing; the builders, measures and queries that
// walk it belong with the other line tools.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qRegisterClass.h"

class qISerializer;

class qCLine3d
{
public:
    qDECLARE_VIRTUAL_CLASS(qCLine3d, qCNullClass, 2376391)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCTVector<qCVec3> m_vPoints;   // segment i joins point i to point i + 1
    bool m_bVisible = true;
    bool m_bPickable = true;

    virtual ~qCLine3d() = default;
    virtual bool Serialize(qISerializer& a_roSerializer);   // the points only, not the switches
    virtual void CopyFrom(qCLine3d const& a_roOther) { m_vPoints = a_roOther.m_vPoints; }   // the points only
    virtual void Clear() { m_vPoints.Clear(); }
    virtual void SetVisible(bool a_bVisible) { m_bVisible = a_bVisible; }
    virtual bool IsVisible() const { return m_bVisible; }
    virtual void AddPoint(qCVec3 const& a_v) { m_vPoints.Add() = a_v; }
    virtual void InsertPoint(unsigned int a_uIndex, qCVec3 const& a_v) { *m_vPoints.Insert(a_uIndex) = a_v; }   // before index
    virtual void RemovePoint(unsigned int a_uIndex) { m_vPoints.Remove(a_uIndex); }   // index below the count
    virtual void ComputeBoundingBox(qCBox3& a_rBox) const;   // both corners at the origin when empty
};
