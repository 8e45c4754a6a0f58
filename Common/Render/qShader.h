// The shader resource: a cache of its variants, one per 64-bit variant key,
// made on first use. It holds no compiled code; the back end compiles each
// variant when the variant installs.
#pragma once

#include "Common/Containers/qSortedVector.h"
#include "Common/Render/qShaderVariant.h"

class qCShader : public qIResource
{
    qDECLARE_CLASS(qCShader, qIResource, 40075118)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCShader() = default;
    qCShader(qCShader const&) = delete;
    ~qCShader() override = default;

    void Unlock() override;                 // an installed shader installs again
    bool Install() override;
    bool Uninstall() override;              // drops the variants first
    bool LoadFromEntry() override;          // drops the variants
    void LoadDefault() override { m_bDefaultLoaded = true; }
    void Unload() override;
    bool UsesCooking() const override;      // the render settings' cooked-variants switch
    bool LoadFromCooking(qCTStr<char> const&) override { return true; }

    static qCTResourcePtr<qCShader> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    // The variant of the key, requested on first use. A shader without an
    // archive entry serves the default-key variant under every key.
    // Inline for the two keys asked last (most draws ask one of them again:
    // neighbours differ in their light count); the search out of line.
    qCTResourcePtr<qCShaderVariant>& GetVariant(qCShaderCompileParam const& a_roKey)
    {
        unsigned int const uLast = m_auLastVariants[0];
        if (uLast < m_vVariants.GetLength() && m_vVariants[uLast].m_Key == a_roKey.m_uKey)
            return m_vVariants[uLast].m_Value;
        unsigned int const uBefore = m_auLastVariants[1];
        if (uBefore < m_vVariants.GetLength() && m_vVariants[uBefore].m_Key == a_roKey.m_uKey)
        {
            m_auLastVariants[0] = uBefore;
            m_auLastVariants[1] = uLast;
            return m_vVariants[uBefore].m_Value;
        }
        return _FindVariant(a_roKey);
    }
    qCTResourcePtr<qCShaderVariant>& _GetVariant(qCShaderCompileParam const& a_roKey);
    void ClearAllVariants() { m_vVariants.Clear(); }
    void SetAllVariantModified();

    qCTIndexVector<unsigned long long, qCTResourcePtr<qCShaderVariant>> m_vVariants;

private:
    qCTResourcePtr<qCShaderVariant>& _FindVariant(qCShaderCompileParam const& a_roKey);   // and remembers where

    // Where GetVariant found its last two keys, the latest first: most draws
    // ask one of them again. Only hints, checked against the pair there
    // before use.
    unsigned int m_auLastVariants[2] = {0, 0};
};

extern qCTLibrary<qCShader> g_oShaderLibrary;
