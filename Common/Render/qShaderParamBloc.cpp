// Bloc definitions and their manager, bloc values and extended sets.
#include "Common/Render/qShaderParamBloc.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderModule.h"

qIMPLEMENT_CLASS(qCShaderParamBlocDef);
qIMPLEMENT_CLASS(qCShaderParamBlocValues);
qIMPLEMENT_CLASS(qCShaderParamSetEx);

void qCShaderParamBlocDef::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shaders params bloc definition"_qs);
}

void qCShaderParamBlocValues::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shaders params bloc values"_qs);
}

void* qCShaderParamBlocValues::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCShaderParamBlocValues::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

// The clone replaces whatever the set held and brings each parameter's changed mark along as the
// definition has it. Nothing here points back at the definition, so the values outlive it.
void qCShaderParamBlocValues::_SetDef(qCShaderParamBlocDef const& a_roDef)
{
    m_uUid = a_roDef.GetUid();
    m_uRegisterIndex = a_roDef.GetRegisterIndex();
    m_oValues.CloneAllParametersFrom(a_roDef.m_oParams);
}

qCShaderParamSet& qCShaderParamBlocValues::LockSet()
{
    m_bLocked = true;
    return m_oValues;
}

void qCShaderParamBlocValues::UnlockSet()
{
    m_bLocked = false;
    // Without a render module the counter keeps its earlier value, 0 if none was stored yet.
    if (qIRenderModule const* const pModule = qIRenderModule::Get())
        m_uUnlockViewCounter = pModule->GetViewCounter();
}

// The set owns the new values; the returned pointer is good until ClearBlocs or the set's
// destructor.
qCShaderParamBlocValues* qCShaderParamSetEx::AddBloc(qCShaderParamBlocDef const& a_roDef)
{
    qCShaderParamBlocValues* const pValues = new qCShaderParamBlocValues;
    pValues->_SetDef(a_roDef);
    m_vpBlocs.AddParam(pValues);
    for (qIShaderParam const* p : pValues->m_oValues.UiGetParams())
    {
        unsigned int const uId = p->m_oId.GetId();
        // The position found lies after an equal id, so a duplicate shows up just before it. With
        // {5, 9} listed, 9 gives position 2 and is skipped because element 1 is 9, while 7 gives
        // position 1 and goes in between. Position 0 has no element before it to compare.
        unsigned int const uAt = m_vuBlocParamIds.FindSortedInsertIndexT<&qSTTypeLess<unsigned int, unsigned int>::IsLess>(uId);
        if (uAt == 0 || m_vuBlocParamIds[uAt - 1] != uId)
            m_vuBlocParamIds.InsertCopyN(uAt, uId, 1);
    }
    return pValues;
}

void qCShaderParamSetEx::ClearBlocs()
{
    for (qCShaderParamBlocValues* p : m_vpBlocs)
        delete p;
    m_vpBlocs.Clear();
    m_vuBlocParamIds.Clear();
}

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
    // The uid must be set before RegisterDef, which files the definition under it.
    pDef->Configure(a_rsName, a_uUid);
    RegisterDef(*pDef);
    return pDef;
}

unsigned int qCShaderParamBlocManager::RegisterDef(qCShaderParamBlocDef& a_roDef)
{
    a_roDef.SetRegisterIndex(m_uNextRegisterIndex++);
    // The key is a copy of the uid taken now; a later Configure with another uid would not move
    // the entry.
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
    // Searches by address, because definitions may share a uid and a search by key could drop the
    // wrong one. A definition that is not listed changes nothing.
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

void qCShaderParamSetEx::Apply(qCRenderEffect const& a_roEffect, bool a_bOnlyModified) const
{
    qCRenderEffectApplyHint oHint;
    oHint.m_uKind = 2;
    // With a_bOnlyModified false the force flag is set; the same hint serves the set and its
    // blocs.
    oHint.m_bForce = !a_bOnlyModified;
    a_roEffect.ApplyParams(*this, oHint);
    for (qCShaderParamBlocValues const* pBloc : m_vpBlocs)
        a_roEffect.ApplyParams(pBloc->m_oValues, oHint);
}
