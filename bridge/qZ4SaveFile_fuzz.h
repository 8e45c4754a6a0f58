// The game's saves as files on a temporary saves-manager root, shared by the
// save-file fuzz target, its seed writer and the saves' tests: a root, loads
// and saves through slots of the manager, and the local settings' stored
// content written field by field in its stored order, as a file of any
// minor version holds it, set into a save the manager wrote.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Common/Game/qSavesManager.h"
#include "bridge/qCZ4LocalSettings.h"

// A fresh folder under the temporary directory, "/" at the end; empty on failure.
inline std::string qZ4SaveFileMakeRoot(char const* a_szStem)
{
    std::string sTemplate = (std::filesystem::temp_directory_path() / (std::string(a_szStem) + ".XXXXXX")).string();
    if (!mkdtemp(sTemplate.data()))
        return std::string();
    return sTemplate + "/";
}

inline std::string qZ4SaveFileRead(std::string const& a_sPath)
{
    std::ifstream oFile(a_sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>());
}

inline void qZ4SaveFileWrite(std::string const& a_sPath, std::string const& a_sBytes)
{
    std::ofstream oFile(a_sPath, std::ios::binary | std::ios::trunc);
    oFile.write(a_sBytes.data(), static_cast<std::streamsize>(a_sBytes.size()));
}

struct qSZ4SaveFileResult
{
    bool m_bCalled = false;
    bool m_bResult = false;
    void On(bool a_b)
    {
        m_bCalled = true;
        m_bResult = a_b;
    }
};

// The object loaded from (saved to) the file of that name under the
// manager's root, through a slot of its own: the slot's answer.
inline bool qZ4SaveFileLoad(qISerializable& a_roObject, qCTStr<char> const& a_rsFile)
{
    qCSaveHelper oSlot;
    oSlot.Initialize(&a_roObject, a_rsFile, ""_qs);
    qSZ4SaveFileResult oResult;
    oSlot.m_oLoadingCompletedSignal.Add(&oResult, &qSZ4SaveFileResult::On);
    g_oSavesMgr.StartLoading(oSlot);
    return oResult.m_bResult;
}

inline bool qZ4SaveFileSave(qISerializable& a_roObject, qCTStr<char> const& a_rsFile)
{
    qCSaveHelper oSlot;
    oSlot.Initialize(&a_roObject, a_rsFile, ""_qs);
    qSZ4SaveFileResult oResult;
    oSlot.m_oSavingCompletedSignal.Add(&oResult, &qSZ4SaveFileResult::On);
    g_oSavesMgr.StartSaving(oSlot, 0.0f);
    return oResult.m_bResult;
}

// An object's stored bytes, to compare two objects whose values may be NaN.
inline std::vector<unsigned char> qZ4SaveFileBytesOf(qISerializable& a_roObject)
{
    qCTVector<unsigned char> v;
    if (!qISerializable::CopyInstanceToMemory(a_roObject, v))
        return std::vector<unsigned char>();
    return std::vector<unsigned char>(v.GetData(), v.GetData() + v.GetLength());
}

// The local settings' content as stored: each field in its place, those a
// minor version lacks left out, any number of bindings.
struct qSZ4LocalSettingsContent
{
    bool m_bWindowed = false;
    uint32_t m_auResolution[2] = {0, 0};
    std::string m_sScreenName;
    bool m_bVSync = true;
    float m_afVolumes[3] = {0.8f, 0.6f, 1.0f};
    std::vector<uint32_t> m_vuKeys;
    uint32_t m_uDifficulty = 0;
    uint32_t m_uVideoPromptIndex = 0;
    bool m_bSubtitles = true;
    bool m_bVibration = true;
    bool m_bDisplayOption2 = false;
    uint32_t m_uQualityPreset = 1;
    uint32_t m_uExtraValue = 0;

    static qSZ4LocalSettingsContent Of(qCZ4LocalSettings const& a_ro)
    {
        qSZ4LocalSettingsContent o;
        o.m_bWindowed = a_ro.m_bWindowed;
        o.m_auResolution[0] = a_ro.m_oResolution.m_uX;
        o.m_auResolution[1] = a_ro.m_oResolution.m_uY;
        o.m_sScreenName = a_ro.m_sScreenName.m_sz ? a_ro.m_sScreenName.m_sz : "";
        o.m_bVSync = a_ro.m_bVSync;
        o.m_afVolumes[0] = a_ro.m_fSfxVolume;
        o.m_afVolumes[1] = a_ro.m_fMusicVolume;
        o.m_afVolumes[2] = a_ro.m_fSpeechVolume;
        o.m_vuKeys.assign(std::begin(a_ro.m_aeKeyboardControls), std::end(a_ro.m_aeKeyboardControls));
        o.m_uDifficulty = a_ro.m_uDifficulty;
        o.m_uVideoPromptIndex = a_ro.m_uVideoPromptIndex;
        o.m_bSubtitles = a_ro.m_bSubtitles;
        o.m_bVibration = a_ro.m_bVibration;
        o.m_bDisplayOption2 = a_ro.m_bDisplayOption2;
        o.m_uQualityPreset = a_ro.m_uQualityPreset;
        o.m_uExtraValue = a_ro.m_uExtraValue;
        return o;
    }

