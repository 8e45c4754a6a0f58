// The progression menu's pointer to the figurine list, set and cleared by
// the list's registration with the game.
#pragma once

class qCZ4FigurineItemDescListGo;

class qCZ4ProgressionMenuGs
{
public:
    static void RegisterFigurineDescListGo(qCZ4FigurineItemDescListGo& a_roList) { ms_pFigurineDescListGo = &a_roList; }
    // Clears the pointer whatever list it holds.
    static void UnregisterFigurineDescListGo(qCZ4FigurineItemDescListGo&) { ms_pFigurineDescListGo = nullptr; }
    static qCZ4FigurineItemDescListGo* GetFigurineDescListGo() { return ms_pFigurineDescListGo; }

private:
    static inline qCZ4FigurineItemDescListGo* ms_pFigurineDescListGo = nullptr;
};
