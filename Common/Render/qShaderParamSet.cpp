// Parameter sets: ownership, the lazily rebuilt index and the bulk marks.
#include "Common/Render/qShaderParamSet.h"

void qCShaderParamSet::_RebuildFastKeys() const
{
    // Each at the upper bound of its id, so equal ids keep insertion order.
    m_vFastKeys.Clear();
    for (qIShaderParam* p : m_vpParams)
        m_vFastKeys.Add(p->m_oId.m_uId) = p;
    m_bFastKeysValid = true;
}

qIShaderParam* qCShaderParamSet::_FindParamDirect(qCGfxId const& a_roId) const
{
    for (qIShaderParam* p : m_vpParams)
        if (p->m_oId.m_uId == a_roId.m_uId)
            return p;
    return nullptr;
}

void qCShaderParamSet::_AddParam(qIShaderParam* a_pParam)
{
    m_vpParams.AddParam(a_pParam);
    m_bFastKeysValid = false;
}

void qCShaderParamSet::SetParamVec4Array(qCGfxId const& a_roId, qCTBuffer<qCColor const> const& a_roColors)
{
    if (qCVec4ArrayShaderParam* const p = dynamic_cast<qCVec4ArrayShaderParam*>(_FindParam(a_roId)))
        p->SetValueColor(a_roColors);
}

void qCShaderParamSet::SetAllModified()
{
    for (qIShaderParam* p : m_vpParams)
        p->ZeroValue();
}

void qCShaderParamSet::SetAllClear()
{
    for (qIShaderParam* p : m_vpParams)
        p->m_bModified = false;
}

void qCShaderParamSet::Clear()
{
    for (qIShaderParam* p : m_vpParams)
        delete p;
    m_vpParams.Clear();
    m_vFastKeys.Clear();
    m_bFastKeysValid = false;
}
