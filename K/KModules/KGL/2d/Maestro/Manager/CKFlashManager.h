// The Flash manager (13, 28): the interfaces of the game file, the 2D
// animation toolkit's set-up, the per-frame steps of every interface it runs
// and the routing of the toolkit's messages to the interface whose Maestro
// sent them. Made, started and ended with the renderer, stopped with the
// graphics module; it registers itself on the yellow pages while it lives.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKFlashUI;
class CKInputDico;
class CKUErrorReporting;
class IKTime;
struct Lt2dMaestro;
struct Lt2dMessage;

class CKFlashManager : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 28);  // 1805
    static constexpr float c_fFlatness = 500.0f;
    static constexpr int c_iMaestroQueueSize = 256;

    CKFlashManager();
    ~CKFlashManager() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 28; }
    unsigned GetSerializationFlags() const override { return 0; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    virtual void InitializeManager();
    virtual void DestroyManager();
    virtual void Stop();  // running interfaces stopped and hidden
    // What the 2D manager hands on each frame and on screen or language changes.
    virtual void PreUpdate(IKTime* a_pTime);
    virtual void Update(IKTime* a_pTime);
    virtual void Render(IKTime* a_pTime);
    virtual void RefreshSize();
    virtual void RefreshAllTexts();
    virtual void UpdateLocalizedData(bool a_b, CKUErrorReporting* a_pReporting);

    void SetInputConfig(uint8_t a_u8Config);  // entry of the "Flash Manager" set; null without it
    CKInputDico* GetInputDico() const { return m_pInputDico; }
    CKFlashUI* FindInterface(Lt2dMaestro* a_pMaestro) const;
    static Lt2dMessage* HandleMaestroEvent(Lt2dMaestro* a_pMaestro, Lt2dMessage* a_pMessage);

    uint32_t m_u32InterfaceCount = 0;
    CKFlashUI** m_ppInterfaces = nullptr;
    CKInputDico* m_pInputDico = nullptr;
    bool m_bMessageBoxLock = false;
};
