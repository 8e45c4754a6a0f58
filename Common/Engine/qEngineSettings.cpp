// The engine's settings files: where they are, when they are read again, and
// the change signal raised when "EngineSettings.ini" changes on disk.
#include "Common/Engine/qEngine.h"
#include "Common/Ui/q2dWatermark.h"

#include "Common/Render/qRenderSettings.h"
#include "Common/Resource/qArchiveManager.h"

qCTStr<char> const c_sEngineSettingFileName("EngineSettings.ini", true, true);
qCTStr<char> const c_sEngineSettingInternalFileName("EngineSettingsInternal.ini", true, true);
qCTStr<char> const c_sLevelTextFileExt(".level.ot", true, true);
qCTStr<char> const c_sGameSaveBinaryFileExt(".ob", true, true);
qCTStr<char> const c_sGameSaveBinaryFileFilter("All files/*.*/Binary game-saves/*.ob", true, true);

namespace
{
// One instance serves the free functions below and whatever engine is alive, so its state outlasts
// an engine. An empty path means that file's path has not been built yet.
struct qSEngineSettings
{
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

// Returns to the state before the first grab. The next grab then takes the archive manager's root
// directory anew, which is what a changed root needs. References handed out earlier still name the
// same file objects, now closed.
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

// Hands out the same object each time, so a kept reference survives a reopening and then reads the
// new content. Each call may close and reopen the file and run the signal's handlers. A missing
// file comes back closed, and the next call tries to open it again.
qCConfigFile const& qIEngine::GrabEngineConfigFile()
{
    qSEngineSettings& s = _GrabSettings();
    if (s.m_sPath.GetLength() == 0)
    {
        s.m_sPath = g_oArchiveManager.GetRootDirectory();
        s.m_sPath._AddStr(c_sEngineSettingFileName);
        s.m_oDateChecker.SetPath(s.m_sPath, false);
    }
    // The checker has no date yet at the first grab and answers "modified":
    // it must be asked before the file is first opened, or the next grab
    // would take the recorded date for a change.
    bool bReopened = false;
    // The checker stands first in the condition so that it is asked even while the file is closed.
    // With the operands swapped, a closed file would skip it.
    if (s.m_oDateChecker.IsModified() && s.m_oFile.IsOpen())
    {
        s.m_oFile.Close();
        bReopened = true;
    }
    // Read left to right: closed, opens now, was open when the call began. The first open fails
    // the last test and stays silent. After a change from MaxFps=30 to 60 all three hold, and the
    // handlers get a file that already reads 60.
    if (!s.m_oFile.IsOpen() && s.m_oFile.Open(s.m_sPath) && bReopened)
        m_oConfigFileModified.Call(s.m_oFile);
    return s.m_oFile;
}

// Const in its signature only: it goes through the same date check, so handlers may run and change
// the engine during this call.
qCConfigFile const& qIEngine::GetEngineConfigFile() const
{
    return const_cast<qIEngine*>(this)->GrabEngineConfigFile();
}

// No date check and no signal here: a later edit of this file goes unseen until the next call.
// _InitInternalEngine tests the flag set here, so this has to run before it.
void qIEngine::_GrabInternalEngineConfigFile()
{
    qSEngineSettings& s = _GrabSettings();
    if (s.m_sInternalPath.GetLength() == 0)
    {
        s.m_sInternalPath = g_oArchiveManager.GetRootDirectory();
        s.m_sInternalPath._AddStr(c_sEngineSettingInternalFileName);
    }
    s.m_bInternalPresent = s.m_oInternalFile.Open(s.m_sInternalPath);
}

qCConfigFile const& qIEngine::GetInternalEngineConfigFile() const
{
    return _GrabSettings().m_oInternalFile;
}

namespace
{
// A missing or unreadable key keeps the current value.
void _ReadUInt(qCConfigFile const& a_roFile, char const* a_szKey, unsigned int& a_ruValue)
{
    // The local shields the caller's value from whatever a failed read leaves in its output.
    unsigned int uValue = 0;
    if (a_roFile.ReadUInt("Render", a_szKey, uValue))
        a_ruValue = uValue;
}
void _ReadBool(qCConfigFile const& a_roFile, char const* a_szSection, char const* a_szKey, bool& a_rbValue)
{
    bool bValue = false;
    if (a_roFile.ReadBool(a_szSection, a_szKey, bValue))
        a_rbValue = bValue;
}
} // namespace

// A key deleted from the file while the engine runs keeps the value last read, not its default:
// after MaxFps=60, a file without MaxFps leaves 60.
void qIEngine::_OnConfigFileModified(qCConfigFile const& a_roFile)
{
    qCRenderSettings& roRender = qCRenderSettings::Grab();
    _ReadUInt(a_roFile, "LowFPS", m_uLowFps);
    _ReadUInt(a_roFile, "SlowMode", m_uSlowModeDivisor);
    if (m_uSlowModeDivisor == 0)
        m_uSlowModeDivisor = 1;             // it divides the frame delta
    _ReadBool(a_roFile, "Render", "ShowLoadingProgress", roRender.m_bShowLoadingProgress);
    _ReadBool(a_roFile, "Render", "RunIfNoFocus", roRender.m_bRunIfNoFocus);
    _ReadBool(a_roFile, "Render", "LastFrameLensFlareQuery", roRender.m_bLastFrameLensFlareQuery);
    _ReadBool(a_roFile, "Render", "VSync", roRender.m_bVSync);
    _ReadBool(a_roFile, "Render", "SimulateLowFps", m_bSimulateLowFps);
    _ReadUInt(a_roFile, "FpsIfNoFocus", roRender.m_uFpsIfNoFocus);
    // FpsIfNoFocus=0 becomes 1, whereas LowFPS and MaxFps are stored as read, zero included.
    if (roRender.m_uFpsIfNoFocus == 0)
        roRender.m_uFpsIfNoFocus = 1;
    _ReadUInt(a_roFile, "MaxFps", roRender.m_uMaxFps);
}

// The order of the Add calls is the order of the watermark list. Without the internal file nothing
// is read or made, even if a_roFile holds the keys.
void qIEngine::_InitInternalEngine(qCConfigFile const& a_roFile)
{
    if (!_qIsInternalEngineSettingsPresent())
        return;
    auto const Add = [](qC2dWatermark* a_pWatermark) {
        a_pWatermark->SetIsActivated(true);
        qC2dWatermark::AddWatermark(a_pWatermark);
    };
    Add(new qC2dWatermark("Internal version"_qs, qCVec2(0.0f, 0.0f), qCVec2(-8.0f, -84.0f), qEGfxAlign::Right,
                          qEGfxAlign::Right));
    _ReadBool(a_roFile, "Version", "showVersion", m_oInternalVars.m_bShowVersion);
    if (m_oInternalVars.m_bShowVersion)
    {
        a_roFile.ReadString("Version", "verNumber", m_oInternalVars.m_sVersionNumber);
        a_roFile.ReadString("Version", "verName", m_oInternalVars.m_sVersionName);
        qC2dVersion* const pVersion = new qC2dVersion();
        pVersion->SetVersionName(m_oInternalVars.m_sVersionName);
        pVersion->SetVersionNumber(m_oInternalVars.m_sVersionNumber);
        Add(pVersion);
    }
    _ReadBool(a_roFile, "Debug", "showFps", m_oInternalVars.m_bShowFps);
    if (m_oInternalVars.m_bShowFps)
    {
        // Kept in a member as well as in the list, because the main step hands it the frame rate
        // later on.
        m_pFpsWatermark = new qC2dFps();
        Add(m_pFpsWatermark);
    }
    _ReadBool(a_roFile, "Debug", "showUser", m_oInternalVars.m_bShowUser);
    _ReadBool(a_roFile, "Cheats", "cheats", m_oInternalVars.m_bAllowCheats);
    if (m_oInternalVars.m_bAllowCheats)
        Add(new qC2dCheats());
}

// Needed between two starts: _ReadBool keeps the current value for a missing key, so a flag left
// true would carry over.
void stInternalEngineVars::Reset()
{
    m_bShowVersion = false;
    m_sVersionNumber.Clear();
    m_sVersionName.Clear();
    m_bShowFps = false;
    m_bShowUser = false;
    m_bAllowCheats = false;
}
