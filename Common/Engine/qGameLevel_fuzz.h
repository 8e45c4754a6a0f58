// The level side of the engine library's object-file fuzz target, shared with
// its seed writer: any bytes read as a level file (the parts asked given),
// as a state buffer and as a level resource's stored form; what is accepted
// must be consistent and survive the level's editing operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Engine/qStateStore_fuzz.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

// The bytes as a level file; a_uAsk: 1 identifier, 2 links, 4 level.
inline bool LoadLevelFileBytes(uint8_t const* a_pData, size_t a_sSize, unsigned int a_uAsk, qCGameLevel& a_roLevel,
                               qCGameLevelIdentifier& a_roId, qCGameLevelLinks& a_roLinks)
{
    // A null pointer means the part is not asked for: a_uAsk 5 passes the level and the identifier
    // and leaves the links null.
    qCGameLevel* const pLevel = a_uAsk & 4 ? &a_roLevel : nullptr;
    qCGameLevelIdentifier* const pId = a_uAsk & 1 ? &a_roId : nullptr;
    qCGameLevelLinks* const pLinks = a_uAsk & 2 ? &a_roLinks : nullptr;
    // Text object files begin with two slashes, which picks the text loader. Everything else,
    // inputs shorter than two bytes included, goes to the binary loader.
    if (a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/')
    {
        qCMemoryTextStream oStream;
        // The length is given explicitly because the input need not end in a zero byte.
        oStream.m_sContent.AddRange(qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)),
                                    0, static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        return oLoader.Open(oStream) && qCGameLevel::_ProcessSerializer(oLoader, pLevel, pId, pLinks);
    }
    qCMemoryBinaryStream oStream;
    // An empty input leaves the stream empty and its data pointer, which may be null, unused.
    if (a_sSize)
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    qCBinaryLoader oLoader;
    return oLoader.Open(oStream) && qCGameLevel::_ProcessSerializer(oLoader, pLevel, pId, pLinks);
}

// A loaded level's invariants, then its editing operations.
inline void ExerciseLoadedLevel(qCGameLevel& a_roLevel)
{
    qCTVector<qCGameObject*> const& rvpObjects = a_roLevel.GetGameObjects();
    // A level that loaded must hold no null object, and its objects must point back to it.
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
        if (!rvpObjects[u] || rvpObjects[u]->GetLevel() != &a_roLevel)
            std::abort();
    ExerciseLoadedStateStores(a_roLevel);
    // A level may have no graph: level version 1.1 stores none.
    if (qCGoGraph* const pGraph = a_roLevel.GetGoGraph())
    {
        pGraph->AutoComputePosAndSize();
        for (unsigned int n = 0; n < pGraph->m_vpNodes.GetLength(); ++n)
            for (auto const* pList : {&pGraph->m_vpNodes[n]->m_vpInPlugs, &pGraph->m_vpNodes[n]->m_vpOutPlugs})
                for (unsigned int p = 0; p < pList->GetLength(); ++p)
                {
                    (*pList)[p]->GetBestBorderPosition(qCVec2(1.0f, 2.0f));
                    (*pList)[p]->GetDefaultValueAsString();
                }
        // Only the graph is told that the objects go; they stay in the level for the steps below.
        for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
            pGraph->OnGoDeleting(*rvpObjects[u]);
    }
    if (rvpObjects.GetLength())
    {
        qCGameObject& roFirst = *rvpObjects[0];
        // The first object asks for the last one's name, its own if there is just one. With true a
        // taken name gets a number, so a second "Box" becomes "Box_1".
        a_roLevel.DoGameObjectNameChange(roFirst, rvpObjects[rvpObjects.GetLength() - 1]->GetGoName(), true);
        // Look-up by an empty name finds nothing, so an empty name is the one case where a null
        // result is right.
        if (a_roLevel.FindGameObjectByName(roFirst.GetGoName()) == nullptr && roFirst.GetGoName().GetLength())
            std::abort();
    }
    a_roLevel.RemoveGameObjectsExcludedFromPrefab();
    a_roLevel.Clear();
}

inline void FuzzLevelBytes(uint8_t const* a_pData, size_t a_sSize)
{
    // The remainder runs from 0 to 6, so between them the two rounds can reach all eight masks: 10
    // bytes give 3, identifier and links without the level.
    for (unsigned int uAsk : {7u, static_cast<unsigned int>(a_sSize % 7)})
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        // When the mask leaves the level out, the editing operations run on an empty level.
        if (LoadLevelFileBytes(a_pData, a_sSize, uAsk, oLevel, oId, oLinks))
            ExerciseLoadedLevel(oLevel);
    }
    {
        qCGoStateBuffer oBuffer;
        if (LoadObjectFileBytes(a_pData, a_sSize, oBuffer))
        {
            qCTVector<qCGameObject*> vpNone;
            // A list of one null object: the buffer must end with one state to match the list, and
            // that state must be null.
            vpNone.AddParam(nullptr);
            oBuffer.Load(vpNone);
            oBuffer.Synchronize(vpNone);
            if (oBuffer.m_vpGoStates.GetLength() != 1 || oBuffer.m_vpGoStates[0])
                std::abort();
        }
    }
    {
        qCGameStream oStream;
        if (LoadObjectFileBytes(a_pData, a_sSize, oStream))
        {
            if (oStream.m_oStream.m_vContent.GetLength() > a_sSize)
                std::abort();                       // sized by a length the input cannot hold
            // Without content LoadFromGameStream would turn to the source path, which here comes
            // from the input bytes.
            if (oStream.m_oStream.m_vContent.GetLength())
            {
                qCGameLevel oLevel;                 // the stream's level, never a file it names
                if (oLevel.LoadFromGameStream(oStream, nullptr, nullptr))
                    ExerciseLoadedLevel(oLevel);
            }
        }
    }
}
