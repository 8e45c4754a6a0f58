// The two blocs of scheduled visual effects: the control bloc starts its
// named effect when the play enters it and stops it softly when the play
// leaves; the event bloc sends a named event, its own name, when entered.
#pragma once

#include "Common/Cinematic/qCineBloc.h"

class qCVisualEffectRtPool;
class qCVisualEffectSettings;
class qIGameNamedEventReceiver;
class qIVisualEffect;

class qCVfxControlCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCVfxControlCineBloc, qIDurationCineBloc, 127740852)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCVfxControlCineBloc() = default;
    qCVfxControlCineBloc(qCVfxControlCineBloc const&) = delete;    // cloned through serialization
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // the bloc, the name, low-perf (>= 1)
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sEffectName; }
    // The runtime at the index of the first setting of that name; none for an empty name.
    void ResolveVfx(qCVisualEffectSettings const& a_roSettings, qCVisualEffectRtPool& a_roPool);
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;               // a soft stop: the particles die out

    // Process-wide; when on, blocs marked low-performance do nothing. Never set here.
    static bool m_bLowPerfFxEnable;

    qCTString<char> m_sEffectName;
    bool m_bLowPerf = false;
    qIVisualEffect* m_pResolvedVfx = nullptr;                    // not stored

private:
    bool _Acts() const { return !(m_bLowPerf && m_bLowPerfFxEnable); }
};

class qCVfxEventCineBloc : public qIInstantCineBloc
{
    qDECLARE_CLASS(qCVfxEventCineBloc, qICineBloc, 127731852)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCVfxEventCineBloc() = default;
    qCVfxEventCineBloc(qCVfxEventCineBloc const&) = delete;        // cloned through serialization
    unsigned int GetClassId() const override { return c_uClassId; }
    // The bloc; minor 0 then held the event name, which becomes the bloc's name.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResolveNotified(qIGameNamedEventReceiver& a_roReceiver) { m_pNotified = &a_roReceiver; }
    // The notified receiver first, then the context's.
    void Entering(qSTime const& a_roTime) override;

    qIGameNamedEventReceiver* m_pNotified = nullptr;             // not stored
};
