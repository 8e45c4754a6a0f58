// Parameter holders: a handle owning one parameter inside somebody else's
// set. Until Init the holder has no parameter and ignores writes.
#pragma once

#include "Common/Render/qShaderParamSet.h"

template <class P, class V, P* (qCShaderParamSet::*t_pfAdd)(qCGfxId const&)>
class qCTShaderParamHolder
{
public:
    // Adds the parameter to the set, keeps it, stores the value, marks it modified.
    void Init(qCShaderParamSet& a_roSet, qCGfxId const& a_roId, V const& a_rValue)
    {
        m_pParam = (a_roSet.*t_pfAdd)(a_roId);
        m_pParam->SetValue(a_rValue);
    }
    void SetValue(V const& a_rValue)
    {
        if (m_pParam)
            m_pParam->SetValue(a_rValue);
    }
    // Removes the parameter from the set and destroys it; the set's index goes stale.
    void Destroy(qCShaderParamSet& a_roSet)
    {
        if (!m_pParam)
            return;
        a_roSet.m_vpParams.FindAndRemove(static_cast<qIShaderParam*>(m_pParam));
        a_roSet.m_bFastKeysValid = false;
        delete m_pParam;
        m_pParam = nullptr;
    }
    P* GetParam() const { return m_pParam; }

protected:
    P* m_pParam = nullptr;
};

class qCFloatShaderParamHolder
    : public qCTShaderParamHolder<qCFloatShaderParam, float, &qCShaderParamSet::AddParamFloat>
{
public:
    float GetValue() const { return m_pParam ? m_pParam->m_tValue : 0.0f; }
};

class qCIntShaderParamHolder : public qCTShaderParamHolder<qCIntShaderParam, int, &qCShaderParamSet::AddParamInt>
{
public:
    int GetValue() const { return m_pParam ? m_pParam->m_tValue : 0; }
};

class qCVec2ShaderParamHolder
    : public qCTShaderParamHolder<qCVec2ShaderParam, qCVec2, &qCShaderParamSet::AddParamVec2>
{
};

class qCVec3ShaderParamHolder
    : public qCTShaderParamHolder<qCVec3ShaderParam, qCVec3, &qCShaderParamSet::AddParamVec3>
{
};

class qCVec4ShaderParamHolder
    : public qCTShaderParamHolder<qCVec4ShaderParam, qCVec4, &qCShaderParamSet::AddParamVec4>
{
public:
    void Init(qCShaderParamSet& a_roSet, qCGfxId const& a_roId, qCColor const& a_roColor)
    {
        qCTShaderParamHolder::Init(a_roSet, a_roId, qCVec4(a_roColor));
    }
    void SetValueColor(qCColor const& a_roColor) { SetValue(qCVec4(a_roColor)); }
};

class qCMatrix4ShaderParamHolder
    : public qCTShaderParamHolder<qCMatrix4ShaderParam, qCMatrix4, &qCShaderParamSet::AddParamMatrix4>
{
};

class qCTextureShaderParamHolder
    : public qCTShaderParamHolder<qCTextureShaderParam, qCTResourcePtr<qCTexture>, &qCShaderParamSet::AddParamTexture>
{
};
