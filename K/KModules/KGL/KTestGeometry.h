// Test help for the graphics module's data: writers of geometry, material,
// texture and animation records as their Loads read them (their own Saves
// write nothing), with the scene library's chunks written by its writers
// through the file's own "ZQB:" stream. Used by the module's tests and the
// ".KWN" harness rows. Tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/Main/CTextureManager.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace kgl
{
// Runs a_Write on the file's stream: its own when it has one, else a "ZQB:"
// stream opened over it as the file manager opens one, closed after. Where
// no such stream opens (the content tools run no game engine's file system)
// the chunks go to a memory stream whose bytes are then written to the file.
template <class TWrite>
bool WithFileStream(IKFile* a_pFile, TWrite a_Write)
{
    if (a_pFile->m_pLwStream)
    {
        return a_Write(a_pFile->m_pLwStream);
    }
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    LwStream* pStream = nullptr;
    if (pFiles)
    {
        pFiles->m_pStreamHandOff = a_pFile;
        pStream = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMWRITE, "ZQB:");
        pFiles->m_pStreamHandOff = nullptr;
    }
    if (pStream)
    {
        bool const bWritten = a_Write(pStream);
        LwStreamClose(pStream, nullptr);
        return bWritten;
    }
    LwStream* pMemory = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    if (!pMemory)
    {
        return false;
    }
    bool const bWritten = a_Write(pMemory);
    LwMemory memory = {nullptr, 0};
    LwStreamClose(pMemory, &memory);
    bool const bCopied = bWritten && a_pFile->Write(memory.start, memory.length) == memory.length;
    LwFree(memory.start);
    return bCopied;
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
    CVector3 m_vPosition = {1.0f, 2.0f, 3.0f};  // the matrix's, its axes the identity's
    int m_iAtomic = 1;
    IKSerializable* m_pCloneOf = nullptr;
};

