// The animation dictionary: keys that game data use, each mapped to an
// animation resource of its own or to a named animation of the dictionary's
// animation set. Obsolete entries keep old keys readable without offering
// them. It loads nothing until LoadAnimSet.
#pragma once

#include "Common/Render/qAnimSet.h"

class qCAnimDictionnaryEntry : public qISerializable
{
    qDECLARE_CLASS(qCAnimDictionnaryEntry, qISerializable, 47382207)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animation dictionary entry"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimDictionnaryEntry() = default;
    qCAnimDictionnaryEntry(qCAnimDictionnaryEntry const&) = default;     // a loaded animation is shared
    qCAnimDictionnaryEntry& operator=(qCAnimDictionnaryEntry const&) = default;
    ~qCAnimDictionnaryEntry() override = default;

    // Key, set name, animation reference; the obsolete flag is not stored.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sKey; }

    qCTString<char> m_sSetName;                         // the animation's name in the dictionary's set
    qCTResourceRef<qCAnimation> m_rrAnimation;          // empty when the entry names a set animation
    bool m_bObsolete = false;                           // found by key, never offered (HasEntry)
    qCTString<char> m_sKey;
};

class qCAnimDictionnary : public qISerializable
{
    qDECLARE_CLASS(qCAnimDictionnary, qISerializable, 47381362)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animation dictionary"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimDictionnary() = default;
    qCAnimDictionnary(qCAnimDictionnary const&) = default;           // entries and reference
    qCAnimDictionnary& operator=(qCAnimDictionnary const&) = default;
    ~qCAnimDictionnary() override = default;

    // Entries as a vector, then the set reference. A read takes the old
    // entries out first and destroys them only once the new ones are read.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The base rule first; then a stored level of another name where the
    // current hierarchy has the serializable root is read as that root.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    void AddEntry(qCTStr<char> const& a_rsKey);
    void AddEntry(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsSetName);
    void AddObsoleteEntry(qCTStr<char> const& a_rsKey);
    void RemoveEntry(qCTStr<char> const& a_rsKey);                  // the first with that key; none: nothing
    bool HasEntry(qCTStr<char> const& a_rsKey) const;               // a non-obsolete entry has it
    qCAnimDictionnaryEntry* GrabEntry(qCTStr<char> const& a_rsKey); // the first, obsolete or not; else null

    // The set, then each entry's own animation, where references name them
    // (default request). Unloading lets them go; the references stay.
    void LoadAnimSet();
    void UnloadAnimSet();
    // The first entry with the key only: its own loaded animation, else its
    // set name's animation in the loaded set; otherwise qCAnimation::NullPtr.
    qCTResourcePtr<qCAnimation> const& ResolveEntry(qCTStr<char> const& a_rsKey) const;

    qCTVector<qCAnimDictionnaryEntry> m_vEntries;
    qCTResourceRef<qCAnimSet> m_rrAnimSet;
};
