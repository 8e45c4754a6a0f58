// Bloc definitions: a named group of parameters with default values that a
// shader binds as one, and the manager that numbers them; bloc values, one
// copy of a definition's parameters held by an extended parameter set.
// Register indices are handed out once: clearing the manager never reuses them.
#pragma once

#include "Common/Containers/qRefCountPointer.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/qShaderParamSet.h"

class qCRenderEffect;

class qCShaderParamBlocDef : public qISerializable, public qCRefCountObject
{
    qDECLARE_CLASS(qCShaderParamBlocDef, qISerializable, 231594485)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    // The default parameters as an embedded set; name, uid and register index are not stored.
    bool Serialize(qISerializer& a_roSerializer) override { return a_roSerializer.Serialize(m_oParams, "Params"); }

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
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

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

// One bloc's values inside an extended set, made from its definition.
class qCShaderParamBlocValues : public qISerializable
{
    qDECLARE_CLASS(qCShaderParamBlocValues, qISerializable, 231594486)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    // The values as an embedded set.
    bool Serialize(qISerializer& a_roSerializer) override { return a_roSerializer.Serialize(m_oValues, "Values"); }

    qCShaderParamBlocValues() = default;
    qCShaderParamBlocValues(qCShaderParamBlocValues const&) = delete;
    qCShaderParamBlocValues& operator=(qCShaderParamBlocValues const&) = delete;

    // Uid and register index from the definition; the values a copy of its parameters.
    void _SetDef(qCShaderParamBlocDef const& a_roDef);
    qCShaderParamSet& LockSet();            // the values, for writing
    // Stores the render module's view counter, so a back end can tell the
    // values changed since it last used them.
    void UnlockSet();

    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    // Never set here: the manager frees definitions while values may live on.
    qCTRefCountPointer<qCShaderParamBlocDef> m_pDef;
    unsigned int m_uUid = 0;
    qCShaderParamSet m_oValues;
    bool m_bLocked = false;
    unsigned int m_uUnlockViewCounter = 0;
    unsigned int m_uRegisterIndex = 0;
};

// A parameter set plus bloc values; it is stored as the parameter set it is
// (the blocs are not stored).
class qCShaderParamSetEx : public qCShaderParamSet
{
    qDECLARE_CLASS(qCShaderParamSetEx, qCShaderParamSet, 231694491)
    static void StaticConstructor(qCMetaClass&) {}   // no label of its own
    unsigned int GetClassId() const override { return c_uClassId; }

    qCShaderParamSetEx() = default;
    ~qCShaderParamSetEx() override { ClearBlocs(); }

    // New values for the definition, appended; each of their parameter ids
    // joins the sorted id list once.
    qCShaderParamBlocValues* AddBloc(qCShaderParamBlocDef const& a_roDef);
    void ClearBlocs();                      // destroys every bloc's values; empties both lists
    // Hint {2, not only-modified}: the set's own parameters, then each bloc's values in order.
    void Apply(qCRenderEffect const& a_roEffect, bool a_bOnlyModified) const;
    unsigned int GetBlocCount() const { return m_vpBlocs.GetLength(); }
    qCShaderParamBlocValues* GetBloc(unsigned int a_uIndex) const { return m_vpBlocs[a_uIndex]; }

    qCTVector<qCShaderParamBlocValues*, qCBasicAllocator, 0> m_vpBlocs;
    qCTVector<unsigned int, qCBasicAllocator, 0> m_vuBlocParamIds;   // sorted, each once
};
