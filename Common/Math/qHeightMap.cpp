// The height map: grid, interpolation, storage, reflection and the editor adapters.
#include "Common/Math/qHeightMap.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Math/qOBox3.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

qIMPLEMENT_CLASS(qCHeightMap);

namespace qHeightMapImpl
{
// One raw block carries at most this many (its byte size is 32-bit): the
// save refuses more rather than write a block that reads back short.
constexpr uint64_t c_uMaxBlockHeights = 0xFFFFFFFFull / 4;
// A count read from an input that cannot bound itself (a text file) is not
// allocated past this; a binary input bounds it by the bytes it has left.
constexpr uint64_t c_uMaxUnboundedHeights = uint64_t(1) << 24;

// Each factor is widened before the 1 is added, so a tile count of 0xFFFFFFFF does not wrap to 0
// there. 4 x 4 tiles give 25 points.
uint64_t PointCount(qCUInt2 const& a_u2Count)
{
    return (uint64_t(a_u2Count.m_uX) + 1) * (uint64_t(a_u2Count.m_uY) + 1);
}

// One axis of UpdatePosition; true when outside.
bool Axis(float a_fCoordinate, float a_fCorner, float a_fExtent, float a_fTile, uint32_t a_uTiles, uint32_t& a_ruTile,
          float& a_rfRatio)
{
    // With corner 10 and tile size 2, coordinate 13 gives d = 3 and u = 1.5, hence tile 1 and
    // ratio 0.5.
    float const d = a_fCoordinate - a_fCorner;
    if (!(d >= 0.0f))                                   // below, or NaN
    {
        a_ruTile = 0;
        a_rfRatio = 0.0f;
        return true;
    }
    // The far edge is expressed as the last tile with ratio 1, not as a tile past the end, so the
    // neighbour indices at + 1 still name grid points. The test for 0 keeps the subtraction from
    // wrapping.
    uint32_t const uLast = a_uTiles ? a_uTiles - 1 : 0;
    // The far edge itself already counts as outside, while the low edge, d = 0, counts as inside.
    if (d >= a_fExtent)
    {
        a_ruTile = uLast;
        a_rfRatio = 1.0f;
        return true;
    }
    float const u = d / a_fTile;
    float const fFloor = std::floor(u);
    // Just inside the far edge u may round up to the tile count.
    if (!(fFloor < static_cast<float>(a_uTiles)))
    {
        // Same tile and ratio as beyond the edge, but the answer is false because the coordinate
        // did lie within the extent.
        a_ruTile = uLast;
        a_rfRatio = 1.0f;
        return false;
    }
    a_ruTile = static_cast<uint32_t>(fFloor);
    a_rfRatio = u - fFloor;
    return false;
}

qCHeightMap* Map(qCSubject const& a_roSubject)
{
    // The cast checks no type, so the subject has to hold a qCHeightMap. Callers test the result
    // for null.
    return static_cast<qCHeightMap*>(a_roSubject.m_oValue.GetValuePtr());
}
} // namespace qHeightMapImpl

// Serialize compares the minor version of loaded data with 0 to choose how the heights are read,
// so a change of that format has to go together with the version set here. m_v2Size is not
// registered, being derived from tile size and count.
void qCHeightMap::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Heightmap"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    _qAddAttribute<qCVec3>(a_roMetaClass, 2376393, "m_v3Corner", _qMemberOffset<qCHeightMap>(&qCHeightMap::m_v3Corner), nullptr);
    _qAddAttribute<qCVec2>(a_roMetaClass, 2376394, "m_v2TileSize", _qMemberOffset<qCHeightMap>(&qCHeightMap::m_v2TileSize),
                           nullptr);
    _qAddAttribute<qCUInt2>(a_roMetaClass, 2376395, "m_u2TilesCount",
                            _qMemberOffset<qCHeightMap>(&qCHeightMap::m_u2TilesCount), nullptr);
    _qAddAttribute<qCTVector<float>>(a_roMetaClass, 2376396, "m_vfHeights",
                                     _qMemberOffset<qCHeightMap>(&qCHeightMap::m_vfHeights), nullptr);
    _qAddProperty<qCHeightMap, &qCHeightMap::GetTileSize, &qCHeightMap::SetTileSize>(a_roMetaClass, 2376397,
                                                                                      "GetTileSize/SetTileSize", "Tile size");
    // Editing the count through this property goes by _UiSetTilesCount and so sets every height to
    // 0.
    _qAddProperty<qCHeightMap, &qCHeightMap::GetTilesCount, &qCHeightMap::_UiSetTilesCount>(
        a_roMetaClass, 2376398, "GetTilesCount/_UiSetTilesCount", "Tiles count");
}

