// A light box: an axis-aligned box of a level holding three lights (ambient,
// main, back) and an occlusion level. Objects lit by light boxes blend the
// lights of the boxes that cover their sampling box, highest level first,
// into three directional render lights (qZ4ComputeLightBoxLighting).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"
#include "Common/Game/qPositionedGo.h"

class qCRenderLightConfig;
class qCZ4DynamicLightSettings;

// One light of a light box: the alpha is its opacity, the direction the way
// it shines (not necessarily of unit length).
struct qSLightConfig
{
    qCColor m_cColor = qColors::TransparentBlack;
    qCVec3 m_vDirection = qCVec3(0.0f, 1.0f, 0.0f);
};

class qCZ4LightBlocGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCZ4LightBlocGo, qCPosRotGo, 260371260)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uLightCount = 3;     // ambient, main, back
    static constexpr unsigned int c_uMaxOcclusionLevel = 10;

    qCZ4LightBlocGo() = default;
    qCZ4LightBlocGo(qCZ4LightBlocGo const&) = delete;
    qCZ4LightBlocGo& operator=(qCZ4LightBlocGo const&) = delete;
    ~qCZ4LightBlocGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The position-rotation object, the occlusion level (u32), the local box,
    // then each light's colour and direction; the world box follows.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;         // listed in its game scene
    void OnGameUnregister() override;       // no longer listed
    void SetVisible(bool a_bVisible) override;   // hidden boxes are not listed
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override { a_roBox = m_oWorldBox; }
    // Plain: the world box red, a small ambient sphere, a line along the main
    // and back lights; emphasised: the box green, an ambient light star, arrows.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // Index 0 to 2; another index is ignored.
    void SetLightConfig(qSLightConfig const& a_roConfig, unsigned int a_uIndex);
    void Sc_SetLightColor(qCColor const& a_roColor, unsigned int a_uIndex);
    qSLightConfig const& GetLightConfig(unsigned int a_uIndex) const { return m_asLightConfig[a_uIndex]; }

    // Orientations look along the light's direction with the world's up axis.
    qCQuaternion UI_GetAmbiantOrientation() const { return _GetOrientation(0); }
    void UI_SetAmbiantOrientation(qCQuaternion const& a_q) { _SetOrientation(0, a_q); }
    qCQuaternion UI_GetMainLightOrientation() const { return _GetOrientation(1); }
    void UI_SetMainLightOrientation(qCQuaternion const& a_q) { _SetOrientation(1, a_q); }
    qCQuaternion UI_GetBackLightOrientation() const { return _GetOrientation(2); }
    void UI_SetBackLightOrientation(qCQuaternion const& a_q) { _SetOrientation(2, a_q); }

    // The process-wide light clipboard; a paste does nothing before a copy.
    void UI_CopyLightConfigs();
    void UI_PasteAllLightConfig();          // ambient, main, back
    void UI_PasteAmbiantLightConfig() { _Paste(0); }
    void UI_PasteDirectionnalLightConfig() { _Paste(1); }
    void UI_PasteBackLightConfig() { _Paste(2); }

    qCBox3 UI_GetBox() const { return m_oLocalBox; }
    void UI_SetBox(qCBox3 a_oBox) { SetLocalBox(a_oBox); }
    void SetLocalBox(qCBox3 const& a_roBox);
    // The object moves to the box's centre and takes its size.
    void SetWorldBox(qCBox3 const& a_roBox);
    void ComputeWorldBox();                 // nothing while recentring
    void ForceComputeWorldBox();
    void RecenterGoOnWorldBox();            // nothing while recentring
    void ForceRecenterGoOnWorldBox();
    // The local box scaled about its own centre.
    void Scale(qCVec3 const& a_vFactor);

    // [position + min, position + max] at the last recomputation: the
    // rotation never turns a light box.
    qCBox3 GetWorldBox() const;
    // The share of a sampling box that this box covers, as the light-box
    // lighting weighs it; 0 when it covers nothing or cannot be measured.
    float GetCover(qCBox3 const& a_roSampling) const;
    // The level as the lighting uses it: a stored level above 10 counts as 10.
    unsigned int GetOcclusionBucket() const
    {
        return m_uOcclusionLevel < c_uMaxOcclusionLevel ? m_uOcclusionLevel : c_uMaxOcclusionLevel;
    }

    qCBox3 m_oLocalBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    qSLightConfig m_asLightConfig[c_uLightCount];
    uint32_t m_uOcclusionLevel = 0;
    qCOBox3 m_oWorldBox = qCOBox3(qCMatrix4::Identity, qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f)));
    bool m_bRecentering = false;

    // The light clipboard shared by every light box.
    struct qSClipboard
    {
        bool m_bCopied = false;
        qSLightConfig m_asLights[c_uLightCount];
    };
    static qSClipboard& GrabClipboard();

private:
    qCQuaternion _GetOrientation(unsigned int a_uIndex) const;
    void _SetOrientation(unsigned int a_uIndex, qCQuaternion const& a_q);
    void _Paste(unsigned int a_uIndex);
    void _List(bool a_bListed);
    bool m_bListed = false;
    bool m_bRegistered = false;
};

// The light-box lighting of one object: its sampling box (world, axis
// aligned), its position, the light boxes that light (in list order) and the
// pipeline's current dynamic-light settings; the configuration is cleared and
// gets at most one directional light per slot. Allocates nothing.
void qZ4ComputeLightBoxLighting(qCBox3 const& a_roSampling, qCVec3 const& a_vPosition,
                                qCTVector<qCZ4LightBlocGo*> const& a_rvpBoxes, qCZ4DynamicLightSettings const& a_roSettings,
                                qCRenderLightConfig& a_roConfig);
