// Test helper: the scene library started as the game starts it (with the
// graphics module's plug-ins), its file systems open as the sound module
// opens them, and a temporary folder that goes with the helper. Tests only.
#pragma once

#include <string>

#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

struct CKTestDisk
{
    // Benchmarks pass a null table: the counting one records every request.
    explicit CKTestDisk(LwMemoryFunctions const* a_pMemory = LwTestMemory::Table())
        : m_Engine(lwENGINEFLAG_FREELISTSOFF, false, a_pMemory),
          m_bAttached(m_Engine.m_bInit && CKGraphic::AttachSceneLibrary() && m_Engine.Open() && m_Engine.Start()),
          m_bOpen(OpenLwFileSystem())
    {
    }
    ~CKTestDisk() { CloseLwFileSystem(); }
    CKTestDisk(CKTestDisk const&) = delete;
    CKTestDisk& operator=(CKTestDisk const&) = delete;

    std::string Path(std::string const& a_sName) const { return m_Dir / a_sName; }

    LwTestEngine m_Engine;
    bool m_bAttached;
    LtTestDir m_Dir;
    bool m_bOpen;
};
