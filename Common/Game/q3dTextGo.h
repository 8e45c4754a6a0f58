// The 3D text object: a level object showing its "Text" component at its
// position, with its own rotation or turned toward the camera in use every
// frame from a step of the main scheduler. Main thread only.
#pragma once

#include "Common/Game/qGoCpt3dText.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qScheduler.h"

class qC3dTextGo : public qCPosRotGo, public qIScheduleStep
{
    qDECLARE_CLASS(qC3dTextGo, qCPosRotGo, 105202593)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "3d text", 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = 201;

    // Built in place by reflection; the step's allocator otherwise.
    using qIScheduleStep::operator new;
    using qIScheduleStep::operator delete;
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}
    bool IsStepLinked() const { return qCTNodeListNode<qIScheduleStep, 0>::IsLinked(); }

    qC3dTextGo();
    qC3dTextGo(qC3dTextGo const&) = delete;
    ~qC3dTextGo() override;                             // leaves the main scheduler

    // The positioned part; the component embedded; a bool of minor-0 data
    // dropped; face camera.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The text with its line feeds as blanks; an empty text: the game-object rule.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // The base (the component builds its text), the current transform from
    // the initial one, then facing: into the main scheduler; else placed once.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;                          // the current transform back to the initial one
    void SetVisible(bool a_bVisible) override;          // and the text's
    void GetWorldOBox(qCOBox3& a_roBox) const override; // the text's
    void SetInitialPos(qCVec3 const& a_v) override;     // and the current one; a fixed text placed at once
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_v3CurPos; }
    qCQuaternion GetRot() const override { return m_qCurRot; }
    void SetPos(qCVec3 const& a_v) override;            // then the text placed
    void SetRot(qCQuaternion const& a_q) override;
    void StepRun(qSTime const& a_rt) override;          // the text turned toward the camera

    void Sc_Show() { SetVisible(true); }
    void Sc_Hide() { SetVisible(false); }
    void Sc_SetText(qCTString<char> a_sText) { m_oText.UpdateText(a_sText); }

    // The camera's inverted view when facing it (the free camera in
    // free-camera mode), else the current rotation; translated to the
    // current position. Then the component's SetMatrix.
    void UpdateTextTransform();

    qCVec3 m_v3CurPos;
    qCQuaternion m_qCurRot = qCQuaternion::Identity;
    bool m_bFaceCamera = false;
    qCGoCpt3dText m_oText;
};
