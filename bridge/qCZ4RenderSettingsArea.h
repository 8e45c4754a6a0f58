// A render settings area: an oriented box with a soft border that blends up
// to three render settings objects into the game view while a point 3 m in
// front of the game engine's camera lies in it. Areas entered later blend over
// those entered before them.
#pragma once

#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Game/qRenderSettingsGo.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/qRenderPipelineSettings.h"

class qCZ4RenderSettingsArea : public qCDynPosRotGo
{
    qDECLARE_CLASS(qCZ4RenderSettingsArea, qCDynPosRotGo, 258876906)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uUserCount = 3;

    qCZ4RenderSettingsArea();
    qCZ4RenderSettingsArea(qCZ4RenderSettingsArea const&) = delete;
    qCZ4RenderSettingsArea& operator=(qCZ4RenderSettingsArea const&) = delete;
    ~qCZ4RenderSettingsArea() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The position-rotation object, size, soft radius; from minor 1 the first
    // reference; from minor 2 the second and third.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;              // outside, owners attached
    void GameUpdate(qSTime const& a_rTime) override;
    void GameStop() override;               // users off the stack, owners detached
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    // SetPos and SetRot stay the base's: the box keeps its place until rebuilt.
    void GetWorldOBox(qCOBox3& a_roBox) const override { a_roBox = qCOBox3(m_m4World, m_oLocalBox); }
    // The tested box, and with a finite soft radius the box grown (shrunk) by it, in grey.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    qCVec3 const& UiGetSize() const { return m_vSize; }
    void UiSetSize(qCVec3 const& a_vSize);
    void Scale(qCVec3 const& a_vFactor);     // each size component at least 0.5

    // The coverage of a world point, in [0, 1]. A NaN radius is a hard box; a
    // point with a NaN coordinate is covered by nothing.
    float Contains(qCVec3 const& a_vPoint) const;
    // 3 m in front of the game engine's camera; NaN without a camera service.
    qCVec3 _GetDetectedPosition() const;
    void _RecomputeBoxes();

    qCRenderPipelineSettingsUser& GrabUser(unsigned int a_u) { return m_aoUsers[a_u]; }
    bool IsInside() const { return m_bInside; }

    qCVec3 m_vSize = qCVec3(10.0f, 3.0f, 10.0f);
    float m_fSoftRadius = 2.0f;
    qCTGoPtr<qCRenderSettingsGo> m_pRenderSettings1;
    qCTGoPtr<qCRenderSettingsGo> m_pRenderSettings2;
    qCTGoPtr<qCRenderSettingsGo> m_pRenderSettings3;
    qCMatrix4 m_m4World;
    qCBox3 m_oLocalBox;
    bool m_bInside = false;

private:
    qCTGoPtr<qCRenderSettingsGo>* _Reference(unsigned int a_u);
    qCRenderPipelineSettingsUser m_aoUsers[c_uUserCount];
};
