// Layer names, format names, cloning and the skinning record's forms.
#include "Common/Math/qVertexLayer.h"

#include "Common/Reflection/qMetaClass.h"

// Defines the standard layer names, turns serialization format numbers into text, and creates,
// copies and frees layers through their run-time meta-class. It also sorts skinning records by how
// much of them carries information, and builds records bound to a single bone.
char const* const qIVertexLayer::c_sNameUV1 = "uv1";
char const* const qIVertexLayer::c_sNameUV2 = "uv2";
char const* const qIVertexLayer::c_sNameColor1 = "color1";
char const* const qIVertexLayer::c_sNameSkinning = "skinning";
char const* const qIVertexLayer::c_sNameBlind0 = "blind0";
char const* const qIVertexLayer::c_sNameBinormal = "binormal";
char const* const qIVertexLayer::c_sNameTangent = "tangent";

namespace
{
template <unsigned int N>
char const* _Name(char const* const (&a_aszNames)[N], unsigned int a_uIndex)
{
    // N is deduced from the table, so the bound follows its length; an index past the end gives
    // null.
    return a_uIndex < N ? a_aszNames[a_uIndex] : nullptr;
}
char const* const s_aszPlainL16[] = {"Plain", "L16"};
char const* const s_aszPlainL16A16B15[] = {"Plain", "L16", "A16B15"};
char const* const s_aszPlainSmallest[] = {"Plain", "Smallest"};
} // namespace

char const* qSVec2VertexLayerSerializationFormat::GetName(unsigned int a_uIndex) { return _Name(s_aszPlainL16, a_uIndex); }
char const* qSVec3VertexLayerSerializationFormat::GetName(unsigned int a_uIndex) { return _Name(s_aszPlainL16A16B15, a_uIndex); }
char const* qSSkinningVertexLayerSerializationFormat::GetName(unsigned int a_uIndex)
{
    return _Name(s_aszPlainSmallest, a_uIndex);
}

qIVertexLayer* qIVertexLayer::CloneVertexLayer(bool a_bCopyData) const
{
    // The run-time meta-class gives the clone the source's concrete class, which the unchecked
    // cast in CopyDataFrom relies on.
    qIVertexLayer* const pClone = static_cast<qCMetaClass const*>(GetMetaClass())->CreateObjectPtrT<qIVertexLayer>();
    pClone->m_sName = m_sName;
    if (a_bCopyData)
        pClone->CopyDataFrom(*this);
    return pClone;
}

void qIVertexLayer::Destroy(qIVertexLayer* a_pLayer)
{
    if (a_pLayer)
        a_pLayer->GetMetaClass()->DestroyObject(a_pLayer);
}

// Returns 0 for bone 0 alone, 1 for another single bone and 2 for a full record. The count grows
// by one per trailing weight that is not positive and is not reset here, so the caller can total
// it over records: weights (0.5, 0.5, 0, 0) add 2 and return 2.
unsigned int qSSkinningWeights::DetectForm(unsigned int& a_ruCount) const
{
    for (int k = 3; k >= 1; --k)
    {
        if (m_afWeights[k] > 0.0f)
            return 2;
        ++a_ruCount;
    }
    if (m_auIndices[1] != 0 || m_auIndices[2] != 0 || m_auIndices[3] != 0)
        return 2;
    return m_auIndices[0] != 0 ? 1 : 0;
}

void qSSkinningWeights::SetRigid0()
{
    SetRigidX(0);
}

void qSSkinningWeights::SetRigidX(uint8_t a_uBone)
{
    *this = qSSkinningWeights();
    // The reset above clears the other slots, so DetectForm sees one bone.
    m_auIndices[0] = a_uBone;
    m_afWeights[0] = 1.0f;
}
