// The editor adapters of qCLine3d; the whole-line three are added to its class.
#include "Common/Math/qLine3dAdapters.h"

#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaClass.h"

#include <cfloat>

// Turns an editor subject into a polyline pointer and applies one pick, draw or edit operation to
// it. Each adapter first resolves the subject through GetLine, or through GetLineWith when it
// works on a point or segment, and gives up on null. Picking and drawing also respect the line's
// visibility, while moving, deleting and duplicating do not. Edits change the line's own points in
// place, so deleting or duplicating shifts the indices of later points, and subjects made earlier
// may then designate other ones.
template <class Api>
qCLine3d* qCTLine3dAdapter<Api>::GetLine(qCSubject const& a_roSubject)
{
    qIMetaType const* const pType = a_roSubject.m_oValue.GetType();
    // The cast below is unchecked, so the type must be proved first; IsKindOf also lets classes
    // derived from qCLine3d through.
    if (a_roSubject.m_oValue.IsEmpty() || !pType || !pType->IsKindOf(*qCTRegisterClass<qCLine3d>::ms_pMetaClass))
        return nullptr;
    return static_cast<qCLine3d*>(a_roSubject.m_oValue.GetValuePtr());
}

template <class Api>
qCLine3d* qCTLine3dAdapter<Api>::GetLineWith(qCSubject const& a_roSubject, unsigned int a_uNeeded)
{
    qCLine3d* const pLine = GetLine(a_roSubject);
    // The index is tested first so that the unsigned subtraction cannot wrap. With 3 points, index
    // 2 passes for a point (1 left) but not for a segment, which needs 2.
    if (!pLine || a_roSubject.m_uIndex >= pLine->m_vPoints.GetLength() ||
        pLine->m_vPoints.GetLength() - a_roSubject.m_uIndex < a_uNeeded)
        return nullptr;
    return pLine;
}

// The template's bodies are in this source file, so each access interface used by an adapter needs
// its instantiation here; without it, linking fails.
template class qCTLine3dAdapter<qIPick3dAccess>;
template class qCTLine3dAdapter<qIDraw3dAccess>;
template class qCTLine3dAdapter<qIMove3dAccess>;
template class qCTLine3dAdapter<qIDeleteAccess>;
template class qCTLine3dAdapter<qIDuplicateAccess>;

namespace
{
bool _qLine3dAdapterEmptyBox(qCOBox3& a_roBox)
{
    // An inverted box, minimum above maximum, contains nothing, and the first point it is extended
    // by would replace both corners. Only the box member is written.
    a_roBox.m_b3Box = qCBox3(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
    return false;
}

bool _qLine3dAdapterPickable(qCLine3d const* a_pLine)
{
    // Accepts null, so callers can pass the lookup's result straight in and use the line only
    // after this returns true.
    return a_pLine && a_pLine->IsVisible() && a_pLine->m_bPickable;
}

qCSubject _qLine3dAdapterAt(qCSubject const& a_roSubject, unsigned int a_uIndex)
{
    qCSubject o(a_roSubject);
    o.m_uIndex = a_uIndex;
    return o;
}
} // namespace

bool qCLine3dPick3dAdapter::GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const
{
    qCLine3d const* const pLine = GetLine(a_roSubject);
    if (!_qLine3dAdapterPickable(pLine))
        return _qLine3dAdapterEmptyBox(a_roBox);
    // A pickable line without points still returns true, with a zero-size box at the origin.
    pLine->ComputeBoundingBox(a_roBox.m_b3Box);
    return true;
}

void qCLine3dDraw3dAdapter::Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCLine3d const* const pLine = GetLine(a_roSubject);
    if (pLine && pLine->IsVisible())
        a_roRenderer.DrawLine3d(*pLine, a_roInfo.m_oDefaultOptions);
}

void qCLine3dMove3dAdapter::Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const
{
    if (qCLine3d* const pLine = GetLine(a_roSubject))
        pLine->Translate(a_vOffset);
}

bool qCLine3dPtPick3dAdapter::GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const
{
    qCLine3d const* const pLine = GetLineWith(a_roSubject, 1);
    if (!_qLine3dAdapterPickable(pLine))
        return _qLine3dAdapterEmptyBox(a_roBox);
    qCVec3 const& p = pLine->m_vPoints[a_roSubject.m_uIndex];
    // Twice the size of the cube drawn for the point, so a click slightly beside it still hits.
    a_roBox.m_b3Box = qCBox3(p - qCVec3(0.2f), p + qCVec3(0.2f));
    return true;
}

void qCLine3dPtDraw3dAdapter::Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCLine3d const* const pLine = GetLineWith(a_roSubject, 1);
    if (!pLine || !pLine->IsVisible())
        return;
    qCVec3 const& p = pLine->m_vPoints[a_roSubject.m_uIndex];
    a_roRenderer.DrawAABox(p - qCVec3(0.1f), p + qCVec3(0.1f), a_roInfo.m_oDefaultOptions);
    a_roRenderer.DrawCircleXZ(p, 0.5f, a_roInfo.m_oDefaultOptions);
}

