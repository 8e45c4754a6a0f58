// The stored forms of triangle meshes, their vertex layers and mesh instance
// sets. One routine per class does both directions. Reads refuse what would
// leave the mesh inconsistent (indices past the vertices, blocks of another
// size than their counts, counts the input cannot hold) and leave an empty
// mesh behind.
#include "Common/Math/qQuantizer.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// Reads and writes a mesh as a version, triangles, vertices, bone names, one unused string and the
// layers. qCMeshStream carries the state of one such pass: the compact triangle forms leave it the
// vertex count that the compact vertex form needs, so that order is fixed. Layers are stored by
// their own classes and brought to the mesh's vertex count on loading. A count read here is
// checked against the bytes left before memory is sized by it, and a failed read empties the mesh
// or the instance set.
constexpr unsigned int c_uMeshVersion = 3;
// Instance sets load at exactly this version; meshes load at any version up to c_uMeshVersion.
constexpr unsigned int c_uInstancesVersion = 1;
constexpr unsigned int c_uCompactLevels = 65535;   // top code 65534

// A byte block sized by a count read from the input: refused when it cannot fit.
bool _qSizeBlock(qISerializer& a_roSerializer, unsigned long long a_uBytes, qCTVector<unsigned char>& a_rvBlock)
{
    // Callers pass the size as a 64-bit product so that it cannot wrap before this test:
    // 2,000,000,000 triangles of 12 bytes come to 24,000,000,000 and are refused. The second limit
    // applies to loads only, as a save has no input to measure.
    if (a_uBytes > 0xFFFFFFFFull || (!a_roSerializer.IsSaving() && a_uBytes > a_roSerializer.GetRemainingInput()))
        return false;
    a_rvBlock.SetLength(static_cast<unsigned int>(a_uBytes), true);
    if (a_uBytes)
        std::memset(a_rvBlock.GetData(), 0, a_uBytes);
    return true;
}

// Low byte first whatever the machine's byte order: 0x1234 is stored as 0x34, 0x12. Bits above the
// sixteenth are dropped. _qGet16 is the inverse.
void _qPut16(unsigned char* a_p, unsigned int a_u)
{
    a_p[0] = static_cast<unsigned char>(a_u);
    a_p[1] = static_cast<unsigned char>(a_u >> 8);
}
unsigned int _qGet16(unsigned char const* a_p) { return a_p[0] | (a_p[1] << 8); }

bool _qIsFinite(qCFloatQuantizer const& a_ro) { return std::isfinite(a_ro.GetRangeMin()) && std::isfinite(a_ro.GetRangeMax()); }
// Callers run this right after the ranges are serialized, in both directions, so a range with an
// infinite or NaN end stops a save as well as a load before any code is converted.
template <class Q> bool _qAreFinite(Q const& a_ro)
{
    for (qCFloatQuantizer const& r : a_ro.m_aoAxes)
        if (!_qIsFinite(r))
            return false;
    return true;
}

// Bits per index of the "MinimumBits" form: those of V - 1, 0 below 2 vertices.
unsigned int _qIndexBits(unsigned int a_uVertices)
{
    // Counts the bits of the highest index: 5 vertices give 4, binary 100, so 3 bits; 256 give
    // 255, so 8. With 0 or 1 vertex the loop does not run.
    unsigned int uBits = 0;
    for (unsigned int u = a_uVertices < 2 ? 0 : a_uVertices - 1; u; u >>= 1)
        ++uBits;
    return uBits;
}

// Chosen by the vertex count, not the highest index: 255 vertices take 1 byte, 256 take 2 and
// 65536 take 4. Writer and reader both derive the width from the stored count, so other limits
// here would misread existing files.
unsigned int _qIndexBytes(unsigned int a_uVertices) { return a_uVertices <= 255 ? 1 : a_uVertices <= 65535 ? 2 : 4; }

// The skinning layer's form over all records: the largest DetectForm.
unsigned int _qMeshForm(qCTVector<qSSkinningWeights> const& a_vWeights)
{
    // One record of a larger form decides for all, so forms 1, 1 and 2 give 2. An empty layer
    // gives 0.
    unsigned int uForm = 0;
    for (qSSkinningWeights const& r : a_vWeights)
    {
        unsigned int uUnused = 0;
        unsigned int const u = r.DetectForm(uUnused);
        uForm = u > uForm ? u : uForm;
    }
    return uForm;
}

// The legacy vertex of versions 0 and 1.
struct qSLegacyVertex
{
    qCVec3 m_vPosition, m_vNormal;
    qCVec2 m_vTexCoord;
    qSSkinningWeights m_oWeights;
    qCVec3 m_vBinormal, m_vTangent;
    qCColor m_cColor{0.0f, 0.0f, 0.0f, 0.0f};

    bool Serialize(qISerializer& a_roSerializer, char const*)
    {
        // The call order is the file's layout, with the binormal before the tangent; && keeps that
        // order and stops at the first failure.
        return m_vPosition.Serialize(a_roSerializer, "") && m_vNormal.Serialize(a_roSerializer, "")
            && m_vTexCoord.Serialize(a_roSerializer, "") && m_oWeights.Serialize(a_roSerializer, "")
            && m_vBinormal.Serialize(a_roSerializer, "") && m_vTangent.Serialize(a_roSerializer, "")
            && qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cColor, "");
    }
};

