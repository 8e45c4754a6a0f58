// The skill menu's pointers to the technique and upgrade lists, set and
// cleared by the lists' registration with the game. Only the pointers so
// far: the menu state itself comes with the menus.
#pragma once

class qCZ4TechnicItemDescListGo;
class qCZ4UpgradeItemDescListGo;

class qCZ4SkillMenuGs
{
public:
    static void RegisterTechnicItemDescListGo(qCZ4TechnicItemDescListGo& a_roList) { ms_pTechnicItemDescListGo = &a_roList; }
    // Clears the pointer whatever list it holds.
    static void UnregisterTechnicItemDescListGo(qCZ4TechnicItemDescListGo&) { ms_pTechnicItemDescListGo = nullptr; }
    static void RegisterUpgradeItemDescListGo(qCZ4UpgradeItemDescListGo& a_roList) { ms_pUpgradeItemDescListGo = &a_roList; }
    static void UnregisterUpgradeItemDescListGo(qCZ4UpgradeItemDescListGo&) { ms_pUpgradeItemDescListGo = nullptr; }
    static qCZ4TechnicItemDescListGo* GetTechnicItemDescListGo() { return ms_pTechnicItemDescListGo; }
    static qCZ4UpgradeItemDescListGo* GetUpgradeItemDescListGo() { return ms_pUpgradeItemDescListGo; }

private:
    static inline qCZ4TechnicItemDescListGo* ms_pTechnicItemDescListGo = nullptr;
    static inline qCZ4UpgradeItemDescListGo* ms_pUpgradeItemDescListGo = nullptr;
};
