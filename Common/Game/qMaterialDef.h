// The material definition: the editable description of one material (its
// shader, switches and typed parameters) kept in step with a live material
// that scenes draw with. Every edit is pushed into that material at once, so
// each mesh, decal or light drawing it shows the edit; the definition can read
// itself back from the material, rebuild its parameters from the shader's
// node graph, and save the material as a ".mat.ot" text object file. The specular
// multipliers, the UV grid and the alpha mode live in the material only.
// Main thread only.
#pragma once

#include "Common/Game/qMaterialDefParam.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qTriBool.h"
#include "Common/Render/qMaterial.h"

class qCMaterialDef : public qISerializable, public qIMaterialDefNotifiable
{
    qDECLARE_CLASS(qCMaterialDef, qISerializable, 68047478)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCMaterialDef();
    qCMaterialDef(qCMaterialDef const&) = delete;
    qCMaterialDef& operator=(qCMaterialDef const&) = delete;
    ~qCMaterialDef() override = default;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Minor 12; each row read from the minor it appeared at (minors 0 to 2
    // carry one more string after the list, dropped).
    bool Serialize(qISerializer& a_roSerializer) override;
    void NotifyParamListChange() override { UpdateMaterialFromDefinition(); }

    // Each stores, then pushes the definition into the material.
    void Ui_SetCastsShadows(qCTriBool a_o);
    void Ui_SetReceivesShadows(qCTriBool a_o);
    void Ui_SetUsesTbnInput(bool a_b);
    void Ui_SetUsesVertexColor(bool a_b);
    void Ui_SetDoubleSided(bool a_b);
    void Ui_SetSelfIllum(bool a_b);
    void Ui_SetWireframe(bool a_b);
    void Ui_SetFogAllowed(bool a_b);
    void Ui_SetForceRenderPassName(qCTString<char> const& a_rs);
    void Ui_SetSpecExponentMul(float a_f);
    void Ui_SetSpecIntensityMul(float a_f);
    void Ui_SetAlphaMode(int a_i);
    void Ui_SetTexCoord1Mode(int a_i);
    void Ui_SetTexCoord2Mode(int a_i);
    void Ui_SetUvGridSize(qCUInt2 const& a_o);      // each clamped to 1..16
    // Stores, then reads the definition back from the material.
    void Ui_SetShowAllParams(bool a_b);
    // The empty reference selects ("shaders", "u_Diffuse.px.ot"); the
    // definition moves to a new dynamic material.
    void Ui_SetShaderRef(qCTResourceRef<qCShader> const& a_roRef);
    bool Ui_ScanShaderParams();
    bool Ui_AutoAssignMap();
    bool Ui_SetToMaterial();

    // Created (dynamic, filled from the definition) when there is none.
    qCTResourcePtr<qCMaterial>& GetDisplayedMaterial();
    void SetDisplayedMaterial(qCTResourcePtr<qCMaterial> const& a_rp);
    void UpdateMaterialFromDefinition() const;
    void UpdateDefinitionFromMaterial();
    void UpdateParamListFromShader();
    void BuildCompleteShaderParamList(qCShader& a_roShader);
    // The displayed material written as the "Material" object of a text
    // object file at the reference's source path. Refuses a reference that
    // is not safe to join to the root; an existing file is written where the
    // case-insensitive lookup finds it.
    bool SaveMaterialToDisk(qCResourceRef const& a_roRef);
    // The default variant's parameter of that name, or null.
    static qIShaderParam* FindShaderParam(qCTResourcePtr<qCShader> const& a_rpShader, qCTStr<char> const& a_rsName);

    qCTResourceRef<qCTexture> m_rrTexture;          // stored only
    qCTResourceRef<qCShader> m_rrShader;
    qCMaterialDefParamList m_oParams;
    bool m_bShowAllParams = false;
    bool m_bUsesTbnInput = false;
    bool m_bUsesVertexColor = true;
    bool m_bDoubleSided = false;
    bool m_bSelfIllum = false;
    bool m_bWireframe = false;
    bool m_bFogAllowed = true;
    float m_fSpecExponentMul = 1.0f;
    float m_fSpecIntensityMul = 1.0f;
    qCUInt2 m_oUvGridSize{1u, 1u};
    int m_iAlphaMode = 0;
    int m_iTexCoord1Mode = 1;
    int m_iTexCoord2Mode = 1;
    qCTriBool m_oCastsShadows;
    qCTriBool m_oReceivesShadows;
    qCTString<char> m_sForceRenderPassName;
    qCTResourcePtr<qCMaterial> m_pDisplayedMaterial;
};
