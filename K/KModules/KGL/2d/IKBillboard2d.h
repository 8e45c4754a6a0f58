// A textured rectangle of the 2D layer: a picture with a colour, a size, four
// texture coordinates and anchors, held as a brush and a unit-square path.
// Shared by the billboard node and the billboard button. A billboard's picture
// can be exchanged at run time: read from a picture file on the loading
// thread, one exchange at a time for the whole process.
#pragma once

#include <atomic>
#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CTexture;
class IKFile;
class IKTime;
struct CBox2D;
struct Lt2dBrush;
struct Lt2dPath;

class IKBillboard2d
{
public:
    // Reads of the picture before the exchange ends without one, the texture
    // keeping its picture and name, so that a later request reads again.
    static constexpr int c_iReplaceReadAttempts = 8;

    IKBillboard2d() = default;
    IKBillboard2d(IKBillboard2d const&) = delete;
    IKBillboard2d& operator=(IKBillboard2d const&) = delete;

    virtual void FreeMemoryBillboard2D();
    virtual ~IKBillboard2d();
    virtual void Destroy() { FreeMemoryBillboard2D(); }
    virtual int RecursiveRegistration(ESerializationType) { return 1; }
    virtual int Load(IKFile* a_pFile, ESerializationType a_eType);
    virtual int Save(IKFile* a_pFile, ESerializationType a_eType);
    virtual unsigned GetClassType() const { return 0; }
    virtual unsigned GetClassID() const { return 0; }
    virtual bool CreateBillboard();
    virtual void SetColor(CColor a_Color);
    virtual void SetBillboardSize(CVector2 const& a_rSize) { m_vSize = a_rSize; }
    virtual void UpdateUVs();
    virtual void SetUVs(CVector2 const* a_pUVs);
    virtual bool SetTexture(CTexture* a_pTexture);
    virtual bool RunTimeReplaceTexture(char const* a_szName, bool a_bWait);
    virtual bool IsRunTimeTextureReplaced();
    virtual bool RemoveTexture();
    virtual void GetBoundingBox(CBox2D& a_rBox, CVector2 const& a_rPos, unsigned char a_u8H,
                                unsigned char a_u8V) const;
    virtual void Scale(CVector2 const& a_rFactor);
    virtual bool Render(CVector2 const& a_rPos, float a_fAngle, unsigned char a_u8H, unsigned char a_u8V,
                        IKTime* a_pTime, CVector2 const& a_rScale);

    CTexture* GetTexture() const;

    Lt2dPath* m_pPath = nullptr;
    Lt2dBrush* m_pBrush = nullptr;
    CColor m_Color;
    uint32_t m_u32Spare = 0;
    CVector2 m_vSize;
    bool m_bStretch = false;  // the width is a fraction of the screen width
    uint8_t m_u8Spare = 0;
    CVector2 m_avUVs[4] = {};
    bool m_bStaticTexture = false;  // not one of the texture manager's dynamic textures
};

// True while a picture exchange runs: set by the main thread before the
// thread starts, cleared by the thread as its very last step.
extern std::atomic<bool> g_bReplacing;
