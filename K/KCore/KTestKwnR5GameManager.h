// The ".KWN" malformed-input harness's rows for the game's own game manager:
// its level, game and options records, each read over a table of what the
// records name (three videos, two game states, a stage, an item). Level
// seeds put the demo, logo, texture and souvenir counts at 0, at 1 and the
// textures at their cap of 18 (empty names: no texture); game seeds name
// states and stages of the game's classes or none; the options seed is the
// packed 36 bytes. The harness's mutations give the rest (counts of 0, 1 or
// past the bytes, handles out of the table, other classes, cuts). An
// accepted level record is used: every class-0x26 message the level logic
// may send, the loading videos of every level, the demo videos in turn,
// then the level's release; an accepted options record is written back and
// must come out byte for byte. A refused record is only released.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <algorithm>
#include <cstring>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace kwnmalformed
{
// What the records name; handles are places in this table, from 1.
struct SKwnR5GameManager
{
    SKwnR5GameManager()
        : m_Table({&m_aVideos[0], &m_aVideos[1], &m_aVideos[2], &m_aStates[0], &m_aStates[1], &m_Stage, &m_Item})
    {
    }
    WIN32_CKVideo m_aVideos[3];
    CKR5GameState m_aStates[2];
    CKR5GameStage m_Stage;
    kwn::CItem m_Item;
    CKwnObjectTable m_Table;
};

// Handles of the table.
inline constexpr uint32_t c_uKwnR5Video = 1;
inline constexpr uint32_t c_uKwnR5State = 4;
inline constexpr uint32_t c_uKwnR5Stage = 6;
inline constexpr uint32_t c_uKwnR5Item = 7;
inline constexpr uint32_t c_uKwnR5Null = 0;

struct SKwnR5Writer
{
    IKFile* m_pFile;
    bool m_bOk = true;
    SKwnR5Writer& U32(uint32_t a_u)
    {
        m_bOk = m_bOk && m_pFile->Write(&a_u, 4) == 4;
        return *this;
    }
    SKwnR5Writer& U8(uint8_t a_u)
    {
        m_bOk = m_bOk && m_pFile->Write(&a_u, 1) == 1;
        return *this;
    }
    SKwnR5Writer& F32(float a_f)
    {
        m_bOk = m_bOk && m_pFile->Write(&a_f, 4) == 4;
        return *this;
    }
    SKwnR5Writer& Texture()  // an empty name: no texture
    {
        int16_t const i16Length = 0;
        m_bOk = m_bOk && m_pFile->Write(&i16Length, 2) == 2;
        return *this;
    }
};

// a_uCount demo and logo videos and souvenir videos, a_uTextures textures.
inline Bytes KwnR5LevelRecord(SKwnR5GameManager& a_O, uint32_t a_uCount, uint32_t a_uTextures)
{
    return KwnWrittenWithHandles(a_O.m_Table, [&](IKFile* f) {
        SKwnR5Writer w{f};
        w.U32(c_uKwnR5Item).U32(c_uKwnR5Null).U32(c_uKwnR5Item).U32(c_uKwnR5Null).U32(c_uKwnR5Null).U32(0);
        w.U32(c_uKwnR5Item).U32(c_uKwnR5Item).U32(c_uKwnR5Item).U32(0).U32(0).U32(0);
        w.U32(c_uKwnR5Video).U32(c_uKwnR5Video + 1).U32(c_uKwnR5Null).F32(30.0f).F32(8.0f).U32(1).U32(2);
        w.U32(a_uCount);
        for (uint32_t u = 0; u < a_uCount; ++u)
        {
            w.U32(c_uKwnR5Video + u % 3);
        }
        w.U32(a_uCount);
        for (uint32_t u = 0; u < a_uCount; ++u)
        {
            w.U32(c_uKwnR5Video + 2 - u % 3);
        }
        w.U32(a_uTextures);
        for (uint32_t u = 0; u < a_uTextures; ++u)
        {
            w.Texture();
        }
        for (uint32_t u = 0; u < 9; ++u)
        {
            w.U32(40 + u);
        }
        w.U32(c_uKwnR5Item).U32(c_uKwnR5Null).U32(c_uKwnR5Item);
        w.U32(a_uCount);
        for (uint32_t u = 0; u < a_uCount; ++u)
        {
            w.U32(c_uKwnR5Item).Texture().Texture();
        }
        w.U32(c_uKwnR5Video + 2).U32(1).U32(2).U32(3).Texture().Texture();
        for (uint32_t u = 0; u < 24; ++u)
        {
            w.U32(10 * u);
        }
        w.U32(c_uKwnR5Video).U32(0).U32(0).U32(c_uKwnR5Item).U32(c_uKwnR5Null);
        for (uint32_t u = 0; u < CKR5GameManager::c_uFUIMessageIdCount; ++u)
        {
            w.U32(u);
        }
        w.U32(c_uKwnR5Item).U32(c_uKwnR5Null).U32(c_uKwnR5Item).U32(c_uKwnR5Null);
        return w.m_bOk;
    });
}

inline Bytes KwnR5GameRecord(SKwnR5GameManager& a_O, bool a_bStates)
{
    return KwnWrittenWithHandles(a_O.m_Table, [&](IKFile* f) {
        SKwnR5Writer w{f};
        uint32_t const uState = a_bStates ? c_uKwnR5State : c_uKwnR5Null;
        w.U32(0).U32(1).U32(5);  // the common manager's: first level, one usable-object class
        w.U32(uState).U32(a_bStates ? c_uKwnR5State + 1 : c_uKwnR5Null).U32(c_uKwnR5Item);
        for (uint32_t u = 0; u < 9; ++u)
        {
            w.U32(u % 2 ? uState : c_uKwnR5Null);
        }
        for (uint32_t u = 0; u < 11; ++u)
        {
            w.U32(a_bStates && u < 2 ? c_uKwnR5Stage : c_uKwnR5Null);
        }
        for (uint32_t u = 0; u < 11; ++u)
        {
            w.U32(u < 3 ? c_uKwnR5Video + u : c_uKwnR5Null);
        }
        w.U32(c_uKwnR5Video);
        for (uint32_t u = 0; u < 18; ++u)
        {
            w.U32(100 + u);
        }
        w.U32(7).U32(c_uKwnR5Video + 1).U32(1).U32(2).U32(3).U32(0).U32(0).U32(0).U32(0);
        for (uint32_t u = 0; u < 7; ++u)
        {
            w.U32(200 + u);
        }
        w.U32(c_uKwnR5Video + 2);
        for (uint32_t u = 0; u < 9; ++u)
        {
            w.U32(u * 10);
        }
        for (uint32_t u = 0; u < 20; ++u)
        {
            w.U32(300 + u);
        }
        return w.m_bOk;
    });
}

inline std::vector<Bytes> R5GameManagerLevelSeeds(CKwnWorld&)
{
    SKwnR5GameManager o;
    return {KwnR5LevelRecord(o, 0, 0), KwnR5LevelRecord(o, 1, 1), KwnR5LevelRecord(o, 3, 18)};
}

inline int ReadR5GameManagerLevel(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5GameManager o;
    CKR5GameManager manager;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // Every message of the level logic's class, with a zeroed argument wide enough for any.
        for (unsigned u = 0; u < 256; ++u)
        {
            uint64_t au64Argument[2] = {};
            manager.MessageProc(static_cast<unsigned short>(0x2600 | u), au64Argument);
        }
        for (int iLevel = -1; iLevel <= 11; ++iLevel)
        {
            manager.GetLoadingLevelVideo(iLevel);
        }
        for (int i = 0; i < 4; ++i)
        {
            manager.GetNextDemoVideo();
        }
    }
    manager.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5GameManagerGameSeeds(CKwnWorld&)
{
    SKwnR5GameManager o;
    return {KwnR5GameRecord(o, true), KwnR5GameRecord(o, false)};
}

inline int ReadR5GameManagerGame(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5GameManager o;
    CKR5GameManager manager;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationGame); }, &o.m_Table);
    if (iResult == 1)
    {
        for (int iLevel = -1; iLevel <= 11; ++iLevel)
        {
            manager.GetLoadingLevelVideo(iLevel);
        }
    }
    manager.DestroyGame();
    return iResult;
}

inline std::vector<Bytes> R5GameManagerOptionsSeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* f) {
        SKwnR5Writer w{f};
        w.U32(0).U32(2).U8(1).U32(1).F32(0.5f).F32(1.0f).F32(0.25f).U8(0).U8(1).U8(0).U32(uint32_t(-3)).U32(4);
        return w.m_bOk;
    })};
}

// Written back, an accepted record comes out as it was read.
inline int ReadR5GameManagerOptions(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKR5GameManager manager;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationOptions); });
    if (iResult == 1)
    {
        CKTestMemFile out;
        Bytes const expected(a_Input.begin(), a_Input.begin() + std::min<size_t>(a_Input.size(), 36));
        if (manager.Save(&out, eSerializationOptions) != 1 || out.m_Bytes.size() != 36 ||
            std::memcmp(out.m_Bytes.data() + 4, expected.data() + 4, 32) != 0)
        {
            iResult = -1;  // reported by the harness as an answer no reader gives
        }
    }
    return iResult;
}
}  // namespace kwnmalformed
