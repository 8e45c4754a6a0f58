// A Flash object: a game-engine name for a part of a Flash interface's
// Maestro scene (a string label, or the initial text of string objects), with
// the conversions from scene positions to screen positions. Texts,
// animations and messages derive from it.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KModules/KGL/2d/Maestro/Manager/KFlashCommon.h"

class CKFlashUI;
struct Lt2dObject;

using CKFlashObjectList = std::vector<Lt2dObject*>;

class IKFlashObject : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 29);  // 1869

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0: name (cut to 1023 characters), interface, label index.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    virtual void GetRt2dObject(CKFlashObjectList&) {}  // appends the object's scene objects

    // Scene units (height 1, y up) to pixels (y down), and the normalised forms.
    static void GetRealPosition(CVector2 const& a_vIn, CVector2& a_rvOut);
    static void GetNormalizedRealPosition(CVector2 const& a_vIn, CVector2& a_rvOut);
    static void GetNormalizedPosition(Lt2dObject* a_pObject, CVector2& a_rvOut);
    // Of the first scene object; (0, 0) without one.
    void GetPosition(CVector2& a_rvOut);
    void GetNormalizedPosition(CVector2& a_rvOut);

    char m_szName[kflash::c_iNameSize] = {};
    int32_t m_i32LabelIndex = -1;
    CKFlashUI* m_pInterface = nullptr;
};
