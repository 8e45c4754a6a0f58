// The "2D anim picture" element of a UI description: a flip-book texture, its
// grid and the frames to play. It builds an animated picture that starts
// playing at once (or a plain layout window when it names no picture).
// Frames always satisfy start <= loop start <= end < cells, grid sides >= 1:
// the setters keep it and a load restores it.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"

class qC2dAnimPictureDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qC2dAnimPictureDesc, qC2dElementDesc, 126647341)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Minor 2. Picture, grid, colour, mouse flag, debug frame (read from 2),
    // start, loop start (read from 1; else the start), end, rate.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    float GetDefaultAspectRatio() const override;          // one cell's (picture asked for); 1 until it is loaded
    // The editor preview: the debug frame's cell tinted over the rectangle,
    // the picture asked for first when needed; nothing until it is loaded.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;

    qCResourceRef const& Ui_GetPic() const { return m_rrPic; }
    qCUInt2 const& Ui_GetGridSize() const { return m_u2GridSize; }
    uint32_t Ui_GetDebugFrame() const { return m_uDebugFrame; }
    uint32_t Ui_GetStartFrame() const { return m_uStartFrame; }
    uint32_t Ui_GetStartLoopFrame() const { return m_uLoopStartFrame; }
    uint32_t Ui_GetEndFrame() const { return m_uEndFrame; }
    void Ui_SetPic(qCResourceRef const& a_roRef);
    void Ui_SetGridSize(qCUInt2 const& a_roGrid);          // sides of 0 become 1; the frames limited
    void Ui_SetDebugFrame(uint32_t a_u);                   // past the end: the loop start
    void Ui_SetStartFrame(uint32_t a_u);
    void Ui_SetStartLoopFrame(uint32_t a_u);
    void Ui_SetEndFrame(uint32_t a_u);

    qCResourceRef m_rrPic{qCTRegisterClass<qCTexture>::MetaClass()};
    mutable qCTResourcePtr<qCTexture> m_pPic;              // run time; the preview asks for it too
    qCUInt2 m_u2GridSize{4, 4};
    uint32_t m_uDebugFrame = 0;
    uint32_t m_uStartFrame = 0;
    uint32_t m_uLoopStartFrame = 0;
    uint32_t m_uEndFrame = 0;
    float m_fFps = 12.0f;
    qCColor m_cColor = qColors::White;
    bool m_bReceiveMouseEvents = false;

private:
    void _LimitStartAndLoop();                             // start <= end, start <= loop start <= end
    void _LoadPicture(qCRscRequest const& a_roRequest) const;  // an empty or unsafe reference loads nothing
};