template <class T> bool _qSerializeVector(qISerializer& a_roSerializer, qCTVector<T>& a_rv)
{
    return qSTSerialize<qCTVector<T>>::Serialize(a_roSerializer, a_rv, "");
}

// A vector of records whose values, stored one by one, are their bytes in
// memory order (floats and u32s, no padding): files that take raw bytes get
// the array at once, with the same bytes; others go value by value.
template <class T> bool _qSerializeRecords(qISerializer& a_roSerializer, qCTVector<T>& a_rv)
{
    // The assertion covers only part of the condition. That there is no padding, and that T's
    // Serialize visits the fields in memory order, must be kept by hand whenever qSTriangle or
    // qSVertex changes.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
    if (!a_roSerializer.SerializeRawBytes(nullptr, 0))
        return _qSerializeVector(a_roSerializer, a_rv);
    if (a_roSerializer.IsSaving())
    {
        a_roSerializer.AddDebug("typeof(_qCVector)");
        unsigned int uCount = a_rv.GetLength();
        return a_roSerializer.Serialize(uCount, "Vector.Length")
            && a_roSerializer.SerializeRawBytes(a_rv.GetData(), uCount * static_cast<unsigned int>(sizeof(T)));
    }
    a_rv.Clear();
    unsigned int uCount = 0;
    bool bLegacy = false;
    // The product is taken in 64 bits: 100,000,000 vertices of 48 bytes make 4,800,000,000, which
    // 32 bits would wrap to 505,032,704.
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy) || 1ull * uCount * sizeof(T) > a_roSerializer.GetRemainingInput())
        return false;
    a_rv.SetLength(uCount, true);
    if (!a_roSerializer.SerializeRawBytes(a_rv.GetData(), uCount * static_cast<unsigned int>(sizeof(T))))
        return false;
    unsigned int uEnd = 0;
    // The legacy form has one more u32 after the elements; left unread, it would be taken for the
    // start of the next field.
    return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
}
} // namespace

// ------------------------------------------------------------------ records

bool qSTriangle::Serialize(qISerializer& a_roSerializer, char const*)
{
    return a_roSerializer.Serialize(m_auIndices[0], "") && a_roSerializer.Serialize(m_auIndices[1], "")
        && a_roSerializer.Serialize(m_auIndices[2], "");
}

bool qSVertex::Serialize(qISerializer& a_roSerializer, char const*)
{
    return m_v3Position.Serialize(a_roSerializer, "") && m_v3Normal.Serialize(a_roSerializer, "")
        && m_v2TexCoord.Serialize(a_roSerializer, "") && qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cColor, "");
}

bool qSSkinningWeights::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Index and weight alternate in the file. A failure part way leaves the pairs before it
    // already overwritten.
    for (unsigned int k = 0; k < 4; ++k)
        if (!a_roSerializer.Serialize(m_auIndices[k], "") || !a_roSerializer.Serialize(m_afWeights[k], ""))
            return false;
    return true;
}

// ------------------------------------------------------------------ layers

bool qIVertexLayer::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sName, "");
}

namespace
{
// After a read: the length the reading mesh asked for, when it came first.
template <class L> bool _qEndLayerRead(L& a_roLayer, bool a_bOk)
{
    // A failed read leaves no partial data. A count of ~0u means no mesh has asked for a length
    // yet, and the layer keeps what it read; otherwise 10 stored elements under a mesh of 12
    // vertices are resized to 12.
    if (!a_bOk)
        a_roLayer.m_vtData.Clear();
    else if (a_roLayer.m_uExpectedCount != ~0u)
        a_roLayer.SetVerticesCount(a_roLayer.m_uExpectedCount);
    return a_bOk;
}

// The "L16" form: u32 count, the auto-calibrated 16-bit codes.
template <class V, unsigned int t_uAxes>
bool _qSerializeL16(qISerializer& a_roSerializer, qCTVector<V>& a_rv)
{
    unsigned int uCount = a_rv.GetLength();
    if (!a_roSerializer.Serialize(uCount, ""))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        // Checked before SetLength. Each element takes two bytes per axis, so 1000 two-axis
        // vectors need 4000 bytes of input.
        if (uCount > c_uMaxSerializedVectorLength || 1ull * uCount * t_uAxes * 2 > a_roSerializer.GetRemainingInput())
            return false;
        a_rv.SetLength(uCount, true);
    }
    qCTBuffer<V> av(a_rv.GetData(), a_rv.GetLength());
    qCTVecLinearQuantizer<V, t_uAxes> oQuantizer;
    // Only a save calibrates. A load takes the ranges from the file in the call below, ahead of
    // the codes that depend on them.
    if (a_roSerializer.IsSaving())
    {
        qCTVecLinearQuantizerCalibration<V, t_uAxes> oCalibration;
        oCalibration.Add(qCTBuffer<V const>(av));
        oQuantizer.Set(oCalibration, c_uCompactLevels);
    }
    return oQuantizer.Serialize(a_roSerializer, "") && _qAreFinite(oQuantizer)
        && oQuantizer.template SerializeQuantized<uint16_t>(a_roSerializer, av);
}
} // namespace

