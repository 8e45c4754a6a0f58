// An animatic: one skeletal animation, a timeline played in step with it, a
// speed factor and a reverse flag. It owns its timeline by value, so it is
// not copy-constructed: copies go through CopyFromAnimatic.
#pragma once

#include "Common/Cinematic/qCinematic.h"
#include "Common/Render/qAnimation.h"
#include "Common/Resource/qResource.h"

class qCEventTrack;

class qCAnimatic : public qISerializable
{
    qDECLARE_CLASS(qCAnimatic, qISerializable, 109162378)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimatic() = default;
    qCAnimatic(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId) : m_rrAnimation(a_rsArchiveId, a_rsStreamId) {}
    qCAnimatic(qCAnimatic const&) = delete;
    qCAnimatic& operator=(qCAnimatic const&) = delete;
    ~qCAnimatic() override;

    // Reference; [minors 0-4: an event track, read and dropped]; timeline
    // (>= 1); speed (>= 3); reverse flag (>= 4). Always written at 1.5.
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qCAnimRefWithEvents" was this class's former name.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    // The reference (not the loaded animation), the timeline's blocs, speed and flag.
    void CopyFromAnimatic(qCAnimatic const& a_roOther);
    // The timeline's bloc data, then the animation unless the reference is
    // empty; false for an empty reference.
    bool LoadIfNotNull(qCRscRequest const& a_roRequest);
    void Unload();                                  // the animation, then the bloc data
    float GetAnimDuration() const;                  // 0 while no animation is loaded
    // Unloaded: the reference only. Loaded: unloads, then loads the new one
    // with the request of the previous load.
    void SetAnim(qCResourceRef const& a_roAnimation);

    // The file name of the animation's path.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // Appends the file name; the static form is the context stack's entry point.
    virtual void ContextStackAppend(qCTString<char>& a_rsOut) const;
    static void _ContextStackAppend(qCTString<char>& a_rsOut, void const* a_pAnimatic);
    // The part after the path's last separator, the whole path without one.
    qCTStr<char> GetAnimFileName() const;

    qCTResourceRef<qCAnimation> m_rrAnimation;
    qCCinematic m_oCinematic;
    float m_fPlaySpeed = 1.0f;
    bool m_bRevertAnimation = false;

private:
    // Older data's event track: its keys reach it only when the whole load
    // ends, so it lives as long as the animatic; nothing reads it.
    qCEventTrack* m_pDroppedEvents = nullptr;
    qCRscRequest m_oLoadRequest;                    // of the last load, for SetAnim
};
