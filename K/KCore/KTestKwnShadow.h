// The ".KWN" malformed-input harness's rows for the shadows: the shadow
// service's record (counts at 0, no cells, empty and unknown textures; the
// mutations bring counts past the cap and cells past the bytes left) and the
// shadow component, which the harness cuts at each field.
// An accepted service is then used: a spot activated, updated and released.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <cstring>

#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

namespace kwnmalformed
{
// The object the service record names: its shadow node.
struct SKwnShadow
{
    SKwnShadow() : m_Table({&m_Node}) {}
    ~SKwnShadow() { m_Node.Destroy(); }
    CNode m_Node;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> ShadowServiceSeeds(CKwnWorld&)
{
    SKwnShadow o;
    // a_u8Cells announced, a_u8Written of them there.
    auto const write = [&](uint32_t a_u32Spots, uint32_t a_u32Waiting, char const* a_szTexture, uint8_t a_u8Cells,
                           uint8_t a_u8Written) {
        return KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            uint32_t const au32Counts[2] = {a_u32Spots, a_u32Waiting};
            int16_t const i16Length = int16_t(std::strlen(a_szTexture));
            bool bOk = f->Write(au32Counts, 8) == 8 && KWriteReference(f, &o.m_Node) && KWriteReference(f, nullptr) &&
                       f->Write(&i16Length, 2) == 2 && f->Write(a_szTexture, unsigned(i16Length)) == unsigned(i16Length) &&
                       f->Write(&a_u8Cells, 1) == 1;
            for (uint8_t i = 0; bOk && i < a_u8Written; ++i)
            {
                float const afCell[4] = {0.5f * i, 0.0f, 0.5f * i + 0.5f, 1.0f};
                bOk = f->Write(afCell, 16) == 16;
            }
            uint8_t const au8Unused[2] = {1, 2};
            float const fOffset = 0.1f;
            return bOk && (a_u8Written < a_u8Cells || (f->Write(au8Unused, 2) == 2 && f->Write(&fOffset, 4) == 4));
        });
    };
    // Counts past the cap and cells past the bytes left come from the
    // harness's mutations of these.
    return {write(2, 3, "shadow", 2, 2), write(0, 0, "shadow", 1, 1), write(1, 1, "shadow", 0, 0),
            write(1, 1, "", 1, 1), write(1, 1, "no such texture", 1, 1)};
}

inline int ReadShadowService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnShadow o;
    CKSrvShadow* pPublished = g_pYellowPages->GetServiceShadow();
    CKSrvShadow* pGlobal = g_pSrvShadow;
    int iResult = 0;
    {
        CKSrvShadow service;
        service.InitializeService();
        // The pools follow the counts, which the cap bounds rather than the input.
        bool const bRecording = SAllocations::s_bRecording;
        SAllocations::s_bRecording = false;
        iResult = KwnReadWithStream(
            a_W, a_Input, [&](IKFile* f) { return service.Load(f, eSerializationLevel); }, &o.m_Table);
        SAllocations::s_bRecording = bRecording;
        if (iResult == 1)
        {
            service.PostLoad(eSerializationLevel);
            service.Start();
            CKShadowCpnt component;
            component.m_u8TextureCell = 200;
            component.m_u8Always = 1;
            component.SetIndexTexture(1);
            CSGLeaf leaves[2];
            CKShadowGround grounds[2];
            for (int i = 0; i < 2; ++i)
            {
                grounds[i].m_vNormal = {0.0f, 1.0f, 0.0f};
                grounds[i].m_fHeight = 0.5f;
                service.ActiveShadowSpot(&component, &leaves[i], &grounds[i], false, nullptr, true);
            }
            service.ForEachDisplayedSpot([](CKShadowSpot& a_rSpot) {
                CMatrix34 m;
                CTexCoord t;
                CColor c;
                a_rSpot.Update(nullptr, m, t, c);
            });
            service.HideShadowSpot(&leaves[0], &component);
            for (int i = 0; i < 2; ++i)
            {
                service.DesactiveShadowSpot(&leaves[i], &component);
                leaves[i].Destroy();
            }
        }
        service.Destroy();
        service.DestroyService();
    }
    g_pYellowPages->SetServiceShadow(pPublished);
    g_pSrvShadow = pGlobal;
    return iResult;
}

inline std::vector<Bytes> ShadowComponentSeeds(CKwnWorld&)
{
    Bytes whole = KwnWritten([](IKFile* f) {
        float const afHead[6] = {1.0f, 2.0f, 1.0f, 0.25f, 50.0f, 10.0f};
        uint8_t const au8Colour[4] = {10, 20, 30, 200};
        float const afSpeeds[2] = {1.0f, 4.0f};
        uint8_t const au8Tail[4] = {1, 3, 0, 1};
        return f->Write(afHead, 24) == 24 && f->Write(au8Colour, 4) == 4 && f->Write(afSpeeds, 8) == 8 &&
               f->Write(au8Tail, 4) == 4;
    });
    // The harness cuts it at every byte, so at each field too.
    return {whole};
}

inline int ReadShadowComponent(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKShadowCpnt component;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return component.Load(f, eSerializationLevel); });
}
}  // namespace kwnmalformed
