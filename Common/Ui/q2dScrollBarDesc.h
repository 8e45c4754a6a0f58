// The "Scroll Bar" element of a UI description: three pictures, an
// orientation and a cursor size handed to the scroll bar it builds. It
// stores, loads and hands over; the bar does the rest.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIScrollBar.h"

class qC2dScrollBarDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qC2dScrollBarDesc, qC2dElementDesc, 200243872)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qC2dScrollBarDesc();                                   // three empty pictures
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override; // pictures (fixed three), orientation, [1] cursor ratio
    void OnGameRegister() override;                        // the pictures asked for
    void OnGameUnregister() override;
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;

    qCResourceRef const& Ui_GetScrollTexture(unsigned int a_uIndex) const;   // index clamped to the last
    void Ui_SetScrollTexture(qCResourceRef const& a_roRef, unsigned int a_uIndex);   // all three asked for again

    qCResourceRef m_arrPictures[qSScrollBarTexture::Count];
    qCTResourcePtr<qCTexture> m_apPictures[qSScrollBarTexture::Count];   // run time
    int32_t m_iOrientation = 1;                            // 1 vertical, anything else horizontal
    float m_fCursorSizeRatio = 0.1f;
};