qCHeightMap::qCHeightMap(qCVec2 const& a_vTileSize, qCUInt2 const& a_u2Count) : m_v2TileSize(a_vTileSize), m_u2TilesCount(a_u2Count)
{
    _UpdateSize();
    m_vfHeights.SetLength(static_cast<unsigned int>(qHeightMapImpl::PointCount(a_u2Count)), true);
}

// Has to run after each change of tile size or count, since UpdatePosition takes the far edges
// from m_v2Size. 4 tiles of 0.5 give an extent of 2.
void qCHeightMap::_UpdateSize()
{
    m_v2Size = qCVec2(static_cast<float>(m_u2TilesCount.m_uX) * m_v2TileSize.m_fX,
                      static_cast<float>(m_u2TilesCount.m_uY) * m_v2TileSize.m_fY);
}

void qCHeightMap::CopyFrom(qCHeightMap const& a_roOther)
{
    m_v3Corner = a_roOther.m_v3Corner;
    m_v2TileSize = a_roOther.m_v2TileSize;
    m_u2TilesCount = a_roOther.m_u2TilesCount;
    m_vfHeights = a_roOther.m_vfHeights;
    m_v2Size = a_roOther.m_v2Size;
}

// Heights keep their indices, so the grid stretches or shrinks from its corner. The lower limit
// matters because Axis and ComputeSlope divide by the tile size.
void qCHeightMap::SetTileSize(qCVec2 const& a_vSize)
{
    m_v2TileSize = qCVec2(std::max(a_vSize.m_fX, 0.1f), std::max(a_vSize.m_fY, 0.1f));
    _UpdateSize();
}

void qCHeightMap::SetTilesCount(qCUInt2 const& a_u2Count, float a_fHeight)
{
    // Everything below works from the clamped member, not the argument: a request for 0 x 3
    // becomes 1 x 3 tiles and 2 x 4 = 8 heights. Old heights are not resampled.
    m_u2TilesCount = qCUInt2(std::max(a_u2Count.m_uX, 1u), std::max(a_u2Count.m_uY, 1u));
    _UpdateSize();
    m_vfHeights.Clear();
    m_vfHeights.SetLength(static_cast<unsigned int>(qHeightMapImpl::PointCount(m_u2TilesCount)), true);
    for (float& r : m_vfHeights)
        r = a_fHeight;
}

// Saving and loading must go through the same fields in the same order; the base class part comes
// first in both.
bool qCHeightMap::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
    {
        unsigned int uCount = m_vfHeights.GetLength();
        if (uCount > qHeightMapImpl::c_uMaxBlockHeights)
            return false;
        // The extent is written although it is derived, and the load reads it at the same place to
        // stay in step.
        if (!m_v3Corner.Serialize(a_roSerializer, nullptr) || !m_v2Size.Serialize(a_roSerializer, nullptr)
            || !m_v2TileSize.Serialize(a_roSerializer, nullptr) || !m_u2TilesCount.Serialize(a_roSerializer, nullptr))
            return false;
        a_roSerializer.AddDebug("typeof(qCTVector<t_Object>)");
        // An empty vector writes its count alone; the load skips the block for 0 in the same way.
        return a_roSerializer.Serialize(uCount, nullptr)
            && (uCount == 0 || a_roSerializer.Serialize(static_cast<void*>(m_vfHeights.GetData()), uCount * 4, "Bytes"));
    }
    // Read aside, checked whole, then taken.
    qCVec3 vCorner;
    qCVec2 vSize, vTileSize;
    qCUInt2 u2Count;
    qCTVector<float> vfHeights;
    if (!vCorner.Serialize(a_roSerializer, nullptr) || !vSize.Serialize(a_roSerializer, nullptr)
        || !vTileSize.Serialize(a_roSerializer, nullptr) || !u2Count.Serialize(a_roSerializer, nullptr))
        return false;
    // Minor 0 data holds the heights as a serialized vector, so the count and raw block of the
    // other branch do not apply to it.
    if (a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        if (!qSTSerialize<qCTVector<float>>::Serialize(a_roSerializer, vfHeights, nullptr))
            return false;
    }
    else
    {
        a_roSerializer.AddDebug("typeof(qCTVector<t_Object>)");
        unsigned int uCount = 0;
        if (!a_roSerializer.Serialize(uCount, nullptr))
            return false;
        // ~0 stands for an input that cannot tell what it has left; the byte test then cannot fail
        // and the fixed limit takes over. With 100 bytes left, a count of 1000 needs 4000 and is
        // refused before anything is allocated.
        unsigned long long const uLeft = a_roSerializer.GetRemainingInput();
        if (uCount > qHeightMapImpl::c_uMaxBlockHeights || uint64_t(uCount) * 4 > uLeft
            || (uLeft == ~0ull && uCount > qHeightMapImpl::c_uMaxUnboundedHeights))
            return false;
        vfHeights.SetLength(uCount, true);
        if (uCount && !a_roSerializer.Serialize(static_cast<void*>(vfHeights.GetData()), uCount * 4, "Bytes"))
            return false;
    }
    // The negated comparison also catches NaN, and isfinite catches infinity. Such a size is
    // replaced instead of failing the load.
    for (float* pf : {&vTileSize.m_fX, &vTileSize.m_fY})
        if (!(*pf > 0.0f) || !std::isfinite(*pf))
            *pf = 0.1f;
    // Raised before the comparison, so a stored count of 0 x 0 is treated as 1 x 1 and needs
    // exactly 4 heights.
    u2Count = qCUInt2(std::max(u2Count.m_uX, 1u), std::max(u2Count.m_uY, 1u));
    if (qHeightMapImpl::PointCount(u2Count) != vfHeights.GetLength())
        return false;
    // No grid member has changed up to here, so a load refused above leaves the previous grid in
    // place.
    m_v3Corner = vCorner;
    m_v2TileSize = vTileSize;
    m_u2TilesCount = u2Count;
    m_vfHeights = vfHeights;
    _UpdateSize();                                      // the stored extent is not trusted
    return true;
}