namespace
{
// What every layer with a format stores first: the serializable part, the
// name, then the format byte (a_uWritten when saving), except in data stored
// at class minor 0, which hold the element vector alone (a_rbOldForm).
bool _qLayerHead(qIVertexLayer& a_roLayer, qISerializer& a_roSerializer, unsigned char a_uWritten, unsigned char& a_ruFormat,
                 bool& a_rbOldForm)
{
    // Qualified so that the base part runs alone; a virtual call would enter the layer's own
    // Serialize, which calls this function again.
    if (!a_roLayer.qIVertexLayer::Serialize(a_roSerializer))
        return false;
    a_rbOldForm = !a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(a_roLayer.GetClassId()).m_uMinor == 0;
    a_ruFormat = a_uWritten;
    // With old data no format byte is read and a_ruFormat comes back as a_uWritten, so callers
    // must look at a_rbOldForm before using it.
    return a_rbOldForm || a_roSerializer.Serialize(a_ruFormat, "");
}
} // namespace

bool qCVec2VertexLayer::Serialize(qISerializer& a_roSerializer)
{
    unsigned char uFormat = 0;
    bool bOldForm = false;
    if (!_qLayerHead(*this, a_roSerializer, static_cast<unsigned char>(m_uFormat), uFormat, bOldForm))
        return a_roSerializer.IsSaving() ? false : _qEndLayerRead(*this, false);
    // The layer takes on the stored format, so a later save repeats it. Old data names none and
    // leaves the layer's own setting.
    if (!bOldForm)
        m_uFormat = uFormat;
    // Any format but 0 is taken as L16 here, unlike in the three-component layer, where only L16
    // itself is.
    bool const bOk = bOldForm || uFormat == 0 ? _qSerializeVector(a_roSerializer, m_vtData)
                                              : _qSerializeL16<qCVec2, 2>(a_roSerializer, m_vtData);
    return a_roSerializer.IsSaving() ? bOk : _qEndLayerRead(*this, bOk);
}

bool qCVec3VertexLayer::Serialize(qISerializer& a_roSerializer)
{
    // "A16B15" would store nothing a reader could use: such a layer is written plain.
    unsigned char uFormat = 0;
    bool bOldForm = false;
    // Only the stored byte is replaced; m_uFormat keeps its value in memory.
    unsigned char const uWritten = static_cast<unsigned char>(m_uFormat == qSVec3VertexLayerSerializationFormat::A16B15 ? 0 : m_uFormat);
    if (!_qLayerHead(*this, a_roSerializer, uWritten, uFormat, bOldForm))
        return a_roSerializer.IsSaving() ? false : _qEndLayerRead(*this, false);
    // Format 0 or any value but L16 holds the plain vector, as the reader takes it.
    if (a_roSerializer.IsSaving())
        return uFormat == qSVec3VertexLayerSerializationFormat::L16 ? _qSerializeL16<qCVec3, 3>(a_roSerializer, m_vtData)
                                                                    : _qSerializeVector(a_roSerializer, m_vtData);
    if (!bOldForm)
        m_uFormat = uFormat;
    if (!bOldForm && uFormat == qSVec3VertexLayerSerializationFormat::A16B15)
    {
        m_vtData.Clear();   // no data: the mesh gives it zeros
        return _qEndLayerRead(*this, true);
    }
    return _qEndLayerRead(*this, !bOldForm && uFormat == qSVec3VertexLayerSerializationFormat::L16
                                     ? _qSerializeL16<qCVec3, 3>(a_roSerializer, m_vtData)
                                     : _qSerializeVector(a_roSerializer, m_vtData));
}

bool qCVec4VertexLayer::Serialize(qISerializer& a_roSerializer)
{
    // This layer has no format byte, so it handles the base part directly instead of through
    // _qLayerHead.
    if (!qIVertexLayer::Serialize(a_roSerializer))
        return false;
    bool const bOk = _qSerializeVector(a_roSerializer, m_vtData);
    return a_roSerializer.IsSaving() ? bOk : _qEndLayerRead(*this, bOk);
}

