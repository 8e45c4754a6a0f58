// The small path-finding graph of the hero's search tests: nodes 0, 1 and 2
// of 4 x 4 cells of 1 along +x, node 0 and node 1 joined both ways, node 2
// entered from node 1 with no way back; published in the yellow pages while
// it lives. Tests only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

namespace kr5hero
{
class CR5SearchGraph
{
public:
    // The cells' codes, row by row (a code the test's character walks on or not).
    explicit CR5SearchGraph(std::vector<std::string> const& a_Rows)
    {
        using namespace kpftest;
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pService = std::make_unique<CKSrvPathFinding>();
        m_G.AddNode({0, 0, 0}, a_Rows);
        m_G.AddNode({4, 0, 0}, a_Rows);
        m_G.AddNode({8, 0, 0}, a_Rows);
        uint32_t const u32Open = CKPFGraphTransition::c_u32FlagOpen;
        m_G.Link(0, 1, u32Open, {Portal(Box({3.5f, 0, 0}, {4, 2, 4}), Box({4, 0, 0}, {4.5f, 2, 4}), 0)});
        m_G.Link(1, 0, u32Open, {Portal(Box({4, 0, 0}, {4.5f, 2, 4}), Box({3.5f, 0, 0}, {4, 2, 4}), 0)});
        m_G.Link(1, 2, u32Open, {Portal(Box({7.5f, 0, 0}, {8, 2, 4}), Box({8, 0, 0}, {8.5f, 2, 4}), 0)});
        m_bReady = m_pService->InitializeService() == 1 && m_G.Publish();
        m_pService->m_Graph.m_ppNodes = m_G.m_Graph.m_ppNodes;
        m_pService->m_Graph.m_u32Count = m_G.m_Graph.m_u32Count;
        g_pYellowPages->SetServicePathFinding(m_pService.get());
    }
    ~CR5SearchGraph()
    {
        g_pYellowPages->SetServicePathFinding(nullptr);
        m_pService->m_Graph.Initialize();  // the builder owns the array
    }
    CR5SearchGraph(CR5SearchGraph const&) = delete;
    CR5SearchGraph& operator=(CR5SearchGraph const&) = delete;

    bool m_bReady = false;
    kpftest::CKTestPFGraph m_G;
    std::unique_ptr<CKSrvPathFinding> m_pService;
};
}  // namespace kr5hero
