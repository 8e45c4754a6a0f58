// A parameter set: an owning list of shader parameters in insertion order,
// found by id through a sorted index rebuilt on the first lookup after a
// change. Adding never checks for an existing id; setters on an absent id do
// nothing. Materials, shader variants, overrides and the render module's
// world, view and light values are all sets. A set is stored as the vector of
// its parameters, each an object of the file that the set then owns.
#pragma once

#include <atomic>
#include <cstdint>

#include "Common/Containers/qSortedVector.h"
#include "Common/Render/qShaderParam.h"

class qCShaderParamSet : public qISerializable
{
    qDECLARE_CLASS(qCShaderParamSet, qISerializable, 40046466)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCShaderParamSet() = default;
    ~qCShaderParamSet() override { Clear(); }
    qCShaderParamSet(qCShaderParamSet const&) = delete;
    qCShaderParamSet& operator=(qCShaderParamSet const&) = delete;

    // A new parameter (zero, identity; not modified) appended under the id.
    qCFloatShaderParam* AddParamFloat(qCGfxId const& a_roId) { return _AddNew<qCFloatShaderParam>(a_roId); }
    qCIntShaderParam* AddParamInt(qCGfxId const& a_roId) { return _AddNew<qCIntShaderParam>(a_roId); }
    qCVec2ShaderParam* AddParamVec2(qCGfxId const& a_roId) { return _AddNew<qCVec2ShaderParam>(a_roId); }
    qCVec3ShaderParam* AddParamVec3(qCGfxId const& a_roId) { return _AddNew<qCVec3ShaderParam>(a_roId); }
    qCVec4ShaderParam* AddParamVec4(qCGfxId const& a_roId) { return _AddNew<qCVec4ShaderParam>(a_roId); }
    qCMatrix4ShaderParam* AddParamMatrix4(qCGfxId const& a_roId) { return _AddNew<qCMatrix4ShaderParam>(a_roId); }
    qCTextureShaderParam* AddParamTexture(qCGfxId const& a_roId) { return _AddNew<qCTextureShaderParam>(a_roId); }
    qCCubeMapTextureShaderParam* AddParamCubeMapTexture(qCGfxId const& a_roId)
    {
        return _AddNew<qCCubeMapTextureShaderParam>(a_roId);
    }
    qCTextureArrayShaderParam* AddParamTextureArray(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCTextureArrayShaderParam>(a_roId, a_uCapacity);
    }
    // The texture parameter of that id, appended when the id is absent; null
    // when a parameter of another type holds the id.
    qCTextureShaderParam* FindOrAddParamTexture(qCGfxId const& a_roId);
    qCFloatArrayShaderParam* AddParamFloatArray(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCFloatArrayShaderParam>(a_roId, a_uCapacity);
    }
    qCIntArrayShaderParam* AddParamIntArray(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCIntArrayShaderParam>(a_roId, a_uCapacity);
    }
    qCVec2ArrayShaderParam* AddParamVec2Array(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCVec2ArrayShaderParam>(a_roId, a_uCapacity);
    }
    qCVec3ArrayShaderParam* AddParamVec3Array(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCVec3ArrayShaderParam>(a_roId, a_uCapacity);
    }
    qCVec4ArrayShaderParam* AddParamVec4Array(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCVec4ArrayShaderParam>(a_roId, a_uCapacity);
    }
    qCMatrix4ArrayShaderParam* AddParamMatrix4Array(qCGfxId const& a_roId, unsigned int a_uCapacity)
    {
        return _AddNew<qCMatrix4ArrayShaderParam>(a_roId, a_uCapacity);
    }

    // Found by id: the value is stored and marked modified; absent: nothing, null.
    qCFloatShaderParam* SetParamFloat(qCGfxId const& a_roId, float a_f) { return _Set<qCFloatShaderParam>(a_roId, a_f); }
    qCIntShaderParam* SetParamInt(qCGfxId const& a_roId, int a_i) { return _Set<qCIntShaderParam>(a_roId, a_i); }
    qCVec2ShaderParam* SetParamVec2(qCGfxId const& a_roId, qCVec2 const& a_v) { return _Set<qCVec2ShaderParam>(a_roId, a_v); }
    qCVec3ShaderParam* SetParamVec3(qCGfxId const& a_roId, qCVec3 const& a_v) { return _Set<qCVec3ShaderParam>(a_roId, a_v); }
    qCVec4ShaderParam* SetParamVec4(qCGfxId const& a_roId, qCVec4 const& a_v) { return _Set<qCVec4ShaderParam>(a_roId, a_v); }
    qCVec4ShaderParam* SetParamVec4(qCGfxId const& a_roId, qCColor const& a_c)
    {
        return _Set<qCVec4ShaderParam>(a_roId, qCVec4(a_c));
    }
    qCMatrix4ShaderParam* SetParamMatrix4(qCGfxId const& a_roId, qCMatrix4 const& a_m)
    {
        return _Set<qCMatrix4ShaderParam>(a_roId, a_m);
    }
    qCTextureShaderParam* SetParamTexture(qCGfxId const& a_roId, qCTResourcePtr<qCTexture> const& a_p)
    {
        return _Set<qCTextureShaderParam>(a_roId, a_p);
    }