inline bool WriteTestGeometry(IKFile* a_pFile, SGeometryData const& a_Data)
{
    CMatrix34 matrix;
    matrix.pos = a_Data.m_vPosition;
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

// A particle geometry's block after its geometry record: the data flags,
// then (geometry flags bit 13, a tank in the file) the tank's counts and
// creation flags, its sphere, every array and constant the data flags name
// (bytes of ParticleDataByte) and a texture name.
struct SParticleData
{
    uint32_t m_u32DataFlags = 0x1FFFF;
    uint32_t m_u32Max = 3;
    uint32_t m_u32Active = 2;
    uint32_t m_u32Creation = 0x1FF;
    float m_afSphere[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    std::string m_sTexture = "spark";
};

// The file's bytes per particle of data bits 0-8, and once for bits 9-15.
inline constexpr unsigned c_auParticleArrayBytes[9] = {12, 4, 8, 64, 12, 4, 16, 32, 32};
inline constexpr unsigned c_auParticleConstantBytes[7] = {8, 4, 64, 4, 16, 16, 32};

// Byte k of data bit a_uBit's block: one pattern per bit, none repeated nearby.
inline uint8_t ParticleDataByte(unsigned a_uBit, size_t a_uAt)
{
    return uint8_t(0x11 * (a_uBit + 1) + 7 * a_uAt);
}

inline bool WriteTestParticleBlock(IKFile* a_pFile, bool a_bTank, SParticleData const& a_Data)
{
    if (a_pFile->Write(&a_Data.m_u32DataFlags, 4) != 4)
    {
        return false;
    }
    if (!a_bTank)
    {
        return true;
    }
    uint32_t const au32Tank[3] = {a_Data.m_u32Max, a_Data.m_u32Active, a_Data.m_u32Creation};
    if (a_pFile->Write(au32Tank, 12) != 12 || a_pFile->Write(a_Data.m_afSphere, 16) != 16)
    {
        return false;
    }
    for (unsigned uBit = 0; uBit < 16; ++uBit)
    {
        if (!(a_Data.m_u32DataFlags & (1u << uBit)))
        {
            continue;
        }
        size_t const uSize = uBit < 9 ? size_t(a_Data.m_u32Max) * c_auParticleArrayBytes[uBit]
                                       : c_auParticleConstantBytes[uBit - 9];
        std::vector<uint8_t> bytes(uSize);
        for (size_t k = 0; k < uSize; ++k)
        {
            bytes[k] = ParticleDataByte(uBit, k);
        }
        if (uSize && a_pFile->Write(bytes.data(), unsigned(uSize)) != uSize)
        {
            return false;
        }
    }
    return WriteTestName(a_pFile, a_Data.m_sTexture);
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

// A 2 x 2 image of 32 bits written as a chunk 24.
inline bool WriteTestImage(LwStream* a_pStream)
{
    LwImage* pImage = LwImageCreate(2, 2, 32);
    bool bWritten = pImage && LwImageAllocatePixels(pImage);
    for (LwInt32 i = 0; bWritten && i < pImage->stride * pImage->height; ++i)
    {
        pImage->pixels[i] = LwUInt8(i * 37);  // the same bytes on every run
    }
    bWritten = bWritten && LwImageStreamWrite(pImage, a_pStream) != nullptr;
    if (pImage)
    {
        LwImageDestroy(pImage);
    }
    return bWritten;
}

// A texture dictionary: the count, then per name its 32 bytes, a skipped
// word, addressing U 1 and V 2, and an image chunk.
inline bool WriteTestTextureDictionary(IKFile* a_pFile, std::vector<std::string> const& a_Names)
{
    uint32_t u32Count = uint32_t(a_Names.size());
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (std::string const& sName : a_Names)
    {
        char acName[32] = {};
        sName.copy(acName, 32);
        int32_t const ai32Words[3] = {0x55, 1, 2};
        if (a_pFile->Write(acName, 32) != 32 || a_pFile->Write(ai32Words, 12) != 12 ||
            !WithFileStream(a_pFile, WriteTestImage))
        {
            return false;
        }
    }
    return true;
}

// The texture manager's level block: the records, then the dictionary reference.
inline bool WriteTestDynamicTextures(IKFile* a_pFile, std::vector<SDynamicTextureData> const& a_Records,
                                     IKSerializable* a_pDictionary)
{
    uint32_t u32Count = uint32_t(a_Records.size());
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (SDynamicTextureData const& r : a_Records)
    {
        if (!r.Save(a_pFile))
        {
            return false;
        }
    }
    return KWriteReference(a_pFile, a_pDictionary);
}

// The texture manager's level-texts block: per name, an image chunk.
inline bool WriteTestLocalizedImages(IKFile* a_pFile, std::vector<std::string> const& a_Names)
{
    uint32_t u32Count = uint32_t(a_Names.size());
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (std::string const& sName : a_Names)
    {
        if (!WriteTestName(a_pFile, sName) || !WithFileStream(a_pFile, WriteTestImage))
        {
            return false;
        }
    }
    return true;
}

// A standard animation of a_iBones bones with a_iKeys keys each (every
// later key linked to the one before, a key every second).
inline LtAnimAnimation* TestAnimation(int a_iBones, int a_iKeys)
{
    std::vector<TestKey> keys;
    for (int k = 0; k < a_iKeys; ++k)
    {
        for (int b = 0; b < a_iBones; ++b)
        {
            LwInt32 iPrev = k == 0 ? -1 : LwInt32((k - 1) * a_iBones + b);
            keys.push_back({iPrev, float(k), AxisAngle(0.0f, 1.0f, 0.0f, float(10 * k)), LwV3d{float(b), 0.0f, 0.0f}});
        }
    }
    return StandardAnimation(keys, float(a_iKeys - 1));
}

// One animation of the animation manager's level block: its chunk, then its
// extended data. Takes a_pAnimation and destroys it.
inline bool WriteTestAnimationEntry(IKFile* a_pFile, LtAnimAnimation* a_pAnimation,
                                    CAnimation::CKExtendedAnimationData const& a_Data)
{
    bool const bWritten = a_pAnimation && WithFileStream(a_pFile, [a_pAnimation](LwStream* a_pStream) {
                              return LtAnimAnimationStreamWrite(a_pAnimation, a_pStream) != 0;
                          });
    if (a_pAnimation)
    {
        LtAnimAnimationDestroy(a_pAnimation);
    }
    return bWritten && a_Data.Save(a_pFile);
}

// The animation manager's level block: the count, then per animation its
// chunk and its extended data (radius i + 1, centre (i, 2i, 3i)).
inline bool WriteTestAnimations(IKFile* a_pFile, int a_iCount)
{
    uint32_t u32Count = uint32_t(a_iCount);
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (int i = 0; i < a_iCount; ++i)
    {
        CAnimation::CKExtendedAnimationData data;
        data.m_fRadius = float(i + 1);
        data.m_vCenter = CVector3(float(i), float(2 * i), float(3 * i));
        if (!WriteTestAnimationEntry(a_pFile, TestAnimation(2, 2 + i), data))
        {
            return false;
        }
    }
    return true;
}

// A clip of a model made by our own tools: two keys a bone, at 0 and at the
// clip's duration, each bone turning about y from 0 to m_fTurn degrees and
// rising by m_fRise; its sphere (m_fRadius about the origin) in the
// extended data.
struct STestClip
{
    float m_fDuration = 1.0f;
    float m_fTurn = 0.0f;
    float m_fRise = 0.0f;
    int m_iBones = 1;
    float m_fRadius = 1.0f;
};

inline LtAnimAnimation* TestClip(STestClip const& a_Clip)
{
    // Null without the hierarchy's key-frame scheme (its plug-in not opened).
    if (!LtAnimGetInterpolatorInfo(1) || a_Clip.m_iBones < 1)
    {
        return nullptr;
    }
    std::vector<TestKey> keys;
    for (int k = 0; k < 2; ++k)
    {
        for (int b = 0; b < a_Clip.m_iBones; ++b)
        {
            LwInt32 const iPrev = k == 0 ? -1 : LwInt32(b);
            float const fTime = k == 0 ? 0.0f : a_Clip.m_fDuration;
            float const fTurn = k == 0 ? 0.0f : a_Clip.m_fTurn;
            float const fRise = k == 0 ? 0.0f : a_Clip.m_fRise;
            keys.push_back({iPrev, fTime, AxisAngle(0.0f, 1.0f, 0.0f, fTurn), LwV3d{0.0f, fRise, 0.0f}});
        }
    }
    return StandardAnimation(keys, a_Clip.m_fDuration);
}

// The animation manager's level block holding these clips, in order.
inline bool WriteTestAnimationClips(IKFile* a_pFile, std::vector<STestClip> const& a_Clips)
{
    uint32_t const u32Count = uint32_t(a_Clips.size());
    bool bWritten = a_pFile->Write(&u32Count, 4) == 4;
    for (STestClip const& c : a_Clips)
    {
        CAnimation::CKExtendedAnimationData data;
        data.m_fRadius = c.m_fRadius;
        bWritten = bWritten && WriteTestAnimationEntry(a_pFile, TestClip(c), data);
    }
    return bWritten;
}

// An animation dictionary: the count and the indices.
inline bool WriteTestAnimationDictionary(IKFile* a_pFile, std::vector<uint32_t> const& a_Indices)
{
    uint32_t u32Count = uint32_t(a_Indices.size());
    return a_pFile->Write(&u32Count, 4) == 4 &&
           (a_Indices.empty() || a_pFile->Write(a_Indices.data(), u32Count * 4) == u32Count * 4);
}
}  // namespace kgl