bool qCSkinningVertexLayer::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned char uFormat = 0;
    bool bOldForm = false;
    if (!_qLayerHead(*this, a_roSerializer, static_cast<unsigned char>(m_uFormat), uFormat, bOldForm))
        return bSaving ? false : _qEndLayerRead(*this, false);
    if (bOldForm)
        return _qEndLayerRead(*this, _qSerializeVector(a_roSerializer, m_vtData));
    m_uFormat = uFormat;
    bool bOk = true;
    if (uFormat != qSSkinningVertexLayerSerializationFormat::Plain)
    {
        // The compact records, then (below) the whole vector, which wins on reading.
        unsigned int uCount = m_vtData.GetLength();
        // The form describes the whole layer and is stored once; form 0 has no records and goes
        // straight to the full vector.
        unsigned char uForm = static_cast<unsigned char>(bSaving ? _qMeshForm(m_vtData) : 0);
        bOk = a_roSerializer.Serialize(uCount, "") && (bSaving || uCount <= a_roSerializer.GetRemainingInput())
            && a_roSerializer.Serialize(uForm, "");
        for (unsigned int v = 0; bOk && v < uCount && uForm != 0; ++v)
        {
            // While reading this is scratch: the values are dropped, but their bytes must be
            // consumed to reach the full vector.
            qSSkinningWeights oRecord;
            if (bSaving)
                oRecord = m_vtData[v];
            if (uForm == 1)
            {
                bOk = a_roSerializer.Serialize(oRecord.m_auIndices[0], "u8BoneIndex0");
                continue;
            }
            if (uForm != 2)
                continue;
            unsigned int uUnused = 0;
            unsigned int const uRecordForm = oRecord.DetectForm(uUnused);
            // When saving, a form 2 record with one slot unused gives 3, followed by three indices
            // and two weights, as the last weight is not stored. When reading, the value computed
            // here is overwritten by the stored one.
            unsigned char uUsed = static_cast<unsigned char>(uRecordForm == 0 ? 0 : uRecordForm == 1 ? 1 : 4 - uUnused);
            // The limit of 4 keeps a count from the input inside the record's four slots.
            bOk = a_roSerializer.Serialize(uUsed, "") && uUsed <= 4;
            for (unsigned int k = 0; bOk && k < uUsed; ++k)
                bOk = a_roSerializer.Serialize(oRecord.m_auIndices[k], "u8BoneIndex");
            for (unsigned int k = 0; bOk && k + 1 < uUsed; ++k)
            {
                unsigned short uWeight = static_cast<unsigned short>(qCFloatQuantizer::UnsignedNorm16.Quantize(oRecord.m_afWeights[k]));
                bOk = a_roSerializer.Serialize(uWeight, "u16Weight");
            }
        }
    }
    bOk = bOk && _qSerializeVector(a_roSerializer, m_vtData);
    return bSaving ? bOk : _qEndLayerRead(*this, bOk);
}

// ------------------------------------------------------------------ mesh

namespace
{
// The state of one save or load of one mesh. It holds references, so the mesh and the serializer
// must outlive it.
class qCMeshStream
{
public:
    qCMeshStream(qSTriangleMesh& a_roMesh, qISerializer& a_roSerializer)
        : m_roMesh(a_roMesh), m_roSerializer(a_roSerializer), m_bSaving(a_roSerializer.IsSaving())
    {
    }

    bool Run();

private:
    bool _Triangles(unsigned int a_uVersion);
    bool _SmallestIntegerTriangles();
    bool _MinimumBitsTriangles();
    bool _Vertices(unsigned int a_uVersion);
    bool _CompactVertices(unsigned int a_uFormat);
    bool _LegacyVertices(unsigned int a_uVersion);
    bool _Layers();
    bool _IndicesInRange() const;

    qSTriangleMesh& m_roMesh;
    qISerializer& m_roSerializer;
    bool const m_bSaving;
    unsigned int m_uVertexCount = 0;   // from the triangle section of the compact forms
    // Set by both compact triangle forms. Without it _Vertices writes plain vertices, and refuses
    // compact ones on reading.
    bool m_bHasVertexCount = false;
    // Filled from versions 0 and 1. It outlives _LegacyVertices because Run builds the version 1
    // layers from it.
    qCTVector<qSLegacyVertex> m_vLegacy;
};

// The sections depend on their order. Triangles precede vertices to hand over the vertex count,
// bone names must be known before version 1 data is converted, and the layers and the index check
// need the final number of vertices.
bool qCMeshStream::Run()
{
    // The pass that gathers the objects of a save needs only the layers: no quantizing or packing for it.
    if (m_roSerializer.IsGatheringObjects())
        return _Layers();
    unsigned int uVersion = c_uMeshVersion;
    if (!m_roSerializer.Serialize(uVersion, "") || uVersion > c_uMeshVersion)
        return false;
    if (!m_bSaving)
    {
        // "MinimumBits" with no bits per index keeps the triangle count the mesh had.
        unsigned int const uTriangles = m_roMesh.GetNbTriangles();
        m_roMesh.ClearContent();
        m_roMesh.m_vsBoneNames.Clear();
        m_roMesh.m_vTriangles.SetLength(uTriangles, true);
    }
    if (!_Triangles(uVersion) || !_Vertices(uVersion) || !_qSerializeVector(m_roSerializer, m_roMesh.m_vsBoneNames))
        return false;
    if (!m_bSaving && uVersion == 1)
    {
        // The legacy skinning, tangents and binormals become layers.
        unsigned int const uCount = m_vLegacy.GetLength();
        // Without bone names the stored weights are dropped. New layers are sized to the vertex
        // count, which _LegacyVertices made equal to that of m_vLegacy, so one v indexes them all.
        qCSkinningVertexLayer* const pSkin = m_roMesh.m_vsBoneNames.GetLength()
                                                 ? m_roMesh.FindOrAddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning)
                                                 : nullptr;
        qCVec3VertexLayer* const pTangent = m_roMesh.FindOrAddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameTangent);
        qCVec3VertexLayer* const pBinormal = m_roMesh.FindOrAddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameBinormal);
        for (unsigned int v = 0; v < uCount; ++v)
        {
            if (pSkin)
                pSkin->m_vtData[v] = m_vLegacy[v].m_oWeights;
            pTangent->m_vtData[v] = m_vLegacy[v].m_vTangent;
            pBinormal->m_vtData[v] = m_vLegacy[v].m_vBinormal;
        }
    }
    // The value is unused but holds a place in the format: skipping it would shift the layers that
    // follow.
    qCTString<char> sUnused;
    if (!m_roSerializer.Serialize(sUnused, ""))
        return false;
    if (uVersion >= 2 && !_Layers())
        return false;
    return m_bSaving || _IndicesInRange();
}

