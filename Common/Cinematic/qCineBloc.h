// Cinematic blocs: the base every bloc of a timeline derives from, the
// duration and instant bases. A bloc starts at a time, lasts for a duration
// and acts while the play time is inside it; only its cinematic and that
// cinematic's player call the play entry points. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qVec2.h"
#include "Common/Serialization/qSerializable.h"

class qCCinematic;
class qCDebugDrawInfo;
class qCGameNamedEvent;
class qCGameReport;
class qCImRenderer;
class qIGameAtom;



class qICineBloc : public qISerializable, public qIGoPtrOwner
{
    qDECLARE_CLASS(qICineBloc, qISerializable, 20520188)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qICineBloc() = default;
    qICineBloc(qICineBloc const&) = delete;
    qICineBloc& operator=(qICineBloc const&) = delete;
    ~qICineBloc() override = default;

    unsigned int GetClassId() const override { return c_uClassId; }
    // Start; enabled (>= 1); name at minors 2-3 unless cooked, or >= 4; line (>= 3).
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qCCineBloc" 1.0 is the base's former name.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    virtual bool CanSetDuration() const { return false; }
    virtual void SetDuration(float a_fDuration);                 // fatal unless CanSetDuration
    virtual float GetDuration() const = 0;
    // The reflected duration's writer: blocs whose duration cannot be set keep it.
    void _SetDurationWhenSettable(float a_fDuration)
    {
        if (CanSetDuration())
            SetDuration(a_fDuration);
    }
    virtual void GetUiPoints(qCTVector<qCVec2>&) const {}        // (time from start, 0..1) envelope
    virtual void GetSnapPoints(qCTVector<float>&) const {}
    virtual void NotifyCurrentEditedTime(float) {}
    virtual void OnEvent(qCGameNamedEvent const&) {}
    virtual unsigned int GetLineCount() const { return 1; }
    virtual void GameCheck(qSGameCheck::EType, qCGameReport&, qIGameAtom const*) const {}
    // The editor's drawing of the bloc at its edited time (seconds from its start).
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&, float) const {}
    virtual void LoadData() { m_bDataLoaded = true; }
    virtual void OnPostGameRegister() {}
    virtual void UnloadData() { m_bDataLoaded = false; }
    virtual void Entering(qSTime const&) { m_bActive = true; }
    virtual void Exiting(qSTime const&) { m_bActive = false; }
    virtual void Update(qSTime const&) {}

    // Targets resolve through the cinematic's context: "level", "scene", "sib"
    // or another level's name; nothing without a scene or level.
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;

    // The only ways the cinematic and the player reach a bloc.
    void _LoadData() { LoadData(); }
    void _OnPostGameRegister() { OnPostGameRegister(); }
    void _UnloadData() { UnloadData(); }
    void _Entering(qSTime const& a_roTime) { Entering(a_roTime); }
    void _Exiting(qSTime const& a_roTime) { Exiting(a_roTime); }
    void _Update(qSTime const& a_roTime) { Update(a_roTime); }

    void BuildBlocName(qCTString<char>& a_rsOut) const;          // the name, else the short name
    // (0, 0), (f, 1), (D - f, 1), (D, 0) when f > 0; untouched otherwise.
    void GetFadeInOutPoints(qCTVector<qCVec2>& a_rvPoints, float a_fFade) const;
    void GetFadeInOutPoints(qCTVector<qCVec2>& a_rvPoints, float a_fFadeIn, float a_fFadeOut) const;

    unsigned int m_uLine = 0;                                    // editor line; first sort key
    float m_fStartTime = 0.0f;
    qCTString<char> m_sBlocName;
    bool m_bEnabled = true;
    bool m_bDataLoaded = false;
    bool m_bActive = false;

    // GetDuration without the virtual call for the two bases whose GetDuration
    // is final; the player asks it of every reached bloc each frame.
    float _GetPlayDuration() const;

protected:
    enum class EDurationKind : unsigned char { Virtual, Stored, Zero };
    EDurationKind m_eDurationKind = EDurationKind::Virtual;      // set only by those bases

public:
    qCCinematic* m_pCinematic = nullptr;                         // the owner; not owned
};

// Appends "<class> '<name>'" so diagnostics can name a bloc.
void _qCineBlocContextStackAppend(qCTString<char>& a_rsText, qICineBloc const& a_roBloc);

class qIDurationCineBloc : public qICineBloc
{
    qDECLARE_CLASS(qIDurationCineBloc, qICineBloc, 20520189)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    // Pure, with a body: every bloc kind tells its own id, and the reflection never builds the base.
    unsigned int GetClassId() const override = 0;
    bool Serialize(qISerializer& a_roSerializer) override;       // the bloc, then the duration
    bool CanSetDuration() const override { return true; }
    void SetDuration(float a_fDuration) override { m_fDuration = a_fDuration; }   // no clamp: the editor's
    float GetDuration() const final { return m_fDuration; }

    float m_fDuration;

protected:
    explicit qIDurationCineBloc(float a_fDuration = 1.0f) : m_fDuration(a_fDuration)
    {
        m_eDurationKind = EDurationKind::Stored;
    }
};

// A bloc of no duration; stored and reflected as the bloc base itself.
class qIInstantCineBloc : public qICineBloc
{
public:
    qIInstantCineBloc() { m_eDurationKind = EDurationKind::Zero; }
    float GetDuration() const final { return 0.0f; }
};

inline float qICineBloc::_GetPlayDuration() const
{
    switch (m_eDurationKind)
    {
    case EDurationKind::Stored: return static_cast<qIDurationCineBloc const*>(this)->m_fDuration;
    case EDurationKind::Zero: return 0.0f;
    case EDurationKind::Virtual: break;
    }
    return GetDuration();
}

namespace qCinematicLocal
{
// A duration that can drive a division: finite and not 0.
inline bool IsUsableDuration(float a_f) { return a_f != 0.0f && a_f - a_f == 0.0f; }
// Truncation towards 0 as a cast does, for any float a file may hold: not a
// number gives 0, values beyond the pixel range stop at its ends.
inline int ToInt(float a_f)
{
    constexpr float c_fLimit = 1073741824.0f;
    return a_f != a_f ? 0 : a_f >= c_fLimit ? 1073741824 : a_f <= -c_fLimit ? -1073741824 : static_cast<int>(a_f);
}
} // namespace qCinematicLocal
