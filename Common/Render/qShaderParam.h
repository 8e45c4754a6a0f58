// Shader parameters: one named, typed value a shader program reads (a
// uniform), or a fixed-size array of them. Parameters live in a parameter set,
// which owns them; every write sets the changed mark, and only marked
// parameters are sent to a program. Arrays never grow: a copy into one stops at
// the length given at construction. Single values are stored in object files;
// arrays are built at run time only and refuse to be stored.
#pragma once

#include <cstddef>
#include <new>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Math/qVec4.h"
#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qGfxId.h"
#include "Common/Serialization/qValueSerialization.h"

class qIShaderParam : public qISerializable
{
    qDECLARE_CLASS(qIShaderParam, qISerializable, 1941981)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIShaderParam() = default;
    explicit qIShaderParam(qCGfxId const& a_roId) : m_oId(a_roId) {}
    qIShaderParam(qIShaderParam const&) = default;   // back-end words, mark, id
    qIShaderParam& operator=(qIShaderParam const&) = delete;
    ~qIShaderParam() override = default;

    // The id: files of class version 1.0 hold the bare name, and the id is
    // rebuilt from it; later ones the whole graphics id.
    bool Serialize(qISerializer& a_roSerializer) override;
    // A copy of the same class through its meta-class (id, mark, back-end
    // words and value); null for a class that cannot be copied.
    qIShaderParam* CloneParam() const;

    virtual void ZeroValue() = 0;                             // zero, identity or empty

    // The 2D-graph plug class of a parameter class, kept on the parameter
    // class as user data (kind 34512); setting it again replaces it. The
    // pixel-shader graph gives each parameter of a set an input plug of it.
    static constexpr unsigned int c_u2dGraphPlugUserData = 34512;
    static void Set2dGraphPlugType(qIMetaClass& a_roParamClass, qIMetaClass const* a_pPlugClass);
    static qIMetaClass const* Get2dGraphPlugType(qIMetaClass const& a_roParamClass);   // null when none
    virtual void FormatValue(qCTString<char>& a_rsOut) const = 0;   // appends the value as text

    // From the general allocator, like every engine object.
    static void* operator new(size_t a_sSize);
    static void* operator new(size_t a_sSize, std::align_val_t a_eAlign);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize, std::align_val_t a_eAlign);
    // In place, as the meta-classes construct loaded and copied parameters.
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    unsigned long long m_au64BackEnd[4] = {0, 0, 0, 0};   // the back end's binding cache; never stored
    bool m_bModified = false;
    qCGfxId m_oId;
};

template <class T>
inline T qShaderParamZero()
{
    return T();                                              // 0, zero vectors and the identity matrix
}

// One value as text: texture pointers give "<NULL>" or the texture's short name.
template <class T>
inline void qShaderParamFormat(qCTString<char>& a_rsOut, T const& a_rtValue)
{
    if constexpr (requires { a_rtValue.FormatValue(a_rsOut); })
        a_rtValue.FormatValue(a_rsOut);
    else
        qStringBlindFormat(a_rsOut, "{0}", a_rtValue);
}

template <class T>
class qCTShaderParam : public qIShaderParam
{
public:
    qCTShaderParam() = default;
    explicit qCTShaderParam(qCGfxId const& a_roId) : qIShaderParam(a_roId) {}

    void ZeroValue() override
    {
        m_tValue = qShaderParamZero<T>();
        m_bModified = true;
    }
    void FormatValue(qCTString<char>& a_rsOut) const override
    {
        qCTString<char> s;
        qShaderParamFormat(s, m_tValue);
        a_rsOut._AddStr(s);
    }
    void SetValue(T const& a_rtValue)
    {
        m_tValue = a_rtValue;
        m_bModified = true;
    }
    T const& GetValue() const { return m_tValue; }
    // The id, then the value; a loaded parameter is marked modified.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        if (!qIShaderParam::Serialize(a_roSerializer) || !_qSerializeVectorElement(a_roSerializer, m_tValue, "Value"))
            return false;
        if (!a_roSerializer.IsSaving())
            m_bModified = true;
        return true;
    }

    T m_tValue = qShaderParamZero<T>();
};

template <class T>
class qCTShaderParamArray : public qIShaderParam
{
public:
    // The element count is the uniform's array size; it never changes.
    qCTShaderParamArray(qCGfxId const& a_roId, unsigned int a_uCapacity) : qIShaderParam(a_roId)
    {
        m_vtValues.SetLength(a_uCapacity, true);
        for (T& rt : m_vtValues)
            rt = qShaderParamZero<T>();
    }
    explicit qCTShaderParamArray(unsigned int a_uCapacity) : qCTShaderParamArray(qCGfxId(), a_uCapacity) {}