    std::string Bytes(unsigned int a_uMinor) const
    {
        std::string s;
        auto const Put = [&s](void const* a_p, size_t a_uSize) { s.append(static_cast<char const*>(a_p), a_uSize); };
        auto const PutBool = [&s](bool a_b) { s += a_b ? '\1' : '\0'; };
        PutBool(m_bWindowed);
        Put(m_auResolution, sizeof(m_auResolution));
        uint32_t const uLength = static_cast<uint32_t>(m_sScreenName.size());
        Put(&uLength, 4);
        s += m_sScreenName;
        PutBool(m_bVSync);
        Put(m_afVolumes, sizeof(m_afVolumes));
        uint32_t const uKeys = static_cast<uint32_t>(m_vuKeys.size());
        Put(&uKeys, 4);
        Put(m_vuKeys.data(), m_vuKeys.size() * 4);
        if (a_uMinor >= 1)
        {
            Put(&m_uDifficulty, 4);
            Put(&m_uVideoPromptIndex, 4);
        }
        if (a_uMinor >= 2)
            PutBool(m_bSubtitles);
        if (a_uMinor >= 3)
            PutBool(m_bVibration);
        if (a_uMinor >= 5)
        {
            PutBool(m_bDisplayOption2);
            Put(&m_uQualityPreset, 4);
        }
        if (a_uMinor >= 6)
            Put(&m_uExtraValue, 4);
        return s;
    }
};

// A save the manager wrote, its object's content of a_uSavedContent bytes
// (the last thing in the file, before the closing block word) replaced, and
// the class's stored minor version set: empty when the save does not have
// the class's row or is shorter than its content.
inline std::string qZ4SaveFileAtMinor(std::string a_sSaved, size_t a_uSavedContent, unsigned int a_uClassId,
                                      unsigned int a_uMinor, std::string const& a_sContent)
{
    if (a_sSaved.size() < a_uSavedContent + 4)
        return std::string();
    // A class row: name, id, major, minor, parent id.
    char aRow[8];
    uint32_t const uMajor = 1;
    std::memcpy(aRow, &a_uClassId, 4);
    std::memcpy(aRow + 4, &uMajor, 4);
    size_t const uRow = a_sSaved.find(std::string(aRow, 8));
    if (uRow == std::string::npos || uRow + 12 > a_sSaved.size())
        return std::string();
    uint32_t const uMinor = a_uMinor;
    std::memcpy(&a_sSaved[uRow + 8], &uMinor, 4);
    size_t const uEnd = a_sSaved.size() - 4;
    return a_sSaved.substr(0, uEnd - a_uSavedContent) + a_sContent + a_sSaved.substr(uEnd);
}

// Local settings with every stored field off its default, told apart by a_uSeed.
inline void qZ4SaveFileFillLocalSettings(qCZ4LocalSettings& a_ro, unsigned int a_uSeed)
{
    a_ro.m_bWindowed = true;
    a_ro.m_oResolution = qCUInt2(1280u + a_uSeed, 720u);
    a_ro.m_sScreenName = qCTStr<char>(a_uSeed % 2 ? "Screen B" : "Screen A");
    a_ro.m_bVSync = false;
    a_ro.m_bDisplayOption2 = true;
    a_ro.m_uQualityPreset = 2;
    a_ro.m_fSfxVolume = 0.25f;
    a_ro.m_fMusicVolume = 0.5f;
    a_ro.m_fSpeechVolume = 0.75f;
    a_ro.m_bSubtitles = false;
    a_ro.m_bVibration = false;
    for (unsigned int u = 0; u < qSZ4KeyboardControl::Count; ++u)
        a_ro.m_aeKeyboardControls[u] = qSInputKey::EType(qSInputKey::KEY_A + (u + a_uSeed) % 26);
    a_ro.m_uDifficulty = 2;
    a_ro.m_uVideoPromptIndex = 1;
    a_ro.m_uExtraValue = 0xC0FFEE00u + a_uSeed;
}
