// qCHeightMap: a regular grid of heights on the ground plane (x, z; y up),
// answering the interpolated height, tangents, normal and slope at a ground
// position through a cached position record, stored with its heights as one
// raw block, and six editor adapters for the whole map and its points. A
// loaded map always has as many heights as its grid points.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qEditorAccess3d.h"
#include "Common/Math/qInt2.h"
#include "Common/Reflection/qEditorAccess.h"
#include "Common/Serialization/qSerializable.h"

struct qCHeightMapPosition
{
    uint32_t m_uTileX = 0;
    uint32_t m_uTileZ = 0;
    float m_fRatioX = 0.0f;                             // 0 to 1 inside the tile
    float m_fRatioZ = 0.0f;
    uint32_t m_uIndex00 = 0;                            // heights of (tile x, tile z), (x + 1, z), (x, z + 1), (x + 1, z + 1)
    uint32_t m_uIndex10 = 0;
    uint32_t m_uIndex01 = 0;
    uint32_t m_uIndex11 = 0;
};

class qCHeightMap : public qISerializable
{
    qDECLARE_CLASS(qCHeightMap, qISerializable, 2376392)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCVec3 m_v3Corner;                                  // grid point (0, 0); its y is added to every height
    qCVec2 m_v2Size;                                    // tiles x tile size, per axis
    qCVec2 m_v2TileSize;
    qCUInt2 m_u2TilesCount;
    qCTVector<float> m_vfHeights;                       // point (i, j) at j x (tiles x + 1) + i

    qCHeightMap() : qCHeightMap(qCVec2(1.0f, 1.0f), qCUInt2(4, 4)) {}   // the reflection's: 25 heights
    qCHeightMap(qCVec2 const& a_vTileSize, qCUInt2 const& a_u2Count);    // taken as given, heights 0
    qCHeightMap(qCHeightMap const&) = default;

    // Corner, extent, tile size and count, then the heights as one raw block
    // (a float vector in minor 0 data). A load is checked whole before it
    // changes anything: a tile size not above 0 becomes 0.1, a count of 0
    // becomes 1, and heights that do not fit the grid are refused.
    bool Serialize(qISerializer& a_roSerializer) override;
    virtual void CopyFrom(qCHeightMap const& a_roOther);
    virtual void SetTilesCount(qCUInt2 const& a_u2Count, float a_fHeight);   // each at least 1; every height reset

    qCVec2 const& GetTileSize() const { return m_v2TileSize; }
    qCUInt2 const& GetTilesCount() const { return m_u2TilesCount; }
    void SetTileSize(qCVec2 const& a_vSize);            // each at least 0.1
    void _UiSetTilesCount(qCUInt2 const& a_u2Count) { SetTilesCount(a_u2Count, 0.0f); }

    qCVec2 GetPointXZ(qCUInt2 const& a_u2Ij) const;
    qCVec3 GetPoint(qCUInt2 const& a_u2Ij) const;
    qCVec3 GetPoint(unsigned int a_uIndex) const;
    // True when the position lay outside on either axis (it is then clamped);
    // NaN counts as outside, at the low edge.
    bool UpdatePosition(qCHeightMapPosition& a_rPosition, qCVec2 const& a_vXZ) const;
    qCVec2 ComputePositionXZ(qCHeightMapPosition const& a_oPosition) const;
    float ComputeHeight(qCHeightMapPosition const& a_oPosition) const;
    float ComputeHeight(qCVec2 const& a_vXZ) const;     // through UpdatePosition
    qCVec2 ComputeSlope(qCHeightMapPosition const& a_oPosition) const;
    void ComputeTangents(qCHeightMapPosition const& a_oPosition, qCVec3& a_rvTangentX, qCVec3& a_rvTangentZ) const;
    qCVec3 ComputeNormal(qCHeightMapPosition const& a_oPosition) const;
    void ComputeBoundingBox(qCBox3& a_rBox) const;

    unsigned int GetPointCountX() const { return m_u2TilesCount.m_uX + 1; }
    bool HasHeight(unsigned int a_uIndex) const { return a_uIndex < m_vfHeights.GetLength(); }

private:
    void _UpdateSize();
    float _H(uint32_t a_uIndex) const { return a_uIndex < m_vfHeights.GetLength() ? m_vfHeights[a_uIndex] : 0.0f; }
};

// ---------------------------------------------------------- editor adapters
// The subject's object is the height map; the point adapters take its index as a height index.

class qCHeightMapPick3dAdapter : public qIPick3dAccess
{
public:
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override;
};

class qCHeightMapDraw3dAdapter : public qIDraw3dAccess
{
public:
    // A strip per grid column, then one per grid row.
    void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCHeightMapMove3dAdapter : public qIMove3dAccess
{
public:
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override;   // the corner
};

class qCHeightMapPtPick3dAdapter : public qIPick3dAccess
{
public:
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override;   // half size 0.2
};

class qCHeightMapPtDraw3dAdapter : public qIDraw3dAccess
{
public:
    // Only for an emphasised point: a box of half size 0.1.
    void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCHeightMapPtMove3dAdapter : public qIMove3dAccess
{
public:
    qCAxisFreedom GetFreedom(qCSubject const&) const override { return qCAxisFreedom::Y; }
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override;   // the height by the offset's y
};