// The result's second component is the world z, not y.
qCVec2 qCHeightMap::GetPointXZ(qCUInt2 const& a_u2Ij) const
{
    return qCVec2(static_cast<float>(a_u2Ij.m_uX) * m_v2TileSize.m_fX + m_v3Corner.m_fX,
                  static_cast<float>(a_u2Ij.m_uY) * m_v2TileSize.m_fY + m_v3Corner.m_fZ);
}

qCVec3 qCHeightMap::GetPoint(qCUInt2 const& a_u2Ij) const
{
    qCVec2 const v = GetPointXZ(a_u2Ij);
    // m_uX must not exceed the tile count in x, because a larger one runs on into the next row's
    // heights. An index past the last height yields the corner's y and no error.
    uint64_t const uIndex = uint64_t(a_u2Ij.m_uY) * GetPointCountX() + a_u2Ij.m_uX;
    float const h = uIndex < m_vfHeights.GetLength() ? m_vfHeights[static_cast<unsigned int>(uIndex)] : 0.0f;
    return qCVec3(v.m_fX, h + m_v3Corner.m_fY, v.m_fY);
}

qCVec3 qCHeightMap::GetPoint(unsigned int a_uIndex) const
{
    unsigned int const uRow = GetPointCountX();
    // Undoes the row by row numbering: with 4 tiles across, a row has 5 points, and index 7 is
    // point (2, 1).
    return GetPoint(qCUInt2(a_uIndex % uRow, a_uIndex / uRow));
}

// Fills the record the Compute methods read. It holds indices and ratios, not heights, so edited
// heights show through it, but it has to be updated again after the corner, tile size or tile
// count changes.
bool qCHeightMap::UpdatePosition(qCHeightMapPosition& a_rPosition, qCVec2 const& a_vXZ) const
{
    bool const bOutX = qHeightMapImpl::Axis(a_vXZ.m_fX, m_v3Corner.m_fX, m_v2Size.m_fX, m_v2TileSize.m_fX, m_u2TilesCount.m_uX,
                                            a_rPosition.m_uTileX, a_rPosition.m_fRatioX);
    // Kept as a separate statement so that the z fields are filled even when x is already outside.
    bool const bOutZ = qHeightMapImpl::Axis(a_vXZ.m_fY, m_v3Corner.m_fZ, m_v2Size.m_fY, m_v2TileSize.m_fY, m_u2TilesCount.m_uY,
                                            a_rPosition.m_uTileZ, a_rPosition.m_fRatioZ);
    uint32_t const uRow = m_u2TilesCount.m_uX + 1;
    // For 4 x 4 tiles and tile (1, 2), a row is 5 long and b is 11; the other corners are 12, 16
    // and 17.
    uint32_t const b = a_rPosition.m_uTileZ * uRow + a_rPosition.m_uTileX;
    a_rPosition.m_uIndex00 = b;
    a_rPosition.m_uIndex10 = b + 1;
    a_rPosition.m_uIndex01 = b + uRow;
    a_rPosition.m_uIndex11 = b + uRow + 1;
    return bOutX || bOutZ;
}

