// Bloc definitions and their manager.
#include "Common/Render/qShaderParamBloc.h"

void* qCShaderParamBlocDef::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCShaderParamBlocDef::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

qCShaderParamBlocDef* qCShaderParamBlocManager::RegisterNewDef(qCTStr<char> const& a_rsName, unsigned int a_uUid)
{
    qCShaderParamBlocDef* const pDef = new qCShaderParamBlocDef;
    pDef->Configure(a_rsName, a_uUid);
    RegisterDef(*pDef);
    return pDef;
}

unsigned int qCShaderParamBlocManager::RegisterDef(qCShaderParamBlocDef& a_roDef)
{
    a_roDef.SetRegisterIndex(m_uNextRegisterIndex++);
    m_vDefs.Add(a_roDef.GetUid()) = &a_roDef;   // after any equal uid
    return a_roDef.GetRegisterIndex();
}

qCShaderParamBlocDef* qCShaderParamBlocManager::FindByUid(unsigned int a_uUid) const
{
    qCShaderParamBlocDef* const* pp = m_vDefs.FindByKey(a_uUid);
    return pp ? *pp : nullptr;
}

void qCShaderParamBlocManager::UnregisterDef(qCShaderParamBlocDef& a_roDef)
{
    for (unsigned int i = 0; i < m_vDefs.GetLength(); ++i)
        if (m_vDefs[i].m_Value == &a_roDef)
        {
            m_vDefs.Remove(i);
            return;
        }
}

void qCShaderParamBlocManager::ClearAndFreeAll()
{
    for (auto& rPair : m_vDefs)
        delete rPair.m_Value;
    m_vDefs.Clear();
}
