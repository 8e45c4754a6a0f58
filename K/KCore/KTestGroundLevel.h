// A test level of one loaded sector whose one mesh kluster lists the grounds
// it is given, as a loaded level holds them, made the pages' current level
// while it lives: what the collision service's ground queries walk. The
// kluster's and level's lists are the level's own (freed by them). Tests and
// benchmarks only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"

namespace kwn
{
struct SGroundLevel
{
    SGroundLevel(CKYellowPages* a_pPages, std::vector<CGround*> const& a_Grounds) : m_pPages(a_pPages)
    {
        float const afBox[6] = {1000, 1000, 1000, -1000, -1000, -1000};  // max then min
        std::copy(afBox, afBox + 6, m_Kluster.m_oBox);
        size_t const uCount = std::max<size_t>(a_Grounds.size(), 1);
        m_Kluster.m_ppGrounds = static_cast<CGround**>(std::calloc(uCount, sizeof(CGround*)));
        m_Kluster.m_ppActiveGrounds = static_cast<CGround**>(std::calloc(uCount, sizeof(CGround*)));
        std::copy(a_Grounds.begin(), a_Grounds.end(), m_Kluster.m_ppGrounds);
        std::copy(a_Grounds.begin(), a_Grounds.end(), m_Kluster.m_ppActiveGrounds);
        m_Kluster.m_ui16NbGrounds = m_Kluster.m_ui16NbActiveGrounds = uint16_t(a_Grounds.size());
        m_Sector.m_ui16Number = 0;
        m_Sector.m_ui16Flags = CKSector::eFlagLoaded;
        std::copy(afBox, afBox + 6, m_Sector.m_afBox);
        m_Sector.m_pMeshKlusters = &m_Kluster;
        m_Level.m_vpSectors = static_cast<CKSector**>(std::calloc(1, sizeof(CKSector*)));
        m_Level.m_vpSectors[0] = &m_Sector;
        m_Level.m_ui32NbSectors = 1;
        m_pPages->SetCurrentLevel(&m_Level);
    }
    ~SGroundLevel()
    {
        m_Sector.m_pMeshKlusters = nullptr;
        m_pPages->SetCurrentLevel(nullptr);
    }
    SGroundLevel(SGroundLevel const&) = delete;
    SGroundLevel& operator=(SGroundLevel const&) = delete;

    CKYellowPages* m_pPages;
    CKLevel m_Level;
    CKSector m_Sector;
    CKMeshKluster m_Kluster;
};
}  // namespace kwn