    // Found: marked modified, the buffer copied from element 0 up to the
    // array's capacity, the used count set to what was copied.
    void SetParamFloatArray(qCGfxId const& a_roId, qCTBuffer<float const> const& a_ro) { _SetArray<qCFloatArrayShaderParam>(a_roId, a_ro); }
    void SetParamIntArray(qCGfxId const& a_roId, qCTBuffer<int const> const& a_ro) { _SetArray<qCIntArrayShaderParam>(a_roId, a_ro); }
    void SetParamVec2Array(qCGfxId const& a_roId, qCTBuffer<qCVec2 const> const& a_ro) { _SetArray<qCVec2ArrayShaderParam>(a_roId, a_ro); }
    void SetParamVec3Array(qCGfxId const& a_roId, qCTBuffer<qCVec3 const> const& a_ro) { _SetArray<qCVec3ArrayShaderParam>(a_roId, a_ro); }
    void SetParamVec4Array(qCGfxId const& a_roId, qCTBuffer<qCVec4 const> const& a_ro) { _SetArray<qCVec4ArrayShaderParam>(a_roId, a_ro); }
    void SetParamVec4Array(qCGfxId const& a_roId, qCTBuffer<qCColor const> const& a_ro);
    void SetParamMatrix4Array(qCGfxId const& a_roId, qCTBuffer<qCMatrix4 const> const& a_ro) { _SetArray<qCMatrix4ArrayShaderParam>(a_roId, a_ro); }
    void SetParamTextureArray(qCGfxId const& a_roId, qCTBuffer<qCTResourcePtr<qCTexture> const> const& a_ro)
    {
        _SetArray<qCTextureArrayShaderParam>(a_roId, a_ro);
    }

    // Through the sorted index, rebuilt first when stale. Inline: it runs per
    // parameter and per draw.
    qIShaderParam* _FindParam(qCGfxId const& a_roId) const
    {
        if (!m_bFastKeysValid)
            _RebuildFastKeys();
        qIShaderParam* const* pp = m_vFastKeys.FindByKey(a_roId.m_uId);
        return pp ? *pp : nullptr;
    }
    qIShaderParam* _FindParamDirect(qCGfxId const& a_roId) const;  // the first in insertion order
    void _AddParam(qIShaderParam* a_pParam);                       // the set takes ownership
    // A copy of the parameter appended; null when it cannot be copied.
    qIShaderParam* AddCloneParameter(qIShaderParam const& a_roParam);
    // Clear, then a copy of each of the other set's parameters in its order.
    void CloneAllParametersFrom(qCShaderParamSet const& a_roOther);

    // "Vector.Length", then each parameter as an object. Loading clears the
    // set first, refuses more than 1,000,000 parameters, an element that is
    // not a parameter or that something else owns, and leaves the set empty
    // after any failure.
    bool Serialize(qISerializer& a_roSerializer) override;

    void SetAllModified();                  // every value zero and modified
    void SetAllClear();                     // no parameter modified
    void Clear();                           // destroys every parameter
    unsigned int GetParamCount() const { return m_vpParams.GetLength(); }
    qIShaderParam* GetParam(unsigned int a_uIndex) const { return m_vpParams[a_uIndex]; }
    qCTVector<qIShaderParam*, qCBasicAllocator, 0> const& UiGetParams() const { return m_vpParams; }

    // The index's mark. Every time it is marked stale (a parameter added or
    // removed, the set cleared) the set takes a new layout stamp, unique over
    // all sets: a caller keeping a parameter it found can tell whether the
    // set's layout moved since, without looking it up again.
    struct SFastKeysMark
    {
        SFastKeysMark& operator=(bool a_bValid)
        {
            if (!a_bValid)
                m_uLayout = s_uNextLayout.fetch_add(1, std::memory_order_relaxed) + 1;
            m_bValid = a_bValid;
            return *this;
        }
        operator bool() const { return m_bValid; }
        bool m_bValid = false;
        uint64_t m_uLayout = s_uNextLayout.fetch_add(1, std::memory_order_relaxed) + 1;
        static inline std::atomic<uint64_t> s_uNextLayout{0};
    };
    uint64_t GetLayoutStamp() const { return m_bFastKeysValid.m_uLayout; }

    mutable qCTIndexVector<unsigned int, qIShaderParam*> m_vFastKeys;
    mutable SFastKeysMark m_bFastKeysValid;
    qCTVector<qIShaderParam*, qCBasicAllocator, 0> m_vpParams;

private:
    void _RebuildFastKeys() const;
    template <class P, class... A>
    P* _AddNew(qCGfxId const& a_roId, A... a_Args)
    {
        P* const p = new P(a_roId, a_Args...);
        _AddParam(p);
        return p;
    }
    template <class P, class V>
    P* _Set(qCGfxId const& a_roId, V const& a_rValue)
    {
        // A parameter of another type under the id is left alone, as absent.
        P* const p = dynamic_cast<P*>(_FindParam(a_roId));
        if (p)
            p->SetValue(a_rValue);
        return p;
    }
    template <class P, class V>
    void _SetArray(qCGfxId const& a_roId, qCTBuffer<V const> const& a_roValues)
    {
        if (P* const p = dynamic_cast<P*>(_FindParam(a_roId)))
            p->SetValues(a_roValues.GetData(), a_roValues.GetLength());
    }
};
