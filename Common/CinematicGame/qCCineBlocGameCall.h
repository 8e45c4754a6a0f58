// Instant and short blocs that act on the game: fire a game-call signal, send
// a named event to an object, write a boolean into a reflected member of an
// object. Instant kinds act once per pass over their start. Not copyable.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qGameCall.h"

class qCCineBlocGameCall : public qIInstantCineBloc
{
    qDECLARE_CLASS(qCCineBlocGameCall, qICineBloc, 119464606)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Game signal", 1.0

public:
    qCCineBlocGameCall() : m_oGameSignal(*this) {}
    qCCineBlocGameCall(qCCineBlocGameCall const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // bloc, then the signal
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void LoadData() override;                           // the signal joins the context's scene
    void OnPostGameRegister() override { m_oGameSignal.OnPostGameRegister(); }
    void UnloadData() override;
    // Fires with the context's game and scene, no sender, at the origin's translation.
    void Entering(qSTime const& a_roTime) override;

    qCGameCallSignal m_oGameSignal;
};

class qCGoNamedEventCineBloc : public qIInstantCineBloc
{
    qDECLARE_CLASS(qCGoNamedEventCineBloc, qICineBloc, 20621287)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Game Object Named Event", 1.0

public:
    qCGoNamedEventCineBloc();
    qCGoNamedEventCineBloc(qCGoNamedEventCineBloc const&) = delete;
    ~qCGoNamedEventCineBloc() override { m_pTarget._Terminate(); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // bloc, target, event name
    void Entering(qSTime const& a_roTime) override;     // the target stays resolved afterwards

    qCTGoPtr<qCGameObject> m_pTarget;
    qCTString<char> m_sEventName;
};

class qCCineBlocObjectValueSet : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocObjectValueSet, qICineBloc, 41418760)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Object value set cinematic bloc", 1.0

public:
    qCCineBlocObjectValueSet();
    qCCineBlocObjectValueSet(qCCineBlocObjectValueSet const&) = delete;
    ~qCCineBlocObjectValueSet() override { m_pTargetGoPtr._Terminate(); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // bloc, target, value, member id
    float GetDuration() const override { return 0.1f; }
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pTargetGoPtr.GetTargetName(); }
    void LoadData() override;
    // Writes the value into the target's field of that member id. A field
    // that names no value type would take anything: such fields are refused.
    void Entering(qSTime const& a_roTime) override;

    qCTGoPtr<qCGameObject> m_pTargetGoPtr;
    bool m_bBoolValue = false;
    unsigned int m_uMetaMemberId = 0;
    qCGameObject* m_pResolvedTarget = nullptr;          // not owned
};
