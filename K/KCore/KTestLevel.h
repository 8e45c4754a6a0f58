// Test helpers of the level, its sectors and the localisation manager: a
// graphics module that records what the level and the texts ask of it and
// gives the sector roots a level file names, and the writer functions of
// the level, sector, kluster, airlock and localisation data (their Saves
// write nothing a loader reads). Tests, benchmarks and the malformed-input
// harness only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKModule.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"

namespace kwn
{
// A scene-graph sector root (11, 2): the graphics module gives them to level files.
class CSectorRoot : public TKTestClass<11, 2, IKSerializable>
{
public:
    bool m_bAttached = false;
};

// The graphics module: records its calls (main thread only) and owns the
// sector roots it hands out for class (11, 2).
class CGraphic : public TKTestClass<0, 2, IKModule>, public IKGraphicLoopServices
{
public:
    static constexpr uint32_t c_u32Roots = 4;

    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override
    {
        if (a_uType != 11 || a_uId != 2 || a_uCount > c_u32Roots)
        {
            return false;
        }
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            a_ppOut[i] = &m_aRoots[i];
        }
        return true;
    }
    bool CreateRender(CKParams*) override { return true; }
    uint32_t* GetRendererFlags() override { return nullptr; }
    void UpdateAllWorldMatrices() override { m_Calls.push_back("matrices"); }
    void InitializeVideoModule() override {}
    void TrcModalBox(uint32_t, bool, float) override {}
    void HideMessageBox() override {}
    void SyncAllFileSystems() override {}
    void CloseLwFileSystem() override {}
    void PurgeAllFreeList() override {}
    bool AttachSectorRoot(IKSerializable* a_pRoot) override
    {
        auto* pRoot = dynamic_cast<CSectorRoot*>(a_pRoot);
        m_Calls.push_back("attach " + std::to_string(Index(pRoot)));
        if (!pRoot || pRoot->m_bAttached)
        {
            return false;
        }
        pRoot->m_bAttached = true;
        return true;
    }
    void DetachSectorRoot(IKSerializable* a_pRoot) override
    {
        auto* pRoot = dynamic_cast<CSectorRoot*>(a_pRoot);
        m_Calls.push_back("detach " + std::to_string(Index(pRoot)));
        if (pRoot)
        {
            pRoot->m_bAttached = false;
        }
    }
    void RecursiveNodeReach(unsigned char a_ucAction, void* a_pData) override
    {
        m_Calls.push_back("reach " + std::to_string(a_ucAction) + (a_pData ? " data" : ""));
    }
    int Index(CSectorRoot const* a_pRoot) const
    {
        for (uint32_t i = 0; i < c_u32Roots; ++i)
        {
            if (a_pRoot == &m_aRoots[i])
            {
                return int(i);
            }
        }
        return -1;
    }

    CSectorRoot m_aRoots[c_u32Roots];
    std::vector<std::string> m_Calls;
};

// ---- Localisation data ---------------------------------------------------------

struct SLocText
{
    uint32_t m_u32TrcId;     // TRC entries only
    std::u16string m_sText;  // empty: no text (length 0)
};

inline bool WriteLocText(IKFile* a_pFile, std::u16string const& a_sText)
{
    uint32_t u32Length = a_sText.empty() ? 0 : uint32_t(a_sText.size() + 1);  // the zero counts
    bool bOk = a_pFile->Write(&u32Length, 4) == 4;
    for (char16_t c : a_sText)
    {
        uint16_t w = c;
        bOk = bOk && a_pFile->Write(&w, 2) == 2;
    }
    uint16_t wZero = 0;
    return bOk && (a_sText.empty() || a_pFile->Write(&wZero, 2) == 2);
}

inline uint32_t LocChars(std::u16string const& a_sText)
{
    return a_sText.empty() ? 0 : uint32_t(a_sText.size() + 1);
}

// Game-file data: TRC id bound, TRC entry count, text count, (value, name) variables.
inline Writer LocGameData(uint32_t a_u32TrcBound, uint32_t a_u32TrcEntries, uint32_t a_u32Texts,
                          std::vector<std::pair<uint32_t, std::string>> a_Vars)
{
    return [=](IKFile* a_pFile) {
        uint32_t au32Head[4] = {a_u32TrcBound, a_u32TrcEntries, uint32_t(a_Vars.size()), a_u32Texts};
        bool bOk = a_pFile->Write(au32Head, 16) == 16;
        for (auto const& [u32Value, sName] : a_Vars)
        {
            uint32_t au32Var[2] = {u32Value, GetIdFromString(sName.c_str())};
            bOk = bOk && a_pFile->Write(au32Var, 8) == 8;
        }
        return bOk;
    };
}

// Global-text data: the language values and codes, the TRC entries, the texts.
inline Writer LocGlobalTexts(std::vector<uint32_t> a_Values, std::vector<uint32_t> a_Codes,
                             std::vector<SLocText> a_Trc, std::vector<std::u16string> a_Texts)
{
    return [=](IKFile* a_pFile) {
        uint16_t u16Languages = uint16_t(a_Values.size());
        bool bOk = a_pFile->Write(&u16Languages, 2) == 2;
        for (std::vector<uint32_t> const* pList : {&a_Values, &a_Codes})
        {
            for (uint32_t u32 : *pList)
            {
                bOk = bOk && a_pFile->Write(&u32, 4) == 4;
            }
        }
        uint32_t u32Chars = 0;
        for (SLocText const& t : a_Trc)
        {
            u32Chars += LocChars(t.m_sText);
        }
        bOk = bOk && a_pFile->Write(&u32Chars, 4) == 4;
        for (SLocText const& t : a_Trc)
        {
            bOk = bOk && a_pFile->Write(&t.m_u32TrcId, 4) == 4 && WriteLocText(a_pFile, t.m_sText);
        }
        u32Chars = 0;
        for (std::u16string const& s : a_Texts)
        {
            u32Chars += LocChars(s);
        }
        bOk = bOk && a_pFile->Write(&u32Chars, 4) == 4;
        for (std::u16string const& s : a_Texts)
        {
            bOk = bOk && WriteLocText(a_pFile, s);
        }
        return bOk;
    };
}
}  // namespace kwn
