// The animation set: one loadable resource carrying many named animations,
// each entry embedding a whole animation of its own (a dynamic resource, not
// an archive file). Lookups by name; the set never resolves keys of game data.
#pragma once

#include "Common/Render/qAnimation.h"

class qCAnimSetEntry : public qISerializable
{
    qDECLARE_CLASS(qCAnimSetEntry, qISerializable, 47318186)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animation Set Entry", "m_sName"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimSetEntry() = default;
    qCAnimSetEntry(qCAnimSetEntry const&) = default;            // the name, and the animation shared
    qCAnimSetEntry& operator=(qCAnimSetEntry const&) = default;
    ~qCAnimSetEntry() override = default;

    // Name, then the animation embedded. Reading requests a new dynamic
    // animation, reads it in place and gives it the entry's name as source path.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTString<char> m_sName;
    qCTResourcePtr<qCAnimation> m_ptrAnimation;                 // null only before a read or AddAnim
};

class qCAnimSet : public qIResource
{
    qDECLARE_CLASS(qCAnimSet, qIResource, 47318188)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animation Set"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimSet() = default;
    qCAnimSet(qCAnimSet const&) = delete;   // a resource is only made by its library: reflection copies trap
    ~qCAnimSet() override = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // the entries as a vector
    bool LoadFromEntry() override;                              // the importers, with this class
    void LoadDefault() override;                                // no entries
    void Unload() override;                                     // the base unload, then the entries go
    bool UsesCooking() const override { return true; }

    static qCTResourcePtr<qCAnimSet> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    // Appends an entry of that name holding a new dynamic animation whose source path is the name.
    qCAnimSetEntry* AddAnim(qCTStr<char> const& a_rsName);
    // The first entry of that name's animation; qCAnimation::NullPtr without one.
    qCTResourcePtr<qCAnimation> const& FindAnimByName(qCTStr<char> const& a_rsName) const;

    qCTVector<qCAnimSetEntry> m_vEntries;
};

extern qCTLibrary<qCAnimSet> g_oAnimationSetLibrary;

// A new, empty dynamic animation of the animation library.
qCTResourcePtr<qCAnimation> qRequestDynamicAnimation();
