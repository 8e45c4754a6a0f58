// The game-save side of the engine library's object-file fuzz target, shared
// with its seed writer: any bytes read as a game save (binary, or text when
// they start "//"); a refused save is empty, an accepted one applies to a
// scene without an archive (its masters cannot load) and leaves it empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Engine/qGameSave.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

inline bool LoadGameSaveBytes(uint8_t const* a_pData, size_t a_sSize, qCGameSave& a_roSave)
{
    if (a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/')
    {
        a_roSave.Clear();
        qCMemoryTextStream oStream;
        oStream.m_sContent.AddRange(qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)),
                                    0, static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        bool const bOk = oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roSave, "Object");
        if (!bOk)
            a_roSave.Clear();
        return bOk;
    }
    qCMemoryBinaryStream oStream;
    if (a_sSize)
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    return a_roSave.LoadGameSaveFromStream(oStream);
}

inline void FuzzGameSaveBytes(uint8_t const* a_pData, size_t a_sSize)
{
    qCGameScene oScene;
    qCGameSave oSave;
    oSave.SetScene(&oScene);
    if (!LoadGameSaveBytes(a_pData, a_sSize, oSave))
    {
        if (oSave.m_vMasterLevels.GetLength())
            std::abort();
        return;
    }
    if (oSave.m_vMasterLevels.GetLength() > a_sSize)
        std::abort();
    oSave.ApplyToScene();
    if (oScene.GetLevelCount() || oScene.GetStreamer().GetEntries().GetLength() || oScene.IsStarted())
        std::abort();
}