// Reverses UpdatePosition. For a position that was clamped it gives the point on the edge, not the
// one asked for.
qCVec2 qCHeightMap::ComputePositionXZ(qCHeightMapPosition const& a_o) const
{
    return qCVec2((static_cast<float>(a_o.m_uTileX) + a_o.m_fRatioX) * m_v2TileSize.m_fX + m_v3Corner.m_fX,
                  (static_cast<float>(a_o.m_uTileZ) + a_o.m_fRatioZ) * m_v2TileSize.m_fY + m_v3Corner.m_fZ);
}

float qCHeightMap::ComputeHeight(qCHeightMapPosition const& a_o) const
{
    float const fx = a_o.m_fRatioX, fz = a_o.m_fRatioZ;
    // Blends along x on both z edges of the tile, then between those results along z. Heights 0,
    // 4, 0, 8 in index order 00, 10, 01, 11 with ratios 0.25 and 0.5 give 1 and 2, hence 1.5
    // before the corner's y.
    return (1.0f - fz) * ((1.0f - fx) * _H(a_o.m_uIndex00) + fx * _H(a_o.m_uIndex10))
         + fz * ((1.0f - fx) * _H(a_o.m_uIndex01) + fx * _H(a_o.m_uIndex11)) + m_v3Corner.m_fY;
}

float qCHeightMap::ComputeHeight(qCVec2 const& a_vXZ) const
{
    qCHeightMapPosition o;
    // The outside flag is dropped, so a position off the map gets the height at the clamped edge.
    UpdatePosition(o, a_vXZ);
    return ComputeHeight(o);
}

// Derivative of the bilinear height, in height per ground unit. The x slope varies only with the z
// ratio and the reverse; the corner's y cancels out. Heights 0, 2, 0, 4 at z ratio 0.5 and tile
// size 2 give an x slope of (1 + 2) / 2 = 1.5.
qCVec2 qCHeightMap::ComputeSlope(qCHeightMapPosition const& a_o) const
{
    float const fx = a_o.m_fRatioX, fz = a_o.m_fRatioZ;
    float const h00 = _H(a_o.m_uIndex00), h10 = _H(a_o.m_uIndex10), h01 = _H(a_o.m_uIndex01), h11 = _H(a_o.m_uIndex11);
    return qCVec2(((1.0f - fz) * (h10 - h00) + fz * (h11 - h01)) / m_v2TileSize.m_fX,
                  ((1.0f - fx) * (h01 - h00) + fx * (h11 - h10)) / m_v2TileSize.m_fY);
}

void qCHeightMap::ComputeTangents(qCHeightMapPosition const& a_o, qCVec3& a_rvTangentX, qCVec3& a_rvTangentZ) const
{
    qCVec2 const g = ComputeSlope(a_o);
    // Scaled to unit length; the 1 under the root keeps the divisor above zero on flat ground,
    // where the result is (1, 0, 0).
    a_rvTangentX = qCVec3(1.0f, g.m_fX, 0.0f) * (1.0f / std::sqrt(g.m_fX * g.m_fX + 1.0f));
    a_rvTangentZ = qCVec3(0.0f, g.m_fY, 1.0f) * (1.0f / std::sqrt(g.m_fY * g.m_fY + 1.0f));
}

qCVec3 qCHeightMap::ComputeNormal(qCHeightMapPosition const& a_o) const
{
    qCVec2 const g = ComputeSlope(a_o);
    // This is the cross product of the unscaled z and x tangents, in that order, which makes y
    // positive. A slope of (1, 0) gives about (-0.71, 0.71, 0).
    return qCVec3(-g.m_fX, 1.0f, -g.m_fY) * (1.0f / std::sqrt(g.m_fX * g.m_fX + g.m_fY * g.m_fY + 1.0f));
}

