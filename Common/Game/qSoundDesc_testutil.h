// Test help for sound users of the game library: a resource tree holding the
// named sound files of the archive "snd", the libraries started on it and a
// recording audio module, so that sound descriptions load and play as in the
// program, with every play described by the module.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Resource/qResource_testutil.h"

class qCSoundDescRig
{
public:
    // Other files (relative paths, one byte each) go into the tree as given.
    explicit qCSoundDescRig(std::initializer_list<char const*> a_lStreams,
                            std::initializer_list<char const*> a_lOtherFiles = {})
    {
        for (char const* sz : a_lOtherFiles)
            m_oTree.Add(sz);
        for (char const* sz : a_lStreams)
        {
            m_oTree.Add(std::string("snd/") + sz);
            m_oTree.Add(std::string("_Cooking/snd/") + sz + ".Sound.gen");
        }
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~qCSoundDescRig()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCSoundDescRig(qCSoundDescRig const&) = delete;
    qCSoundDescRig& operator=(qCSoundDescRig const&) = delete;

    // The file name after the archive folder, as the module's play records give it.
    static std::string FileOf(qCSoundInstance const& a_ro)
    {
        std::string const s = a_ro.GetSound() ? a_ro.GetSound()->GetStreamId().m_sz : "";
        return s.substr(s.rfind('/') + 1);
    }

    qCTestResourceTree m_oTree;
    qCRecordingAudioModule m_oModule;
};
