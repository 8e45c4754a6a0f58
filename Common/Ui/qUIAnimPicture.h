// Flip-book pictures: one texture cut into a grid of equal cells, shown cell
// after cell at a fixed rate, an intro played once and a loop part repeated.
// The two records say what to cut and which cells to play; qCUIAnimPicture
// plays them, ticked by its desktop's time signal only while it has auto play
// on and is visible in a desktop.
#pragma once

#include "Common/Math/qVec2.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qCUIAnimPictureSequence
{
public:
    float GetDuration() const;                             // seconds of start to end
    // The cell shown at a time: the start frame before the first whole cell,
    // the end frame past the end (rates and times from data may be anything).
    uint32_t GetFrame(float a_fTime) const;
    // Where playback resumes once it passes the end: the loop start's time.
    float GetLoopStartTime() const;

    uint32_t m_uStartFrame = 0;
    uint32_t m_uLoopStartFrame = 0;                        // where playback resumes past the end
    uint32_t m_uEndFrame = 0;
    float m_fFps = 12.0f;
    bool m_bLoop = false;                                  // a looping sequence is never finished
};

class qCUIAnimPictureInput
{
public:
    bool IsFinished(qCUIAnimPictureSequence const& a_roSequence, float a_fTime) const;
    // The cell for the time, over position to position + size; nothing without
    // a loaded texture, with an empty grid or at a rate of exactly 0 (false).
    bool Draw(qCUiDrawer& a_roDrawer, qCUIAnimPictureSequence const& a_roSequence, float a_fTime,
              qCColor const& a_roColor, qCInt2 const& a_roPosition, qCInt2 const& a_roSize) const;

    qCUInt2 m_u2Grid;                                      // columns, rows; cells numbered row by row
    qCTResourcePtr<qCTexture> m_pTexture;
};

class qCUIAnimPicture : public qCUIWindow
{
    qDECLARE_CLASS(qCUIAnimPicture, qCUIWindow, 162897028)

public:
    qCUIAnimPicture();                                     // inner margins 0
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnParentChanged() override;                       // detached: auto play off
    void OnDesktopChanged(qCUIDesktop* a_pPrevious) override;
    void OnDestroying() override;
    void OnVisibilityChanged() override;                   // shown again: from time 0
    void Draw(qCUiDrawer& a_roDrawer) override;

    void StartAutoPlay();
    void StopAutoPlay();
    void _RegisterUpdateToDesktop(qCUIDesktop& a_roDesktop);
    void _UnregisterUpdateToDesktop(qCUIDesktop& a_roDesktop);
    // Past the end the time goes back to the loop start's (the excess is
    // dropped), before 0 it stays at 0; both call the end call.
    void _DesktopUpdate(qSTime const& a_roTime);
    bool IsRegisteredForUpdate() const { return m_bUpdateRegistered; }

    bool m_bUpdateRegistered = false;
    qCColor m_cColor = qColors::White;                     // its alpha multiplies the window's
    qCUIAnimPictureInput m_oInput;
    qCUIAnimPictureSequence m_oSequence;
    float m_fTime = 0.0f;                                  // seconds
    bool m_bAutoPlay = false;
    bool m_bReverse = false;
    qCTCall1<qCUIAnimPicture&> m_oOnEnd;

private:
    qCTCallSafeSignal1Proxy<qSTime const&> m_oUpdate;      // leaves the signal when destroyed
};