bool qCMeshStream::_Triangles(unsigned int a_uVersion)
{
    // Versions before 3 have no format byte, and the mesh keeps the format it had.
    if (a_uVersion < 3)
        return _qSerializeRecords(m_roSerializer, m_roMesh.m_vTriangles);
    unsigned char uFormat = m_roMesh.m_uTriangleSerializationFormat;
    if (!m_roSerializer.Serialize(uFormat, ""))
        return false;
    m_roMesh.m_uTriangleSerializationFormat = uFormat;
    if (uFormat == qSTriangleMeshTriangleSerializationFormat::SmallestInteger)
        return _SmallestIntegerTriangles();
    if (uFormat == qSTriangleMeshTriangleSerializationFormat::MinimumBits)
        return _MinimumBitsTriangles();
    // A byte that names neither compact form is also read as plain records.
    return _qSerializeRecords(m_roSerializer, m_roMesh.m_vTriangles);
}

bool qCMeshStream::_SmallestIntegerTriangles()
{
    unsigned int uVertices = m_roMesh.GetNbVertices();
    unsigned int uTriangles = m_roMesh.GetNbTriangles();
    if (!m_roSerializer.Serialize(uVertices, "") || !m_roSerializer.Serialize(uTriangles, ""))
        return false;
    // Kept for _CompactVertices, which stores no count of its own.
    m_uVertexCount = uVertices;
    m_bHasVertexCount = true;
    // 300 vertices give 2 bytes per index, so 6 per triangle and 60 for ten.
    unsigned int const uWidth = _qIndexBytes(uVertices);
    qCTVector<unsigned char> vBlock;
    if (!_qSizeBlock(m_roSerializer, 3ull * uTriangles * uWidth, vBlock))
        return false;
    if (!m_bSaving)
        m_roMesh.m_vTriangles.SetLength(uTriangles, true);
    unsigned char* p = vBlock.GetData();
    // A save fills the block before the call that stores it; a load unpacks it after. Index 300 at
    // 2 bytes is 0x2C, 0x01.
    if (m_bSaving)
        for (qSTriangle const& rT : m_roMesh.m_vTriangles)
            for (uint32_t uIndex : rT.m_auIndices)
                for (unsigned int b = 0; b < uWidth; ++b)
                    *p++ = static_cast<unsigned char>(uIndex >> (8 * b));
    if (!qSerializeExactBlock(m_roSerializer, vBlock.GetData(), vBlock.GetLength(), "Tris"))
        return false;
    if (!m_bSaving)
        for (qSTriangle& rT : m_roMesh.m_vTriangles)
            for (uint32_t& ruIndex : rT.m_auIndices)
            {
                ruIndex = 0;
                for (unsigned int b = 0; b < uWidth; ++b)
                    ruIndex |= static_cast<uint32_t>(*p++) << (8 * b);
            }
    return true;
}

