// A player profile as the front end keeps one (texts, lists, a nested
// options object, a platform profile selector), shared by the saves tests,
// the save-file fuzz target and its seed writer. A profile asked to fail
// its save writes part of itself first, as a real failure would.
#pragma once

#include "Common/Game/qPlatformProfileSelector.h"
#include "Common/Math/qVec3.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Models a small saved object tree in which saving and loading share one Serialize per class, so
// the order of the calls there is the stored order. The profile stores its own texts and lists,
// then hands the same serializer to the options and the selector. Fill and Equals touch the same
// fields that Serialize stores, so a new stored field belongs in all three. Two profiles filled
// with the same arguments compare equal, which lets a caller prove that a failed load changed
// nothing.
class qCSaveTestOptions : public qISerializable
{
    qDECLARE_CLASS(qCSaveTestOptions, qISerializable, 920961)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        return a_roSerializer.Serialize(m_iVolume, "Volume") && a_roSerializer.Serialize(m_bSubtitles, "Subtitles")
               && m_v3Camera.Serialize(a_roSerializer, "Camera");
    }

    int m_iVolume = 80;
    bool m_bSubtitles = false;
    qCVec3 m_v3Camera;
};

class qCSaveTestProfile : public qISerializable
{
    qDECLARE_CLASS(qCSaveTestProfile, qISerializable, 920960)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Stops at the first field that fails, so a broken load leaves the earlier fields already
    // overwritten. qCSaveHelper::LoadFromBinaryStream therefore loads into a copy.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        if (!a_roSerializer.Serialize(m_sPlayer, "Player")
            || !qSTSerialize<qCTVector<qCTString<char>>>::Serialize(a_roSerializer, m_vsLevels, "Levels"))
            return false;
        // Loading ignores the flag. Two fields are already in the stream here, which
        // SaveToBinaryStream then has to drop.
        if (a_roSerializer.IsSaving() && m_bFailSaving)
            return false;
        return qSTSerialize<qCTVector<int>>::Serialize(a_roSerializer, m_viScores, "Scores")
               && a_roSerializer.Serialize(m_oOptions, "Options") && a_roSerializer.Serialize(m_oSelector, "Selector");
    }

    // Something of each field changed, for tests that tell two profiles apart.
    void Fill(char const* a_szPlayer, int a_iScore)
    {
        m_sPlayer = qCTStr<char>(a_szPlayer);
        m_vsLevels.Clear();
        m_vsLevels.AddParam(qCTString<char>("Forest"));
        m_vsLevels.AddParam(qCTString<char>(a_szPlayer));
        m_viScores.Clear();
        m_viScores.AddParam(a_iScore);
        // The score must not be the smallest int, whose negation overflows.
        m_viScores.AddParam(-a_iScore);
        // Keeps a score of zero or more within 0 to 100: 7 stays 7, 250 becomes 48.
        m_oOptions.m_iVolume = a_iScore % 101;
        m_oOptions.m_bSubtitles = true;
        m_oOptions.m_v3Camera = qCVec3(static_cast<float>(a_iScore), 2.0f, -3.0f);
        // Only the low 16 bits survive, so scores 7 and 65543 give the same mask.
        m_oSelector.m_uProfileMask = static_cast<unsigned short>(a_iScore);
    }
    bool Equals(qCSaveTestProfile const& a_ro) const
    {
        // Lengths are compared first because the loops below index both profiles with one counter.
        if (!m_sPlayer.Equals(a_ro.m_sPlayer) || m_vsLevels.GetLength() != a_ro.m_vsLevels.GetLength()
            || m_viScores.GetLength() != a_ro.m_viScores.GetLength())
            return false;
        for (unsigned int u = 0; u < m_vsLevels.GetLength(); ++u)
            if (!m_vsLevels[u].Equals(a_ro.m_vsLevels[u]))
                return false;
        for (unsigned int u = 0; u < m_viScores.GetLength(); ++u)
            if (m_viScores[u] != a_ro.m_viScores[u])
                return false;
        return m_oOptions.m_iVolume == a_ro.m_oOptions.m_iVolume && m_oOptions.m_bSubtitles == a_ro.m_oOptions.m_bSubtitles
               && m_oOptions.m_v3Camera == a_ro.m_oOptions.m_v3Camera
               && m_oSelector.m_uProfileMask == a_ro.m_oSelector.m_uProfileMask;
    }

    qCTString<char> m_sPlayer;
    qCTVector<qCTString<char>> m_vsLevels;
    qCTVector<int> m_viScores;
    qCSaveTestOptions m_oOptions;
    qCPlatformProfileSelector m_oSelector;
    bool m_bFailSaving = false;                         // never stored
};
