// The show/hide bloc: shows or hides one game object for its span and leaves
// it in the opposite visibility afterwards; on a light it can also hold the
// light's camera activation on for the span. Not copyable (game-object pointer).
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Math/qTriBool.h"

class qCShowHideCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCShowHideCineBloc, qIDurationCineBloc, 127740851)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Show/hide object", 1.4

public:
    qCShowHideCineBloc();
    qCShowHideCineBloc(qCShowHideCineBloc const&) = delete;
    ~qCShowHideCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Duration bloc, target, show (>= 4), warn (>= 1), forced light (>= 2):
    // the show flag is stored before the older warn flag.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pGo.GetTargetName(); }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void LoadData() override;
    void OnPostGameRegister() override { m_pGo.SceneChanged(); }
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;       // the forced light again, every frame
    void Exiting(qSTime const& a_roTime) override;      // the opposite of the show flag

    qCTGoPtr<qCGameObject> m_pGo;
    bool m_bShow = true;
    bool m_bWarnIfNotFound = true;                      // stored only
    bool m_bForceLightVisibility = false;
    qCTriBool m_oSavedLightState;                       // Default: nothing saved yet
};