bool qCMeshStream::_MinimumBitsTriangles()
{
    unsigned int uVertices = m_roMesh.GetNbVertices();
    if (!m_roSerializer.Serialize(uVertices, ""))
        return false;
    m_uVertexCount = uVertices;
    m_bHasVertexCount = true;
    unsigned int const uBits = _qIndexBits(uVertices);
    // 12 triangles over 8 vertices take 3 bits per index, 108 bits in all. On a load the result is
    // replaced by the stored count.
    unsigned long long const uTotal = 3ull * m_roMesh.GetNbTriangles() * uBits;
    unsigned int uBitsCount = static_cast<unsigned int>(uTotal);
    if (m_bSaving && uTotal > 0xFFFFFFFFull)
        return false;
    if (!m_roSerializer.Serialize(uBitsCount, "BitsCount"))
        return false;
    if (!m_bSaving && uBits)
    {
        // The stored bits tell the triangle count; they must be whole triangles.
        if (uBitsCount % (3 * uBits) != 0 || (uBitsCount + 7ull) / 8 > m_roSerializer.GetRemainingInput())
            return false;
        // With 3 bits per index, 108 stored bits divide by 9 into 12 triangles; 107 would have
        // been refused.
        m_roMesh.m_vTriangles.SetLength(uBitsCount / (3 * uBits), true);
    }
    else if (!m_bSaving && uBitsCount != 0)
        return false;
    // No bits means either no triangles or at most one vertex, where 0 is the only index. No byte
    // block follows in that case, for writer or reader.
    if (uBitsCount == 0)
    {
        for (qSTriangle& rT : m_roMesh.m_vTriangles)
            if (!m_bSaving)
                rT.Set(0, 0, 0);
        return true;
    }
    qCTVector<unsigned char> vBlock;
    // 108 bits round up to 14 bytes. The 7ull makes the sum 64-bit, so a count near the 32-bit
    // limit does not wrap.
    if (!_qSizeBlock(m_roSerializer, (uBitsCount + 7ull) / 8, vBlock))
        return false;
    // Least significant bit first, through a 64-bit accumulator (indices are at most 32 bits).
    unsigned char* p = vBlock.GetData();
    uint64_t const uMask = uBits == 32 ? 0xFFFFFFFFull : (1ull << uBits) - 1;
    uint64_t uAccumulator = 0;
    unsigned int uHeld = 0;
    if (m_bSaving)
    {
        for (qSTriangle const& rT : m_roMesh.m_vTriangles)
            for (uint32_t uIndex : rT.m_auIndices)
            {
                // Indices 5, 2 and 7 at 3 bits build 469, or 0x1D5: byte 0xD5 goes out and one bit
                // stays. At most 7 bits are left over before an index of up to 32 is added, so no
                // more than 39 are held at once.
                uAccumulator |= (uIndex & uMask) << uHeld;
                uHeld += uBits;
                for (; uHeld >= 8; uHeld -= 8, uAccumulator >>= 8)
                    *p++ = static_cast<unsigned char>(uAccumulator);
            }
        // The last partial byte, its unused high bits zero; for 108 bits it carries 4.
        if (uHeld)
            *p = static_cast<unsigned char>(uAccumulator);
        return qSerializeExactBlock(m_roSerializer, vBlock.GetData(), vBlock.GetLength(), "Bytes");
    }
    if (!qSerializeExactBlock(m_roSerializer, p, vBlock.GetLength(), "Bytes"))
        return false;
    unsigned char const* const pEnd = p + vBlock.GetLength();
    for (qSTriangle& rT : m_roMesh.m_vTriangles)
        for (uint32_t& ruIndex : rT.m_auIndices)
        {
            // Whole bytes are added until one index is complete, and up to 7 bits carry over to
            // the next: 0xD5, 0x01 give back 5, 2 and 7. The pEnd test keeps the reads inside the
            // block.
            for (; uHeld < uBits && p < pEnd; uHeld += 8)
                uAccumulator |= static_cast<uint64_t>(*p++) << uHeld;
            ruIndex = static_cast<uint32_t>(uAccumulator & uMask);
            uAccumulator >>= uBits;
            uHeld -= uBits;
        }
    return true;
}

bool qCMeshStream::_Vertices(unsigned int a_uVersion)
{
    if (a_uVersion <= 1)
        return _LegacyVertices(a_uVersion);
    if (a_uVersion == 2)
        return _qSerializeRecords(m_roSerializer, m_roMesh.m_vVertices);
    // The compact forms take their count from the triangle section: under
    // plain triangles they are written plain.
    unsigned char uFormat = m_roMesh.m_uVertexSerializationFormat;
    if (m_bSaving && !m_bHasVertexCount)
        uFormat = qSTriangleMeshVertexSerializationFormat::Plain;
    if (!m_roSerializer.Serialize(uFormat, ""))
        return false;
    // A save leaves the mesh's setting alone even when it had to fall back to plain.
    if (!m_bSaving)
        m_roMesh.m_uVertexSerializationFormat = uFormat;
    // Compact vertices after plain triangles have no count to go by, so such a file is refused.
    if (uFormat == qSTriangleMeshVertexSerializationFormat::P3F16_N3F16_T2F16_C4U8
        || uFormat == qSTriangleMeshVertexSerializationFormat::P3F16_NA16B15_T2F16_C4U8)
        return m_bHasVertexCount && _CompactVertices(uFormat);
    return _qSerializeRecords(m_roSerializer, m_roMesh.m_vVertices);
}

