// Vertex layers: named arrays holding one element per vertex of the mesh that
// owns them. A layer knows nothing of its mesh (nor of its bones); the mesh
// keeps every layer's length equal to its vertex count.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qSkinningWeights.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Math/qVec4.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Serialization/qSerializable.h"

#include <cstring>

class qIVertexLayer : public qISerializable
{
public:
    qDECLARE_CLASS(qIVertexLayer, qISerializable, 222192790)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static char const* const c_sNameUV1;        // "uv1"
    static char const* const c_sNameUV2;        // "uv2"
    static char const* const c_sNameColor1;     // "color1"
    static char const* const c_sNameSkinning;   // "skinning"
    static char const* const c_sNameBlind0;     // "blind0"
    static char const* const c_sNameBinormal;   // "binormal"
    static char const* const c_sNameTangent;    // "tangent"

    qCTString<char> m_sName;
    // Set by the mesh that reads this layer: a layer read after its mesh takes
    // the mesh's vertex count, whatever length its data had.
    unsigned int m_uExpectedCount = ~0u;

    ~qIVertexLayer() override = default;
    // The serializable part and the name; each class adds its data.
    bool Serialize(qISerializer& a_roSerializer) override;
    virtual void AddVertices(unsigned int a_uCount) = 0;         // zero-filled
    virtual void SetVerticesCount(unsigned int a_uCount) = 0;    // exact; new elements zero-filled
    virtual void CopyDataFrom(qIVertexLayer const& a_roSource) = 0;   // same element type
    virtual void CopyElementFrom(unsigned int a_uDestination, qIVertexLayer const& a_roSource, unsigned int a_uSource,
                                 unsigned int a_uCount) = 0;
    virtual bool CompareElementsByIndex(unsigned int a_uA, unsigned int a_uB) const = 0;   // exact, per component
    virtual unsigned int GetDataElementSize() const = 0;         // bytes
    virtual void const* GetDataBuffer() const = 0;
    virtual void* GrabDataBuffer() = 0;
    virtual unsigned int GetDataCount() const = 0;

    // A new layer of the same class and name, with the elements or empty.
    // Created through the meta-class, so it is freed by Destroy.
    qIVertexLayer* CloneVertexLayer(bool a_bCopyData) const;
    static void Destroy(qIVertexLayer* a_pLayer);                // null is fine
    // A new empty layer of class T, through its meta-class.
    template <class T>
    static T* CreateT()
    {
        return qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
    }
    // The layer when it is exactly of class T, else null: a stored mesh may
    // give any layer class any name, so a name alone does not tell the class.
    template <class T>
    static T* CastT(qIVertexLayer* a_pLayer)
    {
        return a_pLayer && a_pLayer->GetMetaClass() == qCTRegisterClass<T>::ms_pMetaClass ? static_cast<T*>(a_pLayer)
                                                                                        : nullptr;
    }
    template <class T>
    static T const* CastT(qIVertexLayer const* a_pLayer)
    {
        return CastT<T>(const_cast<qIVertexLayer*>(a_pLayer));
    }
    // The first layer of the list with that name and exactly class T, or null.
    template <class T>
    static T* FindT(qCTVector<qIVertexLayer*> const& a_rvpLayers, char const* a_szName)
    {
        for (qIVertexLayer* pLayer : a_rvpLayers)
            if (pLayer->m_sName == a_szName)
                if (T* const pFound = CastT<T>(pLayer))
                    return pFound;
        return nullptr;
    }
};

template <class T>
class qCTVertexLayer : public qIVertexLayer
{
public:
    qCTVector<T> m_vtData;

    void AddVertices(unsigned int a_uCount) override { SetVerticesCount(m_vtData.GetLength() + a_uCount); }
    void SetVerticesCount(unsigned int a_uCount) override
    {
        unsigned int const uOld = m_vtData.GetLength();
        m_vtData.SetLength(a_uCount, false);
        for (unsigned int i = uOld; i < a_uCount; ++i)
            m_vtData[i] = T();   // every element type here defaults to all zero
    }
    void CopyDataFrom(qIVertexLayer const& a_roSource) override
    {
        qCTVector<T> const& rvSource = static_cast<qCTVertexLayer const&>(a_roSource).m_vtData;
        m_vtData.CopyFrom(rvSource.GetData(), rvSource.GetLength());
    }
    void CopyElementFrom(unsigned int a_uDestination, qIVertexLayer const& a_roSource, unsigned int a_uSource,
                         unsigned int a_uCount) override
    {
        T const* const pSource = static_cast<qCTVertexLayer const&>(a_roSource).m_vtData.GetData() + a_uSource;
        for (unsigned int i = 0; i < a_uCount; ++i)
            m_vtData[a_uDestination + i] = pSource[i];
    }
    bool CompareElementsByIndex(unsigned int a_uA, unsigned int a_uB) const override
    {
        return m_vtData[a_uA] == m_vtData[a_uB];
    }
    unsigned int GetDataElementSize() const override { return sizeof(T); }
    void const* GetDataBuffer() const override { return m_vtData.GetData(); }
    void* GrabDataBuffer() override { return m_vtData.GetData(); }
    unsigned int GetDataCount() const override { return m_vtData.GetLength(); }
};

struct qSVec2VertexLayerSerializationFormat
{
    enum EType { Plain = 0, L16 = 1 };
    static char const* GetName(unsigned int a_uIndex);   // null past the last
};
struct qSVec3VertexLayerSerializationFormat
{
    enum EType { Plain = 0, L16 = 1, A16B15 = 2 };
    static char const* GetName(unsigned int a_uIndex);
};
struct qSSkinningVertexLayerSerializationFormat
{
    enum EType { Plain = 0, Smallest = 1 };
    static char const* GetName(unsigned int a_uIndex);
};

class qCVec2VertexLayer : public qCTVertexLayer<qCVec2>
{
public:
    qDECLARE_CLASS(qCVec2VertexLayer, qIVertexLayer, 222193080)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    uint32_t m_uFormat = 0;
    void SetSerializationFormat(qSVec2VertexLayerSerializationFormat::EType a_e) { m_uFormat = a_e; }
};

class qCVec3VertexLayer : public qCTVertexLayer<qCVec3>
{
public:
    qDECLARE_CLASS(qCVec3VertexLayer, qIVertexLayer, 222532171)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    uint32_t m_uFormat = 0;
    void SetSerializationFormat(qSVec3VertexLayerSerializationFormat::EType a_e) { m_uFormat = a_e; }
};

class qCVec4VertexLayer : public qCTVertexLayer<qCVec4>
{
public:
    qDECLARE_CLASS(qCVec4VertexLayer, qIVertexLayer, 222192923)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCSkinningVertexLayer : public qCTVertexLayer<qSSkinningWeights>
{
public:
    qDECLARE_CLASS(qCSkinningVertexLayer, qIVertexLayer, 222265247)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    uint32_t m_uFormat = 0;
    void SetSerializationFormat(qSSkinningVertexLayerSerializationFormat::EType a_e) { m_uFormat = a_e; }
    // A record is its 20 stored bytes: weights compare bit for bit, not as numbers.
    bool CompareElementsByIndex(unsigned int a_uA, unsigned int a_uB) const override
    {
        static_assert(sizeof(qSSkinningWeights) == 20, "indices and weights without padding");
        return std::memcmp(&m_vtData[a_uA], &m_vtData[a_uB], sizeof(qSSkinningWeights)) == 0;
    }
};