    // Every element reset, none used; the changed mark is left alone.
    void ZeroValue() override
    {
        for (T& rt : m_vtValues)
            rt = qShaderParamZero<T>();
        m_uUsed = 0;
    }
    void FormatValue(qCTString<char>& a_rsOut) const override
    {
        qCTString<char> s;
        s += "[";
        for (unsigned int i = 0; i < m_uUsed; ++i)
        {
            qCTString<char> sValue;
            qShaderParamFormat(sValue, m_vtValues[i]);
            if (i)
                s += ", ";
            s._AddStr(sValue);
        }
        s += "]";
        a_rsOut._AddStr(s);
    }
    // Copies from element 0, at most the capacity; the used count is what was copied.
    void SetValues(T const* a_ptValues, unsigned int a_uCount)
    {
        const unsigned int uCount = a_uCount < GetCapacity() ? a_uCount : GetCapacity();
        for (unsigned int i = 0; i < uCount; ++i)
            m_vtValues[i] = a_ptValues[i];
        m_uUsed = uCount;
        m_bModified = true;
    }
    unsigned int GetCapacity() const { return m_vtValues.GetLength(); }
    unsigned int GetUsedCount() const { return m_uUsed; }
    // Arrays are never stored: saving or loading one fails.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        (void)qISerializable::Serialize(a_roSerializer);
        return false;
    }

    qCTVector<T, qCBasicAllocator, 0> m_vtValues;
    unsigned int m_uUsed = 0;
};

class qCFloatShaderParam : public qCTShaderParam<float>
{
    qDECLARE_CLASS(qCFloatShaderParam, qIShaderParam, 5819)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the value attribute
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<float>::qCTShaderParam;
};
class qCIntShaderParam : public qCTShaderParam<int>
{
    qDECLARE_CLASS(qCIntShaderParam, qIShaderParam, 5820)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the value attribute
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<int>::qCTShaderParam;
};
class qCVec2ShaderParam : public qCTShaderParam<qCVec2>
{
    qDECLARE_CLASS(qCVec2ShaderParam, qIShaderParam, 40134103)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the value attribute
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<qCVec2>::qCTShaderParam;
};
class qCVec3ShaderParam : public qCTShaderParam<qCVec3>
{
    qDECLARE_CLASS(qCVec3ShaderParam, qIShaderParam, 5821)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the value attribute
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<qCVec3>::qCTShaderParam;
};
class qCVec4ShaderParam : public qCTShaderParam<qCVec4>
{
    qDECLARE_CLASS(qCVec4ShaderParam, qIShaderParam, 40090579)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the graph plug
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<qCVec4>::qCTShaderParam;
    void SetValueColor(qCColor const& a_roColor) { SetValue(qCVec4(a_roColor)); }
    qCColor GetValueColor() const { return qCColor(m_tValue.m_fX, m_tValue.m_fY, m_tValue.m_fZ, m_tValue.m_fW); }
};
class qCMatrix4ShaderParam : public qCTShaderParam<qCMatrix4>
{
    qDECLARE_CLASS(qCMatrix4ShaderParam, qIShaderParam, 40089883)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the value attribute
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<qCMatrix4>::qCTShaderParam;
};
class qCTextureShaderParam : public qCTShaderParam<qCTResourcePtr<qCTexture>>
{
    qDECLARE_CLASS(qCTextureShaderParam, qIShaderParam, 40061399)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the graph plug
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<qCTResourcePtr<qCTexture>>::qCTShaderParam;
};
class qCCubeMapTextureShaderParam : public qCTShaderParam<qCTResourcePtr<qCCubeMapTexture>>
{
    qDECLARE_CLASS(qCCubeMapTextureShaderParam, qIShaderParam, 213450224)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the graph plug
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParam<qCTResourcePtr<qCCubeMapTexture>>::qCTShaderParam;
};

class qCFloatArrayShaderParam : public qCTShaderParamArray<float>
{
    qDECLARE_CLASS(qCFloatArrayShaderParam, qIShaderParam, 41875461)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<float>::qCTShaderParamArray;
};
class qCIntArrayShaderParam : public qCTShaderParamArray<int>
{
    qDECLARE_CLASS(qCIntArrayShaderParam, qIShaderParam, 41876079)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<int>::qCTShaderParamArray;
};
class qCVec2ArrayShaderParam : public qCTShaderParamArray<qCVec2>
{
    qDECLARE_CLASS(qCVec2ArrayShaderParam, qIShaderParam, 41876113)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<qCVec2>::qCTShaderParamArray;
};
class qCVec3ArrayShaderParam : public qCTShaderParamArray<qCVec3>
{
    qDECLARE_CLASS(qCVec3ArrayShaderParam, qIShaderParam, 41876136)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<qCVec3>::qCTShaderParamArray;
};
class qCVec4ArrayShaderParam : public qCTShaderParamArray<qCVec4>
{
    qDECLARE_CLASS(qCVec4ArrayShaderParam, qIShaderParam, 41876190)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<qCVec4>::qCTShaderParamArray;
    // Raises the used count to index + 1; an index beyond the array is ignored.
    void SetValueColor(unsigned int a_uIndex, qCColor const& a_roColor);
    // From element 0, at most the capacity; the used count is what was copied.
    void SetValueColor(qCTBuffer<qCColor const> const& a_roColors);
    qCColor GetValueColor(unsigned int a_uIndex) const;
};
class qCMatrix4ArrayShaderParam : public qCTShaderParamArray<qCMatrix4>
{
    qDECLARE_CLASS(qCMatrix4ArrayShaderParam, qIShaderParam, 41876219)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<qCMatrix4>::qCTShaderParamArray;
};
class qCTextureArrayShaderParam : public qCTShaderParamArray<qCTResourcePtr<qCTexture>>
{
    qDECLARE_CLASS(qCTextureArrayShaderParam, qIShaderParam, 41876267)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's label and version
    unsigned int GetClassId() const override { return c_uClassId; }

    using qCTShaderParamArray<qCTResourcePtr<qCTexture>>::qCTShaderParamArray;
};
