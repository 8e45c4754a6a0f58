// Blocs that call a reflected method of a game object: once when the play
// reaches the bloc, or on entering and, optionally, every frame of a span.
// A delegate that cannot be invoked is looked up again first; a call that
// still cannot be made is skipped silently. Not copyable (delegates).
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qGoDelegate.h"

// Re-resolves a delegate that cannot be invoked, then tries it with no
// arguments and no result. The flag has no effect.
void qCineBlocDelegateTryCall(qCGoDelegate& a_roDelegate, bool a_bUnused);

class qCCineBlocDelegate : public qIInstantCineBloc
{
    qDECLARE_CLASS(qCCineBlocDelegate, qICineBloc, 111025162)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Invoke GO method", 1.0

public:
    qCCineBlocDelegate() { m_oDelegate.Initialize(*this); }
    qCCineBlocDelegate(qCCineBlocDelegate const&) = delete;
    ~qCCineBlocDelegate() override { m_oDelegate.Terminate(); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // bloc, then the delegate
    void BuildShortName(qCTString<char>& a_rsOut) const override { m_oDelegate.BuildLabel(a_rsOut); }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void LoadData() override;
    void OnPostGameRegister() override { m_oDelegate.SceneChanged(); }
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;     // the call

    qCGoDelegate m_oDelegate;
};

class qCCineBlocDelegateDuration : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCCineBlocDelegateDuration, qIDurationCineBloc, 140785251)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Invoke GO method on duration", 1.0

public:
    qCCineBlocDelegateDuration() : qIDurationCineBloc(1.0f) { m_oDelegate.Initialize(*this); }
    qCCineBlocDelegateDuration(qCCineBlocDelegateDuration const&) = delete;
    ~qCCineBlocDelegateDuration() override { m_oDelegate.Terminate(); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // duration bloc, delegate, every-frame flag
    void BuildShortName(qCTString<char>& a_rsOut) const override { m_oDelegate.BuildLabel(a_rsOut); }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void LoadData() override;
    void OnPostGameRegister() override { m_oDelegate.SceneChanged(); }
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;     // the call
    // With the every-frame flag, the call again: the first frame calls twice.
    void Update(qSTime const& a_roTime) override;

    qCGoDelegate m_oDelegate;
    bool m_bCallAtEveryFrame = false;
};
