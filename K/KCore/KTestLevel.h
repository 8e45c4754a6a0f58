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

#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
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
    IKSerializable* CreateRender(CKParams*) override { return this; }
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
    void StartCurrentLoadingVideo(IKSerializable* a_pVideo) override
    {
        m_Calls.push_back(a_pVideo ? "loading video" : "no loading video");
    }
    void ProgressLoadingStart() override { m_Calls.push_back("progress start"); }
    void ProgressLoadingStop() override { m_Calls.push_back("progress stop"); }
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

// ---- Level, sector, klusters and airlocks ---------------------------------------

// The beacon service: hands out a parameter's worth of sets and a slot
// array, takes them back, and counts what is out.
class CBeacons : public TKTestClass<1, 900, CKSrvBeacon>
{
public:
    void AllocateSectorBeaconSets(CKBeaconSet*& a_rpSets, unsigned a_uParam, char*& a_rpIndex,
                                  unsigned a_uSlots) override
    {
        a_rpSets = new CKBeaconSet[a_uParam ? a_uParam : 1];
        a_rpIndex = new char[a_uSlots];
        ++m_iOut;
    }
    void FreeSectorBeaconSets(CKBeaconSet* a_pSets, unsigned, char* a_pIndex, unsigned) override
    {
        delete[] a_pSets;
        delete[] a_pIndex;
        --m_iOut;
    }
    int m_iOut = 0;
};

// Registers a beacon service (or none) under both of its pages, as its constructor does.
inline void KSetBeaconService(CKYellowPages* a_pPages, CKSrvBeacon* a_pService)
{
    a_pPages->SetServiceBeacon(a_pService);
    a_pPages->SetBeaconSets(a_pService);
}

struct SSectorData
{
    IKSerializable* m_pRoot = nullptr;
    uint16_t m_u16Number = 0;
    uint16_t m_u16Flags = 0;
    std::vector<IKSerializable*> m_Sas;
    IKSerializable* m_pBeaconHead = nullptr;
    IKSerializable* m_pMeshHead = nullptr;
    uint32_t m_u32StartTriggers = 0;  // null references in each trigger starter
    uint32_t m_u32EndTriggers = 0;
    float m_afBox[6] = {1, 2, 3, -1, -2, -3};  // max corner first
    IKSerializable* m_pSectorRef0 = nullptr;    // the two references a sector keeps (its detectors in one)
    IKSerializable* m_pSectorRef1 = nullptr;
};

inline bool WriteStarter(IKFile* a_pFile, uint32_t a_u32Count)
{
    bool bOk = a_pFile->Write(&a_u32Count, 4) == 4;
    for (uint32_t i = 0; bOk && i < a_u32Count; ++i)
    {
        bOk = KWriteReference(a_pFile, nullptr);
    }
    return bOk;
}

inline Writer SectorData(SSectorData a_Data)
{
    return [a_Data](IKFile* a_pFile) {
        uint16_t au16[2] = {a_Data.m_u16Number, a_Data.m_u16Flags};
        uint32_t u32Sas = uint32_t(a_Data.m_Sas.size());
        bool bOk = WriteStarter(a_pFile, a_Data.m_u32StartTriggers) && WriteStarter(a_pFile, a_Data.m_u32EndTriggers) &&
                   KWriteReference(a_pFile, a_Data.m_pRoot) && a_pFile->Write(au16, 4) == 4 &&
                   a_pFile->Write(&u32Sas, 4) == 4;
        for (IKSerializable* p : a_Data.m_Sas)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        return bOk && KWriteReference(a_pFile, a_Data.m_pSectorRef0) &&
               KWriteReference(a_pFile, a_Data.m_pBeaconHead) && KWriteReference(a_pFile, a_Data.m_pMeshHead) &&
               a_pFile->Write(a_Data.m_afBox, 24) == 24 && KWriteReference(a_pFile, a_Data.m_pSectorRef1);
    };
}

