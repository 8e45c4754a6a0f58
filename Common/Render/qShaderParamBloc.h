// Bloc definitions: a named group of parameters with default values that a
// shader binds as one, and the manager that numbers them. Register indices
// are handed out once: clearing the manager never reuses them.
#pragma once

#include "Common/Containers/qSortedVector.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/qShaderParamSet.h"

class qCShaderParamBlocDef : public qCRefCountObject
{
public:
    qCShaderParamBlocDef() = default;
    qCShaderParamBlocDef(qCShaderParamBlocDef const&) = delete;
    qCShaderParamBlocDef& operator=(qCShaderParamBlocDef const&) = delete;

    void Configure(qCTStr<char> const& a_rsName, unsigned int a_uUid)
    {
        m_sName = a_rsName;
        m_uUid = a_uUid;
    }
    void SetRegisterIndex(unsigned int a_uIndex) { m_uRegisterIndex = a_uIndex; }
    unsigned int GetUid() const { return m_uUid; }
    unsigned int GetRegisterIndex() const { return m_uRegisterIndex; }

    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);

    qCShaderParamSet m_oParams;             // the defaults
    unsigned int m_uUid = 0;
    unsigned int m_uRegisterIndex = 0;
    qCTString<char> m_sName;
};

class qCShaderParamBlocManager
{
public:
    qCShaderParamBlocManager() = default;
    ~qCShaderParamBlocManager() { ClearAndFreeAll(); }
    qCShaderParamBlocManager(qCShaderParamBlocManager const&) = delete;
    qCShaderParamBlocManager& operator=(qCShaderParamBlocManager const&) = delete;

    qCShaderParamBlocDef* RegisterNewDef(qCTStr<char> const& a_rsName, unsigned int a_uUid);
    unsigned int RegisterDef(qCShaderParamBlocDef& a_roDef);   // the manager owns it from here
    qCShaderParamBlocDef* FindByUid(unsigned int a_uUid) const;
    void UnregisterDef(qCShaderParamBlocDef& a_roDef);         // forgets it; the caller frees it
    void ClearAndFreeAll();                                     // keeps the next register index

    qCTIndexVector<unsigned int, qCShaderParamBlocDef*> m_vDefs;
    unsigned int m_uNextRegisterIndex = 0;
};