bool qCMeshStream::_CompactVertices(unsigned int a_uFormat)
{
    bool const bNormalWords = a_uFormat == qSTriangleMeshVertexSerializationFormat::P3F16_NA16B15_T2F16_C4U8;
    unsigned int const uStride = bNormalWords ? 18 : 20;
    unsigned int const uCount = m_bSaving ? m_roMesh.GetNbVertices() : m_uVertexCount;
    if (m_bSaving && uCount != m_uVertexCount)
        return false;
    qCTVector<unsigned char> vBlock;
    if (!_qSizeBlock(m_roSerializer, 1ull * uStride * uCount, vBlock))
        return false;
    qCVec3LinearQuantizer oPosition;
    qCVec2LinearQuantizer oTexCoord;
    qCA16B15NormalQuantizer oNormal;
    // A save goes over the vertices twice: the ranges must be known in full before the first code
    // can be computed.
    if (m_bSaving)
    {
        qCVec3LinearQuantizerCalibration oPositions;
        qCVec2LinearQuantizerCalibration oTexCoords;
        qCA16B15NormalQuantizerCalibration oNormals;
        for (qSVertex const& rV : m_roMesh.m_vVertices)
        {
            oPositions.Add(rV.m_v3Position);
            oTexCoords.Add(rV.m_v2TexCoord);
            oNormals.Add(rV.m_v3Normal);
        }
        oPosition.Set(oPositions, c_uCompactLevels);
        oTexCoord.Set(oTexCoords, c_uCompactLevels);
        oNormal.Set(oNormals);
    }
    // File order: position ranges, the normal quantizer for word normals only, texture coordinate
    // ranges. Component normals use a fixed quantizer and store nothing here.
    if (!oPosition.Serialize(m_roSerializer, "") || !_qAreFinite(oPosition)
        || (bNormalWords && !oNormal.Serialize(m_roSerializer, "")) || !oTexCoord.Serialize(m_roSerializer, "")
        || !_qAreFinite(oTexCoord))
        return false;
    // The offsets fill the stride exactly. With normal words: position 6 bytes, normal 4, texture
    // coordinate 4, colour 4, making 18. Otherwise colour 4 comes first, then position 6, normal 6
    // and texture coordinate 4, making 20.
    unsigned int const uPosition = bNormalWords ? 0 : 4, uNormal = bNormalWords ? 6 : 10, uTexCoord = bNormalWords ? 10 : 16,
                       uColor = bNormalWords ? 14 : 0;
    if (m_bSaving)
        for (unsigned int v = 0; v < uCount; ++v)
        {
            qSVertex const& rV = m_roMesh.m_vVertices[v];
            unsigned char* const p = vBlock.GetData() + v * uStride;
            qCColor4u const oColor(rV.m_cColor);
            p[uColor] = oColor.m_u8R;
            p[uColor + 1] = oColor.m_u8G;
            p[uColor + 2] = oColor.m_u8B;
            p[uColor + 3] = oColor.m_u8A;
            // One scratch array serves position, word normal and texture coordinate in turn, so
            // each set of codes is written out before the next Quantize overwrites it.
            uint16_t au[3];
            oPosition.Quantize(rV.m_v3Position, au);
            for (unsigned int a = 0; a < 3; ++a)
                _qPut16(p + uPosition + 2 * a, au[a]);
            // The component form steps from m_fX through the next two floats, so x, y and z must
            // stay adjacent in qCVec3.
            if (bNormalWords)
            {
                oNormal.Quantize(rV.m_v3Normal, au);
                _qPut16(p + uNormal, au[0]);
                _qPut16(p + uNormal + 2, au[1]);
            }
            else
                for (unsigned int a = 0; a < 3; ++a)
                    _qPut16(p + uNormal + 2 * a, qCFloatQuantizer::SignedNorm16.Quantize((&rV.m_v3Normal.m_fX)[a]));
            oTexCoord.Quantize(rV.m_v2TexCoord, au);
            _qPut16(p + uTexCoord, au[0]);
            _qPut16(p + uTexCoord + 2, au[1]);
        }
    if (!qSerializeExactBlock(m_roSerializer, vBlock.GetData(), vBlock.GetLength(), "Tris"))
        return false;
    if (m_bSaving)
        return true;
    m_roMesh.m_vVertices.SetLength(uCount, true);
    for (unsigned int v = 0; v < uCount; ++v)
    {
        qSVertex& rV = m_roMesh.m_vVertices[v];
        unsigned char const* const p = vBlock.GetData() + v * uStride;
        // Dividing by 255 maps the ends exactly: 0 gives 0.0 and 255 gives 1.0, while 128 gives
        // about 0.502.
        rV.m_cColor = qCColor(p[uColor] / 255.0f, p[uColor + 1] / 255.0f, p[uColor + 2] / 255.0f, p[uColor + 3] / 255.0f);
        uint16_t au[3] = {static_cast<uint16_t>(_qGet16(p + uPosition)), static_cast<uint16_t>(_qGet16(p + uPosition + 2)),
                          static_cast<uint16_t>(_qGet16(p + uPosition + 4))};
        oPosition.Dequantize(au, rV.m_v3Position);
        if (bNormalWords)
        {
            uint16_t const auWords[2] = {static_cast<uint16_t>(_qGet16(p + uNormal)), static_cast<uint16_t>(_qGet16(p + uNormal + 2))};
            oNormal.Dequantize(auWords, rV.m_v3Normal);
        }
        else
            for (unsigned int a = 0; a < 3; ++a)
                (&rV.m_v3Normal.m_fX)[a] = qCFloatQuantizer::SignedNorm16.Dequantize(_qGet16(p + uNormal + 2 * a));
        uint16_t const auUV[2] = {static_cast<uint16_t>(_qGet16(p + uTexCoord)), static_cast<uint16_t>(_qGet16(p + uTexCoord + 2))};
        oTexCoord.Dequantize(auUV, rV.m_v2TexCoord);
    }
    return true;
}

