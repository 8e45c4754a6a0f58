// The force-light-activation bloc: sets one light's camera activation for its
// span; at the end the scene's current camera applies its own light settings
// again. Not copyable (game-object pointer).
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Math/qTriBool.h"

class qCCameraActiveLightCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCCameraActiveLightCineBloc, qIDurationCineBloc, 141391080)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Force light activation", 1.0

public:
    qCCameraActiveLightCineBloc();
    qCCameraActiveLightCineBloc(qCCameraActiveLightCineBloc const&) = delete;
    ~qCCameraActiveLightCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // duration bloc, light, enable
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pLight.GetTargetName(); }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void LoadData() override;
    void OnPostGameRegister() override { m_pLight.SceneChanged(); }
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;     // nothing when the enable flag is Default
    void Exiting(qSTime const& a_roTime) override;

    qCTGoPtr<qCBaseLightGo> m_pLight;
    qCTriBool m_bEnable = qCTriBool::True;
};
