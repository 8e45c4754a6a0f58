// The process-wide record of render switches: read from "EngineSettings.ini"
// by the engine and from the local settings, read by the frame limiter, the
// back end and the passes. Constant-initialised, so static initialisers may
// read it. Main thread only; nothing here reads a file.
#pragma once

class qCRenderSettings
{
public:
    bool m_bShowLoadingProgress = false;    // "Render" "ShowLoadingProgress"; gates the progress display
    bool m_bCookedVariants = false;         // the engine turns it on at start-up ("Debug" "EnableCookedVariants")
    bool m_bFogEnabled = true;
    bool m_bForceDefaultLights = false;     // every primitive takes the default lights
    bool m_bReuseParticleBuffers = true;    // false: particle tanks are built again at every draw
    bool m_bDefaultShadowFrontFaceCull = false;   // what a light's default shadow face cull means
    bool m_bFlagLightOverflow = true;       // a fifth light reaching a primitive sets light mode 5
    bool m_bReserved4 = false;
    bool m_bShadows = true;                 // read with a primitive's shadow flag when a variant is chosen
    bool m_bReserved5 = false;
    bool m_bVSync = true;                   // "Render" "VSync"
    bool m_bRunIfNoFocus = true;            // "Render" "RunIfNoFocus"
    unsigned int m_uFpsIfNoFocus = 5;       // "Render" "FpsIfNoFocus"; never 0
    unsigned int m_uMaxFps = 0;             // "Render" "MaxFps"; 0 = no cap
    bool m_bHaloLensFlare = false;
    bool m_bQueryLayer = false;
    bool m_bLastFrameLensFlareQuery = true; // "Render" "LastFrameLensFlareQuery"
    bool m_bKeepRamCopies = true;           // false: installed mesh buffers free their RAM data
    unsigned int m_uShadowQuality = 0xFFFFFFFFu;
    bool m_bReserved6 = true;
    unsigned int m_uBillboardParticleThreshold = 50;   // smaller billboard tanks go to the graph's merger
    bool m_bBillboardParticleMerging = true;           // false: every billboard tank draws on its own
    unsigned int m_auReserved[2] = {0, 0};
    unsigned int m_uDefaultShadowQualityKey = 1;  // low three bits go into every new variant key

    // Inline: read several times per draw.
    static qCRenderSettings const& Get() { return s_oInstance; }
    static qCRenderSettings& Grab() { return s_oInstance; }

private:
    static qCRenderSettings s_oInstance;
};
