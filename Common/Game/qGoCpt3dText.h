// The 3D text component as far as the edition note needs it: its whole
// stored form, the text, visibility and world box. It never builds its text
// mesh here, so placing it changes nothing and its world box is the unbuilt
// one (a cube of half size 0.25 around the owner).
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Kernel/qColor.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec3.h"
#include "Common/Resource/qResource.h"

class qCFont;
class qCMaterial;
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
    bool m_bBuilt = false;                              // never set by this stand-in

    qCGoCpt3dText() = default;
    // The component part; text, size, colour, font; material (minor 1);
    // sentence (minor 2); offset (minor 3).
    bool Serialize(qISerializer& a_roSerializer) override;

    // The plain text unless a sentence is set and found.
    qCTStr<char> GetText() const;
    void UpdateText(qCTStr<char> const& a_rsText) { m_sText = a_rsText; }
    void SetMatrix(qCMatrix4 const&) {}                 // places the built text: nothing to place unbuilt
    void SetVisible(bool) {}                            // shows the built text: nothing unbuilt
    void GetWorldBox(qCBox3& a_rOut) const;             // unbuilt: the 0.25 cube around the owner
    void GetWorldOBox(qCOBox3& a_rOut) const;           // that box as the local box; the matrix untouched
};