bool qCMeshStream::_LegacyVertices(unsigned int)
{
    if (m_bSaving)
        return false;   // only ever read
    if (!_qSerializeVector(m_roSerializer, m_vLegacy))
        return false;
    // The mesh vertex takes four of the seven stored fields; weights, binormal and tangent stay in
    // m_vLegacy for Run.
    m_roMesh.m_vVertices.SetLength(m_vLegacy.GetLength(), true);
    for (unsigned int v = 0; v < m_vLegacy.GetLength(); ++v)
    {
        qSVertex& rV = m_roMesh.m_vVertices[v];
        rV.m_v3Position = m_vLegacy[v].m_vPosition;
        rV.m_v3Normal = m_vLegacy[v].m_vNormal;
        rV.m_v2TexCoord = m_vLegacy[v].m_vTexCoord;
        rV.m_cColor = m_vLegacy[v].m_cColor;
    }
    return true;
}

bool qCMeshStream::_Layers()
{
    if (m_bSaving)
        return _qSerializeVector(m_roSerializer, m_roMesh.m_vpVertexLayers);
    // Read into a local list first: the mesh destroys the layers it holds, so one may join it only
    // after AdoptTableObject has succeeded. On a refusal the layers already added go with the
    // mesh's content.
    qCTVector<qIVertexLayer*> vpRead;
    if (!_qSerializeVector(m_roSerializer, vpRead))
        return false;
    // Each layer becomes the mesh's own: a missing entry, or one held twice, fails the read.
    for (qIVertexLayer* pLayer : vpRead)
    {
        if (!pLayer || !m_roSerializer.AdoptTableObject(pLayer))
            return false;
        m_roMesh._AddVertexLayer(pLayer);
        // Both calls are needed, since a layer's data may be read before or after this point: the
        // expected count reaches later data through _qEndLayerRead, and SetVerticesCount resizes
        // what is already there.
        pLayer->m_uExpectedCount = m_roMesh.GetNbVertices();
        pLayer->SetVerticesCount(m_roMesh.GetNbVertices());
    }
    return true;
}

// Runs last, over the final arrays. With 4 vertices the indices 0 to 3 pass; with none, a single
// triangle fails the read.
bool qCMeshStream::_IndicesInRange() const
{
    unsigned int const uVertices = m_roMesh.GetNbVertices();
    for (qSTriangle const& rT : m_roMesh.m_vTriangles)
        for (uint32_t uIndex : rT.m_auIndices)
            if (uIndex >= uVertices)
                return false;
    return true;
}
} // namespace

bool qSTriangleMesh::Serialize(qISerializer& a_roSerializer)
{
    if (qCMeshStream(*this, a_roSerializer).Run())
        return true;
    // A failed save leaves the mesh's content as it was. Bone names are cleared separately because
    // ClearContent keeps them.
    if (!a_roSerializer.IsSaving())
    {
        ClearContent();
        m_vsBoneNames.Clear();
    }
    return false;
}

// ------------------------------------------------------------------ instances

bool qCTriangleMeshInstances::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int uVersion = c_uInstancesVersion;
    unsigned int uMeshes = m_vpMeshes.GetLength();
    bool bOk = a_roSerializer.Serialize(uVersion, "") && uVersion == c_uInstancesVersion && a_roSerializer.Serialize(uMeshes, "");
    if (bOk && !bSaving)
    {
        Clear();
        bOk = uMeshes <= a_roSerializer.GetRemainingInput() && uMeshes <= c_uMaxSerializedVectorLength;
        // All meshes are created before the first is read, so after a failure Clear finds each
        // pointer valid.
        for (unsigned int m = 0; bOk && m < uMeshes; ++m)
            m_vpMeshes.Add() = qSTriangleMesh::Create();
    }
    for (unsigned int m = 0; bOk && m < uMeshes; ++m)
        bOk = m_vpMeshes[m]->Serialize(a_roSerializer);
    unsigned int uInstances = m_vInstances.GetLength();
    bOk = bOk && a_roSerializer.Serialize(uInstances, "");
    if (bOk && !bSaving)
    {
        bOk = uInstances <= a_roSerializer.GetRemainingInput() && uInstances <= c_uMaxSerializedVectorLength;
        if (bOk)
            m_vInstances.SetLength(uInstances, true);
    }
    for (unsigned int i = 0; bOk && i < uInstances; ++i)
    {
        qSInstance& rInstance = m_vInstances[i];
        unsigned int uIndex = 0;
        if (bSaving)
        {
            // The pointer is stored as its position in m_vpMeshes: in a set holding two meshes, an
            // instance of the second stores 1.
            if (!m_vpMeshes.Find(rInstance.m_pMesh, &uIndex))
                return false;   // an instance of a mesh the set does not hold
        }
        bOk = a_roSerializer.Serialize(uIndex, "") && rInstance.m_mTransform.Serialize(a_roSerializer, "");
        if (bOk && !bSaving)
        {
            // Tested before it is used to index; a bad one ends the loop, and the Clear below
            // drops the whole set.
            bOk = uIndex < uMeshes;
            rInstance.m_pMesh = bOk ? m_vpMeshes[uIndex] : nullptr;
        }
    }
    // Covers a failure at any step, a refused version included, so no half-read instance stays
    // behind.
    if (!bOk && !bSaving)
        Clear();
    return bOk;
}
