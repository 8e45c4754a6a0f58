// Test helpers of the node effects: a host that answers settings and logs
// every mirror-entity call with its position and direction, a clock whose
// state and deltas the test sets, and readers of a node's bytes. Tests only.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

namespace kgl
{
// Settings are the addresses of m_Settings' values, found by model name;
// entities are numbered from 1 in spawn order (entity k is (qCSpawnable*)k).
class CFxHost : public CSceneHost
{
public:
    CFxHost() { Install(this); }
    bool HasBridgeSettingsGo() override
    {
        m_Calls.push_back("has settings go");
        return m_bSettingsGo;
    }
    SKMirrorEntitySettings const* GetVfxSettingsFromModelName(char const* a_szName) override
    {
        m_Calls.push_back(std::string("vfx ") + a_szName);
        auto it = m_Settings.find(a_szName);
        return it == m_Settings.end() ? nullptr : reinterpret_cast<SKMirrorEntitySettings const*>(&it->second);
    }
    unsigned GetCurrentNumLevel() override { return m_uLevel; }
    bool HasFxEntityComponents(SKMirrorEntitySettings const* a_pSettings) override
    {
        m_Calls.push_back("components");
        return a_pSettings && *reinterpret_cast<bool const*>(a_pSettings);
    }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const& a_Data) override
    {
        ++m_uSpawned;
        char sz[160];
        std::snprintf(sz, sizeof sz, "spawn %u at %g %g %g dir %g %g %g", m_uSpawned, a_Data.m_afPosition[0],
                      a_Data.m_afPosition[1], a_Data.m_afPosition[2], a_Data.m_afDirection[0],
                      a_Data.m_afDirection[1], a_Data.m_afDirection[2]);
        m_Calls.push_back(sz);
        m_pLastNodeFx = a_Data.m_pNodeFx;
        return Entity(m_uSpawned);
    }
    void DespawnMirrorEntity(qCSpawnable* a_pEntity, bool a_bFlag) override
    {
        m_Calls.push_back("despawn " + Id(a_pEntity) + (a_bFlag ? " true" : " false"));
    }
    void ActivateFxEntity(qCSpawnable* a_pEntity, bool a_bOn) override
    {
        m_Calls.push_back((a_bOn ? "activate " : "deactivate ") + Id(a_pEntity));
    }
    void FxEntityImpulse(qCSpawnable* a_pEntity) override { m_Calls.push_back("impulse " + Id(a_pEntity)); }

    static qCSpawnable* Entity(uintptr_t a_uId) { return reinterpret_cast<qCSpawnable*>(a_uId); }
    static std::string Id(qCSpawnable const* a_p) { return std::to_string(reinterpret_cast<uintptr_t>(a_p)); }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

    bool m_bSettingsGo = true;
    unsigned m_uLevel = 0;
    std::map<std::string, bool> m_Settings;  // name -> whether both components are there
    std::vector<std::string> m_Calls;
    unsigned m_uSpawned = 0;
    INodeFx* m_pLastNodeFx = nullptr;
};

// A clock whose state and three deltas the test sets.
class CFxClock : public IKTime
{
public:
    CFxClock(int32_t a_i32State, float a_fGame, float a_fPlay, float a_fReal)
    {
        m_i32State = a_i32State;
        m_afDeltas[0] = a_fGame;
        m_afDeltas[1] = a_fPlay;
        m_afDeltas[2] = a_fReal;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// Bytes written by a_Write, read back by a_Read on a memory file.
inline kwn::Bytes FxWrite(std::function<bool(IKFile*)> const& a_Write)
{
    kwn::COut out(nullptr);
    return a_Write(out.File()) ? out.Take() : kwn::Bytes();
}

inline int FxRead(kwn::Bytes a_Bytes, std::function<int(IKFile*)> const& a_Read)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    return file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr) ? a_Read(&file) : -1;
}
// A particle node's record: the node part, then the particle fields; a
// point list (kind 3) with directions on and points numbered 0, 1, 2, ...
struct SParticleFile
{
    uint32_t m_u32Flags = 0;
    uint8_t m_u8Count = 2;
    uint32_t m_u32Kind = 3;
    char const* m_szModel = "Spark";
    uint8_t m_u8ListCount = 5;
    size_t m_uCut = 0;  // bytes the test drops from the end
};

inline bool WriteTestParticleNode(IKFile* a_pFile, SParticleFile const& a_Data)
{
    uint8_t const u8Byte = 9;
    uint32_t const au32Words[2] = {11, 12};
    int16_t const i16Length = int16_t(std::strlen(a_Data.m_szModel));
    bool bOk = WriteTestNodePart(a_pFile, a_Data.m_u32Flags) && a_pFile->Write(&a_Data.m_u8Count, 1) == 1 &&
               a_pFile->Write(&u8Byte, 1) == 1 && a_pFile->Write(au32Words, 8) == 8 &&
               a_pFile->Write(&i16Length, 2) == 2 &&
               a_pFile->Write(a_Data.m_szModel, unsigned(i16Length)) == unsigned(i16Length) &&
               a_pFile->Write(&a_Data.m_u32Kind, 4) == 4;
    if (!bOk || a_Data.m_u32Kind != 3)
    {
        return bOk;
    }
    uint8_t au8Header[16];
    uint8_t au8Words[16] = {};
    for (int i = 0; i < 16; ++i)
    {
        au8Header[i] = uint8_t(0xA0 + i);
    }
    au8Words[0] = 1;  // use directions
    au8Words[4] = 0x77;
    std::vector<float> afPoints(2 * 192);
    for (size_t i = 0; i < afPoints.size(); ++i)
    {
        afPoints[i] = float(i);
    }
    return a_pFile->Write(au8Header, 16) == 16 && a_pFile->Write(&a_Data.m_u8ListCount, 1) == 1 &&
           a_pFile->Write(au8Words, 16) == 16 && a_pFile->Write(afPoints.data(), 1536) == 1536;
}

// A clouds node's record after its node part: the half width, the setting
// word, the base preset in the three runs the reader takes, and for the
// level record (a_bGeometry) the particle geometry.
struct SCloudsFile
{
    float m_fHalfWidth = 50.0f;
    uint32_t m_u32Setting = 0;
    SCloudsWeatherPreset m_Preset;
    IKSerializable* m_pGeometry = nullptr;
};

inline bool WriteTestCloudsPart(IKFile* a_pFile, SCloudsFile const& a_Data, bool a_bGeometry)
{
    SCloudsWeatherPreset const& p = a_Data.m_Preset;
    return a_pFile->Write(&a_Data.m_fHalfWidth, 4) == 4 && a_pFile->Write(&a_Data.m_u32Setting, 4) == 4 &&
           a_pFile->Write(&p, 32) == 32 && a_pFile->Write(&p.m_ui32Clusters, 12) == 12 &&
           a_pFile->Write(p.m_au8ColorPlusX, 8) == 8 && (!a_bGeometry || KWriteReference(a_pFile, a_Data.m_pGeometry));
}
}  // namespace kgl
