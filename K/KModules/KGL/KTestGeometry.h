// Test help for the graphics module's data: writers of geometry, material,
// texture and animation records as their Loads read them (their own Saves
// write nothing), with the scene library's chunks written by its writers
// through the file's own "ZQB:" stream. Used by the module's tests and the
// ".KWN" harness rows. Tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace kgl
{
// Runs a_Write on the file's stream: its own when it has one, else a "ZQB:"
// stream opened over it as the file manager opens one, closed after.
template <class TWrite>
bool WithFileStream(IKFile* a_pFile, TWrite a_Write)
{
    if (a_pFile->m_pLwStream)
    {
        return a_Write(a_pFile->m_pLwStream);
    }
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    if (!pFiles)
    {
        return false;
    }
    pFiles->m_pStreamHandOff = a_pFile;
    LwStream* pStream = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMWRITE, "ZQB:");
    pFiles->m_pStreamHandOff = nullptr;
    if (!pStream)
    {
        return false;
    }
    bool bWritten = a_Write(pStream);
    LwStreamClose(pStream, nullptr);
    return bWritten;
}

// A small atomic (one triangle, one material) written as a chunk 0x14.
inline bool WriteTestAtomic(LwStream* a_pStream)
{
    LpAtomic* pAtomic = LpAtomicCreate();
    LpGeometry* pGeometry = LpTestGeometrySmall();
    bool bWritten = pAtomic && pGeometry && LpAtomicSetGeometry(pAtomic, pGeometry, 0) &&
                    LpAtomicStreamWrite(pAtomic, a_pStream) != nullptr;
    if (pGeometry)
    {
        LpGeometryDestroy(pGeometry);
    }
    if (pAtomic)
    {
        LpAtomicDestroy(pAtomic);
    }
    return bWritten;
}

inline bool WriteTestName(IKFile* a_pFile, std::string const& a_sName)
{
    int16_t i16Length = static_cast<int16_t>(a_sName.size());
    return a_pFile->Write(&i16Length, 2) == 2 &&
           a_pFile->Write(a_sName.data(), static_cast<unsigned>(a_sName.size())) == a_sName.size();
}

// A geometry's record: what follows the fields is the atomic chunk
// (m_iAtomic 1), a clone reference (0) or nothing (flags bit 13).
struct SGeometryData
{
    uint32_t m_u32Flags = 0;
    IKSerializable* m_pNext = nullptr;
    IKSerializable* m_pMaterial = nullptr;
    LwRGBA m_Color = {10, 20, 30, 200};
    std::string m_sName;
    std::string m_sSecondName = "second";
    int32_t m_i32Index = 7;
    int m_iAtomic = 1;
    IKSerializable* m_pCloneOf = nullptr;
};

inline bool WriteTestGeometry(IKFile* a_pFile, SGeometryData const& a_Data)
{
    CMatrix34 matrix;
    matrix.pos = {1.0f, 2.0f, 3.0f};
    bool bOk = KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
               a_pFile->Write(&a_Data.m_u32Flags, 4) == 4 && KWriteReference(a_pFile, a_Data.m_pNext) &&
               KWriteReference(a_pFile, a_Data.m_pMaterial) && a_pFile->Write(&a_Data.m_Color, 4) == 4 &&
               WriteTestName(a_pFile, a_Data.m_sName) && WriteTestName(a_pFile, a_Data.m_sSecondName) &&
               a_pFile->Write(&a_Data.m_i32Index, 4) == 4 && a_pFile->Write(&matrix, 64) == 64;
    if (!bOk || (a_Data.m_u32Flags & CGeometry::eFlagNoAtomic))
    {
        return bOk;
    }
    uint8_t u8Follows = a_Data.m_iAtomic ? 1 : 0;
    if (a_pFile->Write(&u8Follows, 1) != 1)
    {
        return false;
    }
    return u8Follows ? WithFileStream(a_pFile, WriteTestAtomic) : KWriteReference(a_pFile, a_Data.m_pCloneOf);
}

// A material's record; the transform records follow as the flags ask (type
// 6 pass 1 first). Kinds 0 and 1 write the speeds, kind 2 the sheet too.
struct SMaterialData
{
    IKSerializable* m_pGeometry = nullptr;
    uint32_t m_u32Flags = 0;
    float m_fCoefficient = 0.5f;
    float m_fShininess = 0.25f;
    std::string m_sTexture;  // type 8
    CMaterial::STransformRecord m_aRecords[2] = {{0.5f, -0.25f, 4, 2, 2.0f, 1.0f, 0.0f, 0.0f},
                                                 {1.0f, 2.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}};
};

inline bool WriteTestMaterial(IKFile* a_pFile, SMaterialData const& a_Data)
{
    if (!KWriteReference(a_pFile, a_Data.m_pGeometry) || a_pFile->Write(&a_Data.m_u32Flags, 4) != 4)
    {
        return false;
    }
    uint32_t const u32Type = (a_Data.m_u32Flags & CMaterial::eFlagFxMask) >> CMaterial::eFlagFxShift;
    if ((u32Type == 7 || u32Type == 8) && a_pFile->Write(&a_Data.m_fCoefficient, 4) != 4)
    {
        return false;
    }
    if (u32Type == 8 && (a_pFile->Write(&a_Data.m_fShininess, 4) != 4 || !WriteTestName(a_pFile, a_Data.m_sTexture)))
    {
        return false;
    }
    if (!(a_Data.m_u32Flags & CMaterial::eFlagPerFrameUpdate) || (u32Type != 5 && u32Type != 6))
    {
        return true;
    }
    for (unsigned uPass : u32Type == 6 ? std::vector<unsigned>{1, 0} : std::vector<unsigned>{0})
    {
        CMaterial::STransformRecord const& r = a_Data.m_aRecords[uPass];
        uint32_t u32Kind = (a_Data.m_u32Flags >> CMaterial::c_auPassShift[uPass]) & 3;
        bool bOk = u32Kind == 3 || (a_pFile->Write(&r.m_fSpeedU, 4) == 4 && a_pFile->Write(&r.m_fSpeedV, 4) == 4);
        if (u32Kind == 2)
        {
            bOk = bOk && a_pFile->Write(&r.m_u16Columns, 2) == 2 && a_pFile->Write(&r.m_u16Rows, 2) == 2 &&
                  a_pFile->Write(&r.m_fPeriod, 4) == 4 && a_pFile->Write(&r.m_fScale, 4) == 4;
        }
        if (!bOk)
        {
            return false;
        }
    }
    return true;
}
}  // namespace kgl
