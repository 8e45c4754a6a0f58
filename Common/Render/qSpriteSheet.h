// Sprite animations and the sheets that name them: a definition answers
// which frame to show at a time and whether a one-shot run has ended; a sheet
// read from an INI file lists named frame ranges that definitions copy.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qValueSerialization.h"

class qCSpriteAnimDef
{
    qDECLARE_CLASS(qCSpriteAnimDef, qCNullClass, 37378170)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    // False when looping; otherwise whether the time is past the whole range.
    bool IsFinished(float a_fTime) const;
    // The frame for the time. A range that ends before it starts (no frame to
    // count) shows its start frame wherever the count would divide.
    float ComputeOffset(float a_fTime) const;
    // A version (3), fps, start, end, loop, then name (from version 2) and
    // flip (from version 3); an older version keeps the current values.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCTString<char> m_sName;
    float m_fFps = 25.0f;
    int m_iStart = 0;
    int m_iEnd = 9;
    bool m_bLoop = true;
    bool m_bHorizontalFlip = false;
};

// Map storage reaches a definition through its own versioned form.
template <>
struct qSTSerialize<qCSpriteAnimDef>
{
    static bool Serialize(qISerializer& s, qCSpriteAnimDef& v, char const* n) { return v.Serialize(s, n); }
};

class qCSpriteSheet : public qIResource
{
    qDECLARE_CLASS(qCSpriteSheet, qIResource, 42031680)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCSpriteSheet() = default;
    qCSpriteSheet(qCSpriteSheet const&) = delete;
    ~qCSpriteSheet() override = default;

    // Section "Animations": "Anim<n>Name", "Anim<n>Start", "Anim<n>End" for
    // n = 0, 1, ... up to the first missing name. Always true: a missing file
    // gives an empty sheet, a missing frame key frame 0.
    bool LoadFromEntry() override;
    void LoadDefault() override;
    void Unload() override;

    static qCTResourcePtr<qCSpriteSheet> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    // The start and end of the first animation of that name; nothing else changes.
    void ApplySettings(qCSpriteAnimDef& a_roDefinition) const;

    qCTMapStorage<qCTString<char>, qCSpriteAnimDef> m_oAnimations;
    qCTString<char> m_sSourcePath;
};

extern qCTLibrary<qCSpriteSheet> g_oSpriteSheetLibrary;
