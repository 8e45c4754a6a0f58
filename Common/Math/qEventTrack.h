// Event tracks: an editable, stored list of keys, each a time in seconds and
// a payload given by its class. The track owns its keys; nothing here steps a
// track through time (a key's Trigger is for whoever does). Keys handed to a
// track are created through their meta-class, which also frees them.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Reflection/qAccess.h"
#include "Common/Serialization/qSerializable.h"

class qCRecSubject;

// What a key is triggered with.
class qIEventTrackParam
{
public:
    virtual ~qIEventTrackParam() = default;
};

class qIEventTrackKey : public qISerializable
{
    qDECLARE_CLASS(qIEventTrackKey, qISerializable, 109157984)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;         // the time, unnamed
    // "{time}s : {class label}", the time in its shortest form.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    virtual void Load() {}
    virtual void Unload() {}
    virtual void Trigger(qIEventTrackParam& a_roParam) const = 0;

    float m_fTime = 0.0f;                               // seconds

protected:
    // The label's second part.
    void _BuildShortName(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsWhat) const;
};

class qCEventTrackKeyString : public qIEventTrackKey
{
    qDECLARE_CLASS(qCEventTrackKeyString, qIEventTrackKey, 109161293)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;         // the key, then the name, unnamed
    void BuildShortName(qCTString<char>& a_rsOut) const override;  // "{time}s : {event name}"
    void Trigger(qIEventTrackParam&) const override {}

    qCTString<char> m_sEventName;
};

class qCEventTrack : public qISerializable
{
    qDECLARE_CLASS(qCEventTrack, qISerializable, 109158001)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEventTrack() = default;
    // Each key is copied, so every key has one owner.
    qCEventTrack(qCEventTrack const& a_roOther);
    qCEventTrack& operator=(qCEventTrack const&) = delete;
    ~qCEventTrack() override { Clear(); }

    // The keys in the vector form, each an object of its own class. A load
    // with a null or repeated key fails. Read keys stay the loader's until
    // the whole load succeeds: the track takes them (freeing its former keys)
    // in its post-load, so a track is read through the serializer's object
    // entry, and a failed load leaves it as it was.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool GetHasPostLoad() const override { return m_bKeysPending; }
    void OnPostLoad(qISerializerPostLoad& a_roLoader) override;

    void Clear();                                       // unloads and frees every key
    void AddKey(qIEventTrackKey& a_roKey);              // takes it, then loads it
    void RemoveKey(qIEventTrackKey& a_roKey);           // frees it even when not in the track
    void RemoveKey(unsigned int a_uIndex);              // nothing for an index past the last key
    void LoadKeyData();
    void UnloadKeyData();
    unsigned int GetKeysCount() const { return m_vpKeys.GetLength(); }
    qIEventTrackKey* GetKey(unsigned int a_uIndex) const { return m_vpKeys[a_uIndex]; }

    // Editor entry points.
    unsigned int Ui_GetKeyBaseClassId() const { return qIEventTrackKey::c_uClassId; }
    void Ui_CreateKey(unsigned int a_uClassId);         // only kinds of qIEventTrackKey
    // Called on an entry of the track's key list: the track is the parent record's object.
    static void Ui_RemoveIndexedKey(qCRecSubject const& a_roSubject, unsigned int a_uIndex);
    static void Ui_CloneIndexedKey(qCRecSubject const& a_roSubject, unsigned int a_uIndex);

    qCTVector<qIEventTrackKey*> m_vpKeys;               // insertion order, owned

private:
    qCTVector<qIEventTrackKey*> m_vpPendingKeys;        // read, not yet owned
    bool m_bKeysPending = false;

    static qCEventTrack* _TrackOf(qCRecSubject const& a_roSubject);
    static void _Destroy(qIEventTrackKey& a_roKey);
};

// The timeline editor's access to tracks: registered, implemented by no class.
class qITrackEditionAccess : public qIAccess
{
    qDECLARE_CLASS(qITrackEditionAccess, qIAccess, 112986670)
    unsigned int GetClassId() const override { return c_uClassId; }
    ~qITrackEditionAccess() override = 0;
};
