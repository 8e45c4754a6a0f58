// The ".KWN" malformed-input harness's row for the death effect hook: its
// record with no references and with the death camera and the wake effect
// named, read over a table of what it names; the harness's mutations give the
// refusals (a short record at any field, references of other classes read as
// null). An accepted hook is used: started, woken, run through its arcs and
// fade, put to sleep, woken again and destroyed, on a recording outlet (the
// services are not this row's). Included by KTestKwnMalformed.h after
// KTestKwnPotion.h. Tests only.
#pragma once

#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"
#include "Corlan2/K/KR5DeathFX/KTestR5DeathFx.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

namespace kwnmalformed
{
struct SKwnDeathFx
{
    SKwnDeathFx() : m_Table({&m_Camera, &m_Wake, &m_Leaf}) {}
    CKCamera m_Camera;
    CKFlashFxData m_Wake;
    CSGLeaf m_Leaf;  // of neither referenced kind
    kgl::CTestAnimClock m_Clock{0.125f};
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> R5DeathFxSeeds(CKwnWorld&)
{
    SKwnDeathFx o;
    std::vector<Bytes> seeds;
    for (bool bNamed : {false, true})
    {
        CKHkR5DeathFx fx;
        fx.fArcInterval = 0.25f;
        fx.fFadeStartTime = 1.0f;
        fx.fFadeEndTime = 1.5f;
        fx.fDuration = 3.0f;
        fx.fTimeScale = 0.25f;
        fx.ui8WeatherPreset = 2;
        fx.vGroundCameraOffset = CVector3(1.0f, 2.0f, 3.0f);
        fx.vFallCameraOffset = CVector3(0.0f, 4.0f, 0.0f);
        fx.vCameraTargetOffset = CVector3(0.0f, 1.0f, 0.0f);
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kdeathfx::WriteDeathFxRecord(f, fx, bNamed ? &o.m_Camera : nullptr,
                                                bNamed ? &o.m_Wake : nullptr);
        }));
        fx.Destroy();
    }
    return seeds;
}

inline int ReadR5DeathFx(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnDeathFx o;
    kdeathfx::CKTestDeathOutlet outlet;
    CKHkR5DeathFx fx;
    fx.m_pOutlet = &outlet;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return fx.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && fx.PostLoad(eSerializationLevel) == 1)
    {
        fx.Start();
        for (bool bFell : {false, true})
        {
            outlet.m_bFell = bFell;
            outlet.m_pCurrentCamera = bFell ? nullptr : fx.pDeathCamera;
            fx.LifeAwaked();
            // Any duration or timing the mutations give: a bounded run.
            for (int i = 0; i < 40 && fx.IsDeathFxActive(); ++i)
            {
                outlet.m_bColorizing = (i & 1) != 0;
                if (fx.ArcList && (i & 3) == 0)
                {
                    outlet.m_Freed.push_back(fx.ArcList->m_pNode);
                }
                fx.Update(&o.m_Clock);
            }
            fx.LifeAsleeped();
        }
    }
    fx.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
