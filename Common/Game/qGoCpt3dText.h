// The 3D text component: a text (plain or a localized sentence) built as a
// textured mesh from a bitmap font, hung under a matrix node of the scene's
// 3D graph while registered, and placed by its owner so that one font line
// is m_fSize tall and the text is centred on the given point.
#pragma once

#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Kernel/qColor.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Resource/qResource.h"

class qCFont;
class qCGeometry;
class qCMaterial;
class qCMesh;
class qCMeshBuffer;
class qCOBox3;

class qCGoCpt3dText : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCpt3dText, qCGoComponent, 105202886)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.3

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTString<char> m_sText;
    float m_fSize = 1.0f;
    qCColor m_cColor{1.0f, 1.0f, 1.0f, 1.0f};
    qCTResourceRef<qCFont> m_rrFont;
    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCLocalSentence m_oSentence;
    qCVec3 m_v3Offset;

    // Run time (the references hold the loaded font and material): the
    // built mesh with its material (the loaded one or one made for the
    // text), and the drawable on its node.
    qCTResourcePtr<qCMeshBuffer> m_pMeshBuffer;
    qCTResourcePtr<qCMesh> m_pMesh;
    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCGraphic3dObject m_oGraphic;
    qCMatrix3dGraphNode m_oNode;
    bool m_bBuilt = false;

    qCGoCpt3dText() = default;
    qCGoCpt3dText(qCGoCpt3dText const&) = delete;
    qCGoCpt3dText& operator=(qCGoCpt3dText const&) = delete;
    ~qCGoCpt3dText() override;
    // The component part; text, size, colour, font; material (minor 1);
    // sentence (minor 2); offset (minor 3).
    bool Serialize(qISerializer& a_roSerializer) override;
    // The base step, the sentence with its reload callback, then the text built.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eCheck, qCGameReport& a_roReport) const override;

    // The plain text unless a sentence is set and found.
    qCTStr<char> GetText() const;
    void UpdateText(qCTStr<char> const& a_rsText);      // stores; a built text is built again
    void SetMatrix(qCMatrix4 const& a_m);               // places the built text; nothing unbuilt
    void SetVisible(bool a_bVisible);                   // shows or hides the built text
    void GetWorldBox(qCBox3& a_rOut) const;             // unbuilt: the 0.25 cube around the owner
    void GetWorldOBox(qCOBox3& a_rOut) const;           // unbuilt: that box as the local box, matrix untouched
    void Build();                                       // nothing for an empty text or outside a scene
    void Unbuild();                                     // the loaded material stays loaded
    void SentenceReloaded(qCLocalSentence& a_roSentence);
    qCFont const* GetUsedFont() const;                  // the loaded font, else the render module's default
};