void qCLine3dPtMove3dAdapter::Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const
{
    if (qCLine3d* const pLine = GetLineWith(a_roSubject, 1))
        pLine->m_vPoints[a_roSubject.m_uIndex] = pLine->m_vPoints[a_roSubject.m_uIndex] + a_vOffset;
}

void qCLine3dPtDeleteAdapter::Delete(qCSubject const& a_roSubject) const
{
    if (qCLine3d* const pLine = GetLineWith(a_roSubject, 1))
        pLine->RemovePoint(a_roSubject.m_uIndex);
}

qCSubject qCLine3dPtDuplicateAdapter::Duplicate(qCSubject const& a_roSubject) const
{
    qCLine3d* const pLine = GetLineWith(a_roSubject, 1);
    if (!pLine)
        return qCSubject();
    qCVec3 const p = pLine->m_vPoints[a_roSubject.m_uIndex];   // a copy: the insertion may move the storage
    // Insertion goes before the index, so the copy takes index i and the original moves to i + 1.
    // The returned subject keeps its index and so designates the copy.
    pLine->InsertPoint(a_roSubject.m_uIndex, p);
    return _qLine3dAdapterAt(a_roSubject, a_roSubject.m_uIndex);
}

bool qCLine3dSegmentPick3dAdapter::GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const
{
    qCLine3d const* const pLine = GetLineWith(a_roSubject, 2);
    if (!_qLine3dAdapterPickable(pLine))
        return _qLine3dAdapterEmptyBox(a_roBox);
    unsigned int const i = a_roSubject.m_uIndex;
    // Extending from one end sorts the corners, since the second end may have the smaller
    // coordinates.
    qCBox3 o(pLine->m_vPoints[i], pLine->m_vPoints[i]);
    o.Extend(pLine->m_vPoints[i + 1]);
    // The padding gives an axis-aligned segment some thickness: one from x = 0 to x = 4 gets
    // -0.1..4.1 along x and 0.2 across.
    a_roBox.m_b3Box = qCBox3(o.m_v3Min - qCVec3(0.1f), o.m_v3Max + qCVec3(0.1f));
    return true;
}

void qCLine3dSegmentDraw3dAdapter::Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer,
                                        qCDebugDrawInfo const& a_roInfo) const
{
    if (!a_roInfo.m_bEmphasis && !a_roInfo.m_bSecondaryEmphasis)
        return;
    qCLine3d const* const pLine = GetLineWith(a_roSubject, 2);
    if (!pLine || !pLine->IsVisible())
        return;
    unsigned int const i = a_roSubject.m_uIndex;
    a_roRenderer.DrawLine(pLine->m_vPoints[i], pLine->m_vPoints[i + 1], 3.0f, a_roInfo.m_cColor, a_roInfo.m_oDefaultOptions);
}

void qCLine3dSegmentMove3dAdapter::Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const
{
    if (qCLine3d* const pLine = GetLineWith(a_roSubject, 2))
    {
        unsigned int const i = a_roSubject.m_uIndex;
        // Moving both ends by the same offset keeps the segment's length and direction; the
        // neighbouring segments share these points and stretch to follow.
        pLine->m_vPoints[i] = pLine->m_vPoints[i] + a_vOffset;
        pLine->m_vPoints[i + 1] = pLine->m_vPoints[i + 1] + a_vOffset;
    }
}

void qCLine3dSegmentDeleteAdapter::Delete(qCSubject const& a_roSubject) const
{
    if (qCLine3d* const pLine = GetLineWith(a_roSubject, 2))
    {
        pLine->RemovePoint(a_roSubject.m_uIndex);
        // The same index again, because the second end has moved down into the freed place.
        // Deleting segment 1 of A B C D gives A C D, then A D, so the neighbours become joined.
        pLine->RemovePoint(a_roSubject.m_uIndex);
    }
}

qCSubject qCLine3dSegmentDuplicateAdapter::Duplicate(qCSubject const& a_roSubject) const
{
    qCLine3d* const pLine = GetLineWith(a_roSubject, 2);
    if (!pLine)
        return qCSubject();
    unsigned int const i = a_roSubject.m_uIndex;
    // Both ends are copied out before the first insertion, which shifts the points and may move
    // their storage.
    qCVec3 const a = pLine->m_vPoints[i];
    qCVec3 const b = pLine->m_vPoints[i + 1];
    // Inserting b first and then a at the same place keeps the line's direction: P0 P1 becomes P0
    // P1 P1, then P0 P0 P1 P1. Segment 1 is the copy, and moving it opens the zero-length joints
    // on either side into real segments.
    pLine->InsertPoint(i + 1, b);
    pLine->InsertPoint(i + 1, a);
    return _qLine3dAdapterAt(a_roSubject, i + 1);
}
