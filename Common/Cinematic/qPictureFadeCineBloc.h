// Blocs that cover the screen during a cinematic: a picture stretched over
// the whole desktop that fades in or out, and letterbox bars. Their desktop is
// the cinematic context's; without a scene or a game they do nothing.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Render/qTexture.h"

class qCUIDesktop;
class qCUIPicture;
class qCUIWindow;

class qIPictureDurationCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qIPictureDurationCineBloc, qIDurationCineBloc, 20520190)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    ~qIPictureDurationCineBloc() override;

    unsigned int GetClassId() const override = 0;
    bool Serialize(qISerializer& a_roSerializer) override;   // the picture; time to stay still (>= 1)
    void LoadData() override;                                // texture, then a hidden window
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;          // shows the window
    void Exiting(qSTime const& a_roTime) override;           // hides it

    virtual void Ui_SetTexture(qCResourceRef const& a_roRef);
    qCResourceRef const& Ui_GetTexture() const { return m_rrPicture; }
    void Ui_SetTimeToStayStill(float a_f);                   // clamped to [0, duration]
    float GetTimeToStayStill() const { return m_fTimeToStayStill; }
    qCUIPicture* GetPictureWindow() const { return m_pWindow; }

    qCTResourceRef<qCTexture> m_rrPicture;
    qCTResourcePtr<qCTexture> m_pTexture;

protected:
    qIPictureDurationCineBloc() : qIDurationCineBloc(1.0f) {}
    void _SetAlpha(float a_fAlpha);                          // clamped to [0, 1]; not a number gives 0
    void _DestroyWindow();
    qCUIDesktop* _GetDesktop() const;

    float m_fTimeToStayStill = 0.0f;
    qCUIPicture* m_pWindow = nullptr;                        // owned
};

// Starts covered and uncovers the screen after the time to stay still.
class qCPictureCineBlocFadeIn : public qIPictureDurationCineBloc
{
    qDECLARE_CLASS(qCPictureCineBlocFadeIn, qIPictureDurationCineBloc, 111331870)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;   // (0, 0), (S, 0), (D, 1)
    void Entering(qSTime const& a_roTime) override;          // fitted, opaque
    void Update(qSTime const& a_roTime) override;
    void Ui_SetTexture(qCResourceRef const& a_roRef) override;
    static float ComputeAlpha(float a_fTime, float a_fDuration, float a_fStill);
};

// Covers the screen over D - S seconds and stays covered for the last S.
class qCPictureCineBlocFadeOut : public qIPictureDurationCineBloc
{
    qDECLARE_CLASS(qCPictureCineBlocFadeOut, qIPictureDurationCineBloc, 111331871)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;   // (0, 1), (D - S, 0), (D, 0)
    void Entering(qSTime const& a_roTime) override;          // fitted, transparent
    void Update(qSTime const& a_roTime) override;
    void Ui_SetTexture(qCResourceRef const& a_roRef) override;
    static float ComputeAlpha(float a_fTime, float a_fDuration, float a_fStill);
};

// Letterbox bars at the top and bottom of the desktop that leave a picture of
// the wanted aspect ratio between them, faded in and out; they exist only
// while the bloc is active.
class qCCineBlocBlackBars : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocBlackBars, qICineBloc, 120420961)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    class qCBlackBars
    {
    public:
        void Create(qCUIDesktop& a_roDesktop);               // top then bottom, alpha 0
        void SetAlpha(float a_fAlpha);
        void SetVisible(bool a_bVisible);
        void ReplaceBars(qCUIDesktop& a_roDesktop, float a_fAspect, bool a_bBehindAll);
        void Destroy();
        static int ComputeBarHeight(int a_iWidth, int a_iHeight, float a_fAspect);

        qCUIPicture* m_pTop = nullptr;                       // owned
        qCUIPicture* m_pBottom = nullptr;
    };

    ~qCCineBlocBlackBars() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // duration, fade, aspect; behind all (>= 1)
    bool CanSetDuration() const override { return true; }
    void SetDuration(float a_fDuration) override { m_fDuration = a_fDuration; }
    float GetDuration() const override { return m_fDuration; }
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override { GetFadeInOutPoints(a_rvPoints, m_fFadeDuration); }
    void Entering(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;

    virtual void SetFadeDuration(float a_f) { m_fFadeDuration = a_f; }
    void ReplaceBars();
    float ComputeAlpha(float a_fLocalTime) const;

    float m_fFadeDuration = 1.0f;
    float m_fDuration = 5.0f;
    float m_fAspectRatio = 2.35f;                            // width / height left between the bars
    bool m_bBehindAllWindows = true;
    qCBlackBars m_oBars;
};
