// The cine-controller bloc: drives another cinematic object's play time from
// its own: stretched over the bloc, looped, or at the bloc's own time; the
// driven cinematic is stopped when the bloc ends. Not copyable.
#pragma once

#include "Common/Cinematic/qCineBloc.h"

class qCCinematicGo;

class qCCineControlerCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCCineControlerCineBloc, qIDurationCineBloc, 191944162)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Cine controller", 1.4

public:
    qCCineControlerCineBloc();
    qCCineControlerCineBloc(qCCineControlerCineBloc const&) = delete;
    ~qCCineControlerCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // duration bloc, object, loop, stretch
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pCineGo.GetTargetName(); }
    void LoadData() override;
    void OnPostGameRegister() override { m_pCineGo.SceneChanged(); }
    void UnloadData() override;
    void Update(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;
    // The driven time for bloc time t and a driven duration: loop over a
    // duration of 0 has no remainder, so t passes unchanged.
    float ComputeDrivenTime(float a_fTime, float a_fDrivenDuration) const;

    qCTGoPtr<qCCinematicGo> m_pCineGo;
    bool m_bLoop = false;
    bool m_bStretch = false;

private:
    // True while this bloc sets or stops the driven play: a target that is
    // its own cinematic's object, or one driving this one back, reaches the
    // bloc again from inside that call, and must find it busy.
    bool m_bDriving = false;
};
