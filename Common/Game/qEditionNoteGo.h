// The edition note: an extent object that carries a designer's 3D text, a
// URL and a description. Facing the camera, it turns its text toward the
// active camera every frame from a step of the main scheduler. Main thread only.
#pragma once

#include "Common/Game/qGoCpt3dText.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qScheduler.h"

class qCEditionNoteGo : public qCExtentGo, public qIScheduleStep
{
    qDECLARE_CLASS(qCEditionNoteGo, qCExtentGo, 105202594)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Edition note", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = 201;

    // Built in place by reflection; the step's allocator otherwise.
    using qIScheduleStep::operator new;
    using qIScheduleStep::operator delete;
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}
    bool IsStepLinked() const { return qCTNodeListNode<qIScheduleStep, 0>::IsLinked(); }

    qCEditionNoteGo();
    qCEditionNoteGo(qCEditionNoteGo const&) = delete;
    ~qCEditionNoteGo() override;                        // leaves the main scheduler

    // The extent part; the 3D text as a nested object; text visible; face
    // camera; URL; description.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The text with its line feeds as blanks; an empty text: the game-object rule.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;                     // places the text; facing: joins the main scheduler
    void OnGameUnregister() override;
    void GameStart() override { qCExtentGo::GameStart(); }
    void SetVisible(bool a_bVisible) override;          // and the text's
    void GetWorldOBox(qCOBox3& a_roBox) const override; // the text's
    void SetInitialPos(qCVec3 const& a_v) override;     // then the text follows
    void SetInitialRot(qCQuaternion const& a_q) override;
    void StepRun(qSTime const& a_rt) override;          // the text turned toward the camera

    // The text's matrix: the camera's inverted view when facing it (identity
    // without a game), else the rotation; the translation row the position.
    qCMatrix4 _ComputeTextMatrix() const;
    void _UpdateTextTransform() { m_o3dText.SetMatrix(_ComputeTextMatrix()); }

    qCTString<char> m_sUrl;
    qCTString<char> m_sDescription;
    qCGoCpt3dText m_o3dText;
    bool m_b3dTextVisible = true;
    bool m_bFaceCamera = false;
};