inline Writer LevelData(std::vector<IKSerializable*> a_Sectors, uint32_t a_u32Entry, int8_t a_i8FirstStream,
                        CGuid a_Guid = CGuid{{7, 0, 0, 0}}, uint32_t a_u32Count = 0xFFFFFFFF)
{
    return [=](IKFile* a_pFile) {
        uint32_t au32Head[2] = {0, a_u32Count == 0xFFFFFFFF ? uint32_t(a_Sectors.size()) : a_u32Count};
        bool bOk = a_pFile->Write(au32Head, 8) == 8;
        for (IKSerializable* p : a_Sectors)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        uint32_t u32Data1 = 0;
        return bOk && a_pFile->Write(&a_u32Entry, 4) == 4 && a_pFile->Write(&a_i8FirstStream, 1) == 1 &&
               a_pFile->Write(&u32Data1, 4) == 4 && a_Guid.Save(a_pFile) == 1;
    };
}

inline bool WriteBox(IKFile* a_pFile, CVector3 a_vMin, CVector3 a_vMax)
{
    float afBox[6] = {a_vMax.x, a_vMax.y, a_vMax.z, a_vMin.x, a_vMin.y, a_vMin.z};
    return a_pFile->Write(afBox, 24) == 24;
}

// An airlock: each box given min, then max; written max first.
inline Writer SasData(uint32_t a_u32First, uint32_t a_u32Second, CVector3 a_vMin1, CVector3 a_vMax1, CVector3 a_vMin2,
                      CVector3 a_vMax2)
{
    return [=](IKFile* a_pFile) {
        uint32_t au32Sectors[2] = {a_u32First, a_u32Second};
        return a_pFile->Write(au32Sectors, 8) == 8 && WriteBox(a_pFile, a_vMin1, a_vMax1) &&
               WriteBox(a_pFile, a_vMin2, a_vMax2);
    };
}

inline Writer MeshKlusterData(std::vector<IKSerializable*> a_Grounds, std::vector<IKSerializable*> a_Walls,
                              std::vector<IKSerializable*> a_Others, IKSerializable* a_pNext, CVector3 a_vMin = {0, 0, 0},
                              CVector3 a_vMax = {4, 4, 4})
{
    return [=](IKFile* a_pFile) {
        uint16_t au16Counts[3] = {uint16_t(a_Grounds.size()), uint16_t(a_Walls.size()), uint16_t(a_Others.size())};
        bool bOk = WriteBox(a_pFile, a_vMin, a_vMax) && a_pFile->Write(au16Counts, 6) == 6;
        for (auto const* pList : {&a_Grounds, &a_Walls, &a_Others})
        {
            for (IKSerializable* p : *pList)
            {
                bOk = bOk && KWriteReference(a_pFile, p);
            }
        }
        return bOk && KWriteReference(a_pFile, a_pNext);
    };
}

// A beacon kluster whose present slots hold a beacon set of no beacons, the
// first a_u32SetBytes (up to 8) of its header bytes after the count set to
// 0xB0, 0xB1 and so on, the rest 0.
inline Writer BeaconKlusterData(IKSerializable* a_pNext, uint16_t a_u16SetParam, std::vector<uint8_t> a_Present,
                                uint32_t a_u32SetBytes = 0)
{
    return [=](IKFile* a_pFile) {
        float afSphere[5] = {1, 2, 3, 4, 5};
        uint16_t au16[2] = {uint16_t(a_Present.size()), a_u16SetParam};
        bool bOk = KWriteReference(a_pFile, a_pNext) && a_pFile->Write(afSphere, 20) == 20 &&
                   a_pFile->Write(au16, 4) == 4;
        uint8_t au8Set[12] = {};  // count 0, then size, bits, layout, owner value, owner byte, first bit
        for (uint32_t i = 0; i < a_u32SetBytes && i < 8; ++i)
        {
            au8Set[4 + i] = uint8_t(0xB0 + i);
        }
        for (uint8_t u8Present : a_Present)
        {
            bOk = bOk && a_pFile->Write(&u8Present, 1) == 1 && (!u8Present || a_pFile->Write(au8Set, 12) == 12);
        }
        return bOk;
    };
}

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