void qCHeightMap::ComputeBoundingBox(qCBox3& a_rBox) const
{
    // Without heights the box is flat at the corner's y.
    float fMin = 0.0f, fMax = 0.0f;
    if (m_vfHeights.GetLength())
    {
        fMin = FLT_MAX;
        // -FLT_MAX and not FLT_MIN, which is the smallest positive normal float and would hide a
        // map lying wholly below zero.
        fMax = -FLT_MAX;
        for (float f : m_vfHeights)
        {
            fMin = std::min(fMin, f);
            fMax = std::max(fMax, f);
        }
    }
    a_rBox = qCBox3(qCVec3(m_v3Corner.m_fX, fMin + m_v3Corner.m_fY, m_v3Corner.m_fZ),
                    qCVec3(static_cast<float>(m_u2TilesCount.m_uX) * m_v2TileSize.m_fX + m_v3Corner.m_fX, fMax + m_v3Corner.m_fY,
                           static_cast<float>(m_u2TilesCount.m_uY) * m_v2TileSize.m_fY + m_v3Corner.m_fZ));
}

// ----------------------------------------------------------------- adapters

bool qCHeightMapPick3dAdapter::GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const
{
    qCHeightMap const* const p = qHeightMapImpl::Map(a_roSubject);
    if (!p)
        return false;
    // The map has no rotation of its own, so only the axis-aligned part of the oriented box is
    // written.
    p->ComputeBoundingBox(a_roBox.m_b3Box);
    return true;
}

void qCHeightMapDraw3dAdapter::Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer,
                                    qCDebugDrawInfo const& a_roInfo) const
{
    qCHeightMap const* const p = qHeightMapImpl::Map(a_roSubject);
    if (!p)
        return;
    // One more line than tiles on each axis: 4 x 4 tiles draw 5 + 5 strips of 5 points.
    uint32_t const uColumns = p->m_u2TilesCount.m_uX + 1, uRows = p->m_u2TilesCount.m_uY + 1;
    qCTVector<qCVec3> vStrip;
    for (uint32_t i = 0; i < uColumns; ++i)
    {
        // The same vector is emptied and refilled for each strip.
        vStrip.SetLength(0, false);
        for (uint32_t j = 0; j < uRows; ++j)
            vStrip.AddParam(p->GetPoint(qCUInt2(i, j)));
        a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(vStrip.GetData(), vStrip.GetLength()), a_roInfo.m_oDefaultOptions);
    }
    for (uint32_t j = 0; j < uRows; ++j)
    {
        vStrip.SetLength(0, false);
        for (uint32_t i = 0; i < uColumns; ++i)
            vStrip.AddParam(p->GetPoint(qCUInt2(i, j)));
        a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(vStrip.GetData(), vStrip.GetLength()), a_roInfo.m_oDefaultOptions);
    }
}

// Moving the corner carries the whole map along, its y included, since points and heights are
// computed relative to it. The stored heights and the extent stay as they are.
void qCHeightMapMove3dAdapter::Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const
{
    if (qCHeightMap* const p = qHeightMapImpl::Map(a_roSubject))
        p->m_v3Corner = p->m_v3Corner + a_vOffset;
}

bool qCHeightMapPtPick3dAdapter::GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const
{
    qCHeightMap const* const p = qHeightMapImpl::Map(a_roSubject);
    // The index is checked on each call, as a subject may still name a point that a smaller tile
    // count has removed.
    if (!p || !p->HasHeight(a_roSubject.m_uIndex))
        return false;
    qCVec3 const c = p->GetPoint(a_roSubject.m_uIndex);
    a_roBox.m_b3Box = qCBox3(c - qCVec3(0.2f, 0.2f, 0.2f), c + qCVec3(0.2f, 0.2f, 0.2f));
    return true;
}

void qCHeightMapPtDraw3dAdapter::Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer,
                                      qCDebugDrawInfo const& a_roInfo) const
{
    qCHeightMap const* const p = qHeightMapImpl::Map(a_roSubject);
    if (!p || !p->HasHeight(a_roSubject.m_uIndex) || !(a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis))
        return;
    // GetPoint includes the corner, so the box sits at the world position. It is half as wide as
    // the pick box, which leaves a margin around the drawn one.
    qCVec3 const c = p->GetPoint(a_roSubject.m_uIndex);
    a_roRenderer.DrawAABox(c - qCVec3(0.1f, 0.1f, 0.1f), c + qCVec3(0.1f, 0.1f, 0.1f),
                           qCImDrawOpt(a_roInfo.m_oDefaultOptions, a_roInfo.m_cColor));
}

void qCHeightMapPtMove3dAdapter::Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const
{
    qCHeightMap* const p = qHeightMapImpl::Map(a_roSubject);
    // A point's x and z follow from its index and cannot be moved, so an offset of (3, 0.5, 1)
    // only raises the height by 0.5.
    if (p && p->HasHeight(a_roSubject.m_uIndex))
        p->m_vfHeights[a_roSubject.m_uIndex] += a_vOffset.m_fY;
}
