// The multi-geometry's registration and file form.
#include "K/KCore/CMultiGeometryBasic.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Registers the multi-geometry with the class factory and reads and writes its level data: a kind
// byte, then the fields of the shape that its low two bits choose. Save and Load share one
// function that walks the fields, each handing it its own step, so both keep the same order and
// sizes. Other serialization types succeed without touching the file.
K_REGISTER_CLASS(CMultiGeometryBasic, CMultiGeometryBasic::c_uClassType, CMultiGeometryBasic::c_uClassID, 1);

namespace
{
// Indexed by the masked kind. There is no entry for 3, so that value must be refused before the
// look-up.
constexpr unsigned c_auMultiGeometryBytes[3] = {24, 20, 21};

// The geometry's bytes in file order; the quad's three fields are not packed in memory.
template <class TStep>
bool MultiGeometryFields(CMultiGeometryBasic::UGeometry& a_rGeometry, unsigned a_uKind, TStep a_Step)
{
    switch (a_uKind)
    {
    case CMultiGeometryBasic::eKindBox: return a_Step(&a_rGeometry.m_oBox, 24u);
    case CMultiGeometryBasic::eKindSphere: return a_Step(&a_rGeometry.m_oSphere, 20u);
    case CMultiGeometryBasic::eKindQuad:
        // 12 + 8 + 1 = 21 bytes, field by field; the first step that fails ends the walk.
        return a_Step(&a_rGeometry.m_oQuad.m_vCenter, 12u) && a_Step(&a_rGeometry.m_oQuad.m_vHalfSize, 8u) &&
               a_Step(&a_rGeometry.m_oQuad.m_ui8Direction, 1u);
    default: return false;
    }
}
}  // namespace

int CMultiGeometryBasic::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CMultiGeometryBasic::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (a_pFile->Write(&m_ui8Kind, 1) != 1)
    {
        return 0;
    }
    return MultiGeometryFields(m_uGeometry, m_ui8Kind & eKindMask, [a_pFile](void const* a_pData, unsigned a_uSize) {
               return a_pFile->Write(a_pData, a_uSize) == a_uSize;
           })
               ? 1
               : 0;
}

int CMultiGeometryBasic::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Kind = 0;
    // The checks run before anything is stored, so a refused kind or a short file leaves the
    // object as it was. Kind 0x81 masks to 1 and needs 20 more bytes.
    if (!KFileReadExact(a_pFile, &u8Kind, 1) || (u8Kind & eKindMask) == eKindMask ||
        KFileBytesLeft(a_pFile) < c_auMultiGeometryBytes[u8Kind & eKindMask])
    {
        return 0;
    }
    m_ui8Kind = u8Kind;
    return MultiGeometryFields(m_uGeometry, m_ui8Kind & eKindMask, [a_pFile](void* a_pData, unsigned a_uSize) {
               return KFileReadExact(a_pFile, a_pData, a_uSize);
           })
               ? 1
               : 0;
}
