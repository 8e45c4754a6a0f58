// The engine's settings files: where they are, when they are read again, and
// the change signal raised when "EngineSettings.ini" changes on disk.
#include "Common/Engine/qEngine.h"

qCTStr<char> const c_sEngineSettingFileName("EngineSettings.ini", true, true);
qCTStr<char> const c_sEngineSettingInternalFileName("EngineSettingsInternal.ini", true, true);
qCTStr<char> const c_sLevelTextFileExt(".level.ot", true, true);
qCTStr<char> const c_sGameSaveBinaryFileExt(".ob", true, true);
qCTStr<char> const c_sGameSaveBinaryFileFilter("All files/*.*/Binary game-saves/*.ob", true, true);

namespace
{
struct qSEngineSettings
{
    qCTString<char> m_sDirectory;
    qCTString<char> m_sPath;
    qCTString<char> m_sInternalPath;
    qCConfigFile m_oFile;
    qCConfigFile m_oInternalFile;
    bool m_bInternalPresent = false;
    qCFileDateChecker m_oDateChecker{1};
};

// Built on first use, so a static engine may grab the file from any initialiser.
qSEngineSettings& _GrabSettings()
{
    static qSEngineSettings s_oSettings;
    return s_oSettings;
}
} // namespace

void _qSetEngineSettingsDirectory(qCTStr<char> const& a_rsDirectory)
{
    _GrabSettings().m_sDirectory = a_rsDirectory;
}

void _qClearEngineSettings()
{
    qSEngineSettings& s = _GrabSettings();
    s.m_oDateChecker.ClearPath();
    s.m_oFile.Close();
    s.m_oInternalFile.Close();
    s.m_sPath.Clear();
    s.m_sInternalPath.Clear();
    s.m_bInternalPresent = false;
}

qCFileDateChecker& _qGrabEngineSettingsDateChecker()
{
    return _GrabSettings().m_oDateChecker;
}

bool _qIsInternalEngineSettingsPresent()
{
    return _GrabSettings().m_bInternalPresent;
}

qCConfigFile const& qIEngine::GrabEngineConfigFile()
{
    qSEngineSettings& s = _GrabSettings();
    if (s.m_sPath.GetLength() == 0)
    {
        s.m_sPath = s.m_sDirectory;
        s.m_sPath._AddStr(c_sEngineSettingFileName);
        s.m_oDateChecker.SetPath(s.m_sPath, false);
    }
    // The checker has no date yet at the first grab and answers "modified":
    // it must be asked before the file is first opened, or the next grab
    // would take the recorded date for a change.
    bool bReopened = false;
    if (s.m_oDateChecker.IsModified() && s.m_oFile.IsOpen())
    {
        s.m_oFile.Close();
        bReopened = true;
    }
    if (!s.m_oFile.IsOpen() && s.m_oFile.Open(s.m_sPath) && bReopened)
        m_oConfigFileModified.Call(s.m_oFile);
    return s.m_oFile;
}

qCConfigFile const& qIEngine::GetEngineConfigFile() const
{
    return const_cast<qIEngine*>(this)->GrabEngineConfigFile();
}

void qIEngine::_GrabInternalEngineConfigFile()
{
    qSEngineSettings& s = _GrabSettings();
    if (s.m_sInternalPath.GetLength() == 0)
    {
        s.m_sInternalPath = s.m_sDirectory;
        s.m_sInternalPath._AddStr(c_sEngineSettingInternalFileName);
    }
    s.m_bInternalPresent = s.m_oInternalFile.Open(s.m_sInternalPath);
}

qCConfigFile const& qIEngine::GetInternalEngineConfigFile() const
{
    return _GrabSettings().m_oInternalFile;
}
